// SPDX-License-Identifier: Zlib
#include "host/Host.h"

#include <cassert>

namespace zenk {

namespace {
// Registers the one living host without owning it: the base constructor sets this pointer, the
// base destructor clears it, and Current() only reads it.
Host* current = nullptr;
}

Host::Host() {
    assert(current == nullptr && "only one host may live at a time");
    current = this;
}

// Runs after the derived host's destructor, so Current() still finds the host while that one
// cleans up.
Host::~Host() { current = nullptr; }

Host& Host::Current() {
    assert(current != nullptr && "no host lives now");
    return *current;
}

std::string ErrorLine(const std::string& caption, const std::string& text,
                      const std::string& cause) {
    // With "Zenk", "No sound" and "busy" the result is "Zenk: No sound (busy)".
    std::string line = caption + ": " + text;
    if (!cause.empty()) line.append(" (").append(cause).append(")");
    return line;
}

}  // namespace zenk
