#include "toolkit/x11/X11BackendImpl.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>

#include "base/Exception.h"
#include "base/Format.h"

// Xlib's own headers last: their macros would rewrite names in ours.
#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/keysym.h>

namespace {

constexpr char kCjkFamily[] = "WenQuanYi Micro Hei";

const char* const kAtomNames[aAtomCount] = {
    "WM_PROTOCOLS", "WM_DELETE_WINDOW", "_NET_WM_NAME", "UTF8_STRING", "_NET_WM_ICON", "_NET_WM_PID",
    "_MOTIF_WM_HINTS", "_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_NORMAL", "_NET_WM_WINDOW_TYPE_DIALOG",
    "_NET_WM_STATE", "_NET_WM_STATE_MODAL",
};

XIOErrorHandler previousIoHandler = nullptr;

int LostDisplay(Display* display)
{
    // Nothing more can reach the server, so nothing is cleaned up there: the program just ends.
    std::fprintf(stderr, "%s: the connection to the X display %s was lost; ending.\n", Application->Title().c_str(),
                 DisplayString(display));
    std::fflush(stderr);
    _exit(1);
}

}  // namespace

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
    default:
        return TKey::Other;
    }
}

// The dotted rectangle of the keyboard focus, inverting every other pixel as the platform's does.
void DrawFocusRect(const TPixelView& pixels, const TRect& r)
{
    auto dot = [&pixels](int32_t x, int32_t y) {
        if (((x + y) & 1) == 0 && pixels.Bounds().Contains(Point(x, y))) {
            pixels.At(x, y) ^= 0x00FFFFFF;
        }
    };
    for (int32_t x = r.Left; x < r.Right; ++x) {
        dot(x, r.Top);
        dot(x, r.Bottom - 1);
    }
    for (int32_t y = r.Top + 1; y < r.Bottom - 1; ++y) {
        dot(r.Left, y);
        dot(r.Right - 1, y);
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

TX11WindowBackend::TImpl::TImpl(const char* displayName, TTimerQueue::TNow clock)
    : X(displayName),
      Screen(DefaultScreen(X.Get())),
      Root(RootWindow(X.Get(), Screen)),
      ScreenVisual(DefaultVisual(X.Get(), Screen)),
      Depth(DefaultDepth(X.Get(), Screen)),
      ScreenColormap(DefaultColormap(X.Get(), Screen)),
      PixelFormat(*ScreenVisual, Depth),
      Timers(std::move(clock))
{
    XInternAtoms(X.Get(), const_cast<char**>(kAtomNames), aAtomCount, False, Atoms);
    // One release when Space comes up, not one for each repeat while it is held.
    XkbSetDetectableAutoRepeat(X.Get(), True, nullptr);
    FreeClosedFontsAtOnce(X.Get());
    X.Check("Connecting to the X server");
}

TFormRecord* TX11WindowBackend::TImpl::RecordOf(Window window)
{
    for (auto& entry : Forms) {
        if (entry.second->Handle.Get() == window) {
            return entry.second.get();
        }
    }
    return nullptr;
}

void TX11WindowBackend::TImpl::SetTitle(Window window, const std::string& utf8)
{
    XChangeProperty(D(), window, Atoms[aNetWmName], Atoms[aUtf8String], 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(utf8.data()), static_cast<int>(utf8.size()));
    // The classic name for older window managers: Latin-1 where the text allows, else compound text.
    char* list[] = {const_cast<char*>(utf8.c_str())};
    XTextProperty text{};
    if (Xutf8TextListToTextProperty(D(), list, 1, XStdICCTextStyle, &text) >= Success) {
        XSetWMName(D(), window, &text);
        XFree(text.value);
    } else {
        // Without a converter for this locale the name goes as UTF-8, which most readers take too.
        XChangeProperty(D(), window, XA_WM_NAME, Atoms[aUtf8String], 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(utf8.data()), static_cast<int>(utf8.size()));
    }
}

void TX11WindowBackend::TImpl::SetCommonHints(Window window, int32_t width, int32_t height, bool fixedSize,
                                              TPoint position, bool usePosition)
{
    XSizeHints size{};
    size.flags = PSize | PWinGravity;
    size.width = width;
    size.height = height;
    // North-west gravity: the position is the frame's top-left corner, as a window's is on Windows.
    size.win_gravity = NorthWestGravity;
    if (usePosition) {
        size.flags |= PPosition | USPosition;
        size.x = position.X;
        size.y = position.Y;
    }
    if (fixedSize) {
        size.flags |= PMinSize | PMaxSize;
        size.min_width = size.max_width = width;
        size.min_height = size.max_height = height;
    }
    XWMHints wm{};
    wm.flags = InputHint | StateHint;
    wm.input = True;
    wm.initial_state = NormalState;
    const std::string& name = Application->Title();
    std::string className = name;
    if (!className.empty()) {
        className[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(className[0])));
    }
    XClassHint classHint{const_cast<char*>(name.c_str()), const_cast<char*>(className.c_str())};
    // Also names the machine, which _NET_WM_PID needs beside it.
    XSetWMProperties(D(), window, nullptr, nullptr, nullptr, 0, &size, &wm, &classHint);
    Atom protocols[] = {Atoms[aWmDeleteWindow]};
    XSetWMProtocols(D(), window, protocols, 1);
    const unsigned long pid = static_cast<unsigned long>(getpid());
    XChangeProperty(D(), window, Atoms[aNetWmPid], XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&pid), 1);
    if (!Icon.empty()) {
        // 32-bit properties travel as longs, whatever their width on this machine.
        std::vector<unsigned long> data;
        for (const TIconImage& image : Icon) {
            data.push_back(static_cast<unsigned long>(image.Argb.Width()));
            data.push_back(static_cast<unsigned long>(image.Argb.Height()));
            for (int32_t y = 0; y < image.Argb.Height(); ++y) {
                for (int32_t x = 0; x < image.Argb.Width(); ++x) {
                    data.push_back(image.Argb.At(x, y));
                }
            }
        }
        XChangeProperty(D(), window, Atoms[aNetWmIcon], XA_CARDINAL, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(data.data()), static_cast<int>(data.size()));
    }
}

