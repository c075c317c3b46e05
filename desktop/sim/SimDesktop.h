#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "desktop/Desktop.h"

// An in-memory desktop: a screen of pixels, a background, top-level windows that repaint
// themselves when asked, a pointer placed by the caller. Repaint requests only mark; the
// marked parts are painted by ProcessMessages, as a real desktop's windows do in their own time.
// Sprite windows stand above every other window and show only on the primary monitor; the screen
// shows them at once wherever they go, and what they uncover at once too, as a window system keeps
// what lies beneath.
class TSimDesktop : public TDesktop {
public:
    // Colour of a window's pixel at (x, y) in its own client coordinates.
    using TPaint = std::function<TColor32(int32_t x, int32_t y)>;

    struct TWindow {
        int Id = 0;
        TRect Bounds;
        TPaint Paint;
        int PaintCount = 0;              // how many times it has repainted any part
        std::vector<TRect> Invalid;      // what it has been asked to repaint and has not yet
    };

    TSimDesktop(int32_t width, int32_t height, TPaint background = nullptr);

    // The desktop surface.
    bool GetCursorPos(TPoint& p) override;
    // The primary monitor's, the whole screen unless a test sets another.
    int32_t ScreenWidth() override { return monitor_.Width(); }
    int32_t ScreenHeight() override { return monitor_.Height(); }
    TRect PrimaryMonitor() override { return monitor_; }
    std::unique_ptr<TSurface> GetDC() override;
    std::unique_ptr<TSurface> CreateBitmap(int32_t width, int32_t height) override;
    TRect IntersectRect(const TRect& a, const TRect& b) override;
    std::unique_ptr<TRegion> CreateRectRgnIndirect(const TRect& r) override;
    void CombineRgnDiff(TRegion& a, const TRegion& b) override;
    void RedrawWindow(const TRegion* region) override;
    std::string WhyDrawingIsHidden() override { return drawingHidden_; }
    std::string WhyDrawingCannotWork() override { return drawingImpossible_; }
    std::string WhySpriteWindowUnavailable() override { return spriteWindowUnavailable_; }
    // Throws an Exception when the sprite window is unavailable or when making one is set to fail.
    std::unique_ptr<TSpriteWindow> CreateSpriteWindow(int32_t width, int32_t height) override;

    // The test's and the simulated toolkit's side.
    void SetCursorPos(TPoint p) { cursor_ = p; }
    void SetCursorReadable(bool readable) { cursorReadable_ = readable; }
    void SetScreenContextAvailable(bool available) { screenContextAvailable_ = available; }
    void SetBitmapsAvailable(bool available) { bitmapsAvailable_ = available; }
    // Non-empty: the answer to WhyDrawingIsHidden, as under a compositing manager.
    void SetDrawingHidden(std::string why) { drawingHidden_ = std::move(why); }
    // Non-empty: the answer to WhyDrawingCannotWork, as under Xwayland.
    void SetDrawingImpossible(std::string why) { drawingImpossible_ = std::move(why); }
    // Non-empty: no sprite window can be made here, for that reason.
    void SetSpriteWindowUnavailable(std::string why) { spriteWindowUnavailable_ = std::move(why); }
    // Making a sprite window fails, although one is said to be available, as when the window
    // system refuses the window itself.
    void SetSpriteWindowsFail(bool fail) { spriteWindowsFail_ = fail; }
    // The primary monitor becomes monitor (within the screen), and the screen's watches are told, as
    // after a change of the display's mode or monitors. What the screen shows stays as it is, but for
    // the sprite windows, which show only on the primary monitor.
    void ChangePrimaryMonitor(const TRect& monitor);

    // What a test sees of a sprite window.
    struct TSprite {
        int Id = 0;
        TRect Bounds;                       // its place; its size from its making
        bool Shown = false;
        int Picture = -1;                   // the number of the picture shown
        std::vector<TPixelBuffer> Pictures;  // every picture added, by number
        std::vector<TColor32> Transparent;   // each picture's colour left out
        bool Opaque(int32_t x, int32_t y) const;  // has a pixel of its own at (x, y), on the monitor or not
    };
    // The sprite windows there are, bottom first.
    const std::vector<TSprite>& SpriteWindows() const { return sprites_; }

    // Adds a window on top of the others and paints it at once, as a newly shown window does.
    int AddWindow(const TRect& bounds, TPaint paint);
    void MoveWindow(int id, const TRect& bounds);
    void RemoveWindow(int id);
    // What the window paints from now on; nothing changes on the screen until it repaints.
    void SetWindowPaint(int id, TPaint paint);
    // Marks part of one window for repaint, as an application invalidating itself does.
    void InvalidateWindow(int id, const TRect& screenRect);
    const TWindow* Window(int id) const;

    // Lets every window and the desktop repaint what is marked; returns whether anything was.
    bool ProcessMessages();

    TColor32 Pixel(int32_t x, int32_t y) const { return screen_.At(x, y); }
    const TPixelBuffer& ScreenPixels() const { return screen_; }
    // What the screen shows once every window has repainted: the scene, sprite windows over it,
    // without foreign drawing.
    TColor32 ScenePixel(int32_t x, int32_t y) const;

    // Counters for tests: screen writes and reads through a context, contexts now open, repaint requests.
    int ScreenWrites() const { return screenWrites_; }
    int ScreenReads() const { return screenReads_; }
    int OpenContexts() const { return openContexts_; }
    int OpenRegions() const { return openRegions_; }
    int RedrawRequests() const { return redrawRequests_; }
    // The area of the last repaint request as disjoint rectangles; the whole screen for a null region.
    const std::vector<TRect>& LastRedrawArea() const { return lastRedrawArea_; }
    bool DesktopInvalid() const { return !desktopInvalid_.empty(); }

private:
    class TScreenContext;
    class TSimRegion;
    class TSimSpriteWindow;
    friend class TScreenContext;
    friend class TSimRegion;
    friend class TSimSpriteWindow;

    const TWindow* TopWindowAt(int32_t x, int32_t y) const;
    const TSprite* TopSpriteAt(int32_t x, int32_t y) const;
    TSprite* Sprite(int id);
    void RemoveSprite(int id);
    TColor32 BeneathSprites(int32_t x, int32_t y) const;
    void ShowSpriteChange(const TSprite& sprite, const TRect& was, bool wasShown, int wasPicture, const TRect& now);
    void PaintRect(const TRect& r, const TWindow* only);
    // Marks the desktop and every window beneath r for repaint, as uncovering r does.
    void InvalidateUnder(const TRect& r);

    TPaint background_;
    TPixelBuffer screen_;
    TRect monitor_;  // the primary monitor, within the screen; screen contexts reach only that
    std::vector<TWindow> windows_;  // bottom first
    std::vector<TRect> desktopInvalid_;
    std::vector<TRect> painting_;  // what ProcessMessages paints now, kept so that it allocates nothing
    int nextId_ = 1;
    TPoint cursor_;
    bool cursorReadable_ = true;
    bool screenContextAvailable_ = true;
    bool bitmapsAvailable_ = true;
    int screenWrites_ = 0;
    int screenReads_ = 0;
    int openContexts_ = 0;
    int openRegions_ = 0;
    int redrawRequests_ = 0;
    std::vector<TRect> lastRedrawArea_;
    std::vector<TSprite> sprites_;  // bottom first, all above windows_
    std::string drawingHidden_;
    std::string drawingImpossible_;
    std::string spriteWindowUnavailable_;
    bool spriteWindowsFail_ = false;
};
