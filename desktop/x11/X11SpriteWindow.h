#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "desktop/SpriteWindow.h"
#include "desktop/x11/X11Guards.h"
#include "desktop/x11/X11Image.h"

// How a screen shows a sprite window. Wherever something composites the screen, an X compositing
// manager or, under Xwayland, the Wayland compositor, the window has a 32-bit visual whose alpha
// leaves the transparent pixels out: a Wayland compositor shows a window's whole buffer and knows
// nothing of X shapes, so there the picture is not cut. Where nothing composites, and the server
// itself would show such a window with black in its transparent pixels, the window has the
// screen's own visual and is cut to the picture's shape.
struct TX11SpriteVisual {
    Visual* Kind = nullptr;
    int Depth = 0;
    bool Alpha = false;
    bool Composited = false;  // a compositing manager ran when it was chosen
    bool Xwayland = false;    // the server is Xwayland, where every window is composited
    // Why no sprite window can be made on the screen, in a sentence for the user; empty when one can.
    std::string Unavailable;
};

TX11SpriteVisual ChooseSpriteVisual(Display* display, int screen, bool compositing, bool xwayland);

// An override-redirect window with an empty input shape, so that the pointer and clicks reach the
// windows beneath it. Each picture is uploaded once, as a pixmap and a 1-bit mask; showing one is a
// few small requests: the window's background and shape are set to it and the window is moved.
// It puts itself back on top when a window of another program is mapped or restacked, which it
// learns from the root's events that its desktop hands to HandleEvent; override-redirect windows
// (menus, tooltips, other sprite windows) are left above it. It must go before its connection.
//
// The picture shows only within an area, the primary monitor, however far it moves out of it.
//
// The root's events would report each of its own moves too, a wake-up and a write of the server's
// on every tick. So while nothing composites the screen, the picture moves inside a frame: a window
// over the area that moves only with it, cut to the picture's shape where the picture stands. A
// compositing manager would keep a copy of all the frame's pixels, so when one comes the picture
// becomes the root's child itself, as it is from the start under one and under Xwayland. There, while
// the picture crosses the area's edge, the window is only the part inside, its background a copy of that
// part the server makes from the picture, and it is unmapped while no part is inside: a Wayland
// compositor shows a window's whole buffer whatever its shape, and a compositing manager may show a
// shape a frame later than the move (Mutter does). A window with alpha is cut to the picture's shape only
// while no compositing manager runs, should the one it was made under go, and uncut again when one comes.
class TX11SpriteWindow : public TSpriteWindow {
public:
    // area: where the picture shows, in the root's coordinates. live: the sprite windows of this
    // connection, which this one joins while it exists; the root's SubstructureNotify events are
    // selected while there are any, beside the StructureNotify events its desktop selects.
    TX11SpriteWindow(ScopedXDisplay& connection, int screen, const TX11SpriteVisual& visual, int32_t width,
                     int32_t height, const TRect& area, std::vector<TX11SpriteWindow*>& live);
    ~TX11SpriteWindow() override;

    int AddPicture(const TPixelView& pixels, TColor32 transparent) override;
    void Show(int picture, TPoint p) override;

    // An event of the root's children, from the desktop's connection.
    void HandleEvent(const XEvent& event);
    // The picture shows within area from now on: the screen's size or its monitors have changed.
    void SetArea(const TRect& area);
    // After a batch of events: raised once if one of them may have put a window over this one (the
    // request is then still to be sent).
    void RaiseIfCovered();

    // The root's child: the frame, or the picture's window when there is none.
    Window Handle() const { return (frame_ ? frame_ : window_)->Get(); }

private:
    struct TPicture;

    // changed: picture is not the one shown; moved: p is not where it was shown, or it was never shown.
    void ShowInFrame(int picture, TPoint p, bool changed, bool moved);
    // Outside a frame: the window becomes the part of picture number picture, its top-left at p, that lies
    // in the area, cut to the picture's shape where it is cut; unmapped while no part does.
    void Fit(int picture, TPoint p, bool changed, bool moved);
    void LeaveFrame();
    void CompositorChanged(bool running);
    void SetCut(bool cut);
    // Where the picture's window stands in its parent with the picture's top-left at p.
    TPoint InParent(TPoint p) const;

    ScopedXDisplay& x_;
    Window root_;
    int32_t width_;
    int32_t height_;
    Visual* visual_;
    int depth_;
    TX11PixelFormat format_;
    bool alpha_;
    unsigned long opaque_;  // the alpha bits of a pixel that hides what lies beneath
    std::vector<TX11SpriteWindow*>& live_;
    std::unique_ptr<ScopedXColormap> colormap_;
    std::unique_ptr<ScopedXWindow> frame_;
    std::unique_ptr<ScopedXWindow> window_;  // the picture's, in the frame while there is one
    int fixesEvents_ = -1;  // XFixes' first event number, while it watches for a compositing manager
    bool cut_ = true;  // the picture's window itself is cut to the picture's shape, outside a frame
    TRect area_;
    // Outside a frame: the part of the picture the window shows, in the picture's coordinates (empty while
    // it shows none), and whether it is unmapped because none lies in the area.
    TRect part_;
    bool hidden_ = false;
    // The window's background while it shows a part of a picture, and the GC that copies the part into it.
    std::unique_ptr<ScopedXPixmap> partPixmap_;
    std::unique_ptr<ScopedXGC> partGc_;
    Atom compositorSelection_ = 0;  // the selection a compositing manager owns, once watched
    std::vector<std::unique_ptr<TPicture>> pictures_;
    int shown_ = -1;
    TPoint at_;
    bool mapped_ = false;
    bool covered_ = false;
    // Each window's sibling beneath it as last reported, so that a move, which keeps it, is told
    // apart from a restacking.
    std::map<Window, Window> beneath_;
};
