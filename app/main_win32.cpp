#include "app/Form1.h"
#include "app/OptionsWin32.h"
#include "app/ProgramStart.h"
#include "base/Exception.h"
#include "base/Format.h"
#include "desktop/win32/Win32Desktop.h"
#include "toolkit/win32/Win32Backend.h"
#include "toolkit/win32/Win32ImageList.h"
#include "toolkit/win32/Win32SingleInstance.h"

namespace {

// A failure at start, with or without the control window, is said in an error box, as the X11
// program says it on the terminal; where not even a box can open, on stderr.
int ReportStartFailure()
{
    const std::string text = Sentence(CurrentFailureText());
    if (!::MessageBoxW(nullptr, WideFromUtf8(text).c_str(), WideFromUtf8(Application->Title()).c_str(),
                       MB_OK | MB_ICONERROR | MB_SETFOREGROUND)) {
        ReportUnshownFailure((Application->Title() + ": " + text).c_str());
    }
    return 1;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int)
{
    try {
        const TCommandLine commandLine = ReadCommandLine(ProgramArguments());
        if (!commandLine.Run) {
            return AnswerInMessageBox(commandLine);
        }
        TWin32Desktop desktop;
        SetDesktop(&desktop);
        TWin32WindowBackend windows;
        SetWindowBackend(&windows);
        SetImageListStoreFactory(CreateComctlImageListStore);
        TWin32SingleInstance single(windows);
        TComponentsFirst componentsFirst;
        Application->Initialize();
        // Windows shows what is drawn on the screen, so the walker is drawn there unless asked otherwise.
        if (!CreateMainForm(commandLine.Showing, TSpriteMode::Screen, &single)) {
            return 0;
        }
        Application->Run();
        return 0;
    } catch (...) {
        return ReportStartFailure();
    }
}