void TX11WindowBackend::TImpl::SetMotifHints(Window window, unsigned long functions, unsigned long decorations)
{
    const unsigned long hints[5] = {kMwmHintsFunctions | kMwmHintsDecorations, functions, decorations, 0, 0};
    XChangeProperty(D(), window, Atoms[aMotifWmHints], Atoms[aMotifWmHints], 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(hints), 5);
}

void TX11WindowBackend::TImpl::SetAtomProperty(Window window, TAtom property, TAtom value)
{
    XChangeProperty(D(), window, Atoms[property], XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&Atoms[value]), 1);
}


TX11WindowBackend::TX11WindowBackend(const char* displayName, TTimerQueue::TNow clock)
    : impl_(std::make_unique<TImpl>(displayName, std::move(clock)))
{
    XIOErrorHandler before = XSetIOErrorHandler(LostDisplay);
    if (before != LostDisplay) {
        previousIoHandler = before;
    }
}

TX11WindowBackend::~TX11WindowBackend()
{
    for (auto& entry : impl_->Forms) {
        entry.first->BackendData = nullptr;
    }
    for (auto& entry : impl_->Buttons) {
        entry.first->BackendData = nullptr;
    }
    impl_->Timers.Clear();
    impl_->Forms.clear();
    impl_->BoxFont.reset();
    XSync(impl_->D(), False);
    XSetIOErrorHandler(previousIoHandler);
}

void TX11WindowBackend::SetIcon(std::vector<TIconImage> images) { impl_->Icon = std::move(images); }

