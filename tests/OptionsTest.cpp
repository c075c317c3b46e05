#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/Options.h"
#include "resources/Version.h"

namespace {

const char* const kValid = "Valid options: --screen, --window, --help, --version\n";

struct CommandLineCase {
    const char* Name;
    std::vector<std::string> Arguments;  // as main gets them, the program first
    bool Run;
    int ExitCode;
    std::string Message;  // exactly; for --help only its first line
    TShowing Showing = TShowing::Default;
};

const CommandLineCase kCommandLineCases[] = {
    {"NoArgumentsRuns", {"walker"}, true, 0, ""},
    {"NoProgramNameRuns", {}, true, 0, ""},
    {"VersionIsTheProjects", {"walker", "--version"}, false, 0, "walker " WALKER_VERSION "\n"},
    {"NamedAsInstalled", {"/usr/games/desktop-walker", "--version"}, false, 0, "desktop-walker " WALKER_VERSION "\n"},
    {"NamedWithoutFolderOrExe", {"C:\\Program Files\\walker\\walker.EXE", "--version"}, false, 0,
     "walker " WALKER_VERSION "\n"},
    {"HelpShowsUsage", {"walker", "--help"}, false, 0, "Usage: walker [OPTION]...\n"},
    {"FirstAnswerWins", {"walker", "--version", "--help"}, false, 0, "walker " WALKER_VERSION "\n"},
    {"UnknownOption", {"walker", "--bogus"}, false, 2, std::string("walker: unknown option '--bogus'\n") + kValid},
    {"OptionWithValue", {"walker", "--help=all"}, false, 2, std::string("walker: unknown option '--help=all'\n") + kValid},
    {"ShortOption", {"walker", "-h"}, false, 2, std::string("walker: unknown option '-h'\n") + kValid},
    {"Argument", {"walker", "notes.txt"}, false, 2, std::string("walker: unexpected argument 'notes.txt'\n") + kValid},
    {"DashAloneIsAnArgument", {"walker", "-"}, false, 2, std::string("walker: unexpected argument '-'\n") + kValid},
    {"EmptyArgument", {"walker", ""}, false, 2, std::string("walker: unexpected argument ''\n") + kValid},
    {"MistakeAfterAnAnswerIsStillOne", {"walker", "--help", "--bogus"}, false, 2,
     std::string("walker: unknown option '--bogus'\n") + kValid},
    {"EveryMistakeNamed", {"walker", "--a", "b", "--version"}, false, 2,
     std::string("walker: unknown option '--a'\nwalker: unexpected argument 'b'\n") + kValid},
    {"ScreenRunsDrawingOnTheScreen", {"walker", "--screen"}, true, 0, "", TShowing::Screen},
    {"WindowRunsInAWindow", {"walker", "--window"}, true, 0, "", TShowing::Window},
    {"SameWayTwiceIsOnce", {"walker", "--window", "--window"}, true, 0, "", TShowing::Window},
    {"WayAndAnswerAnswers", {"walker", "--screen", "--version"}, false, 0, "walker " WALKER_VERSION "\n"},
    {"BothWaysAreAMistake", {"walker", "--screen", "--window"}, false, 2,
     std::string("walker: --screen and --window cannot be given together\n") + kValid},
    {"BothWaysNamedOnceInTheirOrder", {"walker", "--window", "--screen", "--window", "--help"}, false, 2,
     std::string("walker: --window and --screen cannot be given together\n") + kValid},
    {"BothWaysBesideAnUnknownOption", {"walker", "--screen", "--bogus", "--window"}, false, 2,
     std::string("walker: unknown option '--bogus'\nwalker: --screen and --window cannot be given together\n") +
         kValid},
};

void PrintTo(const CommandLineCase& c, std::ostream* os) { *os << c.Name; }

class CommandLine : public ::testing::TestWithParam<CommandLineCase> {};

TEST_P(CommandLine, RunsOrAnswers)
{
    const CommandLineCase& c = GetParam();
    const TCommandLine got = ReadCommandLine(c.Arguments);
    EXPECT_EQ(got.Run, c.Run);
    EXPECT_EQ(got.ExitCode, c.ExitCode);
    EXPECT_EQ(got.Wrong, c.ExitCode == 2);
    if (c.Run) {
        EXPECT_EQ(got.Showing, c.Showing);
    }
    const bool help = c.Message.rfind("Usage:", 0) == 0;
    EXPECT_EQ(help ? got.Message.substr(0, got.Message.find('\n') + 1) : got.Message, c.Message);
}

INSTANTIATE_TEST_SUITE_P(Options, CommandLine, ::testing::ValuesIn(kCommandLineCases),
                         [](const ::testing::TestParamInfo<CommandLineCase>& p) { return std::string(p.param.Name); });

}  // namespace
