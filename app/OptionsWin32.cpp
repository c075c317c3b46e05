#include "app/OptionsWin32.h"

#include <cstdlib>

#include "desktop/win32/Win32Guards.h"
#include "toolkit/Forms.h"

std::vector<std::string> ProgramArguments()
{
    std::vector<std::string> arguments;
    for (int i = 0; __wargv && i < __argc; ++i) {
        arguments.push_back(Utf8FromWide(__wargv[i]));
    }
    return arguments;
}

int AnswerInMessageBox(const TCommandLine& commandLine)
{
    std::string text = commandLine.Message;
    while (!text.empty() && text.back() == '\n') {
        text.pop_back();
    }
    const UINT icon = commandLine.Wrong ? MB_ICONERROR : MB_ICONINFORMATION;
    ::MessageBoxW(nullptr, WideFromUtf8(text).c_str(), WideFromUtf8(Application->Title()).c_str(),
                  MB_OK | icon | MB_SETFOREGROUND);
    return commandLine.ExitCode;
}
