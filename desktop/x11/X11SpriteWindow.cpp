#include "desktop/x11/X11SpriteWindow.h"

#include <algorithm>

#include "base/Exception.h"
#include "base/Format.h"

// Xlib's own headers last: their macros would rewrite names in ours.
#include <X11/extensions/Xfixes.h>
#include <X11/extensions/shape.h>

TX11SpriteVisual ChooseSpriteVisual(Display* display, int screen, bool compositing, bool xwayland)
{
    TX11SpriteVisual chosen;
    chosen.Composited = compositing;
    chosen.Xwayland = xwayland;
    int eventBase = 0;
    int errorBase = 0;
    int major = 0;
    int minor = 0;
    // Input shapes came with version 1.1; without them the window would catch the clicks meant for
    // the windows beneath it.
    if (!XShapeQueryExtension(display, &eventBase, &errorBase) || !XShapeQueryVersion(display, &major, &minor) ||
        (major == 1 && minor < 1) || major < 1) {
        chosen.Unavailable = "The X server lacks the Shape extension (version 1.1 or later), which the walker's own "
                             "window needs to let clicks through to the windows beneath it.";
        return chosen;
    }
    XVisualInfo argb{};
    if ((compositing || xwayland) && XMatchVisualInfo(display, screen, 32, TrueColor, &argb)) {
        chosen.Kind = argb.visual;
        chosen.Depth = 32;
        chosen.Alpha = true;
        return chosen;
    }
    Visual* own = DefaultVisual(display, screen);
    if (own->c_class != TrueColor) {
        chosen.Unavailable =
            Format("The screen's visual is %s at depth %d, and the walker's own window needs a TrueColor visual%s.",
                   VisualClassName(own->c_class), DefaultDepth(display, screen),
                   compositing || xwayland ? " or, where the screen is composited, a 32-bit one with alpha" : "");
        return chosen;
    }
    chosen.Kind = own;
    chosen.Depth = DefaultDepth(display, screen);
    return chosen;
}

struct TX11SpriteWindow::TPicture {
    TPicture(Display* display, Window window, int32_t width, int32_t height, int depth)
        : Colour(display, window, width, height, depth), Mask(display, window, width, height, 1)
    {
    }
    ScopedXPixmap Colour;
    ScopedXPixmap Mask;  // 1 where the picture hides what lies beneath
};

TX11SpriteWindow::TX11SpriteWindow(ScopedXDisplay& connection, int screen, const TX11SpriteVisual& visual,
                                   int32_t width, int32_t height, const TRect& area,
                                   std::vector<TX11SpriteWindow*>& live)
    : x_(connection),
      root_(RootWindow(connection.Get(), screen)),
      width_(width),
      height_(height),
      visual_(visual.Kind),
      depth_(visual.Depth),
      format_(*visual.Kind, visual.Depth),
      alpha_(visual.Alpha),
      opaque_(visual.Alpha ? ~(visual.Kind->red_mask | visual.Kind->green_mask | visual.Kind->blue_mask) & 0xffffffffUL
                           : 0),
      live_(live),
      area_(area),
      part_(Bounds(0, 0, width, height))
{
    if (width <= 0 || height <= 0) {
        throw Exception(Format("A window of %dx%d pixels for the walker cannot be made", width, height));
    }
    Display* display = x_.Get();
    XSetWindowAttributes attributes{};
    attributes.override_redirect = True;
    attributes.background_pixmap = None;
    attributes.border_pixel = 0;
    unsigned long mask = CWOverrideRedirect | CWBackPixmap | CWBorderPixel;
    if (visual.Alpha) {
        // A visual other than the root's needs a colormap of its own, or the window cannot be made.
        colormap_ = std::make_unique<ScopedXColormap>(display, root_, visual_);
        attributes.colormap = colormap_->Get();
        mask |= CWColormap;
    }
    int fixesErrors = 0;
    int fixesMajor = 0;
    int fixesMinor = 0;
    // Without XFixes a compositing manager's coming or going would go unseen. Under Xwayland none
    // comes or goes: the Wayland compositor composites every window.
    const bool watched = !visual.Xwayland && (!visual.Composited || visual.Alpha) &&
                         XFixesQueryExtension(display, &fixesEvents_, &fixesErrors) &&
                         XFixesQueryVersion(display, &fixesMajor, &fixesMinor) && fixesMajor >= 1;
    const bool framed = watched && !visual.Composited;
    // A window with alpha is cut from the start where a compositing manager could go unnoticed:
    // cut, it is right on an X server with one and without.
    cut_ = !visual.Alpha || (watched ? !visual.Composited : !visual.Xwayland);
    Window parent = root_;
    if (framed) {
        frame_ = std::make_unique<ScopedXWindow>(
            display, XCreateWindow(display, root_, area.Left, area.Top, static_cast<unsigned>(area.Width()),
                                   static_cast<unsigned>(area.Height()), 0, depth_, InputOutput, visual_, mask,
                                   &attributes));
        XShapeCombineRectangles(display, frame_->Get(), ShapeBounding, 0, 0, nullptr, 0, ShapeSet, Unsorted);
        XShapeCombineRectangles(display, frame_->Get(), ShapeInput, 0, 0, nullptr, 0, ShapeSet, Unsorted);
        parent = frame_->Get();
    }
    if (watched) {
        const std::string selection = Format("_NET_WM_CM_S%d", screen);
        compositorSelection_ = XInternAtom(display, selection.c_str(), False);
        XFixesSelectSelectionInput(display, root_, compositorSelection_,
                                   XFixesSetSelectionOwnerNotifyMask | XFixesSelectionWindowDestroyNotifyMask |
                                       XFixesSelectionClientCloseNotifyMask);
    } else {
        fixesEvents_ = -1;
    }
    window_ = std::make_unique<ScopedXWindow>(
        display, XCreateWindow(display, parent, 0, 0, static_cast<unsigned>(width), static_cast<unsigned>(height), 0,
                               depth_, InputOutput, visual_, mask, &attributes));
    XShapeCombineRectangles(display, window_->Get(), ShapeInput, 0, 0, nullptr, 0, ShapeSet, Unsorted);
    if (framed) {
        // Shown or not, the frame's shape decides; the picture's window is mapped for good.
        XMapWindow(display, window_->Get());
    }
    x_.Check("Making the walker's window");
    if (live_.empty()) {
        XSelectInput(display, root_, SubstructureNotifyMask | StructureNotifyMask);
    }
    live_.push_back(this);
}

