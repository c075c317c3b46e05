#include "toolkit/x11/X11BackendImpl.h"

#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <utility>

#include "base/Exception.h"
#include "base/Format.h"

// The loop: the server's events first, then painting, then the due tick of the timer queue, and a
// wait in poll() on the connection, the signal pipe and the watched descriptors until the next.

void TX11WindowBackend::StartTimer(TTimer& timer)
{
    if (FailTimers) {
        throw EOutOfResources("Not enough timers available");
    }
    impl_->Timers.Start(timer);
}

void TX11WindowBackend::StopTimer(TTimer& timer) { impl_->Timers.Stop(timer); }

void TX11WindowBackend::TImpl::Loop(const std::function<bool()>& done, std::optional<TWallClock::time_point> until,
                                    const std::function<bool()>& idle)
{
    Display* display = D();
    // The connection is read after a wait that found it readable. Between waits, what the handlers'
    // round trips read in is in Xlib's queue already, and the XPending before each wait sends what
    // waits to be sent and reads the rest.
    bool readable = true;
    while (!done()) {
        if (std::exchange(readable, false) ? XPending(display) : XEventsQueued(display, QueuedAlready)) {
            XEvent event;
            XNextEvent(display, &event);
            // What a handler lets escape is shown here, and the loop goes on with the next event.
            try {
                Dispatch(event);
            } catch (...) {
                Application->HandleException();
            }
            continue;
        }
        // Painting and ticks wait until no input is queued, as WM_PAINT and WM_TIMER do.
        PaintDirty();
        if (done() || Timers.RunDue()) {
            continue;
        }
        // Not through Application->Call: its success would let a tick that fails every time show
        // its failure again after each one.
        for (TWatchedDescriptor& watched : Watched) {
            try {
                watched.Ready(std::exchange(watched.Readable, false));
            } catch (...) {
                Application->HandleException();
            }
        }
        if (Desktop) {
            Desktop->RaiseCoveredSpriteWindows();
        }
        if (XPending(display)) {
            continue;
        }
        if (idle) {
            if (idle()) {
                return;
            }
            if (XPending(display)) {
                continue;
            }
        }
        const TWallClock::time_point now = TWallClock::now();
        if (until && now >= *until) {
            return;
        }
        // No timer and no deadline: sleep until the server, or a watched descriptor, has something.
        // A timer may have fallen due since it was last looked at: then no wait at all.
        std::optional<TWallClock::duration> wait;
        if (const std::optional<TTimerQueue::TTime> due = Timers.NextDue()) {
            wait = *due - Timers.Now();
        }
        if (until && (!wait || *until - now < *wait)) {
            wait = *until - now;
        }
        int timeout = -1;
        if (wait) {
            const auto ms = std::chrono::ceil<std::chrono::milliseconds>(*wait).count();
            timeout = static_cast<int>(std::max<decltype(ms)>(0, ms));
        }
        std::vector<pollfd> waits{pollfd{ConnectionNumber(display), POLLIN, 0},
                                  pollfd{Signals ? Signals->Fd() : -1, POLLIN, 0}};
        for (const TWatchedDescriptor& watched : Watched) {
            waits.push_back(pollfd{watched.Fd, POLLIN, 0});
        }
        if (poll(waits.data(), waits.size(), timeout) < 0 && errno != EINTR) {
            throw Exception(Format("Waiting for the X server failed (errno %d)", errno));
        }
        // A hang-up or an error counts too: the read that follows finds the connection lost.
        readable = waits[0].revents != 0;
        for (size_t i = 0; i < Watched.size(); ++i) {
            Watched[i].Readable = waits[2 + i].revents != 0;
        }
        if (Signals && (waits[1].revents & POLLIN)) {
            CloseForSignals();
        }
    }
}

void TX11WindowBackend::TImpl::CloseForSignals()
{
    for (const int number : Signals->Take()) {
        if (ClosingSignal != 0) {
            continue;
        }
        ClosingSignal = number;
        if (Box) {
            Box->Done = true;
        }
        if (TForm* main = Application->MainForm()) {
            main->Close();
        }
    }
}

void TX11WindowBackend::RunMessageLoop()
{
    impl_->Loop([this] { return impl_->MainClosed; }, std::nullopt);
}

void TX11WindowBackend::WatchDescriptor(int fd, std::function<void(bool readable)> ready)
{
    impl_->Watched.push_back(TWatchedDescriptor{fd, std::move(ready)});
}

bool TX11WindowBackend::RunUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout)
{
    TImpl& x = *impl_;
    bool held = false;
    x.Loop([&] { return held || x.MainClosed; }, TWallClock::now() + timeout, [&] {
        // A round trip first: what the server has sent by now, other clients' input included, is
        // then in the queue, and what this loop has drawn is on the screen.
        XSync(x.D(), False);
        held = XEventsQueued(x.D(), QueuedAlready) == 0 && done();
        return held;
    });
    return held || done();
}

void TX11WindowBackend::CloseOnSignals(const std::vector<int>& signals)
{
    impl_->Signals.reset();
    impl_->Signals = std::make_unique<TSignalPipe>(signals);
}

int TX11WindowBackend::ClosingSignal() const { return impl_->ClosingSignal; }

