#include "toolkit/x11/X11BackendImpl.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "base/Format.h"

// Xlib's own headers last: their macros would rewrite names in ours.
#include <X11/XKBlib.h>
#include <X11/Xresource.h>

// The connection and the windows: a form's window with its record, and its buttons.

namespace {

constexpr char kCjkFamily[] = "WenQuanYi Micro Hei";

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

int32_t PixelsPerInchFromResources(const char* resources)
{
    constexpr int32_t kDefault = 96;
    if (!resources) {
        return kDefault;
    }
    XrmInitialize();
    XrmDatabase database = XrmGetStringDatabase(resources);
    if (!database) {
        return kDefault;
    }
    char* type = nullptr;
    XrmValue value{};
    double dpi = 0;
    if (XrmGetResource(database, "Xft.dpi", "Xft.Dpi", &type, &value) && value.addr) {
        char* end = nullptr;
        dpi = std::strtod(value.addr, &end);
        if (end == value.addr) {
            dpi = 0;
        }
    }
    XrmDestroyDatabase(database);
    // A value no screen has (a typing slip, a scale of 100 times) would give a window larger than
    // any screen, and buffers to match.
    return dpi >= 1 && dpi <= 960 ? static_cast<int32_t>(std::lround(dpi)) : kDefault;
}

TX11WindowBackend::TImpl::TImpl(const char* displayName, TTimerQueue::TNow clock)
    : TImpl(std::make_unique<ScopedXDisplay>(displayName), nullptr, std::move(clock))
{
}

TX11WindowBackend::TImpl::TImpl(TX11Desktop& desktop, TTimerQueue::TNow clock)
    : TImpl(nullptr, &desktop, std::move(clock))
{
}

TX11WindowBackend::TImpl::TImpl(std::unique_ptr<ScopedXDisplay> own, TX11Desktop* desktop, TTimerQueue::TNow clock)
    : OwnX(std::move(own)),
      X(OwnX ? *OwnX : desktop->Connection()),
      Desktop(desktop),
      Screen(DefaultScreen(X.Get())),
      Root(RootWindow(X.Get(), Screen)),
      ScreenVisual(DefaultVisual(X.Get(), Screen)),
      Depth(DefaultDepth(X.Get(), Screen)),
      ScreenColormap(DefaultColormap(X.Get(), Screen)),
      PixelFormat(*ScreenVisual, Depth),
      PixelsPerInch(PixelsPerInchFromResources(XResourceManagerString(X.Get()))),
      Timers(std::move(clock))
{
    InternAtoms();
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

TX11WindowBackend::TX11WindowBackend(const char* displayName, TTimerQueue::TNow clock)
    : impl_(std::make_unique<TImpl>(displayName, std::move(clock)))
{
    CatchLostDisplay();
}

TX11WindowBackend::TX11WindowBackend(TX11Desktop& desktop, TTimerQueue::TNow clock)
    : impl_(std::make_unique<TImpl>(desktop, std::move(clock)))
{
    CatchLostDisplay();
}

void TX11WindowBackend::CatchLostDisplay()
{
    XIOErrorHandler before = XSetIOErrorHandler(LostDisplay);
    if (before != LostDisplay) {
        previousIoHandler = before;
    }
}

ScopedXDisplay& TX11WindowBackend::Connection() const { return impl_->X; }

int32_t TX11WindowBackend::PixelsPerInch() const { return impl_->PixelsPerInch; }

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
    x.SetFormHints(window, form);
    record->Title = form.Caption();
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
    auto it = impl_->Forms.find(&form);
    if (it == impl_->Forms.end() || it->second->Title == form.Caption()) {
        return;
    }
    // Not waited for: an error comes with the next round trip, under this name.
    const unsigned long from = NextRequest(impl_->D());
    impl_->SetTitle(it->second->Handle.Get(), form.Caption());
    impl_->X.SentUnchecked(from, "Setting the window title");
    it->second->Title = form.Caption();
}

void TX11WindowBackend::InvalidateForm(TForm& form, const TRect& clientRect)
{
    // Only the part asked for is painted, so a tick's new preview sends that and no text.
    if (auto it = impl_->Forms.find(&form); it != impl_->Forms.end()) {
        it->second->DirtyPart = Union(it->second->DirtyPart, clientRect);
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
        it->second->DirtyPart = Union(it->second->DirtyPart, button.BoundsRect());
    }
}

unsigned long TX11WindowBackend::FormWindow(const TForm& form) const
{
    auto it = impl_->Forms.find(const_cast<TForm*>(&form));
    return it == impl_->Forms.end() ? 0 : it->second->Handle.Get();
}

unsigned long TX11WindowBackend::MessageBoxWindow() const { return impl_->Box ? impl_->Box->Handle.Get() : 0; }