TX11SpriteWindow::~TX11SpriteWindow()
{
    Display* display = x_.Get();
    live_.erase(std::remove(live_.begin(), live_.end(), this), live_.end());
    // The desktop goes on following the root's own changes.
    if (live_.empty()) {
        XSelectInput(display, root_, StructureNotifyMask);
    }
    if (live_.empty() && compositorSelection_ != None) {
        XFixesSelectSelectionInput(display, root_, compositorSelection_, 0);
    }
    window_.reset();
    frame_.reset();
    partGc_.reset();
    partPixmap_.reset();
    pictures_.clear();
    colormap_.reset();
    // The window goes from the screen now, not whenever the connection next sends something.
    XFlush(display);
}

int TX11SpriteWindow::AddPicture(const TPixelView& pixels, TColor32 transparent)
{
    if (pixels.Width != width_ || pixels.Height != height_) {
        throw Exception(Format("A picture of %dx%d pixels does not fit the walker's window of %dx%d", pixels.Width,
                               pixels.Height, width_, height_));
    }
    Display* display = x_.Get();
    auto picture = std::make_unique<TPicture>(display, window_->Get(), width_, height_, depth_);
    ScopedXImage colour = CreateImage(display, visual_, depth_, width_, height_);
    ScopedXImage mask = CreateImage(display, visual_, 1, width_, height_);
    const TColor32 hidden = transparent & 0xffffff;
    for (int32_t y = 0; y < height_; ++y) {
        const TColor32* row = pixels.Row(y);
        for (int32_t x = 0; x < width_; ++x) {
            const bool shows = (row[x] & 0xffffff) != hidden;
            // Premultiplied alpha: a pixel left out is 0 in every channel.
            XPutPixel(colour.Get(), x, y, shows ? format_.ToPixel(row[x]) | opaque_ : 0);
            XPutPixel(mask.Get(), x, y, shows ? 1 : 0);
        }
    }
    {
        ScopedXGC gc(display, picture->Colour.Get(), 0, XGCValues{});
        XPutImage(display, picture->Colour.Get(), gc.Get(), colour.Get(), 0, 0, 0, 0, static_cast<unsigned>(width_),
                  static_cast<unsigned>(height_));
    }
    {
        ScopedXGC gc(display, picture->Mask.Get(), 0, XGCValues{});
        XPutImage(display, picture->Mask.Get(), gc.Get(), mask.Get(), 0, 0, 0, 0, static_cast<unsigned>(width_),
                  static_cast<unsigned>(height_));
    }
    x_.Check("Making a picture of the walker ready");
    pictures_.push_back(std::move(picture));
    return static_cast<int>(pictures_.size()) - 1;
}

