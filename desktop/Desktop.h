#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/Geometry.h"
#include "base/Pixels.h"
#include "desktop/SpriteWindow.h"

// Something pixels can be copied to and from: the whole screen, or an off-screen bitmap.
class TSurface {
public:
    virtual ~TSurface() = default;
    TSurface(const TSurface&) = delete;
    TSurface& operator=(const TSurface&) = delete;

    // The area holding pixels; for the screen, the part of it that is drawn on, the primary monitor, in
    // screen coordinates.
    virtual TRect Bounds() const = 0;

    // Direct access to the pixels of an off-screen surface; null for the screen.
    virtual const TPixelView* Pixels() { return nullptr; }

    // Copies src (in this surface's coordinates) into dst at dstAt. Parts outside this
    // surface are not read: those destination pixels keep their values.
    virtual void ReadPixels(const TRect& src, const TPixelView& dst, TPoint dstAt);

    // Copies srcRect of src to dstAt on this surface. Writes outside the surface are dropped.
    virtual void WritePixels(TPoint dstAt, const TPixelView& src, const TRect& srcRect);

    // How far each channel of a colour read back may be from what was written here, as a colour of
    // those amounts: 0 where every colour is kept, more on a screen of fewer colours.
    virtual TColor32 ColourError() { return 0; }

    // A platform's own copy between two of its surfaces (BitBlt on Windows); false when the
    // pair is not the platform's and the caller copies through pixels instead.
    virtual bool BlitFrom(const TRect& dst, TSurface& src, TPoint srcAt);

protected:
    TSurface() = default;
};

// A region made from rectangles; freed with its owner.
class TRegion {
public:
    virtual ~TRegion() = default;
    TRegion(const TRegion&) = delete;
    TRegion& operator=(const TRegion&) = delete;

    // The region as disjoint rectangles, for tests and for backends that repaint by rectangle.
    virtual std::vector<TRect> Rects() const = 0;

protected:
    TRegion() = default;
};

class TDesktop;

// Holds a function that its desktop calls after each change of the screen's size or of its primary
// monitor, once the desktop's answers give the new ones, for as long as the watch exists. It must go
// before its desktop.
class TScreenWatch {
public:
    ~TScreenWatch();
    TScreenWatch(const TScreenWatch&) = delete;
    TScreenWatch& operator=(const TScreenWatch&) = delete;

private:
    friend class TDesktop;
    TScreenWatch(TDesktop& desktop, std::function<void()> changed);
    TDesktop& desktop_;
    std::function<void()> changed_;
};

// The platform services for the pointer, the screen size, the pixels of the whole screen and
// repaint requests to every window.
class TDesktop {
public:
    TDesktop() = default;
    virtual ~TDesktop() = default;
    TDesktop(const TDesktop&) = delete;
    TDesktop& operator=(const TDesktop&) = delete;

    // False when the pointer cannot be read (a secure desktop, say); p is then left as it was.
    virtual bool GetCursorPos(TPoint& p) = 0;
    // The same, as a position or none.
    std::optional<TPoint> PointerPosition();
    // The primary monitor's size, as Windows' SM_CXSCREEN and SM_CYSCREEN give it.
    virtual int32_t ScreenWidth() = 0;
    virtual int32_t ScreenHeight() = 0;
    // The primary monitor in screen coordinates. Windows puts it at the origin; an X server may put it
    // anywhere on its screen.
    virtual TRect PrimaryMonitor() { return Bounds(0, 0, ScreenWidth(), ScreenHeight()); }

    // Watches the screen until the returned watch goes.
    std::unique_ptr<TScreenWatch> WatchScreen(std::function<void()> changed);

    // The whole-screen drawing context; released when the returned object is destroyed.
    virtual std::unique_ptr<TSurface> GetDC() = 0;

    // An off-screen 32-bit surface of the given size whose pixels the caller can reach.
    virtual std::unique_ptr<TSurface> CreateBitmap(int32_t width, int32_t height) = 0;

    virtual TRect IntersectRect(const TRect& a, const TRect& b) = 0;
    virtual std::unique_ptr<TRegion> CreateRectRgnIndirect(const TRect& r) = 0;
    // a becomes a minus b.
    virtual void CombineRgnDiff(TRegion& a, const TRegion& b) = 0;

    // Marks the desktop and every window showing part of the region for repainting with their
    // background erased; null means the whole screen. Returns at once: the windows repaint later,
    // in their own message processing.
    virtual void RedrawWindow(const TRegion* region) = 0;

    // Why drawing on the screen may not be seen here, in a sentence for the user; empty when it
    // would be.
    virtual std::string WhyDrawingIsHidden() { return std::string(); }
    // Why drawing on the screen cannot work here at all, in a sentence for the user; empty when it can.
    virtual std::string WhyDrawingCannotWork() { return std::string(); }

    // Why a sprite window cannot be made on this desktop, in a sentence for the user; empty when
    // it can.
    virtual std::string WhySpriteWindowUnavailable();

    // A sprite window of the given size, not yet shown. Throws an Exception when it cannot be made.
    virtual std::unique_ptr<TSpriteWindow> CreateSpriteWindow(int32_t width, int32_t height);

protected:
    // Calls every watch's function: the screen's size or its primary monitor has changed.
    void TellScreenChanged();

private:
    friend class TScreenWatch;
    std::vector<TScreenWatch*> screenWatches_;
};

// The desktop the program runs on: program start puts the platform's own in place, a test its own.
TDesktop& Desktop();
void SetDesktop(TDesktop* desktop);
