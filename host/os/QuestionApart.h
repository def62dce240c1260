// SPDX-License-Identifier: Zlib
#pragma once
// A question answered in a process apart from this one, so that what answering it loads (a
// graphics driver, say) never stays in this one, and a crash or a hang while answering costs
// only the answer. The answer is worked out alongside the caller from the start until it is
// taken; the process ends with its owner.

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace zenk {

class QuestionApart {
public:
    // Starts `question` apart now: on POSIX in a copy of this process, which has only the
    // calling thread, so start it before the libraries the question uses are set up here. Its
    // standard streams go to the null device: what the libraries say is not the program's.
    explicit QuestionApart(std::function<std::string()> question);
    ~QuestionApart();
    QuestionApart(const QuestionApart&) = delete;
    QuestionApart& operator=(const QuestionApart&) = delete;

    // The answer, waited for until `deadline` (later calls say the same at once). Nullopt, with
    // `why` saying what happened ("ended on signal 11 (Segmentation fault)"), where the process
    // could not start, ended without answering (a crash), or was still at work at the deadline,
    // where it is ended.
    [[nodiscard]] std::optional<std::string> Answer(std::chrono::steady_clock::time_point deadline,
                                                    std::string& why);

private:
    class Process;
    std::unique_ptr<Process> process_;
};

}  // namespace zenk
