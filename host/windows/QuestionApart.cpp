// SPDX-License-Identifier: Zlib
// On Windows the question is answered in this process, at once: its graphics drivers are the
// card's own, which the renderer that the answer chooses loads anyway, and a copy of the process
// would have to be started afresh (Windows has no fork) only to load them twice.
#include "host/os/QuestionApart.h"

#include <exception>
#include <utility>

namespace zenk {

class QuestionApart::Process {
public:
    explicit Process(const std::function<std::string()>& question) {
        try {
            answer_ = question();
        } catch (const std::exception& error) {
            why_ = std::string("failed: ") + error.what();
        }
    }
    std::optional<std::string> answer_;
    std::string why_;
};

QuestionApart::QuestionApart(std::function<std::string()> question)
    : process_(std::make_unique<Process>(question)) {}

QuestionApart::~QuestionApart() = default;

std::optional<std::string> QuestionApart::Answer(std::chrono::steady_clock::time_point,
                                                 std::string& why) {
    if (!process_->answer_) why = process_->why_;
    return process_->answer_;
}

}  // namespace zenk
