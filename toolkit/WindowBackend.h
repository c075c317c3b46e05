#pragma once

#include <cstdint>
#include <string>

#include "base/Geometry.h"

class TForm;
class TBitBtn;
class TTimer;

// What a platform gives the toolkit: real windows, a message-driven timer, a message loop and a
// message box. One per program, chosen at build time; the simulated one serves tests.
// What a message box says: that something failed, or what the user should know.
enum class TMessageKind { Failure, Notice };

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
    // A failure is shown with the error sign, a notice with the information sign.
    virtual void ShowMessageBox(const std::string& title, const std::string& text, TMessageKind kind) = 0;

    // The screen's pixels per inch, which forms are laid out for: 96 at 100 %, 144 at 150 %.
    virtual int32_t PixelsPerInch() const = 0;
};

// The program's backend, put in place at its start; asking before then is a logic_error.
TWindowBackend& WindowBackend();
void SetWindowBackend(TWindowBackend* backend);
