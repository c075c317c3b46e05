#include <csignal>
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "app/Form1.h"
#include "app/Options.h"
#include "app/ProgramStart.h"
#include "base/Exception.h"
#include "desktop/x11/X11Desktop.h"
#include "resources/EmbeddedFiles.h"
#include "toolkit/IcoDecoder.h"
#include "toolkit/x11/X11Backend.h"
#include "toolkit/x11/X11FontCheck.h"
#include "toolkit/x11/X11SingleInstance.h"

int main(int argc, char** argv)
{
    const TCommandLine commandLine = ReadCommandLine(std::vector<std::string>(argv, argv + argc));
    if (!commandLine.Run) {
        return AnswerOnConsole(commandLine);
    }
    try {
        TX11Desktop desktop;
        SetDesktop(&desktop);
        // One connection to the X server for the windows and the desktop: one descriptor to wait on
        // and read, and one connection's buffers.
        TX11WindowBackend windows(desktop);
        SetWindowBackend(&windows);
        // Ended from a terminal or by the session, the program wipes the walker as a close does.
        windows.CloseOnSignals({SIGTERM, SIGINT, SIGHUP});
        TX11SingleInstance single(windows);
        const TEmbeddedFile icon = WalkerIco();
        windows.SetIcon(DecodeIco(icon.Data, icon.Size));
        if (!InstalledFontsHave(std::string(kStartCaption) + kStopCaption)) {
            std::fprintf(stderr,
                         "%s: no installed font has the button's captions %s and %s (Start and Stop), so they show as "
                         "empty boxes; install the package " WALKER_FONT_PACKAGE "\n",
                         Application->Title().c_str(), kStartCaption, kStopCaption);
        }
        TComponentsFirst componentsFirst;
        Application->Initialize();
        // Drawing on the root is hidden under a compositing manager and in a Wayland session, and
        // even without one other programs carry off what is drawn over their windows: the walker has
        // a window of its own unless asked otherwise.
        if (!CreateMainForm(commandLine.Showing, TSpriteMode::Window, &single)) {
            return 0;
        }
        Application->Run();
        return windows.ClosingSignal() != 0 ? 128 + windows.ClosingSignal() : 0;
    } catch (...) {
        std::fprintf(stderr, "%s: %s\n", Application->Title().c_str(), CurrentFailureText().c_str());
        return 1;
    }
}
