#pragma once

#include "desktop/Desktop.h"
#include "desktop/win32/Win32Guards.h"
#include "desktop/win32/Win32PointerWatch.h"

// A surface with a GDI device context, so copies between two of them are real BitBlts.
class TWin32Surface : public TSurface {
public:
    virtual HDC Dc() const = 0;

    void ReadPixels(const TRect& src, const TPixelView& dst, TPoint dstAt) override;
    void WritePixels(TPoint dstAt, const TPixelView& src, const TRect& srcRect) override;
    bool BlitFrom(const TRect& dst, TSurface& src, TPoint srcAt) override;
};

// A 32-bit top-down DIB section selected into its own memory DC: GDI draws on it and the
// program reads its pixels directly. The section of a small bitmap is kept when the bitmap goes, for
// the next one of its size: a bitmap made and freed on every tick then makes no GDI object and maps
// no memory. A kept section's pixels are what its last bitmap left; its DC is as new.
class TWin32Bitmap : public TWin32Surface {
public:
    TWin32Bitmap(int32_t width, int32_t height);
    ~TWin32Bitmap() override;
    TWin32Bitmap(const TWin32Bitmap&) = delete;
    TWin32Bitmap& operator=(const TWin32Bitmap&) = delete;
    TRect Bounds() const override { return view_.Bounds(); }
    const TPixelView* Pixels() override;
    HDC Dc() const override;
    HBITMAP Handle() const;

    struct TSection;

private:
    std::unique_ptr<TSection> section_;
    TPixelView view_;
};

class TWin32Desktop : public TDesktop {
public:
    bool GetCursorPos(TPoint& p) override;
    int32_t ScreenWidth() override;
    int32_t ScreenHeight() override;
    std::unique_ptr<TSurface> GetDC() override;
    std::unique_ptr<TSurface> CreateBitmap(int32_t width, int32_t height) override;
    TRect IntersectRect(const TRect& a, const TRect& b) override;
    std::unique_ptr<TRegion> CreateRectRgnIndirect(const TRect& r) override;
    void CombineRgnDiff(TRegion& a, const TRegion& b) override;
    void RedrawWindow(const TRegion* region) override;
    // Layered windows are there on every Windows the program runs on.
    std::string WhySpriteWindowUnavailable() override { return {}; }
    std::unique_ptr<TSpriteWindow> CreateSpriteWindow(int32_t width, int32_t height) override;
    // The watch the pointer is read through, for tests that count its questions.
    const TWin32PointerWatch& Pointer() const { return pointer_; }

private:
    TWin32PointerWatch pointer_;
};

// The screen in screen coordinates. Each reading of the system's metrics costs Wine several round
// trips to its server, so the size, like the depth, is read once and again only after the display
// has changed.
TRect ScreenRect();
// Says the display has changed: a window of the program was sent WM_DISPLAYCHANGE.
void ScreenChanged();

// The region's handle, for code that hands it to the platform.
HRGN RegionHandle(const TRegion& region);

inline RECT ToRECT(const TRect& r) { return RECT{r.Left, r.Top, r.Right, r.Bottom}; }
inline TRect FromRECT(const RECT& r) { return TRect{r.left, r.top, r.right, r.bottom}; }
