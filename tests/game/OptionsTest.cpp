// SPDX-License-Identifier: Zlib
// The desktop game's command line: what each option asks, and the one-line errors.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "game/Options.h"

namespace zenk::testing {
namespace {

using Arguments = std::vector<const char*>;

// One accepted command line and the options it must give. The rows without --scale expect a scale
// of 0, which lies outside the 1 to 16 the option accepts, so 0 can only mean that no scale was
// asked for.
struct Good {
    Arguments arguments;
    Options::Ask ask;
    bool window;
    int scale;
    bool verbose;
};

TEST(OptionsTest, EachOptionSetsWhatItNames) {
    using Ask = Options::Ask;
    // Later options overrule earlier ones: --window then --fullscreen ends with window false, and
    // --scale 1 then --scale 2 ends with 2. A value may follow its option as the next argument or
    // after an equals sign. What was set before an ask is kept, so the last row still has window
    // true.
    const Good cases[] = {
        {{}, Ask::Play, false, 0, false},
        {{"--window"}, Ask::Play, true, 0, false},
        {{"--window", "--fullscreen"}, Ask::Play, false, 0, false},
        {{"--fullscreen", "--window"}, Ask::Play, true, 0, false},
        {{"--scale", "3"}, Ask::Play, false, 3, false},
        {{"--scale=16", "--window"}, Ask::Play, true, 16, false},
        {{"--scale", "1", "--scale", "2"}, Ask::Play, false, 2, false},
        {{"--verbose"}, Ask::Play, false, 0, true},
        {{"--version"}, Ask::Version, false, 0, false},
        // The first ask ends the parse: what follows it is not looked at.
        {{"--help", "--bogus"}, Ask::Help, false, 0, false},
        {{"--window", "--version", "--help"}, Ask::Version, true, 0, false},
    };
    // Joins the arguments into a trace, so that a failed check names its row; the row without
    // arguments leaves the trace empty.
    for (const Good& c : cases) {
        const Options options = ParseOptions(c.arguments);
        std::string line;
        for (const char* argument : c.arguments) line += std::string(argument) + " ";
        SCOPED_TRACE(line);
        EXPECT_EQ(options.ask, c.ask);
        EXPECT_EQ(options.desktop.window, c.window);
        EXPECT_EQ(options.desktop.scale, c.scale);
        EXPECT_EQ(options.desktop.verbose, c.verbose);
    }
}

TEST(OptionsTest, BadCommandLinesSayWhatIsWrongInOneLine) {
    // A missing value and an empty one differ: --scale at the end of the line needs a value, while
    // --scale= has one, the empty text, which is no number. In the same way -2 is taken as the
    // value of --scale and not as another option. The eleven-digit number is too large for 32 bits
    // and must be refused, not wrapped into the range.
    const std::pair<Arguments, const char*> cases[] = {
        {{"--bogus"}, "unknown option '--bogus'"},
        {{"window"}, "unknown option 'window'"},
        {{"-w"}, "unknown option '-w'"},
        {{""}, "unknown option ''"},
        {{"--window=yes"}, "--window takes no value"},
        {{"--help=me"}, "--help takes no value"},
        {{"--scale"}, "--scale needs a value"},
        {{"--scale="}, "--scale takes a whole number from 1 to 16, not ''"},
        {{"--scale", "0"}, "--scale takes a whole number from 1 to 16, not '0'"},
        {{"--scale", "17"}, "--scale takes a whole number from 1 to 16, not '17'"},
        {{"--scale", "-2"}, "--scale takes a whole number from 1 to 16, not '-2'"},
        {{"--scale", "2x"}, "--scale takes a whole number from 1 to 16, not '2x'"},
        {{"--scale", " 2"}, "--scale takes a whole number from 1 to 16, not ' 2'"},
        {{"--scale", "99999999999"},
         "--scale takes a whole number from 1 to 16, not '99999999999'"},
        // An error before an ask is still an error.
        {{"--bogus", "--help"}, "unknown option '--bogus'"},
    };
    for (const auto& [arguments, message] : cases) {
        SCOPED_TRACE(message);
        try {
            (void)ParseOptions(arguments);
            // Reached when the parse throws nothing. It records the failure without leaving the
            // loop, so the remaining rows are still tried.
            ADD_FAILURE() << "no error";
        } catch (const OptionError& error) {
            EXPECT_STREQ(error.what(), message);
        }
    }
}

TEST(OptionsTest, TheHelpNamesTheProgramAsCalledAndFitsATerminal) {
    const std::string help = HelpText("zenk");
    EXPECT_EQ(help.rfind("Usage: zenk [OPTION]...\n", 0), 0u) << help;
    EXPECT_EQ(help.find("Salvek1"), std::string::npos);
    std::size_t start = 0;
    // Measures each line up to its newline, which is not counted: 79 characters leave the last
    // column of an 80-column terminal free.
    for (std::size_t end; (end = help.find('\n', start)) != std::string::npos; start = end + 1)
        EXPECT_LE(end - start, 79u) << help.substr(start, end - start);
    EXPECT_EQ(VersionText("zenk").rfind("zenk ", 0), 0u);
}

}  // namespace
}  // namespace zenk::testing
