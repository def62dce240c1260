// SPDX-License-Identifier: Zlib
#pragma once
// The X authority file (XAUTHORITY, else ~/.Xauthority) as the X library reads it to log in to a
// display: the display probe sends the cookie the library would, so that the server takes the
// probe as a client of its own. Each record is a 16-bit family, then the machine's address, the
// display's number, the authorisation's name and its data, each a 16-bit length and its bytes;
// every number big-endian.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zenk {

// The families of the file's records that a probe can meet.
enum class XFamily : std::uint16_t {
    Internet = 0,   // an IPv4 address, 4 bytes
    Internet6 = 6,  // an IPv6 address, 16 bytes
    Local = 256,    // this machine, by its host name: Unix sockets and the loopback addresses
    Wild = 65535,   // any machine
};

// The machine a connection goes to, as records name it.
struct XMachine {
    XFamily family = XFamily::Local;
    std::string address;  // the host name for Local, the address's bytes for Internet and Internet6
};

// The only kind of authorisation the probe sends: one that needs nothing but its bytes.
inline constexpr std::string_view kMagicCookie = "MIT-MAGIC-COOKIE-1";

// The data of the first MIT-MAGIC-COOKIE-1 record in `file` (the file's bytes) for `machine` and
// the display number `number` ("0"), matched as the X library matches: a Wild family fits any
// machine, and an empty number on either side any display. Nullopt where none fits; a record cut
// short ends the search.
[[nodiscard]] std::optional<std::string> FindCookie(std::string_view file, const XMachine& machine,
                                                    std::string_view number);

// The bytes of the file the X library reads, at most 1 MiB of them (a file holds a record or two
// a display); empty where there is none or it cannot be read.
[[nodiscard]] std::string ReadAuthorityFile();

}  // namespace zenk
