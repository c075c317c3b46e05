#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "toolkit/WindowBackend.h"
#include "toolkit/IcoDecoder.h"
#include "toolkit/TimerQueue.h"

class ScopedXDisplay;
class TX11Desktop;

// The pixels per inch that X resources (as xrdb loads them, RESOURCE_MANAGER) give in Xft.dpi,
// rounded; 96 where there are none, or none that is a number from 1 to 960.
int32_t PixelsPerInchFromResources(const char* resources);

// The toolkit on an X server through Xlib: top-level windows with the window manager's hints, the
// button as a region of its form's window, captions through Xft, timers in the event loop, and a
// small modal message box.
class TX11WindowBackend : public TWindowBackend {
public:
    // Null name: the display in $DISPLAY. Throws an Exception when it cannot be opened. From here
    // on, losing the display ends the program with a message on stderr and exit code 1. The timers
    // run on clock, a test's own or the steady clock.
    explicit TX11WindowBackend(const char* displayName = nullptr, TTimerQueue::TNow clock = TTimerQueue::TClock::now);
    // On the desktop's connection, which the loop then reads for both: the events that are not for
    // the windows here go on to the desktop. The desktop must outlive the backend.
    explicit TX11WindowBackend(TX11Desktop& desktop, TTimerQueue::TNow clock = TTimerQueue::TClock::now);
    ~TX11WindowBackend() override;

    void CreateFormWindow(TForm& form) override;
    void DestroyFormWindow(TForm& form) override;
    void ShowFormWindow(TForm& form) override;
    void SetFormCaption(TForm& form) override;
    void InvalidateForm(TForm& form, const TRect& clientRect) override;
    void CreateButton(TForm& form, TBitBtn& button) override;
    void UpdateButton(TBitBtn& button) override;
    void StartTimer(TTimer& timer) override;
    void StopTimer(TTimer& timer) override;
    void RunMessageLoop() override;
    void ShowMessageBox(const std::string& title, const std::string& text, TMessageKind kind) override;
    // Xft.dpi of the X resources the server held when the connection was made, else 96.
    int32_t PixelsPerInch() const override;

    // The program's icon, in every size it comes in, for the windows made from now on.
    void SetIcon(std::vector<TIconImage> images);

    // Has the loop watch one more descriptor, such as another connection to the X server: ready is
    // called before each wait, since a connection's library may already hold what was read off it,
    // with readable true when the last wait found the descriptor readable. What it throws is shown
    // as a handler's failure is.
    void WatchDescriptor(int fd, std::function<void(bool readable)> ready);

    // For tests: runs the loop until done() holds, the timeout passes on the steady clock (whatever
    // clock the timers run on) or the main form closes; true when done() held. done() is asked only
    // once the loop has caught up: a round trip to the server has brought in all it had sent, the
    // input other clients made included, everything is handled and painted, and no tick is due.
    // So RunUntil with a done() that is always true handles what has happened so far, and returns.
    bool RunUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout);

    // From now on each of these signals closes the main form, as Close does, from within the
    // loop; the handler itself does nothing but tell the loop.
    void CloseOnSignals(const std::vector<int>& signals);
    // The signal that closed the main form; 0 when none did.
    int ClosingSignal() const;

    // Seams for tests: a message box that does not block, and a platform without timers.
    std::function<void(const std::string& title, const std::string& text)> MessageBoxHook;
    bool FailTimers = false;

    // The connection the windows are made on.
    ScopedXDisplay& Connection() const;

    // The X window of a form, and of the open message box; 0 when there is none.
    unsigned long FormWindow(const TForm& form) const;
    unsigned long MessageBoxWindow() const;

    struct TImpl;

private:
    void CatchLostDisplay();
    std::unique_ptr<TImpl> impl_;
};
