// SPDX-License-Identifier: Zlib
#include "host/posix/XAuthority.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <span>

#include "host/os/Files.h"

namespace zenk {

namespace {

// Loads the X authority file into memory and searches it for a login cookie. ReadAuthorityFile
// gathers the bytes up to this cap; FindCookie walks such bytes with a Records cursor, tests each
// record through Fits, and returns a copy of the first matching data.
constexpr std::size_t kMostBytes = std::size_t{1} << 20;

// Reads the file's records in order; every read after the end, or after a record cut short,
// fails.
class Records {
public:
    explicit Records(std::string_view file) : rest_(file) {}

    [[nodiscard]] std::optional<std::uint16_t> Number() {
        if (rest_.size() < 2) return Cut();
        const auto high = static_cast<unsigned char>(rest_[0]);
        const auto low = static_cast<unsigned char>(rest_[1]);
        rest_.remove_prefix(2);
        // The unsigned casts above keep a byte over 127 from turning negative; bytes 1 and 0 give
        // 256, XFamily::Local.
        return static_cast<std::uint16_t>(high << 8 | low);
    }

    [[nodiscard]] std::optional<std::string_view> Field() {
        const auto length = Number();
        if (!length || rest_.size() < *length) return Cut();
        // A view into the caller's bytes, valid only as long as they are.
        const std::string_view field = rest_.substr(0, *length);
        rest_.remove_prefix(*length);
        return field;
    }

private:
    std::nullopt_t Cut() {
        // Dropping the rest makes every later read fail too, so a caller may check only its last
        // one.
        rest_ = {};
        return std::nullopt;
    }

    std::string_view rest_;
};

bool Fits(XFamily family, std::string_view address, const XMachine& machine) {
    return family == XFamily::Wild || machine.family == XFamily::Wild ||
           (family == machine.family && address == machine.address);
}

}  // namespace

std::optional<std::string> FindCookie(std::string_view file, const XMachine& machine,
                                      std::string_view number) {
    Records records(file);
    for (;;) {
        const auto family = records.Number();
        const auto address = records.Field();
        const auto display = records.Field();
        const auto name = records.Field();
        const auto data = records.Field();
        // Data is read last, so having it proves the four reads before it succeeded and may be
        // dereferenced.
        if (!data) return std::nullopt;
        if (Fits(static_cast<XFamily>(*family), *address, machine) &&
            (number.empty() || display->empty() || *display == number) && *name == kMagicCookie)
            return std::string(*data);
    }
}

std::string ReadAuthorityFile() {
    std::string path;
    if (const char* const named = std::getenv("XAUTHORITY"))
        path = named;
    else if (const char* const home = std::getenv("HOME"))
        path = std::string(home) + "/.Xauthority";
    const RegularFile file = RegularFile::Open(path);
    std::string bytes;
    std::array<std::uint8_t, 4096> chunk{};
    while (file.IsOpen() && bytes.size() < kMostBytes) {
        // The bytes gathered so far are the next offset, so a short read simply continues; the
        // last chunk shrinks to end exactly at the cap.
        const auto got =
            file.ReadAt(bytes.size(),
                        std::span(chunk).first(std::min(chunk.size(), kMostBytes - bytes.size())));
        if (!got) return "";
        if (*got == 0) break;
        bytes.append(reinterpret_cast<const char*>(chunk.data()), *got);
    }
    return bytes;
}

}  // namespace zenk
