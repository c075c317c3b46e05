#include "toolkit/x11/X11BackendImpl.h"

// Xlib's own headers last: their macros would rewrite names in ours.
#include <X11/XKBlib.h>
#include <X11/keysym.h>

// Input: which window an event is for, and how the mouse and the keys work a form's buttons.

TKey KeyOf(Display* display, const XEvent& event)
{
    if (event.type != KeyPress && event.type != KeyRelease) {
        return TKey::Other;
    }
    switch (XkbKeycodeToKeysym(display, static_cast<KeyCode>(event.xkey.keycode), 0, 0)) {
    case XK_Return:
    case XK_KP_Enter:
        return TKey::Enter;
    case XK_Escape:
        return TKey::Escape;
    case XK_space:
        return TKey::Space;
    case XK_Tab:
        return TKey::Tab;
    default:
        return TKey::Other;
    }
}

bool TPush::TrackMouse(const XEvent& event, const TRect& bounds, bool& dirty)
{
    switch (event.type) {
    case ButtonPress:
        if (event.xbutton.button == Button1 && bounds.Contains(Point(event.xbutton.x, event.xbutton.y))) {
            Held = Inside = dirty = true;
        }
        return false;
    case MotionNotify:
        if (Held) {
            const bool inside = bounds.Contains(Point(event.xmotion.x, event.xmotion.y));
            dirty = dirty || inside != Inside;
            Inside = inside;
        }
        return false;
    case ButtonRelease:
        if (event.xbutton.button != Button1 || !Held) {
            return false;
        }
        Held = false;
        dirty = true;
        return bounds.Contains(Point(event.xbutton.x, event.xbutton.y));
    default:
        return false;
    }
}

bool TPush::TrackSpace(const XEvent& event, TKey key, bool& dirty)
{
    if (key != TKey::Space) {
        return false;
    }
    if (event.type == KeyPress && !SpaceDown) {
        SpaceDown = dirty = true;
    } else if (event.type == KeyRelease && SpaceDown) {
        SpaceDown = false;
        dirty = true;
        return true;
    }
    return false;
}

void TX11WindowBackend::TImpl::Dispatch(XEvent& event)
{
    if (Box && event.xany.window == Box->Handle.Get()) {
        BoxEvent(event);
        return;
    }
    if (TFormRecord* record = RecordOf(event.xany.window)) {
        FormEvent(*record, event);
    } else if (Desktop) {
        Desktop->HandleEvent(event);
    }
}

void TX11WindowBackend::TImpl::FormEvent(TFormRecord& record, XEvent& event)
{
    TForm& form = *record.Form;
    auto buttonAt = [&form](int x, int y) -> TBitBtn* {
        for (TControl* control : form.Controls()) {
            auto* button = dynamic_cast<TBitBtn*>(control);
            if (button && button->Visible() && button->BoundsRect().Contains(Point(x, y))) {
                return button;
            }
        }
        return nullptr;
    };
    // While the message box is open it is modal: the form paints, but takes no input and no close.
    const bool modal = Box != nullptr;
    switch (event.type) {
    case Expose:
        record.DirtyPart = Union(record.DirtyPart, Bounds(event.xexpose.x, event.xexpose.y, event.xexpose.width,
                                                         event.xexpose.height));
        return;
    case DestroyNotify:
        // Someone else destroyed the window: the form closes as if asked to.
        if (event.xdestroywindow.window == record.Handle.Get()) {
            record.Handle.Release();
            // What failed on the window before it went is shown first, under the name of what it was.
            Application->Call([this] { X.Check("Finding the window gone"); });
            form.Close();
        }
        return;
    case FocusIn:
        // The window has the keyboard: so has the form's focused button, as in a dialog.
        if (event.xfocus.detail != NotifyPointer && event.xfocus.detail != NotifyInferior &&
            (event.xfocus.mode == NotifyNormal || event.xfocus.mode == NotifyWhileGrabbed) && !record.Focused) {
            record.Focused = form.FocusedButton();
            record.Dirty = true;
        }
        return;
    case FocusOut:
        if (event.xfocus.detail != NotifyPointer && event.xfocus.detail != NotifyInferior &&
            (event.xfocus.mode == NotifyNormal || event.xfocus.mode == NotifyWhileGrabbed)) {
            record.Focused = nullptr;
            record.Push.SpaceDown = false;
            record.Dirty = true;
        }
        return;
    case ClientMessage:
        if (!modal && event.xclient.message_type == Atoms[aWmProtocols] &&
            static_cast<Atom>(event.xclient.data.l[0]) == Atoms[aWmDeleteWindow]) {
            form.Close();
        }
        return;
    default:
        break;
    }
    if (modal) {
        return;
    }
    if (event.type == ButtonPress && event.xbutton.button == Button1) {
        if (TBitBtn* button = buttonAt(event.xbutton.x, event.xbutton.y)) {
            record.Held = button;
            form.SetFocusedButton(button);
            record.Focused = button;
        }
    }
    if (record.Held) {
        TBitBtn* button = record.Held;
        const bool pressed = record.Push.TrackMouse(event, button->BoundsRect(), record.Dirty);
        if (!record.Push.Held) {
            record.Held = nullptr;
        }
        if (pressed) {
            button->Click();
            return;
        }
    }
    const TKey key = KeyOf(D(), event);
    // A key that came is the window's, focus told or not (a server without a window manager sends
    // keys to the window under the pointer).
    if (event.type == KeyPress && !record.Focused && form.FocusedButton()) {
        record.Focused = form.FocusedButton();
        record.Dirty = true;
    }
    if (event.type == KeyPress && key == TKey::Tab) {
        form.FocusNextButton((event.xkey.state & ShiftMask) == 0);
        if (record.Focused != form.FocusedButton()) {
            record.Focused = form.FocusedButton();
            record.Push.SpaceDown = false;
            record.Dirty = true;
        }
    } else if (event.type == KeyPress && key == TKey::Enter) {
        if (TBitBtn* target = record.Focused ? record.Focused : form.DefaultButton()) {
            target->Click();
        }
    } else if (event.type == KeyPress && key == TKey::Escape) {
        if (TBitBtn* target = form.CancelButton()) {
            target->Click();
        }
    } else if (record.Focused && record.Push.TrackSpace(event, key, record.Dirty)) {
        record.Focused->Click();
    }
}
