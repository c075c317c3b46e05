#include "app/Form1.h"
#include "app/OptionsWin32.h"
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
    if (!single.Acquire()) {
        return 0;
    }
    Application->Initialize();
    Application->CreateForm(Form1);
    single.Announce(*Form1);
    Application->Run();
    // The forms and their timers go while the platform they were made on is still there.
    Application->DestroyComponents();
    return 0;
}