void TX11SpriteWindow::Show(int picture, TPoint p)
{
    if (picture < 0 || picture >= static_cast<int>(pictures_.size())) {
        throw Exception(Format("The walker's window has no picture number %d", picture));
    }
    // What went wrong with the requests of the last call comes out here, named for what they did.
    x_.ThrowReceived("Showing the walker's window");
    const bool changed = picture != shown_;
    const bool moved = !mapped_ || p != at_;
    if (frame_) {
        ShowInFrame(picture, p, changed, moved);
    } else {
        Fit(picture, p, changed, moved);
    }
    shown_ = picture;
    at_ = p;
    if (!mapped_) {
        // Raised even while nothing of it lies in the area, so that it is on top once something does.
        if (hidden_) {
            XRaiseWindow(x_.Get(), Handle());
        } else {
            XMapRaised(x_.Get(), Handle());
        }
        mapped_ = true;
    }
    // Not flushed here: the tick's pointer query, or the loop before it waits, sends it.
}

void TX11SpriteWindow::ShowInFrame(int picture, TPoint p, bool changed, bool moved)
{
    Display* display = x_.Get();
    const Window window = window_->Get();
    // A new picture in a new place: in the frame, where no one is told, the window is off while it
    // changes, so the server neither copies the old picture along nor paints the new one twice, and
    // mapping it again paints it once.
    const bool remap = changed && moved && mapped_;
    if (remap) {
        XUnmapWindow(display, window);
    }
    if (changed) {
        XSetWindowBackgroundPixmap(display, window, pictures_[static_cast<size_t>(picture)]->Colour.Get());
    }
    const TPoint in = InParent(p);
    if (moved) {
        XMoveWindow(display, window, in.X, in.Y);
    }
    if (changed) {
        XShapeCombineMask(display, frame_->Get(), ShapeBounding, in.X, in.Y,
                          pictures_[static_cast<size_t>(picture)]->Mask.Get(), ShapeSet);
    } else if (moved) {
        XShapeOffsetShape(display, frame_->Get(), ShapeBounding, p.X - at_.X, p.Y - at_.Y);
    }
    // Otherwise what the window showed is kept where it stays, and moved with it.
    if (remap) {
        XMapWindow(display, window);
    } else if (changed && mapped_) {
        XClearWindow(display, window);
    }
}

// The picture's window becomes the root's child, where the frame stood in the stacking, and the frame goes.
void TX11SpriteWindow::LeaveFrame()
{
    Display* display = x_.Get();
    const Window window = window_->Get();
    // Off while it leaves, so that it never shows more than the frame did; fitted to the area, it comes back.
    XUnmapWindow(display, window);
    hidden_ = true;
    XReparentWindow(display, window, root_, at_.X, at_.Y);
    XWindowChanges stacking{};
    stacking.sibling = frame_->Get();
    stacking.stack_mode = Above;
    XConfigureWindow(display, window, CWSibling | CWStackMode, &stacking);
    frame_.reset();
    if (shown_ >= 0) {
        // The window has the picture's whole size, and no shape of its own.
        part_ = TRect{};
        Fit(shown_, at_, true, true);
    }
}

void TX11SpriteWindow::CompositorChanged(bool running)
{
    if (running && frame_) {
        LeaveFrame();
    }
    if (alpha_) {
        SetCut(!running);
    } else if (!frame_) {
        // Out of the frame, a window without alpha stays as it is, whatever comes.
        fixesEvents_ = -1;
    }
}

// Without a compositing manager the server shows a window with alpha as if it had none, so its
// transparent pixels would show black unless they are cut away.
void TX11SpriteWindow::SetCut(bool cut)
{
    if (cut == cut_) {
        return;
    }
    cut_ = cut;
    // Uncut, the server paints what comes to light with the picture, the window's background.
    if (!frame_) {
        const Pixmap mask = cut_ && shown_ >= 0 ? pictures_[static_cast<size_t>(shown_)]->Mask.Get() : None;
        XShapeCombineMask(x_.Get(), window_->Get(), ShapeBounding, -part_.Left, -part_.Top, mask, ShapeSet);
    }
}

