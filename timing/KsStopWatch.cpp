#include "timing/KsStopWatch.h"

namespace zenk {

TKsStopWatch::TKsStopWatch() = default;
void TKsStopWatch::QueryFrequency() {}
void TKsStopWatch::Reset() {}
void TKsStopWatch::Start() {}
void TKsStopWatch::Stop() {}
std::int32_t TKsStopWatch::Elapsed(bool) const { return 0; }

}  // namespace zenk
