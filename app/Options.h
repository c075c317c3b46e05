#pragma once

#include <string>
#include <vector>

// How the command line asks for the walker to be shown: as the platform does unless told, drawn on
// the screen, or in a window of its own.
enum class TShowing { Default, Screen, Window };

// What the program does after reading its command line: start, or answer and end.
struct TCommandLine {
    // False when an option answered (--help, --version) or an argument was not understood: the
    // program then shows Message, and nothing else, and ends with ExitCode.
    bool Run = true;
    int ExitCode = 0;
    // Message tells of arguments the program does not take.
    bool Wrong = false;
    std::string Message;
    TShowing Showing = TShowing::Default;
};

// Reads the command line; arguments[0] is how the program was started (argv[0]).
TCommandLine ReadCommandLine(const std::vector<std::string>& arguments);

// The program's name for its messages: what it was started as, without folders or ".exe".
std::string ProgramName(const std::string& startedAs);

// On a terminal: an answer goes to stdout, a wrong command line to stderr. Returns the exit code.
int AnswerOnConsole(const TCommandLine& commandLine);
