#pragma once

#include <memory>
#include <string>

#include "desktop/Desktop.h"

class ScopedXDisplay;
// Xlib's event, named as Xlib names it, so that this header does not bring in Xlib's macros.
union _XEvent;  // NOLINT(bugprone-reserved-identifier)
typedef union _XEvent XEvent;  // NOLINT(bugprone-reserved-identifier,modernize-use-using)

// The desktop of an X server's default screen. The screen context draws on the root window
// through its children, within the primary monitor, so it needs a server without a compositor, where
// the root's pixels are what is displayed; a sprite window is seen with a compositor and without, and
// under Xwayland, and shows only within the primary monitor too.
class TX11Desktop : public TDesktop {
public:
    // Null name: the display in $DISPLAY. Throws an Exception when it cannot be opened.
    explicit TX11Desktop(const char* displayName = nullptr);
    ~TX11Desktop() override;

    bool GetCursorPos(TPoint& p) override;
    // The primary monitor's size and place as RandR 1.5 lists the monitors (see PrimaryMonitorOf), the
    // root's where it does not, followed through the root's ConfigureNotify, which HandleEvent is given.
    int32_t ScreenWidth() override;
    int32_t ScreenHeight() override;
    TRect PrimaryMonitor() override;
    std::unique_ptr<TSurface> GetDC() override;
    std::unique_ptr<TSurface> CreateBitmap(int32_t width, int32_t height) override;
    TRect IntersectRect(const TRect& a, const TRect& b) override;
    std::unique_ptr<TRegion> CreateRectRgnIndirect(const TRect& r) override;
    void CombineRgnDiff(TRegion& a, const TRegion& b) override;
    void RedrawWindow(const TRegion* region) override;

    // What may become of drawing on the screen, in a sentence for the user; empty when nothing is
    // known. A compositing manager shows the windows from buffers of its own, over what is drawn on
    // the root, or repaints over it now and then.
    std::string WhyDrawingIsHidden() override;
    // Under Xwayland no one shows the root window, and reading it fails.
    std::string WhyDrawingCannotWork() override;

    // Sprite windows: with alpha where the screen is composited (a compositing manager, Xwayland),
    // cut to shape where it is not. They must go before the desktop.
    std::string WhySpriteWindowUnavailable() override;
    std::unique_ptr<TSpriteWindow> CreateSpriteWindow(int32_t width, int32_t height) override;

    // The desktop's connection to the X server, for the program's windows to share: whoever reads
    // its events then hands each to HandleEvent, and calls RaiseCoveredSpriteWindows before it waits.
    ScopedXDisplay& Connection();
    // One event of the connection: what follows the screen's size and monitors, and keeps the sprite
    // windows on top.
    void HandleEvent(const XEvent& event);
    // Raises each sprite window the events so far showed covered. What it asks goes out with the
    // connection's next flush.
    void RaiseCoveredSpriteWindows();
    // Reads the connection and handles every event it has received, those Xlib has already read off
    // the descriptor too, and sends what that asks of the server: for a desktop whose connection
    // no one else reads.
    void HandleEvents();

    // Waits until the server has handled every request so far; throws the first X error among them.
    // Repaint requests only send theirs, so their errors show here or in the next call that waits.
    void Sync();

private:
    struct TConnection;
    class TScreenContext;
    bool CompositorRunning();
    bool OnXwayland();
    void ScreenConfigured(const XEvent& event);
    std::unique_ptr<TConnection> x_;
};
