#include "app/Options.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <utility>

#include "resources/Version.h"

namespace {

struct TOption {
    const char* Name;
    const char* Help;  // one line of --help and of the manual page's OPTIONS
    // An option that answers: what it does; null for one that says how to run.
    void (*Apply)(TCommandLine& commandLine, const std::string& program);
    TShowing Showing = TShowing::Default;  // how the walker is shown, for an option that says so
};

void ShowHelp(TCommandLine& commandLine, const std::string& program);
void ShowVersion(TCommandLine& commandLine, const std::string& program);

// Every option the program takes, in the order --help lists them: a new option is a new row.
const TOption Options[] = {
    {"--screen", "draw the walker straight onto the screen (the default on Windows)", nullptr, TShowing::Screen},
    {"--window", "show the walker in a window of its own (the default on X11)", nullptr, TShowing::Window},
    {"--help", "show this help and exit", ShowHelp},
    {"--version", "show the version number and exit", ShowVersion},
};

const TOption* FindOption(const std::string& name)
{
    for (const TOption& option : Options) {
        if (name == option.Name) {
            return &option;
        }
    }
    return nullptr;
}

void Answer(TCommandLine& commandLine, std::string message)
{
    commandLine.Run = false;
    commandLine.ExitCode = 0;
    commandLine.Message = std::move(message);
}

void ShowHelp(TCommandLine& commandLine, const std::string& program)
{
    size_t width = 0;
    for (const TOption& option : Options) {
        width = std::max(width, std::string(option.Name).size());
    }
    std::string text = "Usage: " + program + " [OPTION]...\n"
                       "A little character walks across the whole screen, over every window.\n"
                       "Its control window starts and stops it.\n"
                       "\n"
                       "Options:\n";
    for (const TOption& option : Options) {
        const std::string name = option.Name;
        text += "  " + name + std::string(width - name.size() + 2, ' ') + option.Help + "\n";
    }
    Answer(commandLine, text);
}

void ShowVersion(TCommandLine& commandLine, const std::string& program)
{
    Answer(commandLine, program + " " WALKER_VERSION "\n");
}

std::string ValidOptions()
{
    std::string list;
    for (const TOption& option : Options) {
        list += (list.empty() ? "" : ", ") + std::string(option.Name);
    }
    return "Valid options: " + list + "\n";
}

}  // namespace

std::string ProgramName(const std::string& startedAs)
{
    std::string name = startedAs.substr(startedAs.find_last_of("/\\") + 1);
    const std::string exe = ".exe";
    if (name.size() > exe.size()) {
        std::string ending = name.substr(name.size() - exe.size());
        for (char& c : ending) {
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
        if (ending == exe) {
            name.erase(name.size() - exe.size());
        }
    }
    return name.empty() ? "walker" : name;
}

TCommandLine ReadCommandLine(const std::vector<std::string>& arguments)
{
    const std::string program = ProgramName(arguments.empty() ? std::string() : arguments[0]);
    TCommandLine commandLine;
    // Every argument is checked before any takes effect, so a mistake is never half obeyed.
    std::string mistakes;
    const TOption* showing = nullptr;  // the first option that says how to show the walker
    bool clash = false;
    for (size_t i = 1; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (const TOption* option = FindOption(argument)) {
            if (option->Showing == TShowing::Default) {
                continue;
            }
            if (!showing) {
                showing = option;
            } else if (showing->Showing != option->Showing && !clash) {
                clash = true;
                mistakes.append(program).append(": ").append(showing->Name).append(" and ").append(option->Name);
                mistakes.append(" cannot be given together\n");
            }
            continue;
        }
        const bool looksLikeOption = argument.size() > 1 && argument[0] == '-';
        mistakes.append(program).append(looksLikeOption ? ": unknown option '" : ": unexpected argument '");
        mistakes.append(argument).append("'\n");
    }
    if (!mistakes.empty()) {
        commandLine.Run = false;
        commandLine.ExitCode = 2;
        commandLine.Wrong = true;
        commandLine.Message = mistakes + ValidOptions();
        return commandLine;
    }
    if (showing) {
        commandLine.Showing = showing->Showing;
    }
    for (size_t i = 1; i < arguments.size() && commandLine.Run; ++i) {
        if (const TOption* option = FindOption(arguments[i]); option->Apply) {
            option->Apply(commandLine, program);
        }
    }
    return commandLine;
}

int AnswerOnConsole(const TCommandLine& commandLine)
{
    std::FILE* out = commandLine.Wrong ? stderr : stdout;
    // An answer that could not be written is not a success.
    if (std::fputs(commandLine.Message.c_str(), out) < 0 || std::fflush(out) != 0) {
        return 1;
    }
    return commandLine.ExitCode;
}
