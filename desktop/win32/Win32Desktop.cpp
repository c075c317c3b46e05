#include "desktop/win32/Win32Desktop.h"

#include <iterator>
#include <optional>
#include <vector>

#include "base/Exception.h"
#include "desktop/win32/Win32SpriteWindow.h"

namespace {

std::optional<TRect> screenRect;
std::optional<int> screenBitsPerPixel;  // the display's depth, read once until the display changes

// GDI objects freed lately, kept for the next of their kind instead of being made again, the latest
// freed last; when full, the oldest goes. Never destroyed, so that an object freed while the program
// exits, after this would have been, still finds it.
template <typename T, size_t Capacity>
class TKept {
public:
    static TKept& Instance()
    {
        static auto* kept = new TKept;
        return *kept;
    }

    // The latest kept object that suits, or null.
    template <typename Suits>
    std::unique_ptr<T> Take(const Suits& suits)
    {
        for (auto it = objects_.rbegin(); it != objects_.rend(); ++it) {
            if (suits(**it)) {
                std::unique_ptr<T> object = std::move(*it);
                objects_.erase(std::next(it).base());
                return object;
            }
        }
        return nullptr;
    }

    void Keep(std::unique_ptr<T> object)
    {
        if (objects_.size() == Capacity) {
            objects_.erase(objects_.begin());
        }
        objects_.push_back(std::move(object));
    }

private:
    TKept() { objects_.reserve(Capacity); }
    std::vector<std::unique_ptr<T>> objects_;
};

class TWin32ScreenDC : public TWin32Surface {
public:
    TWin32ScreenDC() : dc_(nullptr)
    {
        if (!dc_.Get()) {
            throw EOutOfResources("The screen's drawing context cannot be had");
        }
    }
    TRect Bounds() const override { return ScreenRect(); }
    HDC Dc() const override { return dc_.Get(); }

    // A screen of 16 bits or fewer keeps 5 or 6 bits a channel, rounded or cut as its driver does.
    TColor32 ColourError() override
    {
        if (!screenBitsPerPixel) {
            screenBitsPerPixel = ::GetDeviceCaps(dc_.Get(), BITSPIXEL) * ::GetDeviceCaps(dc_.Get(), PLANES);
        }
        return *screenBitsPerPixel >= 24 ? 0 : Rgb(8, 8, 8);
    }

private:
    ScopedGetDC dc_;
};

// A tick asks for two regions and frees them; the next two take over their handles.
using TKeptRegions = TKept<ScopedGdiObject<HRGN>, 4>;

class TWin32Region : public TRegion {
public:
    explicit TWin32Region(const TRect& r) : region_(TKeptRegions::Instance().Take([](const auto&) { return true; }))
    {
        if (region_ && ::SetRectRgn(region_->Get(), r.Left, r.Top, r.Right, r.Bottom)) {
            return;
        }
        const RECT rect = ToRECT(r);
        region_ = std::make_unique<ScopedGdiObject<HRGN>>(::CreateRectRgnIndirect(&rect));
        if (!region_->Get()) {
            ThrowLastError("CreateRectRgnIndirect");
        }
    }
    ~TWin32Region() override { TKeptRegions::Instance().Keep(std::move(region_)); }
    TWin32Region(const TWin32Region&) = delete;
    TWin32Region& operator=(const TWin32Region&) = delete;
    HRGN Handle() const { return region_->Get(); }

    std::vector<TRect> Rects() const override
    {
        const DWORD size = ::GetRegionData(Handle(), 0, nullptr);
        std::vector<char> storage(size);
        auto* data = reinterpret_cast<RGNDATA*>(storage.data());
        std::vector<TRect> rects;
        if (size == 0 || ::GetRegionData(Handle(), size, data) == 0) {
            return rects;
        }
        const auto* list = reinterpret_cast<const RECT*>(data->Buffer);
        for (DWORD i = 0; i < data->rdh.nCount; ++i) {
            rects.push_back(FromRECT(list[i]));
        }
        return rects;
    }

private:
    std::unique_ptr<ScopedGdiObject<HRGN>> region_;
};

}  // namespace

