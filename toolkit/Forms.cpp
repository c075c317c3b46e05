#include "toolkit/Forms.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "base/Exception.h"

namespace {

TWindowBackend* backend = nullptr;
TApplication application;

constexpr TColor32 kGlyphKey = 0x00FF00FF;

// Distance from p to the segment a-b, for drawing thick strokes without a painter.
double SegmentDistance(double px, double py, double ax, double ay, double bx, double by)
{
    const double dx = bx - ax;
    const double dy = by - ay;
    double t = ((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy);
    t = std::max(0.0, std::min(1.0, t));
    const double cx = ax + t * dx - px;
    const double cy = ay + t * dy - py;
    return std::sqrt(cx * cx + cy * cy);
}

}  // namespace

TApplication* Application = &application;

TWindowBackend& WindowBackend()
{
    if (!backend) {
        throw std::logic_error("no window backend has been put in place");
    }
    return *backend;
}

void SetWindowBackend(TWindowBackend* b) { backend = b; }

std::unique_ptr<TBitmap> MakeKindGlyph(TBitBtnKind kind, bool disabled)
{
    auto glyph = std::make_unique<TBitmap>();
    if (kind == bkCustom) {
        return glyph;
    }
    const int32_t size = 18;
    glyph->SetSize(size, size);
    glyph->Canvas()->FillRect(Bounds(0, 0, size, size), kGlyphKey);
    const TPixelView p = glyph->Pixels();
    struct TStroke {
        double Ax, Ay, Bx, By;
    };
    const TStroke tick[] = {{3, 9.5, 7, 13.5}, {7, 13.5, 15, 4}};
    const TStroke cross[] = {{4, 4, 14, 14}, {14, 4, 4, 14}};
    const TStroke* strokes = kind == bkOK ? tick : cross;
    const TColor32 ink = disabled ? 0x00808080 : (kind == bkOK ? 0x00008000 : 0x00C00000);
    const TColor32 edge = disabled ? 0x00FFFFFF : (kind == bkOK ? 0x00005000 : 0x00800000);
    for (int32_t y = 0; y < size; ++y) {
        for (int32_t x = 0; x < size; ++x) {
            double d = 1e9;
            for (int s = 0; s < 2; ++s) {
                d = std::min(d, SegmentDistance(x + 0.5, y + 0.5, strokes[s].Ax, strokes[s].Ay, strokes[s].Bx,
                                                strokes[s].By));
            }
            if (d < 1.6) {
                p.At(x, y) = ink;
            } else if (d < 2.3) {
                p.At(x, y) = edge;
            }
        }
    }
    glyph->SetTransparent(true);
    return glyph;
}

TPoint PaintButtonFace(TCanvas& c, TBitmap* glyph, int32_t w, int32_t h, const TButtonLook& look,
                       int32_t textWidth, int32_t textHeight)
{
    c.FillRect(Bounds(0, 0, w, h), clBtnFace);
    TRect r = Bounds(0, 0, w, h);
    auto frame = [&c](TRect& box, TColor32 topLeft, TColor32 bottomRight) {
        c.FillRect(Rect(box.Left, box.Top, box.Right, box.Top + 1), topLeft);
        c.FillRect(Rect(box.Left, box.Top, box.Left + 1, box.Bottom), topLeft);
        c.FillRect(Rect(box.Left, box.Bottom - 1, box.Right, box.Bottom), bottomRight);
        c.FillRect(Rect(box.Right - 1, box.Top, box.Right, box.Bottom), bottomRight);
        box = Rect(box.Left + 1, box.Top + 1, box.Right - 1, box.Bottom - 1);
    };
    if (look.Default || look.Focused) {
        frame(r, cl3DDkShadow, cl3DDkShadow);
    }
    if (look.Pressed) {
        frame(r, clBtnShadow, clBtnShadow);
    } else {
        frame(r, clBtnHighlight, cl3DDkShadow);
        frame(r, clBtnFace, clBtnShadow);
    }
    const int32_t glyphWidth = glyph ? glyph->Width() : 0;
    const int32_t spacing = glyphWidth > 0 && textWidth > 0 ? 4 : 0;
    const int32_t shift = look.Pressed ? 1 : 0;
    int32_t x = (w - (glyphWidth + spacing + textWidth)) / 2 + shift;
    if (glyphWidth > 0) {
        c.Draw(x, (h - glyph->Height()) / 2 + shift, glyph);
        x += glyphWidth + spacing;
    }
    return Point(x, (h - textHeight) / 2 + shift);
}

TForm::TForm(TComponent* owner) : TWinControl(owner) { SetColor(clBtnFace); }

TForm::~TForm()
{
    if (created_ && !closed_) {
        WindowBackend().DestroyFormWindow(*this);
    }
    Application->FormDestroyed(this);
}

void TForm::SetCaption(const std::string& caption)
{
    caption_ = caption;
    if (created_ && !closed_) {
        WindowBackend().SetFormCaption(*this);
    }
}

void TForm::SetFont(const std::string& name, int32_t height)
{
    fontName_ = name;
    fontHeight_ = height;
}

void TForm::CreateWindowAndRunOnCreate()
{
    WindowBackend().CreateFormWindow(*this);
    created_ = true;
    for (TControl* control : Controls()) {
        if (auto* button = dynamic_cast<TBitBtn*>(control)) {
            WindowBackend().CreateButton(*this, *button);
        }
    }
    if (OnCreate) {
        Application->Call([this] { OnCreate(this); });
    }
}

void TForm::Show()
{
    if (created_ && !closed_) {
        WindowBackend().ShowFormWindow(*this);
    }
}

void TForm::Close()
{
    if (!created_ || closed_) {
        return;
    }
    if (OnClose) {
        Application->Call([this] { OnClose(this); });
    }
    closed_ = true;
    WindowBackend().DestroyFormWindow(*this);
}

void TForm::PaintContent(TCanvas& canvas) { PaintTree(canvas, Point(0, 0)); }

void TForm::InvalidateRect(const TRect& r)
{
    if (created_ && !closed_) {
        WindowBackend().InvalidateForm(*this, r);
    }
}

void TPanel::SetAutoSize(bool autoSize)
{
    autoSize_ = autoSize;
    if (!autoSize_ || Controls().empty()) {
        return;
    }
    // The children keep their place inside; the panel ends as far past them as they are in.
    int32_t right = 0;
    int32_t bottom = 0;
    int32_t left = Width();
    int32_t top = Height();
    for (TControl* c : Controls()) {
        right = std::max(right, c->BoundsRect().Right);
        bottom = std::max(bottom, c->BoundsRect().Bottom);
        left = std::min(left, c->Left());
        top = std::min(top, c->Top());
    }
    SetBounds(Left(), Top(), right + left, bottom + top);
}

void TPanel::Paint(TCanvas& canvas)
{
    TWinControl::Paint(canvas);
    TRect r = Bounds(0, 0, Width(), Height());
    for (TBevelCut cut : {bevelOuter_, bevelInner_}) {
        if (cut == bvNone || r.IsEmpty()) {
            continue;
        }
        const TColor32 topLeft = cut == bvLowered ? clBtnShadow : clBtnHighlight;
        const TColor32 bottomRight = cut == bvLowered ? clBtnHighlight : clBtnShadow;
        canvas.FillRect(Rect(r.Left, r.Top, r.Right, r.Top + 1), topLeft);
        canvas.FillRect(Rect(r.Left, r.Top, r.Left + 1, r.Bottom), topLeft);
        canvas.FillRect(Rect(r.Left, r.Bottom - 1, r.Right, r.Bottom), bottomRight);
        canvas.FillRect(Rect(r.Right - 1, r.Top, r.Right, r.Bottom), bottomRight);
        r = Rect(r.Left + 1, r.Top + 1, r.Right - 1, r.Bottom - 1);
    }
}

TBitBtn::TBitBtn(TComponent* owner) : TControl(owner), glyph_(std::make_unique<TBitmap>()),
                                      disabledGlyph_(std::make_unique<TBitmap>())
{
}

TBitBtn::~TBitBtn()
{
    if (TForm* form = OwningForm()) {
        if (form->DefaultButton() == this) {
            form->SetDefaultButton(nullptr);
        }
        if (form->CancelButton() == this) {
            form->SetCancelButton(nullptr);
        }
    }
}

TForm* TBitBtn::OwningForm() const { return dynamic_cast<TForm*>(Owner()); }

void TBitBtn::SetCaption(const std::string& caption)
{
    caption_ = caption;
    if (BackendData) {
        WindowBackend().UpdateButton(*this);
    }
}

void TBitBtn::SetKind(TBitBtnKind kind)
{
    if (kind == kind_) {
        return;
    }
    kind_ = kind;
    glyph_ = MakeKindGlyph(kind, false);
    disabledGlyph_ = MakeKindGlyph(kind, true);
    TForm* form = OwningForm();
    switch (kind) {
    case bkOK:
        caption_ = "OK";
        modalResult_ = mrOk;
        if (form) {
            form->SetDefaultButton(this);
            if (form->CancelButton() == this) {
                form->SetCancelButton(nullptr);
            }
        }
        break;
    case bkCancel:
        caption_ = "Cancel";
        modalResult_ = mrCancel;
        if (form) {
            form->SetCancelButton(this);
            if (form->DefaultButton() == this) {
                form->SetDefaultButton(nullptr);
            }
        }
        break;
    case bkCustom:
        modalResult_ = mrNone;
        break;
    }
    if (BackendData) {
        WindowBackend().UpdateButton(*this);
    }
}

void TBitBtn::Click()
{
    if (OnClick) {
        Application->Call([this] { OnClick(this); });
    }
}

TTimer::~TTimer()
{
    if (enabled_ && BackendId) {
        WindowBackend().StopTimer(*this);
    }
}

void TTimer::SetEnabled(bool enabled)
{
    if (enabled == enabled_) {
        return;
    }
    if (enabled) {
        if (interval_ > 0 && OnTimer) {
            WindowBackend().StartTimer(*this);
        }
    } else if (BackendId) {
        WindowBackend().StopTimer(*this);
    }
    enabled_ = enabled;
}

void TTimer::SetInterval(uint32_t interval)
{
    if (interval == interval_) {
        return;
    }
    const bool running = enabled_ && BackendId;
    if (running) {
        WindowBackend().StopTimer(*this);
    }
    interval_ = interval;
    if (running && interval_ > 0) {
        WindowBackend().StartTimer(*this);
    }
}

void TTimer::Tick()
{
    if (enabled_ && OnTimer) {
        Application->Call([this] { OnTimer(this); });
    }
}

void TApplication::Run()
{
    if (!mainForm_) {
        return;
    }
    mainForm_->Show();
    WindowBackend().RunMessageLoop();
}

void TApplication::Call(const std::function<void()>& handler)
{
    try {
        handler();
        if (!showingFailure_) {
            lastFailure_.clear();
        }
    } catch (const std::exception& failure) {
        ShowException(failure);
    }
}

void TApplication::ShowException(const std::exception& failure)
{
    std::string text = failure.what();
    if (showingFailure_ || text == lastFailure_) {
        ++suppressed_;
        return;
    }
    showingFailure_ = true;
    lastFailure_ = text;
    if (!text.empty() && text.back() != '.') {
        text += '.';
    }
    try {
        WindowBackend().ShowMessageBox(title_, text);
    } catch (...) {
        showingFailure_ = false;
        throw;
    }
    showingFailure_ = false;
}
