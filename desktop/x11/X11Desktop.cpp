#include "desktop/x11/X11Desktop.h"

#include <cstddef>
#include <optional>
#include <vector>

#include "base/Exception.h"
#include "base/Format.h"
#include "desktop/MemorySurface.h"
#include "desktop/RectListRegion.h"
#include "desktop/x11/X11Guards.h"
#include "desktop/x11/X11Image.h"
#include "desktop/x11/X11Monitors.h"
#include "desktop/x11/X11SpriteWindow.h"
#include "desktop/x11/X11Xwayland.h"

// Xlib's own headers last: their macros would rewrite names in ours.
#include <X11/extensions/Xrandr.h>

namespace {

Window CreateRefreshWindow(Display* display, Window root)
{
    // Background None: while mapped it shows what was there, and its unmapping exposes what is beneath.
    XSetWindowAttributes attributes{};
    attributes.background_pixmap = None;
    attributes.override_redirect = True;
    attributes.save_under = False;
    return XCreateWindow(display, root, 0, 0, 1, 1, 0, CopyFromParent, InputOutput, CopyFromParent,
                         CWBackPixmap | CWOverrideRedirect | CWSaveUnder, &attributes);
}

}  // namespace

struct TX11Desktop::TConnection {
    explicit TConnection(const char* displayName)
        : Connection(displayName),
          ScreenNumber(DefaultScreen(Connection.Get())),
          Root(RootWindow(Connection.Get(), ScreenNumber)),
          RootVisual(DefaultVisual(Connection.Get(), ScreenNumber)),
          Depth(DefaultDepth(Connection.Get(), ScreenNumber)),
          Refresh(Connection.Get(), CreateRefreshWindow(Connection.Get(), Root))
    {
        // The root's own ConfigureNotify tells of a new size, and RandR sends one when the monitors change.
        XSelectInput(Get(), Root, StructureNotifyMask);
        ListsMonitors = ::ListsMonitors(Get());
        Monitor = PrimaryMonitorOf(Get(), Root, ScreenBounds(), ListsMonitors);
        ToldRoot = ScreenBounds();
        Connection.Check("Creating the window that asks for repaints");
    }

    Display* Get() const { return Connection.Get(); }
    // The root as Xlib knows it, which is as the server has it once the root's last ConfigureNotify is handled.
    TRect ScreenBounds() const
    {
        return TRect{0, 0, DisplayWidth(Get(), ScreenNumber), DisplayHeight(Get(), ScreenNumber)};
    }
    // The root as the server has it now; a round trip.
    TRect RootNow() const
    {
        Window root = None;
        int x = 0;
        int y = 0;
        unsigned width = 0;
        unsigned height = 0;
        unsigned border = 0;
        unsigned depth = 0;
        if (!XGetGeometry(Get(), Root, &root, &x, &y, &width, &height, &border, &depth)) {
            return ScreenBounds();
        }
        return Bounds(0, 0, static_cast<int32_t>(width), static_cast<int32_t>(height));
    }

    ScopedXDisplay Connection;
    int ScreenNumber;
    Window Root;
    Visual* RootVisual;
    int Depth;
    ScopedXWindow Refresh;
    bool ListsMonitors = false;  // RandR 1.5 or later, asked once
    TRect Monitor;   // the primary monitor, within the root: where the walker walks and is drawn
    TRect ToldRoot;  // the root's bounds when the sprite windows and the watches were last told
    std::vector<TX11SpriteWindow*> Sprites;
    // What every screen context draws with, made by the first and kept, so a tick makes none of them.
    std::optional<TX11PixelFormat> Format;
    std::optional<ScopedXGC> Gc;
    ScopedXImage Written;  // the pixels of the last write to the screen, at its top-left
    // Where the server offers it, the screen's pixels go through memory shared with it instead.
    std::unique_ptr<TX11SharedImage> Shared;
    bool SharedAsked = false;
    std::optional<bool> Xwayland;  // asked once: the server does not change
};

// The root window seen through its children: what the screen displays.
class TX11Desktop::TScreenContext : public TSurface {
public:
    explicit TScreenContext(TConnection& x) : x_(x)
    {
        if (!x_.Format) {
            x_.Format.emplace(*x.RootVisual, x.Depth);
        }
        if (!x_.Gc) {
            x_.Gc.emplace(x.Get(), x.Root, GCSubwindowMode | GCGraphicsExposures, ThroughChildren());
        }
        if (!x_.SharedAsked) {
            x_.Shared = TX11SharedImage::Open(x_.Connection, x.RootVisual, x.Depth);
            x_.SharedAsked = true;
        }
    }

    TRect Bounds() const override { return x_.Monitor; }

    void ReadPixels(const TRect& src, const TPixelView& dst, TPoint dstAt) override
    {
        try {
            Read(src, dst, dstAt, Bounds());
        } catch (const Exception&) {
            // The screen may have shrunk under the read before the news of it came in: what is still
            // there is read again, and any other failure is said.
            const TRect now = Intersection(Bounds(), x_.RootNow());
            if (now == Bounds()) {
                throw;
            }
            Read(src, dst, dstAt, now);
        }
    }

