#include "desktop/x11/X11Guards.h"

#include <algorithm>
#include <array>
#include <optional>
#include <vector>

#include "base/Exception.h"
#include "base/Format.h"

namespace {

// Requests sent without waiting for them, from From up to To, and what they were for.
struct TUnchecked {
    unsigned long From = 0;
    unsigned long To = 0;
    const char* What = nullptr;
};

struct TWatched {
    Display* Connection;
    std::optional<XErrorEvent> First;
    // The last few: an error comes at the latest with the next round trip, a tick later or so.
    std::array<TUnchecked, 8> Unchecked{};
    size_t NextUnchecked = 0;
};

// No lock: Xlib is used from one thread here, and its error handler is one for the whole process.
std::vector<TWatched>& Watched()
{
    static std::vector<TWatched> watched;
    return watched;
}

XErrorHandler previousHandler = nullptr;

int KeepError(Display* display, XErrorEvent* error)
{
    for (TWatched& w : Watched()) {
        if (w.Connection == display) {
            if (!w.First) {
                w.First = *error;
            }
            return 0;
        }
    }
    // Someone else's connection keeps the behaviour it had before we came.
    return previousHandler ? previousHandler(display, error) : 0;
}

void Watch(Display* display)
{
    if (!previousHandler) {
        previousHandler = XSetErrorHandler(KeepError);
    }
    Watched().push_back(TWatched{display, std::nullopt, {}, 0});
}

void Unwatch(Display* display)
{
    auto& watched = Watched();
    watched.erase(std::remove_if(watched.begin(), watched.end(),
                                 [display](const TWatched& w) { return w.Connection == display; }),
                  watched.end());
}

std::string ErrorText(Display* display, const XErrorEvent& error)
{
    char text[256] = "";
    XGetErrorText(display, error.error_code, text, sizeof text);
    const std::string number = Format("%d", error.request_code);
    char request[256] = "";
    XGetErrorDatabaseText(display, "XRequest", number.c_str(), "", request, sizeof request);
    const std::string requestName = request[0] ? std::string(request) : Format("request %d.%d", error.request_code,
                                                                               error.minor_code);
    return Format("X error %s in %s (resource 0x%lx)", text, requestName.c_str(), error.resourceid);
}

}  // namespace

ScopedXDisplay::ScopedXDisplay(const char* name) : display_(XOpenDisplay(name))
{
    if (!display_) {
        const char* named = XDisplayName(name);
        if (!named || !*named) {
            throw Exception("Cannot open the X display: DISPLAY is not set");
        }
        throw Exception(Format("Cannot open the X display %s", named));
    }
    Watch(display_);
}

ScopedXDisplay::~ScopedXDisplay()
{
    // Errors of the last requests arrive while the connection closes; they have no one to go to.
    XCloseDisplay(display_);
    Unwatch(display_);
}

void ScopedXDisplay::Check(const char* what)
{
    XSync(display_, False);
    ThrowReceived(what);
}

void ScopedXDisplay::ThrowReceived(const char* what)
{
    for (TWatched& w : Watched()) {
        if (w.Connection == display_ && w.First) {
            const XErrorEvent error = *w.First;
            w.First.reset();
            for (const TUnchecked& sent : w.Unchecked) {
                if (sent.What && error.serial >= sent.From && error.serial < sent.To) {
                    what = sent.What;
                }
            }
            throw Exception(Format("%s: %s", what, ErrorText(display_, error).c_str()));
        }
    }
}

void ScopedXDisplay::SentUnchecked(unsigned long from, const char* what)
{
    for (TWatched& w : Watched()) {
        if (w.Connection == display_) {
            w.Unchecked[w.NextUnchecked] = TUnchecked{from, NextRequest(display_), what};
            w.NextUnchecked = (w.NextUnchecked + 1) % w.Unchecked.size();
        }
    }
}
