#include "tests/DesktopHarness.h"

#include <stdexcept>

#include "base/RectList.h"
#include "desktop/sim/SimDesktop.h"

TPixelBuffer TDesktopHarness::Capture(const TRect& r)
{
    TPixelBuffer out(r.Width(), r.Height());
    auto screen = Surface().GetDC();
    screen->ReadPixels(r, out.View(), Point(0, 0));
    return out;
}

TPixelSet PixelsOf(const std::vector<TRect>& rects)
{
    TPixelSet out;
    for (const TRect& r : rects) {
        for (int32_t y = r.Top; y < r.Bottom; ++y) {
            for (int32_t x = r.Left; x < r.Right; ++x) {
                out.insert({x, y});
            }
        }
    }
    return out;
}

TColor32 TDesktopHarness::PixelAt(int32_t x, int32_t y) { return Capture(Bounds(x, y, 1, 1)).At(0, 0); }

namespace {

class TSimHarness : public TDesktopHarness {
public:
    TSimHarness() : desktop_(1024, 768) {}
    TDesktop& Surface() override { return desktop_; }
    void AddWindow(const TRect& bounds, TPaint paint) override
    {
        ids_.push_back(desktop_.AddWindow(bounds, std::move(paint)));
    }
    void MoveWindow(size_t window, TPoint to) override
    {
        const TRect was = desktop_.Window(ids_.at(window))->Bounds;
        desktop_.MoveWindow(ids_.at(window), Bounds(to.X, to.Y, was.Width(), was.Height()));
        desktop_.ProcessMessages();
    }
    void RemoveWindow(size_t window) override
    {
        desktop_.RemoveWindow(ids_.at(window));
        desktop_.ProcessMessages();
    }
    void SetWindowPaint(size_t window, TPaint paint, const TRect& area) override
    {
        desktop_.SetWindowPaint(ids_.at(window), std::move(paint));
        desktop_.InvalidateWindow(ids_.at(window), area);
        desktop_.ProcessMessages();
    }
    void SetCursorPos(TPoint p) override { desktop_.SetCursorPos(p); }
    void ProcessMessages() override { desktop_.ProcessMessages(); }
    int PaintCount(size_t window) override { return desktop_.Window(ids_.at(window))->PaintCount; }
    std::vector<TRect> PendingRepaint(size_t window) override
    {
        // Overlapping marks are one area, as an update region is.
        std::vector<TRect> area;
        for (const TRect& r : desktop_.Window(ids_.at(window))->Invalid) {
            for (const TRect& piece : SubtractRects({r}, area)) {
                area.push_back(piece);
            }
        }
        return area;
    }

private:
    TSimDesktop desktop_;
    std::vector<int> ids_;
};

}  // namespace

#if defined(_WIN32)
std::unique_ptr<TDesktopHarness> MakeWin32Harness();
#else
std::unique_ptr<TDesktopHarness> MakeX11Harness();
#endif

std::vector<std::string> HarnessNames()
{
#if defined(_WIN32)
    return {"sim", "win32"};
#else
    return {"sim", "x11"};
#endif
}

std::unique_ptr<TDesktopHarness> MakeHarness(const std::string& name)
{
    if (name == "sim") {
        return std::make_unique<TSimHarness>();
    }
#if defined(_WIN32)
    if (name == "win32") {
        return MakeWin32Harness();
    }
#else
    if (name == "x11") {
        return MakeX11Harness();
    }
#endif
    throw std::invalid_argument("no desktop harness " + name);
}
