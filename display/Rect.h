// SPDX-License-Identifier: Zlib
#pragma once
// A rectangle of pixels: Left and Top inclusive, Right and Bottom exclusive.

#include <cstdint>

namespace zenk {

struct TRect {
    std::int32_t Left = 0;
    std::int32_t Top = 0;
    std::int32_t Right = 0;
    std::int32_t Bottom = 0;

    friend bool operator==(const TRect&, const TRect&) = default;
};

}  // namespace zenk
