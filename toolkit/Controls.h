#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "toolkit/Graphics.h"

class TObject {
public:
    virtual ~TObject() = default;
};

using TNotifyEvent = std::function<void(TObject* sender)>;

// Owns the components given it as owner and frees them with itself.
class TComponent : public TObject {
public:
    explicit TComponent(TComponent* owner);
    ~TComponent() override;
    TComponent(const TComponent&) = delete;
    TComponent& operator=(const TComponent&) = delete;

    TComponent* Owner() const { return owner_; }
    const std::string& Name() const { return name_; }
    void SetName(const std::string& name) { name_ = name; }
    // Frees the components this one owns, last-made first.
    void DestroyComponents();
    int32_t Tag() const { return tag_; }
    void SetTag(int32_t tag) { tag_ = tag; }

private:
    TComponent* owner_;
    std::vector<TComponent*> owned_;
    std::string name_;
    int32_t tag_ = 0;
};

class TWinControl;

// Something shown inside a window at a position in its parent's client area.
class TControl : public TComponent {
public:
    explicit TControl(TComponent* owner) : TComponent(owner) {}
    ~TControl() override;

    int32_t Left() const { return bounds_.Left; }
    int32_t Top() const { return bounds_.Top; }
    int32_t Width() const { return bounds_.Width(); }
    int32_t Height() const { return bounds_.Height(); }
    TRect BoundsRect() const { return bounds_; }
    virtual void SetBounds(int32_t left, int32_t top, int32_t width, int32_t height);

    TWinControl* Parent() const { return parent_; }
    void SetParent(TWinControl* parent);
    bool Visible() const { return visible_; }
    void SetVisible(bool visible);

    // Paints the control in its own client coordinates; the parent has painted beneath it.
    virtual void Paint(TCanvas& canvas);
    // Asks for a repaint of the whole control.
    void Invalidate();

    // Lays the control out for a screen of ppi pixels per inch: the bounds it had when first scaled,
    // taken as made for designPpi, scaled by ppi / designPpi edge by edge, so that controls that
    // meet still meet. Scaling again starts from those bounds, so no rounding adds up.
    virtual void ScaleFromDesign(int32_t ppi, int32_t designPpi);

private:
    friend class TWinControl;
    TRect bounds_;
    std::optional<TRect> designBounds_;
    TWinControl* parent_ = nullptr;
    bool visible_ = true;
    TBitmap paintBuffer_;  // what the control is painted on, kept so that a repaint makes nothing new
};

// A control that holds other controls and paints its background in its colour.
class TWinControl : public TControl {
public:
    explicit TWinControl(TComponent* owner) : TControl(owner) {}
    ~TWinControl() override;

    TColor32 Color() const { return color_; }
    void SetColor(TColor32 color);
    const std::vector<TControl*>& Controls() const { return controls_; }

    void Paint(TCanvas& canvas) override;
    // The control and then each of its children.
    void ScaleFromDesign(int32_t ppi, int32_t designPpi) override;
    // Paints this control and its children, each in its own place, onto canvas at origin: only
    // the part area (client coordinates) of it, and only the children that reach into that part.
    void PaintTree(TCanvas& canvas, TPoint origin, const TRect& area);
    // Marks part of this control (client coordinates) for repaint; a window passes it to the platform.
    virtual void InvalidateRect(const TRect& r);

private:
    friend class TControl;
    TColor32 color_ = 0x00F0F0F0;
    std::vector<TControl*> controls_;
};

// Holds one graphic; assigning a bitmap makes it a copy of that bitmap.
class TPicture : public TObject {
public:
    TBitmap* Bitmap();
    void SetBitmap(TBitmap* bitmap);
    TGraphic* Graphic() const { return graphic_.get(); }
    // Runs after every change of the graphic.
    TNotifyEvent OnChange;

private:
    std::unique_ptr<TBitmap> graphic_;
};

// Shows a picture at its top-left, or with Center in the middle of its box; with Transparent, the
// picture's transparent colour lets the parent show through.
class TImage : public TControl {
public:
    explicit TImage(TComponent* owner);
    TPicture* Picture() { return &picture_; }
    bool Transparent() const { return transparent_; }
    void SetTransparent(bool transparent);
    bool Center() const { return center_; }
    void SetCenter(bool center);
    void Paint(TCanvas& canvas) override;

private:
    void PictureChanged();
    TPicture picture_;
    bool transparent_ = false;
    bool center_ = false;
};