void TX11SpriteWindow::Fit(int picture, TPoint p, bool changed, bool moved)
{
    Display* display = x_.Get();
    const Window window = window_->Get();
    const TRect part = PartInside(p, width_, height_, area_);
    if (part.IsEmpty()) {
        if (mapped_ && !hidden_) {
            XUnmapWindow(display, window);
        }
        hidden_ = true;
        part_ = part;
        return;
    }
    const TPicture& shown = *pictures_[static_cast<size_t>(picture)];
    const bool whole = part == Bounds(0, 0, width_, height_);
    const bool resized = part != part_;
    const auto width = static_cast<unsigned>(part.Width());
    const auto height = static_cast<unsigned>(part.Height());
    if (!whole) {
        // The window's background becomes a copy of that part, made by the server from the picture's pixmap.
        if (!partPixmap_) {
            partPixmap_ = std::make_unique<ScopedXPixmap>(display, window, width_, height_, depth_);
            XGCValues values{};
            values.graphics_exposures = False;
            partGc_ = std::make_unique<ScopedXGC>(display, partPixmap_->Get(), GCGraphicsExposures, values);
        }
        XCopyArea(display, shown.Colour.Get(), partPixmap_->Get(), partGc_->Get(), part.Left, part.Top, width,
                  height, 0, 0);
        XSetWindowBackgroundPixmap(display, window, partPixmap_->Get());
    } else if (changed || resized) {
        XSetWindowBackgroundPixmap(display, window, shown.Colour.Get());
    }
    if (resized) {
        XMoveResizeWindow(display, window, p.X + part.Left, p.Y + part.Top, width, height);
    } else if (moved) {
        XMoveWindow(display, window, p.X + part.Left, p.Y + part.Top);
    }
    if (cut_ && (changed || resized)) {
        XShapeCombineMask(display, window, ShapeBounding, -part.Left, -part.Top, shown.Mask.Get(), ShapeSet);
    }
    if (hidden_) {
        if (mapped_) {
            XMapWindow(display, window);
        }
        hidden_ = false;
    } else if (mapped_ && (changed || resized || !whole)) {
        XClearWindow(display, window);
    }
    part_ = part;
}

TPoint TX11SpriteWindow::InParent(TPoint p) const
{
    return frame_ ? Point(p.X - area_.Left, p.Y - area_.Top) : p;
}

void TX11SpriteWindow::SetArea(const TRect& area)
{
    if (area == area_) {
        return;
    }
    area_ = area;
    Display* display = x_.Get();
    if (!frame_) {
        if (shown_ >= 0) {
            Fit(shown_, at_, false, false);
        }
        return;
    }
    // Off while it moves, so that the picture is not seen where it does not belong.
    XUnmapWindow(display, frame_->Get());
    XMoveResizeWindow(display, frame_->Get(), area.Left, area.Top, static_cast<unsigned>(area.Width()),
                      static_cast<unsigned>(area.Height()));
    const TPoint in = InParent(at_);
    XMoveWindow(display, window_->Get(), in.X, in.Y);
    if (shown_ >= 0) {
        XShapeCombineMask(display, frame_->Get(), ShapeBounding, in.X, in.Y,
                          pictures_[static_cast<size_t>(shown_)]->Mask.Get(), ShapeSet);
    }
    if (mapped_) {
        XMapWindow(display, frame_->Get());
    }
}

void TX11SpriteWindow::HandleEvent(const XEvent& event)
{
    if (fixesEvents_ >= 0 && event.type == fixesEvents_ + XFixesSelectionNotify) {
        const auto& told = reinterpret_cast<const XFixesSelectionNotifyEvent&>(event);
        if (told.selection == compositorSelection_) {
            CompositorChanged(told.subtype == XFixesSetSelectionOwnerNotify && told.owner != None);
        }
        return;
    }
    const Window own = Handle();
    switch (event.type) {
    case MapNotify:
        if (event.xmap.window != own && !event.xmap.override_redirect) {
            covered_ = true;
        }
        return;
    case ConfigureNotify: {
        const XConfigureEvent& configure = event.xconfigure;
        if (configure.window == root_ || configure.window == own || configure.override_redirect) {
            return;
        }
        const auto [known, added] = beneath_.try_emplace(configure.window, configure.above);
        if (added || known->second != configure.above) {
            known->second = configure.above;
            covered_ = true;
        }
        return;
    }
    case CirculateNotify:
        if (event.xcirculate.window != own && event.xcirculate.place == PlaceOnTop) {
            covered_ = true;
        }
        return;
    case DestroyNotify:
        beneath_.erase(event.xdestroywindow.window);
        return;
    case ReparentNotify:
        // A window a window manager puts in a frame is the root's child no more; the frame is.
        if (event.xreparent.parent != root_) {
            beneath_.erase(event.xreparent.window);
        }
        return;
    default:
        return;
    }
}

void TX11SpriteWindow::RaiseIfCovered()
{
    // Raising a window already on top changes nothing and tells no one, so a guess costs one small request.
    if (covered_ && mapped_) {
        XRaiseWindow(x_.Get(), Handle());
    }
    covered_ = false;
}
