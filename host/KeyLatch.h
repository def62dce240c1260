// SPDX-License-Identifier: Zlib
#pragma once
// Key state as every host keeps it: held now, and pressed since the key was last queried. A key
// may be held by more than one source at once (the keyboard and the gamepads): it is down while
// any of them holds it, so one letting go leaves it down for the other.

#include <array>
#include <bitset>
#include <cstdint>

#include "host/Host.h"

namespace zenk {

// What holds a key down.
enum class KeySource : std::uint8_t {
    Keyboard,
    Gamepads,  // all of them as one: the pads' own module tells them apart
};

class KeyLatch {
public:
    void Press(std::int32_t virtualKey, KeySource source = KeySource::Keyboard) {
        if (!Valid(virtualKey)) return;
        holders_[virtualKey] |= Bit(source);
        pressed_.set(virtualKey);
    }
    void Release(std::int32_t virtualKey, KeySource source = KeySource::Keyboard) {
        if (Valid(virtualKey)) holders_[virtualKey] &= static_cast<std::uint8_t>(~Bit(source));
    }
    // Every key, from every source.
    void ReleaseAll() { holders_.fill(0); }
    [[nodiscard]] bool IsDown(std::int32_t virtualKey) const {
        return Valid(virtualKey) && holders_[virtualKey] != 0;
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
    static std::uint8_t Bit(KeySource source) {
        return static_cast<std::uint8_t>(1u << static_cast<unsigned>(source));
    }
    std::array<std::uint8_t, Key::Count> holders_{};  // a bit for each source holding it now
    std::bitset<Key::Count> pressed_;                 // went down since the last query
};

}  // namespace zenk
