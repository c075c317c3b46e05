#pragma once

#include <X11/Xlib.h>

#include <chrono>
#include <optional>

#include "desktop/x11/X11Guards.h"

// Where the pointer is on one screen, asked of the server only when it may have moved. While the
// pointer stands still, the server is asked to tell of every motion (XInput 2's raw motion, which
// comes for every motion of a device whatever the window under the pointer or a grab), and the last
// answer serves until such an event comes; while it moves, each read asks, so that continuous
// motion costs no events. Without XInput 2 each read asks.
class TX11PointerWatch {
public:
    // Sends and checks requests of its own: make it when none of the connection's others waits
    // to be checked.
    TX11PointerWatch(ScopedXDisplay& connection, int screenNumber);

    enum TAsking { kWhenNeeded, kAlways };
    // Asks where the pointer is ahead of Read, so that the answer comes with the requests before it,
    // when Read would ask, or always where the answer is wanted as the sign that those requests are
    // done; the connection's turn keeps the answer (ScopedXDisplay::AskPointer), and Read takes it.
    // For a round trip that follows at once, before Read.
    void AskAhead(TAsking asking = kWhenNeeded);
    // Where the pointer is on the screen; false when it is on another.
    bool Read(int& x, int& y);
    // One event of the connection: the motions it tells of.
    void HandleEvent(const XEvent& event);
    // No read is coming for a while (the program's timer has stopped): the server is asked to tell of
    // no motion, which would only wake the program, and the next read asks.
    void Rest();

private:
    using TClock = std::chrono::steady_clock;
    using TAnswer = ScopedXDisplay::TPointerPlace;
    // What AskAhead did for the Read after it.
    enum class TAhead { NotAhead, NothingAsked, Asked, AskedAlways };

    bool WillAsk(TClock::time_point now) const;
    void Select(bool watching);
    void SelectIfSettled();
    void Keep(const TAnswer& answer, TClock::time_point now);
    void Drop();

    ScopedXDisplay& x_;
    int screenNumber_;
    Window root_;
    int opcode_ = -1;  // XInput's, where the server has version 2.2; otherwise none is watched
    int pointerDevice_ = 0;
    bool selected_ = false;  // motions are told of, from the requests sent from now on
    bool keeping_ = false;  // kept_ serves without asking
    TAnswer kept_;
    TClock::time_point keptAt_;
    std::optional<TAnswer> last_;  // the last answer asked while no motion was told of
    bool settled_ = false;  // the last two answers asked while none was told of were the same
    TClock::time_point readAt_;
    std::optional<Time> lastMotion_;  // the server's time of the last motion told of
    // Since AskAhead a round trip has read what the connection had; an answer it asked for is fresher
    // than a kept one.
    TAhead ahead_ = TAhead::NotAhead;
};
