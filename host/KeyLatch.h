// SPDX-License-Identifier: Zlib
#pragma once
// Key state as every host keeps it: held now, and pressed since the key was last queried.

#include <bitset>
#include <cstdint>

#include "host/Host.h"

namespace zenk {

class KeyLatch {
public:
    void Press(std::int32_t virtualKey) {
        if (!Valid(virtualKey)) return;
        down_.set(virtualKey);
        pressed_.set(virtualKey);
    }
    void Release(std::int32_t virtualKey) {
        if (Valid(virtualKey)) down_.reset(virtualKey);
    }
    void ReleaseAll() { down_.reset(); }
    [[nodiscard]] bool IsDown(std::int32_t virtualKey) const {
        return Valid(virtualKey) && down_.test(virtualKey);
    }
    bool TakePressed(std::int32_t virtualKey) {
        if (!Valid(virtualKey)) return false;
        const bool was = pressed_.test(virtualKey);
        pressed_.reset(virtualKey);
        return was;
    }

private:
    static bool Valid(std::int32_t virtualKey) {
        return virtualKey >= 0 && virtualKey < Key::Count;
    }
    std::bitset<Key::Count> down_;     // held now
    std::bitset<Key::Count> pressed_;  // went down since the last query
};

}  // namespace zenk