    void WritePixels(TPoint dstAt, const TPixelView& src, const TRect& srcRect) override
    {
        const int32_t dx = dstAt.X - srcRect.Left;
        const int32_t dy = dstAt.Y - srcRect.Top;
        const TRect screen = Bounds();
        TRect clip = Intersection(srcRect, src.Bounds());
        clip = Intersection(clip, TRect{screen.Left - dx, screen.Top - dy, screen.Right - dx, screen.Bottom - dy});
        if (clip.IsEmpty()) {
            return;
        }
        const TPoint at = Point(clip.Left + dx, clip.Top + dy);
        XImage* shared =
            x_.Shared ? x_.Shared->Fit(clip.Width(), clip.Height(), TX11SharedImage::kFilledHere, kDrawing) : nullptr;
        XImage* image = shared ? shared : x_.Written.Get();
        // The image of the last write is used again when the pixels fit in it, as a tick's do.
        if (!image || image->width < clip.Width() || image->height < clip.Height()) {
            x_.Written = CreateImage(x_.Get(), x_.RootVisual, x_.Depth, clip.Width(), clip.Height());
            image = x_.Written.Get();
        }
        PixelsToImage(*image, Point(0, 0), *x_.Format, src, clip);
        const unsigned long from = NextRequest(x_.Get());
        if (shared) {
            x_.Shared->Write(x_.Root, x_.Gc->Get(), at.X, at.Y);
        } else {
            XPutImage(x_.Get(), x_.Root, x_.Gc->Get(), image, 0, 0, at.X, at.Y, static_cast<unsigned>(clip.Width()),
                      static_cast<unsigned>(clip.Height()));
        }
        // Not waited for: it goes with the tick's next request that waits, or before the loop waits, so
        // the server draws it before anything this program asks later; an error comes with the next
        // round trip, under this name.
        x_.Connection.SentUnchecked(from, kDrawing);
    }

    TColor32 ColourError() override { return x_.Format->RoundingError(); }

private:
    // src (screen coordinates) into dst at dstAt, what lies within screen of it.
    void Read(const TRect& src, const TPixelView& dst, TPoint dstAt, const TRect& screen)
    {
        const int32_t dx = dstAt.X - src.Left;
        const int32_t dy = dstAt.Y - src.Top;
        TRect clip = Intersection(src, screen);
        clip = Intersection(clip, TRect{-dx, -dy, dst.Width - dx, dst.Height - dy});
        if (clip.IsEmpty()) {
            return;
        }
        const TPoint at = Point(clip.Left + dx, clip.Top + dy);
        XImage* shared =
            x_.Shared ? x_.Shared->Fit(clip.Width(), clip.Height(), TX11SharedImage::kFilledByServer, kReading) : nullptr;
        ScopedXImage own;
        const XImage* image = nullptr;
        if (shared) {
            image = x_.Shared->Read(x_.Root, clip.Left, clip.Top) ? shared : nullptr;
        } else {
            own.Reset(XGetImage(x_.Get(), x_.Root, clip.Left, clip.Top, static_cast<unsigned>(clip.Width()),
                                static_cast<unsigned>(clip.Height()), AllPlanes, ZPixmap));
            image = own.Get();
        }
        x_.Connection.ThrowReceived(kReading);
        if (!image) {
            throw Exception("Reading the screen: the X server sent no image");
        }
        PixelsFromImage(*image, *x_.Format, dst, at);
    }

    static constexpr const char* kReading = "Reading the screen";
    static constexpr const char* kDrawing = "Drawing on the screen";

    static XGCValues ThroughChildren()
    {
        XGCValues values{};
        values.subwindow_mode = IncludeInferiors;
        // A copy from or to the screen would otherwise be followed by an event saying what it missed.
        values.graphics_exposures = False;
        return values;
    }

    TConnection& x_;
};

TX11Desktop::TX11Desktop(const char* displayName) : x_(std::make_unique<TConnection>(displayName)) {}

TX11Desktop::~TX11Desktop() = default;

bool TX11Desktop::GetCursorPos(TPoint& p)
{
    Window root = None;
    Window child = None;
    int x = 0;
    int y = 0;
    int windowX = 0;
    int windowY = 0;
    unsigned int buttons = 0;
    // False when the pointer is on another screen of the display.
    if (!XQueryPointer(x_->Get(), x_->Root, &root, &child, &x, &y, &windowX, &windowY, &buttons)) {
        return false;
    }
    p = Point(x, y);
    return true;
}

int32_t TX11Desktop::ScreenWidth() { return x_->Monitor.Width(); }
int32_t TX11Desktop::ScreenHeight() { return x_->Monitor.Height(); }
TRect TX11Desktop::PrimaryMonitor() { return x_->Monitor; }

std::unique_ptr<TSurface> TX11Desktop::GetDC() { return std::make_unique<TScreenContext>(*x_); }

std::unique_ptr<TSurface> TX11Desktop::CreateBitmap(int32_t width, int32_t height)
{
    return std::make_unique<TMemorySurface>(width, height);
}

