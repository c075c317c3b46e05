#pragma once

#include <functional>
#include <memory>
#include <string>

#include "toolkit/WindowBackend.h"

// The toolkit on user32/gdi32: real windows, SetTimer ticks, GetMessage loop, MessageBoxW.
class TWin32WindowBackend : public TWindowBackend {
public:
    TWin32WindowBackend();
    ~TWin32WindowBackend() override;
    TWin32WindowBackend(const TWin32WindowBackend&) = delete;
    TWin32WindowBackend& operator=(const TWin32WindowBackend&) = delete;

    void CreateFormWindow(TForm& form) override;
    void DestroyFormWindow(TForm& form) override;
    void ShowFormWindow(TForm& form) override;
    void SetFormCaption(TForm& form) override;
    void InvalidateForm(TForm& form, const TRect& clientRect) override;
    void CreateButton(TForm& form, TBitBtn& button) override;
    void UpdateButton(TBitBtn& button) override;
    void StartTimer(TTimer& timer) override;
    void StopTimer(TTimer& timer) override;
    void RunMessageLoop() override;
    void ShowMessageBox(const std::string& title, const std::string& text, TMessageKind kind) override;
    // The system's, as the program started: that of the primary monitor when the user signed in.
    int32_t PixelsPerInch() const override;

    // Seams for tests: a message box that does not block, and a platform without timers.
    std::function<void(const std::string& title, const std::string& text)> MessageBoxHook;
    bool FailTimers = false;

    // Handles one message as the loop does: Enter and Esc reach the default and cancel buttons, and
    // Tab moves the focus to the next button.
    bool PreTranslate(const void* msg);
    void* FormHandle(const TForm& form) const;
    void* ButtonHandle(const TBitBtn& button) const;

    struct TImpl;

private:
    std::unique_ptr<TImpl> impl_;
};