TRect ScreenRect()
{
    if (!screenRect) {
        screenRect = TRect{0, 0, ::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN)};
    }
    return *screenRect;
}

void ScreenChanged()
{
    screenRect.reset();
    screenBitsPerPixel.reset();
}

HRGN RegionHandle(const TRegion& region) { return dynamic_cast<const TWin32Region&>(region).Handle(); }

bool TWin32Surface::BlitFrom(const TRect& dst, TSurface& src, TPoint srcAt)
{
    auto* source = dynamic_cast<TWin32Surface*>(&src);
    if (!source) {
        return false;
    }
    // Only what lies inside both surfaces is copied: a screen DC read past the screen's edge
    // gives black for the whole blit under some drivers, the pixels on the screen included.
    const int32_t dx = dst.Left - srcAt.X;
    const int32_t dy = dst.Top - srcAt.Y;
    TRect from = Intersection(::Bounds(srcAt.X, srcAt.Y, dst.Width(), dst.Height()), source->Bounds());
    from = Intersection(from, TRect{Bounds().Left - dx, Bounds().Top - dy, Bounds().Right - dx, Bounds().Bottom - dy});
    if (from.IsEmpty()) {
        return true;
    }
    if (!::BitBlt(Dc(), from.Left + dx, from.Top + dy, from.Width(), from.Height(), source->Dc(), from.Left, from.Top,
                  SRCCOPY)) {
        ThrowLastError("BitBlt");
    }
    return true;
}

// Plain pixels reach a device context through a DIB of their own size.
void TWin32Surface::ReadPixels(const TRect& src, const TPixelView& dst, TPoint dstAt)
{
    if (Pixels()) {
        TSurface::ReadPixels(src, dst, dstAt);
        return;
    }
    if (src.IsEmpty()) {
        return;
    }
    TWin32Bitmap scratch(src.Width(), src.Height());
    // Pixels outside this surface are not read, so the scratch starts as the destination.
    CopyPixels(*scratch.Pixels(), Point(0, 0), dst, ::Bounds(dstAt.X, dstAt.Y, src.Width(), src.Height()));
    scratch.BlitFrom(::Bounds(0, 0, src.Width(), src.Height()), *this, Point(src.Left, src.Top));
    // Where a layered window shows, the screen gives its alpha back in the top byte, which a colour
    // here does not carry.
    const TPixelView& read = *scratch.Pixels();
    const TRect inside = Intersection(src, Bounds());
    for (int32_t y = inside.Top; y < inside.Bottom; ++y) {
        TColor32* row = read.Row(y - src.Top);
        for (int32_t x = inside.Left; x < inside.Right; ++x) {
            row[x - src.Left] &= 0xffffff;
        }
    }
    CopyPixels(dst, dstAt, read, scratch.Bounds());
}

void TWin32Surface::WritePixels(TPoint dstAt, const TPixelView& src, const TRect& srcRect)
{
    if (Pixels()) {
        TSurface::WritePixels(dstAt, src, srcRect);
        return;
    }
    if (srcRect.IsEmpty()) {
        return;
    }
    TWin32Bitmap scratch(srcRect.Width(), srcRect.Height());
    CopyPixels(*scratch.Pixels(), Point(0, 0), src, srcRect);
    BlitFrom(::Bounds(dstAt.X, dstAt.Y, srcRect.Width(), srcRect.Height()), scratch, Point(0, 0));
}

struct TWin32Bitmap::TSection {
    TSection(int32_t width, int32_t height);
    ~TSection() = default;
    TSection(const TSection&) = delete;
    TSection& operator=(const TSection&) = delete;

    int32_t Width;
    int32_t Height;
    ScopedMemoryDC Dc;
    ScopedGdiObject<HBITMAP> Bitmap;
    TColor32* Bits = nullptr;
    std::unique_ptr<ScopedSelectObject> Selected;  // released first, before the bitmap and the DC
    int State = 0;                                 // SaveDC's number for the DC as it was made
};

