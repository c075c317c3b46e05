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

void TWinControl::PaintTree(TCanvas& canvas, TPoint origin)
{
    // Painted straight onto a bitmap of its own size, else onto the buffer kept for it.
    const TRect whole = ::Bounds(0, 0, Width(), Height());
    TSurface* target = canvas.Handle();
    const bool direct = origin == Point(0, 0) && target && target->Pixels() && target->Bounds() == whole;
    if (!direct) {
        paintBuffer_.SetSize(Width(), Height());
    }
    TCanvas& own = direct ? canvas : *paintBuffer_.Canvas();
    Paint(own);
    for (TControl* child : controls_) {
        if (!child->Visible()) {
            continue;
        }
        if (auto* holder = dynamic_cast<TWinControl*>(child)) {
            holder->PaintTree(own, Point(child->Left(), child->Top()));
            continue;
        }
        TBitmap& part = child->paintBuffer_;
        part.SetSize(child->Width(), child->Height());
        const TRect its = ::Bounds(0, 0, child->Width(), child->Height());
        part.Canvas()->CopyRect(its, own, child->BoundsRect());
        child->Paint(*part.Canvas());
        own.CopyRect(child->BoundsRect(), *part.Canvas(), its);
    }
    if (!direct) {
        canvas.CopyRect(::Bounds(origin.X, origin.Y, Width(), Height()), own, whole);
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
    // The bitmap is kept and made a copy again, which shares the pixels, so a change makes nothing new.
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

void TImage::PictureChanged()
{
    if (TGraphic* graphic = picture_.Graphic()) {
        graphic->SetTransparent(transparent_);
    }
    Invalidate();
}

void TImage::Paint(TCanvas& canvas) { canvas.Draw(0, 0, picture_.Graphic()); }
