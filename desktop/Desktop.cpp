#include "desktop/Desktop.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

#include "base/Exception.h"

void TSurface::ReadPixels(const TRect& src, const TPixelView& dst, TPoint dstAt)
{
    if (const TPixelView* own = Pixels()) {
        CopyPixels(dst, dstAt, *own, src);
    }
}

void TSurface::WritePixels(TPoint dstAt, const TPixelView& src, const TRect& srcRect)
{
    if (const TPixelView* own = Pixels()) {
        CopyPixels(*own, dstAt, src, srcRect);
    }
}

bool TSurface::BlitFrom(const TRect& /*dst*/, TSurface& /*src*/, TPoint /*srcAt*/) { return false; }

std::optional<TPoint> TDesktop::PointerPosition()
{
    TPoint p;
    if (!GetCursorPos(p)) {
        return std::nullopt;
    }
    return p;
}

namespace {
TDesktop* current = nullptr;
}

TDesktop& Desktop()
{
    if (!current) {
        throw std::logic_error("no desktop has been put in place");
    }
    return *current;
}

void SetDesktop(TDesktop* desktop) { current = desktop; }

std::string TDesktop::WhySpriteWindowUnavailable() { return "This desktop offers no window for the walker of its own."; }

std::unique_ptr<TSpriteWindow> TDesktop::CreateSpriteWindow(int32_t /*width*/, int32_t /*height*/)
{
    throw Exception(WhySpriteWindowUnavailable());
}

TScreenWatch::TScreenWatch(TDesktop& desktop, std::function<void()> changed)
    : desktop_(desktop), changed_(std::move(changed))
{
    desktop_.screenWatches_.push_back(this);
}

TScreenWatch::~TScreenWatch()
{
    auto& watches = desktop_.screenWatches_;
    watches.erase(std::remove(watches.begin(), watches.end(), this), watches.end());
}

std::unique_ptr<TScreenWatch> TDesktop::WatchScreen(std::function<void()> changed)
{
    return std::unique_ptr<TScreenWatch>(new TScreenWatch(*this, std::move(changed)));
}

void TDesktop::TellScreenChanged()
{
    // A function may end its own watch, or another's.
    const std::vector<TScreenWatch*> watches = screenWatches_;
    for (TScreenWatch* watch : watches) {
        if (std::find(screenWatches_.begin(), screenWatches_.end(), watch) != screenWatches_.end()) {
            watch->changed_();
        }
    }
}