TWin32Bitmap::TSection::TSection(int32_t width, int32_t height) : Width(width), Height(height), Dc(nullptr)
{
    if (!Dc.Get()) {
        ThrowLastError("CreateCompatibleDC");
    }
    BITMAPINFO info = TopDownInfo(width, height);
    void* bits = nullptr;
    Bitmap.Reset(::CreateDIBSection(Dc.Get(), &info, DIB_RGB_COLORS, &bits, nullptr, 0));
    if (!Bitmap.Get() || !bits) {
        throw EOutOfResources("Out of system resources");
    }
    Bits = static_cast<TColor32*>(bits);
    Selected = std::make_unique<ScopedSelectObject>(Dc.Get(), Bitmap.Get());
    State = ::SaveDC(Dc.Get());
}

namespace {

// Enough for the bitmaps a tick and a repaint of the control window make and free; a section
// larger than kKeptPixels is freed at once, so that what is kept stays small.
using TKeptSections = TKept<TWin32Bitmap::TSection, 8>;
constexpr int64_t kKeptPixels = 256 * 256;

// A kept section of the size, or else a new one; a bitmap with no pixels still has one pixel's.
std::unique_ptr<TWin32Bitmap::TSection> SectionFor(int32_t width, int32_t height)
{
    const int32_t w = width > 0 ? width : 1;
    const int32_t h = height > 0 ? height : 1;
    auto kept = TKeptSections::Instance().Take([w, h](const auto& s) { return s.Width == w && s.Height == h; });
    return kept ? std::move(kept) : std::make_unique<TWin32Bitmap::TSection>(w, h);
}

}  // namespace

TWin32Bitmap::TWin32Bitmap(int32_t width, int32_t height)
    : section_(SectionFor(width, height)),
      view_{width > 0 ? width : 0, height > 0 ? height : 0, section_->Width, section_->Bits}
{
}

TWin32Bitmap::~TWin32Bitmap()
{
    if (static_cast<int64_t>(section_->Width) * section_->Height > kKeptPixels) {
        return;
    }
    // The next bitmap gets the DC as it was made: the colours, modes and objects set on it go.
    HDC dc = section_->Dc.Get();
    ::RestoreDC(dc, section_->State);
    section_->State = ::SaveDC(dc);
    TKeptSections::Instance().Keep(std::move(section_));
}

HDC TWin32Bitmap::Dc() const { return section_->Dc.Get(); }
HBITMAP TWin32Bitmap::Handle() const { return section_->Bitmap.Get(); }

const TPixelView* TWin32Bitmap::Pixels()
{
    // GDI may still be drawing into the section; the pixels are only ours once it is done.
    ::GdiFlush();
    return &view_;
}

bool TWin32Desktop::GetCursorPos(TPoint& p) { return pointer_.Read(p); }

int32_t TWin32Desktop::ScreenWidth() { return ScreenRect().Width(); }
int32_t TWin32Desktop::ScreenHeight() { return ScreenRect().Height(); }

std::unique_ptr<TSurface> TWin32Desktop::GetDC() { return std::make_unique<TWin32ScreenDC>(); }

std::unique_ptr<TSurface> TWin32Desktop::CreateBitmap(int32_t width, int32_t height)
{
    return std::make_unique<TWin32Bitmap>(width, height);
}

TRect TWin32Desktop::IntersectRect(const TRect& a, const TRect& b)
{
    const RECT ra = ToRECT(a);
    const RECT rb = ToRECT(b);
    RECT out{};
    ::IntersectRect(&out, &ra, &rb);
    return FromRECT(out);
}

std::unique_ptr<TRegion> TWin32Desktop::CreateRectRgnIndirect(const TRect& r)
{
    return std::make_unique<TWin32Region>(r);
}

void TWin32Desktop::CombineRgnDiff(TRegion& a, const TRegion& b)
{
    if (::CombineRgn(RegionHandle(a), RegionHandle(a), RegionHandle(b), RGN_DIFF) == ERROR) {
        ThrowLastError("CombineRgn");
    }
}

void TWin32Desktop::RedrawWindow(const TRegion* region)
{
    ::RedrawWindow(nullptr, nullptr, region ? RegionHandle(*region) : nullptr,
                   RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
}

std::unique_ptr<TSpriteWindow> TWin32Desktop::CreateSpriteWindow(int32_t width, int32_t height)
{
    return std::make_unique<TWin32SpriteWindow>(*this, width, height);
}
