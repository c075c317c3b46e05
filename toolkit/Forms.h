#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "toolkit/Application.h"
#include "toolkit/Controls.h"
#include "toolkit/FacePainter.h"
#include "toolkit/KindGlyphs.h"
#include "toolkit/WindowBackend.h"

// The controls a program's forms are made of: the form, the panel, the push button and the timer,
// with what they stand on (the window backend, the application, the face painter and the glyphs).

class TBitBtn;

enum TFormBorderStyle { bsNone, bsSingle, bsSizeable };
enum TBorderIcon { biSystemMenu = 1, biMinimize = 2, biMaximize = 4 };
enum TBevelCut { bvNone, bvLowered, bvRaised };
enum TModalResult { mrNone = 0, mrOk = 1, mrCancel = 2 };

// The screen a form's layout is made for: its sizes are pixels at 96 pixels per inch (100 %).
constexpr int32_t kDesignPixelsPerInch = 96;

// A top-level window. Its client area paints through PaintContent, which any backend calls.
class TForm : public TWinControl {
public:
    explicit TForm(TComponent* owner);
    ~TForm() override;

    const std::string& Caption() const { return caption_; }
    void SetCaption(const std::string& caption);
    TFormBorderStyle BorderStyle() const { return borderStyle_; }
    void SetBorderStyle(TFormBorderStyle style) { borderStyle_ = style; }
    int BorderIcons() const { return borderIcons_; }
    void SetBorderIcons(int icons) { borderIcons_ = icons; }
    int32_t ClientWidth() const { return Width(); }
    int32_t ClientHeight() const { return Height(); }
    // The window's place on the screen; the size is the client area's.
    TPoint Position() const { return position_; }
    void SetPosition(TPoint p) { position_ = p; }
    const std::string& FontName() const { return fontName_; }
    // The font's height in pixels at the form's scale (negative: the height of its characters).
    int32_t FontHeight() const { return MulDivRound(fontHeight_, pixelsPerInch_, kDesignPixelsPerInch); }
    // height is the font's at the designed 96 pixels per inch.
    void SetFont(const std::string& name, int32_t height);

    // The pixels per inch the form is laid out for: kDesignPixelsPerInch until it is scaled.
    int32_t PixelsPerInch() const { return pixelsPerInch_; }
    // Lays the form out for a screen of ppi pixels per inch, as a form with scaling on is: its client
    // size, every control's bounds, the font's height and the buttons' glyphs, each as made at
    // 96 pixels per inch and scaled by ppi / 96. A ppi below 1 leaves the form as it is.
    void ScaleTo(int32_t ppi);

    // The button with the keyboard focus in this form: the first by TabOrder until Tab moves it; null
    // when the form has none.
    TBitBtn* FocusedButton();
    // Tab, or Shift+Tab backwards: the focus goes to the next button by TabOrder, round to the first.
    void FocusNextButton(bool forward = true);
    // A click on a button gives it the focus.
    void SetFocusedButton(TBitBtn* button) { focusedButton_ = button; }

    TNotifyEvent OnCreate;
    TNotifyEvent OnClose;

    // The form is laid out for the screen's pixels per inch, and the window exists from here on;
    // OnCreate runs once the components are in place.
    void CreateWindowAndRunOnCreate();
    void Show();
    // Asks the form to close: OnClose runs, then the window goes.
    void Close();
    bool Closed() const { return closed_; }

    TBitBtn* DefaultButton() const { return defaultButton_; }
    TBitBtn* CancelButton() const { return cancelButton_; }
    void SetDefaultButton(TBitBtn* button) { defaultButton_ = button; }
    void SetCancelButton(TBitBtn* button) { cancelButton_ = button; }

    // Paints the client area (panel, image, all but the real button) onto canvas: all of it, or
    // only the part area, leaving the canvas outside it as it was.
    void PaintContent(TCanvas& canvas);
    void PaintContent(TCanvas& canvas, const TRect& area);
    void InvalidateRect(const TRect& r) override;

