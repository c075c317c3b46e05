#include <csignal>
#include <cstdio>
#include <exception>

#include "app/Form1.h"
#include "app/Options.h"
#include "app/ProgramStart.h"
#include "desktop/x11/X11Desktop.h"
#include "resources/EmbeddedFiles.h"
#include "toolkit/IcoDecoder.h"
#include "toolkit/x11/X11Backend.h"
#include "toolkit/x11/X11SingleInstance.h"

namespace {

// The forms and their timers go while the platform they were made on is still there, however
// the program ends.
struct TComponentsFirst {
    ~TComponentsFirst() { Application->DestroyComponents(); }
};

}  // namespace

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
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "%s: %s\n", Application->Title().c_str(), failure.what());
        return 1;
    }
}
