#include "desktop/x11/X11PointerWatch.h"

#include <X11/extensions/XInput2.h>

#include <cstdint>
#include <utility>

#include "base/Exception.h"
#include "desktop/x11/X11Guards.h"

namespace {

using namespace std::chrono_literals;

// A warp by another program moves the pointer with no raw motion, and its motion event reaches the
// root only where no window under the pointer takes motion events: so a kept answer may miss a warp
// inside the screen for this long, and serves no longer.
constexpr auto kTrusted = 1s;
// Longer than two of the walker's ticks: with no read for this long the walker has stopped, and the
// first motion ends the watch rather than waking the program for every motion after it.
constexpr auto kUnread = 250ms;
// Motions closer than this are one moving pointer, which reads follow best by asking each time.
constexpr uint32_t kSettleMs = 250;

constexpr const char* kWatching = "Watching the pointer";

}  // namespace

TX11PointerWatch::TX11PointerWatch(ScopedXDisplay& connection, int screenNumber)
    : x_(connection), screenNumber_(screenNumber), root_(RootWindow(connection.Get(), screenNumber))
{
    Display* display = x_.Get();
    int opcode = -1;
    int firstEvent = 0;
    int firstError = 0;
    if (!XQueryExtension(display, "XInputExtension", &opcode, &firstEvent, &firstError)) {
        return;
    }
    int major = 2;
    int minor = 2;
    if (XIQueryVersion(display, &major, &minor) != Success || major < 2 || (major == 2 && minor < 2)) {
        return;
    }
    // The pointer the server answers for; another master pointer's motions only make the next read ask.
    if (!XIGetClientPointer(display, None, &pointerDevice_)) {
        return;
    }
    // Tried once here, where an error only leaves every read asking: the same requests made later are
    // known good.
    Select(true);
    Select(false);
    try {
        x_.Check(kWatching);
    } catch (const Exception&) {
        return;
    }
    opcode_ = opcode;
}

void TX11PointerWatch::AskAhead(TAsking asking)
{
    if (asking == kAlways) {
        // Asked every time anyway, the pointer needs no motion told of, which would only wake the program.
        ahead_ = TAhead::AskedAlways;
        Rest();
    } else if (WillAsk(TClock::now())) {
        ahead_ = TAhead::Asked;
        SelectIfSettled();
    } else {
        ahead_ = TAhead::NothingAsked;
        return;
    }
    x_.AskPointer(root_);
}

bool TX11PointerWatch::Read(int& x, int& y)
{
    const TClock::time_point now = TClock::now();
    readAt_ = now;
    // Events that came since the loop last handled them may tell of a motion: then it is asked. The
    // loop hands them out before the tick, so this finds none unless they came meanwhile, or the
    // desktop's connection has no loop. After a round trip they are in Xlib's queue already; after a
    // wait that found nothing to read, those that came since are left for the next wait, a moment on.
    const TAhead ahead = std::exchange(ahead_, TAhead::NotAhead);
    if (ahead == TAhead::AskedAlways) {
        keeping_ = false;
        return x_.Pointer(root_, x, y);
    }
    const int mode = ahead == TAhead::NotAhead && !x_.Quiet() ? QueuedAfterReading : QueuedAlready;
    if (ahead != TAhead::Asked && !WillAsk(now) && XEventsQueued(x_.Get(), mode) == 0) {
        x = kept_.X;
        y = kept_.Y;
        return kept_.SameScreen;
    }
    SelectIfSettled();
    TAnswer answer;
    answer.SameScreen = x_.Pointer(root_, answer.X, answer.Y);
    if (selected_) {
        Keep(answer, now);
    } else {
        settled_ = last_ && *last_ == answer;
        last_ = answer;
    }
    x = answer.X;
    y = answer.Y;
    return answer.SameScreen;
}

void TX11PointerWatch::HandleEvent(const XEvent& event)
{
    if (!selected_ || event.type != GenericEvent || event.xcookie.extension != opcode_ ||
        (event.xcookie.evtype != XI_RawMotion && event.xcookie.evtype != XI_Motion)) {
        return;
    }
    // A copy: the loop's event keeps its place in Xlib's store for anyone else who asks.
    XGenericEventCookie cookie = event.xcookie;
    if (!XGetEventData(x_.Get(), &cookie)) {
        keeping_ = false;
        return;
    }
    Time time = 0;
    std::optional<TAnswer> told;
    if (cookie.evtype == XI_RawMotion) {
        time = static_cast<const XIRawEvent*>(cookie.data)->time;
    } else {
        const auto* motion = static_cast<const XIDeviceEvent*>(cookie.data);
        time = motion->time;
        // The motion event says where the pointer went, on whichever screen it is.
        if (motion->deviceid == pointerDevice_) {
            told = TAnswer{static_cast<int>(motion->root_x), static_cast<int>(motion->root_y), motion->root == root_};
        }
    }
    XFreeEventData(x_.Get(), &cookie);

    const TClock::time_point now = TClock::now();
    // A device's motion comes as a raw event and a motion event of the same time.
    const bool another = lastMotion_ && time != *lastMotion_ && static_cast<uint32_t>(time - *lastMotion_) < kSettleMs;
    lastMotion_ = time;
    if (another || now - readAt_ > kUnread) {
        Drop();
    } else if (told) {
        Keep(*told, now);
    } else {
        keeping_ = false;
    }
}

void TX11PointerWatch::Rest()
{
    if (selected_) {
        Drop();
    }
}

bool TX11PointerWatch::WillAsk(TClock::time_point now) const
{
    return !keeping_ || now - keptAt_ >= kTrusted;
}

void TX11PointerWatch::Select(bool watching)
{
    Display* display = x_.Get();
    const unsigned long from = NextRequest(display);
    // The other screens' roots too: the pointer going to one of them, or coming back, makes no
    // crossing event on the roots, but a motion event on the root it goes to.
    for (int screen = 0; screen < ScreenCount(display); ++screen) {
        unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
        if (watching) {
            XISetMask(bits, XI_Motion);
            if (screen == screenNumber_) {
                XISetMask(bits, XI_RawMotion);
            }
        }
        XIEventMask mask{XIAllMasterDevices, sizeof bits, bits};
        XISelectEvents(display, RootWindow(display, screen), &mask, 1);
    }
    x_.SentUnchecked(from, kWatching);
    selected_ = watching;
}

// The question that follows goes after the selection, in the same write: any motion after its answer
// is told of.
void TX11PointerWatch::SelectIfSettled()
{
    if (opcode_ >= 0 && !selected_ && settled_) {
        Select(true);
    }
}

void TX11PointerWatch::Keep(const TAnswer& answer, TClock::time_point now)
{
    kept_ = answer;
    keptAt_ = now;
    keeping_ = true;
}

void TX11PointerWatch::Drop()
{
    Select(false);
    keeping_ = false;
    settled_ = false;
    last_.reset();
}
