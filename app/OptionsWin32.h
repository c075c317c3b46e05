#pragma once

#include <string>
#include <vector>

#include "app/Options.h"

// The program's arguments as the C runtime split its command line, in UTF-8.
std::vector<std::string> ProgramArguments();

// A GUI program started from Explorer or a shortcut has no console, and one started from cmd.exe
// gets the prompt back before it could write, so the answer is a message box. Returns the exit code.
int AnswerInMessageBox(const TCommandLine& commandLine);
