#include "desktop/Desktop.h"
#include "desktop/win32/Win32Desktop.h"

// Until the control window exists the program places the walker and ends.
int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int)
{
    TWin32Desktop desktop;
    SetDesktop(&desktop);
    return Desktop().ScreenWidth() > 0 ? 0 : 1;
}
