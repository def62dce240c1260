// SPDX-License-Identifier: Zlib
// The real game on the desktop for some twenty seconds, measured from inside: how much CPU it
// takes while it idles between frames, how often its threads wake, and how late each frame
// starts against the moment its 30 ms came due. Run under a display (scripts/bench starts a virtual
// one); prints
//   figure idle_cpu_percent N
//   figure frame_start_late_ms_p99 N
//   figure wakeups_per_second N

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "game/Salvek1.h"
#include "game/uSalvek1.h"
#include "host/sdl/SdlHost.h"
#include "platform/Forms.h"

namespace zenk {
namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kSettle = std::chrono::seconds(1);  // start-up, the first frames
// The CPU share is taken over the first five seconds after the settling, the lateness over
// twenty. A late start is a wake-up that a virtual machine's host delays by a millisecond or
// more while it runs something else on the processor, and those come in spells: the 99th
// percentile of five seconds' 166 frames is the second latest, which one spell more or less
// moves by a millisecond; of twenty seconds' 666 frames it is the seventh latest.
constexpr auto kCpuMeasured = std::chrono::seconds(5);
constexpr auto kLatenessMeasured = std::chrono::seconds(20);
constexpr auto kWakeupsMeasured = std::chrono::seconds(10);
constexpr std::uint32_t kFrameInterval = 30;

double CpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& t) { return double(t.tv_sec) + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Every time one of the process's threads was put to sleep or off its processor and then ran
// again: the context switches, voluntary and not, that the kernel counts for each thread.
double ContextSwitches() {
    double switches = 0;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream status(task.path() / "status");
        std::string line;
        while (std::getline(status, line)) {
            if (line.find("ctxt_switches:") != std::string::npos)
                switches += std::stod(line.substr(line.find(':') + 1));
        }
    }
    return switches;
}

// The desktop host with the game's idle handler wrapped, as soon as the game installs it.
class ProbeHost final : public SdlHost {
public:
    bool PollEvent(HostMessage& message) override {
        WrapIdleHandler();
        return SdlHost::PollEvent(message);
    }

    void Report() const {
        std::vector<double> late = lateMs_;
        if (late.empty()) {
            std::fprintf(stderr, "idle_probe: the game made no frame\n");
            return;
        }
        std::sort(late.begin(), late.end());
        const double p99 = late[std::min(late.size() - 1, late.size() * 99 / 100)];
        const double wall = std::chrono::duration<double>(kCpuMeasured).count();
        const auto overOneMs = late.end() - std::upper_bound(late.begin(), late.end(), 1.0);
        std::printf("frames measured: %zu, late ms median %.3f p90 %.3f max %.3f, %td over 1 ms\n",
                    late.size(), late[late.size() / 2], late[late.size() * 9 / 10], late.back(),
                    overOneMs);
        std::printf("figure idle_cpu_percent %.2f\n", 100 * (cpuEnd_ - cpuStart_) / wall);
        std::printf("figure frame_start_late_ms_p99 %.3f\n", p99);
        std::printf("figure wakeups_per_second %.1f\n",
                    (switchesEnd_ - switchesStart_) /
                        std::chrono::duration<double>(kWakeupsMeasured).count());
    }

private:
    void WrapIdleHandler() {
        if (Application == nullptr) return;
        const TIdleEvent current = Application->OnIdle();
        if (!current || current == wrapper_) return;
        game_ = current;
        start_ = Clock::now();
        Application->SetOnIdle(wrapper_);
    }

    void Idle(TObject* sender, bool& done) {
        const Clock::time_point now = Clock::now();
        const std::uint32_t before = Form1->LastTick();
        game_(sender, done);
        if (now - start_ < kSettle) return;
        if (cpuStart_ < 0) {
            cpuStart_ = CpuSeconds();
            switchesStart_ = ContextSwitches();
        }
        if (Form1->LastTick() != before) {
            // The clock is the steady one in whole milliseconds, so the frame came due when it
            // first read the previous frame's tick plus the interval.
            const auto nowMs =
                std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch());
            const std::uint32_t sinceDue =
                static_cast<std::uint32_t>(nowMs.count()) - (before + kFrameInterval);
            const auto due = std::chrono::milliseconds(nowMs.count() - sinceDue);
            lateMs_.push_back(
                std::chrono::duration<double, std::milli>(now.time_since_epoch() - due).count());
        }
        if (cpuEnd_ < 0 && now - start_ >= kSettle + kCpuMeasured) cpuEnd_ = CpuSeconds();
        if (switchesEnd_ < 0 && now - start_ >= kSettle + kWakeupsMeasured)
            switchesEnd_ = ContextSwitches();
        if (now - start_ >= kSettle + kLatenessMeasured) Application->Terminate();
    }

    TIdleEvent game_;
    std::function<void(TObject*, bool&)> idle_ = [this](TObject* s, bool& d) { Idle(s, d); };
    const TIdleEvent wrapper_ = TIdleEvent::Bind(&idle_);
    Clock::time_point start_;
    double cpuStart_ = -1;
    double cpuEnd_ = -1;
    double switchesStart_ = -1;
    double switchesEnd_ = -1;
    std::vector<double> lateMs_;
};

}  // namespace
}  // namespace zenk

int main() {
    try {
        zenk::ProbeHost host;
        zenk::Salvek1();
        host.Report();
    } catch (const zenk::SdlHost::NoDisplay& error) {
        std::fprintf(stderr, "idle_probe: %s\n", error.what());
        return 1;
    }
    return 0;
}
