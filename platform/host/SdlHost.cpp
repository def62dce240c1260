/*
 * Answers host calls with fixed values and touches no display. The constructor throws NoDisplay,
 * so no SdlHost object ever exists and none of the other methods can run on one; a caller that
 * tries this host has to catch that exception.
 */
#include "platform/host/SdlHost.h"

namespace zenk {

struct SdlHost::State {};

SdlHost::SdlHost() { throw NoDisplay("not yet"); }
SdlHost::~SdlHost() = default;
WindowHandle SdlHost::CreateWindow(const WindowSettings&) { return 0; }
void SdlHost::DestroyWindow(WindowHandle) {}
bool SdlHost::PollEvent(HostMessage&) { return false; }
void SdlHost::WaitEvent() {}
bool SdlHost::KeyIsDown(std::int32_t) const { return false; }
bool SdlHost::KeyPressedSinceLastQuery(std::int32_t) { return false; }
std::uint32_t SdlHost::Milliseconds() { return 0; }
// One rather than zero, so dividing a Counter difference by it stays defined.
std::int64_t SdlHost::CounterFrequency() const { return 1; }
std::int64_t SdlHost::Counter() { return 0; }
void SdlHost::Beep() {}
void SdlHost::ShowError(const std::string&, const std::string&) {}
bool SdlHost::EnterFullScreen(WindowHandle, std::int32_t, std::int32_t) { return false; }
void SdlHost::LeaveFullScreen() {}
bool SdlHost::Present(const Page&) { return false; }
bool SdlHost::RestorePresentation() { return false; }
std::int32_t SdlHost::DesktopBitsPerPixel() const { return 32; }
std::string SdlHost::ExecutablePath() const { return {}; }

}  // namespace zenk