TRect TX11Desktop::IntersectRect(const TRect& a, const TRect& b) { return Intersection(a, b); }

std::unique_ptr<TRegion> TX11Desktop::CreateRectRgnIndirect(const TRect& r)
{
    return std::make_unique<TRectListRegion>(r);
}

void TX11Desktop::CombineRgnDiff(TRegion& a, const TRegion& b) { dynamic_cast<TRectListRegion&>(a).Subtract(b); }

// The server repaints what a vanishing window uncovers: it paints the root's background itself
// and sends Expose to every window beneath, so one map and unmap per rectangle asks them all. The
// requests go out with the next that waits, or before the loop waits.
void TX11Desktop::RedrawWindow(const TRegion* region)
{
    const TRect screen = x_->ScreenBounds();
    const TRect* first = &screen;
    size_t count = 1;
    if (region) {
        const std::vector<TRect>& rects = dynamic_cast<const TRectListRegion&>(*region).List();
        first = rects.data();
        count = rects.size();
    }
    Display* display = x_->Get();
    for (size_t i = 0; i < count; ++i) {
        const TRect part = Intersection(first[i], screen);
        if (part.IsEmpty()) {
            continue;
        }
        XMoveResizeWindow(display, x_->Refresh.Get(), part.Left, part.Top, static_cast<unsigned>(part.Width()),
                          static_cast<unsigned>(part.Height()));
        XMapRaised(display, x_->Refresh.Get());
        XUnmapWindow(display, x_->Refresh.Get());
    }
}

std::string TX11Desktop::WhyDrawingIsHidden()
{
    if (CompositorRunning()) {
        return "A compositing manager runs: the walker drawn on the screen may not be seen, or may flicker.";
    }
    return std::string();
}

std::string TX11Desktop::WhyDrawingCannotWork()
{
    if (OnXwayland()) {
        return "This is a Wayland session, where an X program cannot draw on the screen.";
    }
    return std::string();
}

bool TX11Desktop::OnXwayland()
{
    if (!x_->Xwayland) {
        x_->Xwayland = IsXwayland(x_->Get(), x_->ScreenNumber);
    }
    return *x_->Xwayland;
}

// A compositing manager claims a screen by owning this selection.
bool TX11Desktop::CompositorRunning()
{
    const std::string selection = Format("_NET_WM_CM_S%d", x_->ScreenNumber);
    const Atom atom = XInternAtom(x_->Get(), selection.c_str(), False);
    const Window owner = XGetSelectionOwner(x_->Get(), atom);
    x_->Connection.Check("Asking for a compositing manager");
    return owner != None;
}

std::string TX11Desktop::WhySpriteWindowUnavailable()
{
    return ChooseSpriteVisual(x_->Get(), x_->ScreenNumber, CompositorRunning(), OnXwayland()).Unavailable;
}

std::unique_ptr<TSpriteWindow> TX11Desktop::CreateSpriteWindow(int32_t width, int32_t height)
{
    const TX11SpriteVisual visual =
        ChooseSpriteVisual(x_->Get(), x_->ScreenNumber, CompositorRunning(), OnXwayland());
    if (!visual.Unavailable.empty()) {
        throw Exception(visual.Unavailable);
    }
    return std::make_unique<TX11SpriteWindow>(x_->Connection, x_->ScreenNumber, visual, width, height, x_->Monitor,
                                              x_->Sprites);
}

ScopedXDisplay& TX11Desktop::Connection() { return x_->Connection; }

void TX11Desktop::HandleEvent(const XEvent& event)
{
    if (event.type == ConfigureNotify && event.xconfigure.window == x_->Root) {
        // Only the server's own tells the truth about the root; another client may send anything.
        if (!event.xconfigure.send_event) {
            ScreenConfigured(event);
        }
        return;
    }
    for (TX11SpriteWindow* sprite : x_->Sprites) {
        sprite->HandleEvent(event);
    }
}

void TX11Desktop::ScreenConfigured(const XEvent& event)
{
    // Xlib's idea of the root's size, which DisplayWidth and DisplayHeight give, follows only so.
    XEvent configure = event;
    XRRUpdateConfiguration(&configure);
    const TRect root = x_->ScreenBounds();
    const TRect monitor = PrimaryMonitorOf(x_->Get(), x_->Root, root, x_->ListsMonitors);
    // RandR tells of some changes more than once.
    if (root == x_->ToldRoot && monitor == x_->Monitor) {
        return;
    }
    x_->ToldRoot = root;
    x_->Monitor = monitor;
    for (TX11SpriteWindow* sprite : x_->Sprites) {
        sprite->SetArea(monitor);
    }
    TellScreenChanged();
}

void TX11Desktop::RaiseCoveredSpriteWindows()
{
    for (TX11SpriteWindow* sprite : x_->Sprites) {
        sprite->RaiseIfCovered();
    }
}

void TX11Desktop::HandleEvents()
{
    Display* display = x_->Get();
    do {
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            HandleEvent(event);
        }
        RaiseCoveredSpriteWindows();
    } while (XPending(display) > 0);
}

void TX11Desktop::Sync() { x_->Connection.Check("Waiting for the X server"); }
