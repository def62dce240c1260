// The question runs in a forked copy of the process and writes its answer into a pipe; an
// answer counts only once the copy has ended with status 0.
#include "host/os/QuestionApart.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <string_view>

namespace zenk {

namespace {

// An answer is a line or two (a renderer's name); more is no answer to this kind of question.
constexpr std::size_t kLongestAnswer = 4096;

std::string SystemError(const char* what) {
    return std::string(what) + ": " + std::strerror(errno);
}

void WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = write(fd, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) _exit(1);
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
}

// In the copy: it dies with the process that asked, says nothing on the program's streams,
// answers, and ends without running this process's exit handlers.
[[noreturn]] void AnswerInChild(const std::function<std::string()>& question, int answerFd,
                                pid_t asker) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != asker) _exit(1);
    const int null = open("/dev/null", O_RDWR | O_CLOEXEC);
    if (null < 0) _exit(1);
    for (int stream = 0; stream <= 2; ++stream)
        if (dup2(null, stream) < 0) _exit(1);
    // Whatever the question throws must not unwind into the asker's code, which this copy
    // shares.
    try {
        WriteAll(answerFd, question());
    } catch (...) {
        _exit(1);
    }
    _exit(0);
}

std::string HowItEnded(int status) {
    if (WIFSIGNALED(status))
        return "ended on signal " + std::to_string(WTERMSIG(status)) + " (" +
               strsignal(WTERMSIG(status)) + ")";
    return "ended with status " + std::to_string(WEXITSTATUS(status)) + " and no answer";
}

}  // namespace

class QuestionApart::Process {
public:
    explicit Process(const std::function<std::string()>& question) {
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) != 0) {
            failure_ = SystemError("could not start");
            return;
        }
        const pid_t asker = getpid();
        pid_ = fork();
        if (pid_ == 0) {
            close(fds[0]);
            AnswerInChild(question, fds[1], asker);
        }
        close(fds[1]);
        if (pid_ < 0) {
            failure_ = SystemError("could not start");
            close(fds[0]);
            return;
        }
        answerFd_ = fds[0];
    }

    ~Process() { End(); }
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    std::optional<std::string> Answer(std::chrono::steady_clock::time_point deadline,
                                      std::string& why) {
        if (!failure_.empty()) {
            why = failure_;
            return std::nullopt;
        }
        std::string answer;
        if (!Read(deadline, answer)) {
            why = "gave no answer in time";
            End();
            return std::nullopt;
        }
        const int status = Reap();
        if (status == 0) return answer;
        why = HowItEnded(status);
        return std::nullopt;
    }

private:
    // Reads until the copy closes its end (it has ended, or is ending); false at the deadline.
    bool Read(std::chrono::steady_clock::time_point deadline, std::string& answer) {
        char chunk[512];
        for (;;) {
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            pollfd readable{answerFd_, POLLIN, 0};
            const int ready = poll(&readable, 1, static_cast<int>(std::max<long>(left.count(), 0)));
            if (ready < 0 && errno == EINTR) continue;
            if (ready <= 0) return false;
            const ssize_t got = read(answerFd_, chunk, sizeof chunk);
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) return true;
            if (answer.size() < kLongestAnswer) answer.append(chunk, static_cast<std::size_t>(got));
        }
    }

    int Reap() {
        int status = 0;
        while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
        pid_ = -1;
        close(answerFd_);
        answerFd_ = -1;
        return status;
    }

    void End() {
        if (pid_ <= 0) return;
        kill(pid_, SIGKILL);
        Reap();
    }

    pid_t pid_ = -1;
    int answerFd_ = -1;    // the read end of the answer's pipe while the copy runs
    std::string failure_;  // why it did not start
};

QuestionApart::QuestionApart(std::function<std::string()> question)
    : process_(std::make_unique<Process>(question)) {}

QuestionApart::~QuestionApart() = default;

std::optional<std::string> QuestionApart::Answer(std::chrono::steady_clock::time_point deadline,
                                                 std::string& why) {
    return process_->Answer(deadline, why);
}

}  // namespace zenk
