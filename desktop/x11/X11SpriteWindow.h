#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "desktop/SpriteWindow.h"
#include "desktop/x11/X11Guards.h"
#include "desktop/x11/X11Image.h"

// How a screen shows a sprite window. Under a compositing manager the window has a 32-bit visual
// whose alpha leaves the transparent pixels out; without one, where the server itself would show
// such a window with black in its transparent pixels, it has the screen's own visual. Either way it
// is cut to the picture's shape, which also keeps the picture right when a compositing manager
// comes or goes while the window is up.
struct TX11SpriteVisual {
    Visual* Kind = nullptr;
    int Depth = 0;
    bool Alpha = false;
    bool Composited = false;  // a compositing manager ran when it was chosen
    // Why no sprite window can be made on the screen, in a sentence for the user; empty when one can.
    std::string Unavailable;
};

TX11SpriteVisual ChooseSpriteVisual(Display* display, int screen, bool compositing);

// An override-redirect window with an empty input shape, so that the pointer and clicks reach the
// windows beneath it. Each picture is uploaded once, as a pixmap and a 1-bit mask; showing one is a
// few small requests: the window's background and shape are set to it and the window is moved.
// It puts itself back on top when a window of another program is mapped or restacked, which it
// learns from the root's events that its desktop hands to HandleEvent; override-redirect windows
// (menus, tooltips, other sprite windows) are left above it. It must go before its connection.
//
// The root's events would report each of its own moves too, a wake-up and a write of the server's
// on every tick. So while no compositing manager runs, the picture moves inside a frame: a window as
// large as the screen that never moves, cut to the picture's shape where the picture stands. A
// compositing manager would keep a copy of all the frame's pixels, so when one comes the picture
// becomes the root's child itself, as it is from the start under one.
class TX11SpriteWindow : public TSpriteWindow {
public:
    // live: the sprite windows of this connection, which this one joins while it exists; the root's
    // SubstructureNotify events are selected while there are any.
    TX11SpriteWindow(ScopedXDisplay& connection, int screen, const TX11SpriteVisual& visual, int32_t width,
                     int32_t height, std::vector<TX11SpriteWindow*>& live);
    ~TX11SpriteWindow() override;

    int AddPicture(const TPixelView& pixels, TColor32 transparent) override;
    void Show(int picture, TPoint p) override;

    // An event of the root's children, from the desktop's connection.
    void HandleEvent(const XEvent& event);
    // After a batch of events: raised once if one of them may have put a window over this one (the
    // request is then still to be sent).
    void RaiseIfCovered();

    // The root's child: the frame, or the picture's window when there is none.
    Window Handle() const { return (frame_ ? frame_ : window_)->Get(); }

private:
    struct TPicture;

    void LeaveFrame();

    ScopedXDisplay& x_;
    Window root_;
    int32_t width_;
    int32_t height_;
    Visual* visual_;
    int depth_;
    TX11PixelFormat format_;
    unsigned long opaque_;  // the alpha bits of a pixel that hides what lies beneath
    std::vector<TX11SpriteWindow*>& live_;
    std::unique_ptr<ScopedXColormap> colormap_;
    std::unique_ptr<ScopedXWindow> frame_;
    std::unique_ptr<ScopedXWindow> window_;  // the picture's, in the frame while there is one
    int fixesEvents_ = -1;  // XFixes' first event number, while it watches for a compositing manager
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
