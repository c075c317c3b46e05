#include "toolkit/x11/X11SingleInstance.h"

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

#include "desktop/x11/X11Guards.h"
#include "base/Exception.h"
#include "base/Format.h"

// Xlib's own headers last: their macros would rewrite names in ours.
#include <X11/Xatom.h>

namespace {

// The items of a property of 32-bit values of the given type; none when it is not there.
std::vector<unsigned long> ReadItems(Display* display, Window window, Atom property, Atom type)
{
    Atom actualType = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    std::vector<unsigned long> items;
    if (XGetWindowProperty(display, window, property, 0, 1024, False, type, &actualType, &format, &count, &after,
                           &data) == Success &&
        data && actualType == type && format == 32) {
        // Xlib hands 32-bit items over as longs.
        const auto* values = reinterpret_cast<const unsigned long*>(data);
        items.assign(values, values + count);
    }
    if (data) {
        XFree(data);
    }
    return items;
}

}  // namespace

struct TX11SingleInstance::TImpl {
    TImpl(std::unique_ptr<ScopedXDisplay> own, ScopedXDisplay& shared)
        : OwnX(std::move(own)),
          X(OwnX ? *OwnX : shared),
          Root(DefaultRootWindow(X.Get())),
          Selection(XInternAtom(X.Get(), Format("_WALKER_S%d", DefaultScreen(X.Get())).c_str(), False)),
          ControlWindow(XInternAtom(X.Get(), "_WALKER_CONTROL_WINDOW", False)),
          Owner(X.Get(), XCreateWindow(X.Get(), Root, -1, -1, 1, 1, 0, CopyFromParent, InputOnly, CopyFromParent,
                                       0, nullptr))
    {
        X.Check("Connecting to the X server");
    }

    // Activates the running walker's control window: through the window manager where one that
    // follows the EWMH runs (it restores a minimized window too), else by raising it.
    void BringForward(Window control)
    {
        Display* d = X.Get();
        const Atom active = XInternAtom(d, "_NET_ACTIVE_WINDOW", False);
        const std::vector<unsigned long> supported = ReadItems(d, Root, XInternAtom(d, "_NET_SUPPORTED", False), XA_ATOM);
        if (std::find(supported.begin(), supported.end(), active) != supported.end()) {
            XEvent event{};
            event.xclient.type = ClientMessage;
            event.xclient.window = control;
            event.xclient.message_type = active;
            event.xclient.format = 32;
            event.xclient.data.l[0] = 2;  // asked for by the user, as a task bar asks
            event.xclient.data.l[1] = CurrentTime;
            XSendEvent(d, Root, False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
        } else {
            XMapRaised(d, control);
        }
        X.Check("Bringing the running walker to the front");
    }

    std::unique_ptr<ScopedXDisplay> OwnX;  // none on the windows' connection
    ScopedXDisplay& X;
    Window Root;
    Atom Selection;
    Atom ControlWindow;
    ScopedXWindow Owner;  // the selection goes with it
    bool Held = false;
};

TX11SingleInstance::TX11SingleInstance(TX11WindowBackend& windows, const char* displayName)
    : windows_(windows), displayName_(displayName ? std::optional<std::string>(displayName) : std::nullopt)
{
}

TX11SingleInstance::~TX11SingleInstance() = default;

bool TX11SingleInstance::Acquire()
{
    // Set up when the screen is first claimed, which a walker in a window of its own never does; on a
    // connection of its own only for a display named apart from the windows'.
    if (!impl_) {
        impl_ = std::make_unique<TImpl>(displayName_ ? std::make_unique<ScopedXDisplay>(displayName_->c_str()) : nullptr,
                                        windows_.Connection());
    }
    TImpl& x = *impl_;
    if (x.Held) {
        return true;
    }
    Display* d = x.X.Get();
    // Two instances starting at once must not both find the screen free.
    XGrabServer(d);
    const Window holder = XGetSelectionOwner(d, x.Selection);
    if (holder == None) {
        XSetSelectionOwner(d, x.Selection, x.Owner.Get(), CurrentTime);
    }
    XUngrabServer(d);
    x.X.Check("Claiming the screen");
    if (holder == None) {
        x.Held = XGetSelectionOwner(d, x.Selection) == x.Owner.Get();
        return x.Held;
    }
    try {
        const std::vector<unsigned long> control = ReadItems(d, holder, x.ControlWindow, XA_WINDOW);
        x.X.Check("Finding the running walker");
        if (!control.empty()) {
            x.BringForward(control[0]);
        }
    } catch (const Exception&) {
        // The holder is just ending, its windows gone, and there is nothing to bring forward.
    }
    return false;
}

void TX11SingleInstance::Announce(TForm& form)
{
    const unsigned long window = windows_.FormWindow(form);
    if (!impl_ || !impl_->Held || window == 0) {
        return;
    }
    TImpl& x = *impl_;
    XChangeProperty(x.X.Get(), x.Owner.Get(), x.ControlWindow, XA_WINDOW, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&window), 1);
    x.X.Check("Naming the control window");
}
