#include "toolkit/Controls.h"

#include <algorithm>

TComponent::TComponent(TComponent* owner) : owner_(owner)
{
    if (owner_) {
        owner_->owned_.push_back(this);
    }
}

TComponent::~TComponent()
{
    DestroyComponents();
    if (owner_) {
        auto& list = owner_->owned_;
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
    }
}

void TComponent::DestroyComponents()
{
    // Each is unhooked before it goes, so it does not remove itself from the list being emptied.
    while (!owned_.empty()) {
        TComponent* child = owned_.back();
        owned_.pop_back();
        child->owner_ = nullptr;
        delete child;
    }
}

TControl::~TControl()
{
    // A parent that outlives its child must not keep it in its list.
    if (parent_) {
        auto& list = parent_->controls_;
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
    }
}

void TControl::SetBounds(int32_t left, int32_t top, int32_t width, int32_t height)
{
    Invalidate();
    bounds_ = ::Bounds(left, top, width, height);
    Invalidate();
}

void TControl::SetParent(TWinControl* parent)
{
    if (parent_ == parent) {
        return;
    }
    Invalidate();
    if (parent_) {
        auto& list = parent_->controls_;
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
    }
    parent_ = parent;
    if (parent_) {
        parent_->controls_.push_back(this);
    }
    Invalidate();
}

void TControl::SetVisible(bool visible)
{
    if (visible_ != visible) {
        visible_ = visible;
        if (parent_) {
            parent_->InvalidateRect(bounds_);
        }
    }
}

void TControl::Paint(TCanvas& /*canvas*/) {}

void TControl::ScaleFromDesign(int32_t ppi, int32_t designPpi)
{
    if (!designBounds_) {
        designBounds_ = bounds_;
    }
    const TRect r = ScaledRect(*designBounds_, ppi, designPpi);
    SetBounds(r.Left, r.Top, r.Width(), r.Height());
}

void TControl::Invalidate()
{
    if (parent_ && visible_) {
        parent_->InvalidateRect(bounds_);
    }
}

TWinControl::~TWinControl()
{
    for (TControl* child : controls_) {
        // The children may outlive us in their owner; they simply lose their parent.
        child->parent_ = nullptr;
    }
}

void TWinControl::SetColor(TColor32 color)
{
    if (color_ != color) {
        color_ = color;
        InvalidateRect(::Bounds(0, 0, Width(), Height()));
    }
}

void TWinControl::Paint(TCanvas& canvas) { canvas.FillRect(::Bounds(0, 0, Width(), Height()), color_); }

void TWinControl::ScaleFromDesign(int32_t ppi, int32_t designPpi)
{
    TControl::ScaleFromDesign(ppi, designPpi);
    for (TControl* child : controls_) {
        child->ScaleFromDesign(ppi, designPpi);
    }
}

namespace {

// Sets a canvas's clip rectangle for one paint, within the one it has, and puts that back after.
class TClipScope {
public:
    TClipScope(TCanvas& canvas, const TRect& r) : canvas_(canvas), had_(canvas.Clipped()), old_(canvas.ClipRect())
    {
        canvas_.SetClipRect(canvas_.Clip(r));
    }
    ~TClipScope()
    {
        if (had_) {
            canvas_.SetClipRect(old_);
        } else {
            canvas_.ClearClipRect();
        }
    }
    TClipScope(const TClipScope&) = delete;
    TClipScope& operator=(const TClipScope&) = delete;

private:
    TCanvas& canvas_;
    bool had_;
    TRect old_;
};

TRect Moved(const TRect& r, int32_t dx, int32_t dy) { return Bounds(r.Left + dx, r.Top + dy, r.Width(), r.Height()); }

}  // namespace

void TWinControl::PaintTree(TCanvas& canvas, TPoint origin, const TRect& area)
{
    const TRect whole = ::Bounds(0, 0, Width(), Height());
    const TRect part = Intersection(area, whole);
    if (part.IsEmpty()) {
        return;
    }
    // The control is painted straight onto a bitmap of its own size, or onto the buffer kept for it.
    TSurface* target = canvas.Handle();
    const bool direct = origin == Point(0, 0) && target && target->Pixels() && target->Bounds() == whole;
    if (!direct) {
        paintBuffer_.SetSize(Width(), Height());
    }
    TCanvas& own = direct ? canvas : *paintBuffer_.Canvas();
    {
        const TClipScope clip(own, part);
        Paint(own);
    }
    for (TControl* child : controls_) {
        const TRect shown = Intersection(child->BoundsRect(), part);
        if (!child->Visible() || shown.IsEmpty()) {
            continue;
        }
        const TRect inChild = Moved(shown, -child->Left(), -child->Top());
        if (auto* holder = dynamic_cast<TWinControl*>(child)) {
            holder->PaintTree(own, Point(child->Left(), child->Top()), inChild);
            continue;
        }
        TBitmap& buffer = child->paintBuffer_;
        buffer.SetSize(child->Width(), child->Height());
        buffer.Canvas()->CopyRect(inChild, own, shown);
        {
            const TClipScope clip(*buffer.Canvas(), inChild);
            child->Paint(*buffer.Canvas());
        }
        own.CopyRect(shown, *buffer.Canvas(), inChild);
    }
    if (!direct) {
        canvas.CopyRect(Moved(part, origin.X, origin.Y), own, part);
    }
}

void TWinControl::InvalidateRect(const TRect& r)
{
    if (Parent() && Visible()) {
        Parent()->InvalidateRect(::Bounds(Left() + r.Left, Top() + r.Top, r.Width(), r.Height()));
    }
}

TBitmap* TPicture::Bitmap()
{
    if (!graphic_) {
        graphic_ = std::make_unique<TBitmap>();
    }
    return graphic_.get();
}

void TPicture::SetBitmap(TBitmap* bitmap)
{
    // The bitmap is kept and made a copy again, so a change of frame makes no new bitmap.
    if (!bitmap) {
        graphic_.reset();
    } else {
        if (!graphic_) {
            graphic_ = std::make_unique<TBitmap>();
        }
        graphic_->Assign(*bitmap);
    }
    if (OnChange) {
        OnChange(this);
    }
}

TImage::TImage(TComponent* owner) : TControl(owner)
{
    picture_.OnChange = [this](TObject*) { PictureChanged(); };
}

void TImage::SetTransparent(bool transparent)
{
    if (transparent_ != transparent) {
        transparent_ = transparent;
        PictureChanged();
    }
}

void TImage::SetCenter(bool center)
{
    if (center_ != center) {
        center_ = center;
        Invalidate();
    }
}

void TImage::PictureChanged()
{
    if (TGraphic* graphic = picture_.Graphic()) {
        graphic->SetTransparent(transparent_);
    }
    Invalidate();
}

void TImage::Paint(TCanvas& canvas)
{
    const TGraphic* graphic = picture_.Graphic();
    if (center_ && graphic) {
        canvas.Draw((Width() - graphic->Width()) / 2, (Height() - graphic->Height()) / 2, graphic);
        return;
    }
    canvas.Draw(0, 0, graphic);
}
