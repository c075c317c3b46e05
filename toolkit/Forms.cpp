#include "toolkit/Forms.h"

#include <algorithm>
#include <utility>

#include "toolkit/Screen.h"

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

void TForm::ScaleTo(int32_t ppi)
{
    if (ppi < 1 || ppi == pixelsPerInch_) {
        return;
    }
    pixelsPerInch_ = ppi;
    ScaleFromDesign(ppi, kDesignPixelsPerInch);
}

namespace {

void CollectButtons(const TWinControl& parent, std::vector<TBitBtn*>& buttons)
{
    for (TControl* control : parent.Controls()) {
        if (auto* button = dynamic_cast<TBitBtn*>(control)) {
            buttons.push_back(button);
        } else if (auto* holder = dynamic_cast<TWinControl*>(control)) {
            CollectButtons(*holder, buttons);
        }
    }
}

}  // namespace

std::vector<TBitBtn*> TForm::ButtonsInTabOrder() const
{
    std::vector<TBitBtn*> buttons;
    CollectButtons(*this, buttons);
    std::stable_sort(buttons.begin(), buttons.end(),
                     [](const TBitBtn* a, const TBitBtn* b) { return a->TabOrder < b->TabOrder; });
    return buttons;
}

TBitBtn* TForm::FocusedButton()
{
    if (!focusedButton_) {
        const std::vector<TBitBtn*> buttons = ButtonsInTabOrder();
        focusedButton_ = buttons.empty() ? nullptr : buttons.front();
    }
    return focusedButton_;
}

void TForm::FocusNextButton(bool forward)
{
    const std::vector<TBitBtn*> buttons = ButtonsInTabOrder();
    if (buttons.empty()) {
        return;
    }
    const auto at = std::find(buttons.begin(), buttons.end(), FocusedButton());
    const size_t i = static_cast<size_t>(at - buttons.begin());
    const size_t count = buttons.size();
    focusedButton_ = buttons[forward ? (i + 1) % count : (i + count - 1) % count];
}

void TForm::CreateWindowAndRunOnCreate()
{
    ScaleTo(Screen->PixelsPerInch());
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

void TForm::PaintContent(TCanvas& canvas) { PaintContent(canvas, Bounds(0, 0, ClientWidth(), ClientHeight())); }
void TForm::PaintContent(TCanvas& canvas, const TRect& area) { PaintTree(canvas, Point(0, 0), area); }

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
        const bool lowered = cut == bvLowered;
        r = PaintEdge(canvas, r, lowered ? clBtnShadow : clBtnHighlight, lowered ? clBtnHighlight : clBtnShadow);
    }
}

TBitBtn::TBitBtn(TComponent* owner) : TControl(owner), glyph_(std::make_unique<TBitmap>()),
                                      disabledGlyph_(std::make_unique<TBitmap>())
{
}

TBitBtn::~TBitBtn()
{
    if (TForm* form = OwningForm()) {
        if (form->focusedButton_ == this) {
            form->focusedButton_ = nullptr;
        }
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
    if (caption == caption_) {
        return;
    }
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
    MakeGlyphs();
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

void TBitBtn::MakeGlyphs()
{
    glyph_ = MakeKindGlyph(kind_, false, pixelsPerInch_);
    disabledGlyph_ = MakeKindGlyph(kind_, true, pixelsPerInch_);
}

void TBitBtn::ScaleFromDesign(int32_t ppi, int32_t designPpi)
{
    TControl::ScaleFromDesign(ppi, designPpi);
    pixelsPerInch_ = MulDivRound(kDesignPixelsPerInch, ppi, designPpi);
    MakeGlyphs();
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
    if (BackendId) {
        WindowBackend().StopTimer(*this);
    }
}

void TTimer::UpdateTimer()
{
    if (Wanted() && !BackendId) {
        WindowBackend().StartTimer(*this);
    } else if (!Wanted() && BackendId) {
        WindowBackend().StopTimer(*this);
    }
}

void TTimer::SetEnabled(bool enabled)
{
    if (enabled == enabled_) {
        return;
    }
    enabled_ = enabled;
    try {
        UpdateTimer();
    } catch (...) {
        // A timer the platform would not start stays disabled, so that Enabled tells the truth.
        enabled_ = !enabled;
        throw;
    }
}

void TTimer::SetInterval(uint32_t interval)
{
    if (interval == interval_) {
        return;
    }
    // A running timer starts again, so that its next tick is a new interval away.
    if (BackendId) {
        WindowBackend().StopTimer(*this);
    }
    interval_ = interval;
    UpdateTimer();
}

void TTimer::SetOnTimer(TNotifyEvent handler)
{
    onTimer_ = std::move(handler);
    UpdateTimer();
}

void TTimer::Tick()
{
    if (!enabled_ || !onTimer_) {
        return;
    }
    // The handler may give the timer another one; this one lives until it returns.
    const TNotifyEvent handler = onTimer_;
    Application->Call([this, &handler] { handler(this); });
}
