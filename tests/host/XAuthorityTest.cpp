// SPDX-License-Identifier: Zlib
// The X authority file: which record's cookie fits a machine and a display, as the X library
// picks it, and where the file is read from.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "host/posix/XAuthority.h"
#include "tests/common/XRecords.h"

namespace zenk::testing {
namespace {

// Each case is a whole authority file built in memory, so the order of records counts: with two
// fitting records the earlier one gives the cookie, while a record of another family or another
// kind of authorisation is passed over and the search goes on.
TEST(XAuthorityTest, TheFirstFittingCookieIsFound) {
    const std::string here = XRecord(XFamily::Local, "here", "0", "MIT-MAGIC-COOKIE-1", "h0");
    // The length is given because the third byte is zero: without it the string would end there
    // and hold two bytes instead of four.
    const std::string ip = std::string("\xc0\xa8\x00\x07", 4);  // 192.168.0.7
    struct Case {
        const char* what;
        std::string file;
        XFamily family;
        std::string address;
        // Empty fits any display here, just as an empty number in a record does: asking for ""
        // finds the record for "0", and asking for "7" finds the record for "".
        std::string number;
        // Holds nullopt where no record fits; a record one byte short must give that too, not the
        // "h" left of "h0".
        std::optional<std::string> cookie;
    };
    for (const Case& c : {
             Case{"this machine's display", here, XFamily::Local, "here", "0", "h0"},
             Case{"another display", here, XFamily::Local, "here", "1", std::nullopt},
             Case{"another machine", here, XFamily::Local, "there", "0", std::nullopt},
             Case{"a name only starting like it", here, XFamily::Local, "her", "0", std::nullopt},
             Case{"a record for any machine",
                  XRecord(XFamily::Wild, "", "0", "MIT-MAGIC-COOKIE-1", "w"), XFamily::Internet, ip,
                  "0", "w"},
             Case{"a record for any display",
                  XRecord(XFamily::Local, "here", "", "MIT-MAGIC-COOKIE-1", "any"), XFamily::Local,
                  "here", "7", "any"},
             Case{"a display without a number", here, XFamily::Local, "here", "", "h0"},
             Case{"an address, and the same bytes under another family",
                  XRecord(XFamily::Internet6, ip, "0", "MIT-MAGIC-COOKIE-1", "v6") +
                      XRecord(XFamily::Internet, ip, "0", "MIT-MAGIC-COOKIE-1", "v4"),
                  XFamily::Internet, ip, "0", "v4"},
             Case{"another kind of authorisation first",
                  XRecord(XFamily::Local, "here", "0", "XDM-AUTHORIZATION-1", "x") + here,
                  XFamily::Local, "here", "0", "h0"},
             Case{"the first of two", here + XRecord(XFamily::Wild, "", "", kMagicCookie, "2"),
                  XFamily::Local, "here", "0", "h0"},
             Case{"a record cut short", here.substr(0, here.size() - 1), XFamily::Local, "here",
                  "0", std::nullopt},
             Case{"no file", "", XFamily::Local, "here", "0", std::nullopt},
         }) {
        EXPECT_EQ(FindCookie(c.file, {c.family, c.address}, c.number), c.cookie) << c.what;
    }
}

TEST(XAuthorityTest, TheFileIsXauthorityElseTheHomeFoldersOwn) {
    // The process id keeps test processes running at the same time out of each other's folder.
    const auto folder =
        std::filesystem::temp_directory_path() / ("zenk-xauthority-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    const std::string named = (folder / "named").string();
    // The temporary stream closes at the end of the statement, so the bytes are in the file before
    // it is read.
    std::ofstream(named, std::ios::binary) << "named";
    std::ofstream(folder / ".Xauthority", std::ios::binary) << "home";
    setenv("HOME", folder.c_str(), 1);
    // Both files exist now, so reading "named" shows that XAUTHORITY goes before HOME.
    setenv("XAUTHORITY", named.c_str(), 1);
    EXPECT_EQ(ReadAuthorityFile(), "named");
    // Set but naming nothing, it is still the file the X library reads.
    setenv("XAUTHORITY", (folder / "missing").c_str(), 1);
    // The home folder's file is still there, so "home" here would mean a fallback.
    EXPECT_EQ(ReadAuthorityFile(), "");
    unsetenv("XAUTHORITY");
    EXPECT_EQ(ReadAuthorityFile(), "home");
    unsetenv("HOME");
    // With neither variable set there is no path to try, and the result is empty, as for a missing
    // file.
    EXPECT_EQ(ReadAuthorityFile(), "");
    std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace zenk::testing