    void* BackendData = nullptr;  // the backend's own record of the window

private:
    friend class TBitBtn;
    // The form's buttons in TabOrder, those of its panels too.
    std::vector<TBitBtn*> ButtonsInTabOrder() const;
    std::string caption_;
    TFormBorderStyle borderStyle_ = bsSizeable;
    int borderIcons_ = biSystemMenu | biMinimize | biMaximize;
    TPoint position_;
    std::string fontName_ = "MS Sans Serif";
    int32_t fontHeight_ = -11;  // at 96 pixels per inch
    int32_t pixelsPerInch_ = kDesignPixelsPerInch;
    TBitBtn* focusedButton_ = nullptr;
    bool created_ = false;
    bool closed_ = false;
    TBitBtn* defaultButton_ = nullptr;
    TBitBtn* cancelButton_ = nullptr;
};

// A panel with a classic 3D edge, lowered or raised, outside and inside.
class TPanel : public TWinControl {
public:
    explicit TPanel(TComponent* owner) : TWinControl(owner) {}
    TBevelCut BevelInner() const { return bevelInner_; }
    TBevelCut BevelOuter() const { return bevelOuter_; }
    void SetBevelInner(TBevelCut cut) { bevelInner_ = cut; }
    void SetBevelOuter(TBevelCut cut) { bevelOuter_ = cut; }
    int TabOrder = 0;
    // Fits the panel around its children, keeping their room for the bevels.
    void SetAutoSize(bool autoSize);
    bool AutoSize() const { return autoSize_; }
    void Paint(TCanvas& canvas) override;

private:
    TBevelCut bevelInner_ = bvNone;
    TBevelCut bevelOuter_ = bvRaised;
    bool autoSize_ = false;
};

// A push button with a glyph beside its caption; its kind gives it a standard glyph and makes it
// the form's default (OK) or cancel button.
class TBitBtn : public TControl {
public:
    explicit TBitBtn(TComponent* owner);
    ~TBitBtn() override;

    const std::string& Caption() const { return caption_; }
    void SetCaption(const std::string& caption);
    TBitBtnKind Kind() const { return kind_; }
    void SetKind(TBitBtnKind kind);
    TModalResult ModalResult() const { return modalResult_; }
    TBitmap* Glyph() { return glyph_.get(); }
    TBitmap* DisabledGlyph() { return disabledGlyph_.get(); }
    // The room between the glyph and the caption, 4 pixels at 96 pixels per inch.
    int32_t Spacing() const { return MulDivRound(4, pixelsPerInch_, kDesignPixelsPerInch); }
    int TabOrder = 0;
    // The bounds as the control's are, and the glyphs drawn anew at that scale.
    void ScaleFromDesign(int32_t ppi, int32_t designPpi) override;

    TNotifyEvent OnClick;
    // Presses the button, as a click, Enter, Esc or Space does.
    void Click();

    void* BackendData = nullptr;

private:
    TForm* OwningForm() const;
    void MakeGlyphs();
    std::string caption_;
    TBitBtnKind kind_ = bkCustom;
    int32_t pixelsPerInch_ = kDesignPixelsPerInch;
    TModalResult modalResult_ = mrNone;
    std::unique_ptr<TBitmap> glyph_;
    std::unique_ptr<TBitmap> disabledGlyph_;
};

// A message-driven tick. It runs while it is enabled (as it is made), has an interval above 0 and a
// handler: setting any of the three starts or stops it.
class TTimer : public TComponent {
public:
    explicit TTimer(TComponent* owner) : TComponent(owner) {}
    ~TTimer() override;
    bool Enabled() const { return enabled_; }
    void SetEnabled(bool enabled);
    uint32_t Interval() const { return interval_; }
    void SetInterval(uint32_t interval);
    const TNotifyEvent& OnTimer() const { return onTimer_; }
    void SetOnTimer(TNotifyEvent handler);
    // The platform's tick arrived.
    void Tick();

    uintptr_t BackendId = 0;  // the platform's timer while it runs, else 0

private:
    bool Wanted() const { return enabled_ && interval_ > 0 && onTimer_; }
    // Starts the platform's timer when it should run and does not, and stops it in the opposite case.
    void UpdateTimer();
    bool enabled_ = true;
    uint32_t interval_ = 1000;
    TNotifyEvent onTimer_;
};
