// SPDX-License-Identifier: Zlib
// The question runs in a forked copy of the process and leaves its answer in a page that both
// share; the answer counts only once the copy has ended with status 0. No descriptor is held
// meanwhile: under a tight limit on open files the asker needs each of its own.
#include "host/os/QuestionApart.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <thread>

namespace zenk {

namespace {

// An answer is a line or two (a renderer's name); the rest of a longer one is cut.
constexpr std::size_t kAnswerBytes = 4096;
// How often the asker looks whether the copy has ended: a small part of the answer's time.
constexpr std::chrono::milliseconds kLookEvery{1};

// The page both processes share: the answer's length, then its bytes.
struct AnswerPage {
    std::size_t length;
    char bytes[kAnswerBytes - sizeof(std::size_t)];
};
static_assert(sizeof(AnswerPage) == kAnswerBytes);

std::string SystemError(const char* what) {
    return std::string(what) + ": " + std::strerror(errno);
}

std::string HowItEnded(int status) {
    if (WIFSIGNALED(status))
        return "ended on signal " + std::to_string(WTERMSIG(status)) + " (" +
               strsignal(WTERMSIG(status)) + ")";
    return "ended with status " + std::to_string(WEXITSTATUS(status)) + " and no answer";
}

// In the copy: it dies with the process that asked, says nothing on the program's streams,
// answers, and ends without running the exit handlers of the code it shares with the asker.
[[noreturn]] void AnswerInChild(const std::function<std::string()>& question, AnswerPage& answer,
                                pid_t asker) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != asker) _exit(1);
    const int null = open("/dev/null", O_RDWR | O_CLOEXEC);
    if (null < 0) _exit(1);
    for (int stream = 0; stream <= 2; ++stream)
        if (dup2(null, stream) < 0) _exit(1);
    close(null);
    // Whatever the question throws must not unwind into the asker's code.
    try {
        const std::string said = question();
        answer.length = std::min(said.size(), sizeof answer.bytes);
        std::memcpy(answer.bytes, said.data(), answer.length);
    } catch (...) {
        _exit(1);
    }
    _exit(0);
}

}  // namespace

class QuestionApart::Process {
public:
    explicit Process(const std::function<std::string()>& question) {
        void* const page = mmap(nullptr, sizeof(AnswerPage), PROT_READ | PROT_WRITE,
                                MAP_SHARED | MAP_ANONYMOUS, -1, 0);
        if (page == MAP_FAILED) {
            failure_ = SystemError("could not start");
            return;
        }
        answer_ = static_cast<AnswerPage*>(page);
        const pid_t asker = getpid();
        pid_ = fork();
        if (pid_ == 0) AnswerInChild(question, *answer_, asker);
        if (pid_ < 0) failure_ = SystemError("could not start");
    }

    ~Process() {
        End();
        if (answer_ != nullptr) munmap(answer_, sizeof(AnswerPage));
    }
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    std::optional<std::string> Take(std::chrono::steady_clock::time_point deadline,
                                    std::string& why) {
        Wait(deadline);
        if (!failure_.empty()) {
            why = failure_;
            return std::nullopt;
        }
        if (status_ == 0) return std::string(answer_->bytes, answer_->length);
        why = HowItEnded(status_);
        return std::nullopt;
    }

private:
    // Until the copy has ended and is reaped, or the deadline, where it is ended.
    void Wait(std::chrono::steady_clock::time_point deadline) {
        while (pid_ > 0 && !Reaped(WNOHANG)) {
            if (std::chrono::steady_clock::now() >= deadline) {
                failure_ = "gave no answer in time";
                End();
                return;
            }
            std::this_thread::sleep_for(kLookEvery);
        }
    }

    void End() {
        if (pid_ <= 0) return;
        kill(pid_, SIGKILL);
        Reaped(0);
    }

    // Whether the copy has ended; its status is kept once it is reaped.
    bool Reaped(int options) {
        pid_t ended = 0;
        while ((ended = waitpid(pid_, &status_, options)) < 0 && errno == EINTR) {
        }
        if (ended == 0) return false;
        // Reaped elsewhere (SIGCHLD ignored): gone, but how it ended is lost with its status.
        if (ended < 0 && failure_.empty()) failure_ = SystemError("could not be waited for");
        pid_ = -1;
        return true;
    }

    pid_t pid_ = -1;                // the copy's until it is reaped
    int status_ = 0;                // its status once reaped
    AnswerPage* answer_ = nullptr;  // the shared page
    std::string failure_;           // why there is no answer, where it is not the status
};

QuestionApart::QuestionApart(std::function<std::string()> question)
    : process_(std::make_unique<Process>(question)) {}

QuestionApart::~QuestionApart() = default;

std::optional<std::string> QuestionApart::Answer(std::chrono::steady_clock::time_point deadline,
                                                 std::string& why) {
    return process_->Take(deadline, why);
}

}  // namespace zenk
