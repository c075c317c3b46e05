#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "toolkit/Controls.h"

class TForm;
class TBitBtn;
class TTimer;

constexpr TColor32 clBtnFace = 0x00F0F0F0;
constexpr TColor32 clBtnHighlight = 0x00FFFFFF;
constexpr TColor32 clBtnShadow = 0x00A0A0A0;
constexpr TColor32 cl3DDkShadow = 0x00696969;
constexpr TColor32 clBtnText = 0x00000000;

// What a platform gives the toolkit: real windows, a message-driven timer, a message loop and a
// message box. One per program, chosen at build time; the simulated one serves tests.
class TWindowBackend {
public:
    virtual ~TWindowBackend() = default;

    virtual void CreateFormWindow(TForm& form) = 0;
    virtual void DestroyFormWindow(TForm& form) = 0;
    virtual void ShowFormWindow(TForm& form) = 0;
    virtual void SetFormCaption(TForm& form) = 0;
    // Part of the form's client area must be painted again (PaintContent).
    virtual void InvalidateForm(TForm& form, const TRect& clientRect) = 0;
    virtual void CreateButton(TForm& form, TBitBtn& button) = 0;
    virtual void UpdateButton(TBitBtn& button) = 0;

    // Starts the timer's tick; throws EOutOfResources "Not enough timers available" when none is left.
    virtual void StartTimer(TTimer& timer) = 0;
    virtual void StopTimer(TTimer& timer) = 0;

    // Runs until the main form has closed.
    virtual void RunMessageLoop() = 0;
    virtual void ShowMessageBox(const std::string& title, const std::string& text) = 0;
};

TWindowBackend& WindowBackend();
void SetWindowBackend(TWindowBackend* backend);

enum TFormBorderStyle { bsNone, bsSingle, bsSizeable };
enum TBorderIcon { biSystemMenu = 1, biMinimize = 2, biMaximize = 4 };
enum TBevelCut { bvNone, bvLowered, bvRaised };
enum TBitBtnKind { bkCustom, bkOK, bkCancel };
enum TModalResult { mrNone = 0, mrOk = 1, mrCancel = 2 };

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
    int32_t FontHeight() const { return fontHeight_; }
    void SetFont(const std::string& name, int32_t height);

    TNotifyEvent OnCreate;
    TNotifyEvent OnClose;

    // The window exists from here on; OnCreate runs once the components are in place.
    void CreateWindowAndRunOnCreate();
    void Show();
    // Asks the form to close: OnClose runs, then the window goes.
    void Close();
    bool Closed() const { return closed_; }

    TBitBtn* DefaultButton() const { return defaultButton_; }
    TBitBtn* CancelButton() const { return cancelButton_; }
    void SetDefaultButton(TBitBtn* button) { defaultButton_ = button; }
    void SetCancelButton(TBitBtn* button) { cancelButton_ = button; }

    // Paints the client area (panel, image, all but the real button) onto canvas.
    void PaintContent(TCanvas& canvas);
    void InvalidateRect(const TRect& r) override;

    void* BackendData = nullptr;  // the backend's own record of the window

private:
    std::string caption_;
    TFormBorderStyle borderStyle_ = bsSizeable;
    int borderIcons_ = biSystemMenu | biMinimize | biMaximize;
    TPoint position_;
    std::string fontName_ = "MS Sans Serif";
    int32_t fontHeight_ = -11;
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
    int TabOrder = 0;

    TNotifyEvent OnClick;
    // Presses the button, as a click, Enter, Esc or Space does.
    void Click();

    void* BackendData = nullptr;

private:
    TForm* OwningForm() const;
    std::string caption_;
    TBitBtnKind kind_ = bkCustom;
    TModalResult modalResult_ = mrNone;
    std::unique_ptr<TBitmap> glyph_;
    std::unique_ptr<TBitmap> disabledGlyph_;
};

// A message-driven tick: setting Enabled starts or stops it.
class TTimer : public TComponent {
public:
    explicit TTimer(TComponent* owner) : TComponent(owner) {}
    ~TTimer() override;
    bool Enabled() const { return enabled_; }
    void SetEnabled(bool enabled);
    uint32_t Interval() const { return interval_; }
    void SetInterval(uint32_t interval);
    TNotifyEvent OnTimer;
    // The platform's tick arrived.
    void Tick();

    uintptr_t BackendId = 0;

private:
    bool enabled_ = true;
    uint32_t interval_ = 1000;
};

// The application: makes the main form and runs the message loop; reports what a handler throws.
class TApplication : public TComponent {
public:
    TApplication() : TComponent(nullptr) {}
    void Initialize() {}

    template <typename T>
    void CreateForm(T*& reference)
    {
        auto* form = new T(this);
        reference = form;
        if (!mainForm_) {
            mainForm_ = form;
        }
        form->CreateWindowAndRunOnCreate();
    }
    void Run();
    TForm* MainForm() const { return mainForm_; }
    // A form going away stops being the main form.
    void FormDestroyed(TForm* form)
    {
        if (mainForm_ == form) {
            mainForm_ = nullptr;
        }
    }
    const std::string& Title() const { return title_; }
    void SetTitle(const std::string& title) { title_ = title; }

    // Runs a handler; a failure is shown to the user and the program goes on. While one failure's
    // box is open, further failures are only counted, and the same failure again before any
    // handler has succeeded is not shown again, so a tick that fails every time cannot flood the
    // user with boxes.
    void Call(const std::function<void()>& handler);
    void ShowException(const std::exception& failure);
    int SuppressedFailures() const { return suppressed_; }

private:
    TForm* mainForm_ = nullptr;
    std::string title_ = "walker";
    bool showingFailure_ = false;
    int suppressed_ = 0;
    std::string lastFailure_;  // shown and not yet followed by a handler that succeeded
};

extern TApplication* Application;

// The standard glyphs: a green tick and a red cross, with greyed variants for a disabled button.
std::unique_ptr<TBitmap> MakeKindGlyph(TBitBtnKind kind, bool disabled);

// What a push button shows of its state at one moment.
struct TButtonLook {
    bool Pressed = false;  // held down by the mouse or by Space
    bool Focused = false;  // it has the keyboard focus
    bool Default = false;  // Enter presses it
    bool Disabled = false;
};

// The classic face of a w x h button on canvas at (0, 0): a raised edge, or the flat frame while
// pressed, a black frame when it is the default or focused, and the glyph left of a caption of
// textWidth x textHeight, both centred. The caption and the focus rectangle are the platform's to
// draw, so this returns where the caption goes.
TPoint PaintButtonFace(TCanvas& canvas, TBitmap* glyph, int32_t w, int32_t h, const TButtonLook& look,
                       int32_t textWidth, int32_t textHeight);
