#include "app/Form1.h"
#include "app/OptionsWin32.h"
#include "app/ProgramStart.h"
#include "desktop/win32/Win32Desktop.h"
#include "toolkit/win32/Win32Backend.h"
#include "toolkit/win32/Win32ImageList.h"
#include "toolkit/win32/Win32SingleInstance.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int)
{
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
    Application->Initialize();
    // Windows shows what is drawn on the screen, so the walker is drawn there unless asked otherwise.
    if (!CreateMainForm(commandLine.Showing, TSpriteMode::Screen, &single)) {
        return 0;
    }
    Application->Run();
    // The forms and their timers go while the platform they were made on is still there.
    Application->DestroyComponents();
    return 0;
}