void TX11WindowBackend::CreateFormWindow(TForm& form)
{
    TImpl& x = *impl_;
    XSetWindowAttributes attributes{};
    attributes.background_pixel = x.PixelFormat.ToPixel(form.Color());
    attributes.event_mask = kFormEvents;
    const Window window = XCreateWindow(x.D(), x.Root, form.Position().X, form.Position().Y,
                                        static_cast<unsigned>(form.ClientWidth()),
                                        static_cast<unsigned>(form.ClientHeight()), 0, CopyFromParent, InputOutput,
                                        CopyFromParent, CWBackPixel | CWEventMask, &attributes);
    auto record = std::make_unique<TFormRecord>(x.D(), window, form);
    const bool sizeable = form.BorderStyle() == bsSizeable;
    x.SetCommonHints(window, form.ClientWidth(), form.ClientHeight(), !sizeable, form.Position(), true);
    unsigned long functions = kMwmFuncMove;
    unsigned long decorations = kMwmDecorBorder | kMwmDecorTitle;
    if (form.BorderIcons() & biSystemMenu) {
        functions |= kMwmFuncClose;
        decorations |= kMwmDecorMenu;
    }
    if (form.BorderIcons() & biMinimize) {
        functions |= kMwmFuncMinimize;
        decorations |= kMwmDecorMinimize;
    }
    if (sizeable) {
        functions |= kMwmFuncResize;
        decorations |= kMwmDecorResizeH;
        if (form.BorderIcons() & biMaximize) {
            functions |= kMwmFuncMaximize;
            decorations |= kMwmDecorMaximize;
        }
    }
    x.SetMotifHints(window, functions, decorations);
    x.SetAtomProperty(window, aNetWmWindowType, aNetWmWindowTypeNormal);
    x.SetTitle(window, form.Caption());
    // The form's face where it is installed, else one that has Chinese too, as the Windows build
    // asks the font mapper for a face with the Chinese character set. CJK glyphs under 12 pixels
    // lose strokes, so the 11-pixel font of the layout becomes 12 pixels here.
    const int32_t pixels = std::max<int32_t>(12, std::abs(form.FontHeight()));
    record->Font = std::make_unique<TX11Font>(x.D(), x.Screen,
                                              Format("%s,%s:pixelsize=%d", form.FontName().c_str(), kCjkFamily,
                                                     pixels));
    x.X.Check("Creating the window");
    form.BackendData = record.get();
    x.Forms[&form] = std::move(record);
}

void TX11WindowBackend::DestroyFormWindow(TForm& form)
{
    TImpl& x = *impl_;
    auto it = x.Forms.find(&form);
    if (it == x.Forms.end()) {
        return;
    }
    for (auto b = x.Buttons.begin(); b != x.Buttons.end();) {
        if (b->second == it->second.get()) {
            b->first->BackendData = nullptr;
            b = x.Buttons.erase(b);
        } else {
            ++b;
        }
    }
    if (Application->MainForm() == &form) {
        x.MainClosed = true;
    }
    form.BackendData = nullptr;
    x.Forms.erase(it);
    // Waits until the window is gone for every client. Called from destructors too, so errors
    // wait for the next call that checks.
    XSync(x.D(), False);
}

void TX11WindowBackend::ShowFormWindow(TForm& form)
{
    if (auto it = impl_->Forms.find(&form); it != impl_->Forms.end()) {
        XMapRaised(impl_->D(), it->second->Handle.Get());
        impl_->X.Check("Showing the window");
    }
}

void TX11WindowBackend::SetFormCaption(TForm& form)
{
    if (auto it = impl_->Forms.find(&form); it != impl_->Forms.end()) {
        impl_->SetTitle(it->second->Handle.Get(), form.Caption());
        impl_->X.Check("Setting the window title");
    }
}

void TX11WindowBackend::InvalidateForm(TForm& form, const TRect& /*clientRect*/)
{
    // The window is small enough that painting all of it costs less than keeping the parts apart.
    if (auto it = impl_->Forms.find(&form); it != impl_->Forms.end()) {
        it->second->Dirty = true;
    }
}

void TX11WindowBackend::CreateButton(TForm& form, TBitBtn& button)
{
    if (auto it = impl_->Forms.find(&form); it != impl_->Forms.end()) {
        impl_->Buttons[&button] = it->second.get();
        button.BackendData = it->second.get();
        it->second->Dirty = true;
    }
}

void TX11WindowBackend::UpdateButton(TBitBtn& button)
{
    if (auto it = impl_->Buttons.find(&button); it != impl_->Buttons.end()) {
        it->second->Dirty = true;
    }
}

void TX11WindowBackend::StartTimer(TTimer& timer)
{
    if (FailTimers) {
        throw EOutOfResources("Not enough timers available");
    }
    impl_->Timers.Start(timer);
}

void TX11WindowBackend::StopTimer(TTimer& timer) { impl_->Timers.Stop(timer); }

void TX11WindowBackend::TImpl::Loop(const std::function<bool()>& done, std::optional<TWallClock::time_point> until)
{
    Display* display = D();
    while (!done()) {
        if (XPending(display)) {
            XEvent event;
            XNextEvent(display, &event);
            Dispatch(event);
            continue;
        }
        // Painting and ticks wait until no input is queued, as WM_PAINT and WM_TIMER do.
        PaintDirty();
        if (done() || Timers.RunDue()) {
            continue;
        }
        const TWallClock::time_point now = TWallClock::now();
        if (until && now >= *until) {
            return;
        }
        // Not through Application->Call: its success would let a tick that fails every time show
        // its failure again after each one.
        for (const TWatchedDescriptor& watched : Watched) {
            try {
                watched.Ready();
            } catch (const std::exception& failure) {
                Application->ShowException(failure);
            }
        }
        if (XPending(display)) {
            continue;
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
        // The set is kept between waits, so a wait makes no allocation.
        Waits.clear();
        Waits.push_back(pollfd{ConnectionNumber(display), POLLIN, 0});
        Waits.push_back(pollfd{Signals ? Signals->Fd() : -1, POLLIN, 0});
        for (const TWatchedDescriptor& watched : Watched) {
            Waits.push_back(pollfd{watched.Fd, POLLIN, 0});
        }
        if (poll(Waits.data(), Waits.size(), timeout) < 0 && errno != EINTR) {
            throw Exception(Format("Waiting for the X server failed (errno %d)", errno));
        }
        if (Signals && (Waits[1].revents & POLLIN)) {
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

void TX11WindowBackend::TImpl::Dispatch(XEvent& event)
{
    if (Box && event.xany.window == Box->Handle.Get()) {
        BoxEvent(event);
        return;
    }
    if (TFormRecord* record = RecordOf(event.xany.window)) {
        FormEvent(*record, event);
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
        if (event.xexpose.count == 0) {
            record.Dirty = true;
        }
        return;
    case DestroyNotify:
        // Someone else destroyed the window: the form closes as if asked to.
        if (event.xdestroywindow.window == record.Handle.Get()) {
            record.Handle.Release();
            form.Close();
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
    if (event.type == KeyPress && key == TKey::Enter) {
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

void TX11WindowBackend::TImpl::PaintDirty()
{
    for (auto& entry : Forms) {
        TFormRecord& record = *entry.second;
        if (record.Dirty && record.Handle.Get() != None) {
            record.Dirty = false;
            Application->Call([&] { PaintForm(record); });
        }
    }
    if (Box && Box->Dirty && Box->Handle.Get() != None) {
        Box->Dirty = false;
        Application->Call([&] { PaintBox(); });
    }
}

void TX11WindowBackend::TImpl::PutPicture(Window window, TBitmap& picture, TX11Font& font,
                                          const std::vector<TCaption>& captions)
{
    const int32_t w = picture.Width();
    const int32_t h = picture.Height();
    ScopedXPixmap pixmap(D(), window, w, h, Depth);
    // No GraphicsExpose or NoExpose events: the pixmap is whole, so the copy always lands whole.
    XGCValues values{};
    values.graphics_exposures = False;
    ScopedXGC gc(D(), pixmap.Get(), GCGraphicsExposures, values);
    ScopedXImage image = ImageFromPixels(D(), ScreenVisual, Depth, PixelFormat, picture.Pixels(), Bounds(0, 0, w, h));
    XPutImage(D(), pixmap.Get(), gc.Get(), image.Get(), 0, 0, 0, 0, static_cast<unsigned>(w),
              static_cast<unsigned>(h));
    {
        ScopedXftDraw draw(D(), pixmap.Get(), ScreenVisual, ScreenColormap);
        ScopedXftColor ink(D(), ScreenVisual, ScreenColormap, clBtnText);
        for (const TCaption& caption : captions) {
            font.Draw(draw.Get(), ink.Get(), caption.At.X, caption.At.Y, caption.Text);
        }
    }
    // The finished picture goes on the window in one copy, so no half-painted state shows.
    XCopyArea(D(), pixmap.Get(), window, gc.Get(), 0, 0, static_cast<unsigned>(w), static_cast<unsigned>(h), 0, 0);
    // The loop sends this before it sleeps; an error it causes shows at the next call that checks.
    X.ThrowReceived("Painting the window");
}

void TX11WindowBackend::TImpl::PaintForm(TFormRecord& record)
{
    TForm& form = *record.Form;
    TBitmap picture;
    picture.SetSize(form.ClientWidth(), form.ClientHeight());
    form.PaintContent(*picture.Canvas());
    std::vector<TCaption> captions;
    for (const auto& entry : Buttons) {
        TBitBtn& button = *entry.first;
        if (entry.second != &record || !button.Visible()) {
            continue;
        }
        TButtonLook look;
        look.Focused = record.Focused == &button;
        look.Default = form.DefaultButton() == &button;
        look.Pressed = (record.Held == &button && record.Push.Held && record.Push.Inside) ||
                       (look.Focused && record.Push.SpaceDown);
        const int32_t w = button.Width();
        const int32_t h = button.Height();
        TBitmap face;
        face.SetSize(w, h);
        const TPoint at = PaintButtonFace(*face.Canvas(), button.Glyph(), w, h, look,
                                          record.Font->TextWidth(button.Caption()), record.Font->Height());
        if (look.Focused) {
            DrawFocusRect(face.Pixels(), Rect(4, 4, w - 4, h - 4));
        }
        picture.Canvas()->CopyRect(button.BoundsRect(), *face.Canvas(), Bounds(0, 0, w, h));
        captions.push_back(TCaption{button.Caption(), Point(button.Left() + at.X, button.Top() + at.Y)});
    }
    PutPicture(record.Handle.Get(), picture, *record.Font, captions);
}


void TX11WindowBackend::RunMessageLoop()
{
    impl_->Loop([this] { return impl_->MainClosed; }, std::nullopt);
}

void TX11WindowBackend::WatchDescriptor(int fd, std::function<void()> ready)
{
    impl_->Watched.push_back(TWatchedDescriptor{fd, std::move(ready)});
}

void TX11WindowBackend::RunFor(uint32_t milliseconds)
{
    impl_->Loop([this] { return impl_->MainClosed; }, TWallClock::now() + std::chrono::milliseconds(milliseconds));
}

void TX11WindowBackend::CloseOnSignals(const std::vector<int>& signals)
{
    impl_->Signals.reset();
    impl_->Signals = std::make_unique<TSignalPipe>(signals);
}

int TX11WindowBackend::ClosingSignal() const { return impl_->ClosingSignal; }


unsigned long TX11WindowBackend::FormWindow(const TForm& form) const
{
    auto it = impl_->Forms.find(const_cast<TForm*>(&form));
    return it == impl_->Forms.end() ? 0 : it->second->Handle.Get();
}

unsigned long TX11WindowBackend::MessageBoxWindow() const { return impl_->Box ? impl_->Box->Handle.Get() : 0; }
