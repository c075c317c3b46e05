#pragma once

#include <functional>
#include <string>
#include <utility>

#include "toolkit/Controls.h"

class TForm;

// The application: makes the main form and runs the message loop; reports what a handler throws.
class TApplication : public TComponent {
public:
    TApplication() : TComponent(nullptr) {}
    void Initialize() {}

    // Makes a form of type T, owned by the application, with args after its owner for T's constructor.
    template <typename T, typename... TArgs>
    void CreateForm(T*& reference, TArgs&&... args)
    {
        auto* form = new T(this, std::forward<TArgs>(args)...);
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

    // Runs a handler; whatever it throws is shown to the user (HandleException) and the program goes
    // on. While one failure's box is open, further failures are only counted, and the same failure
    // again before any handler has succeeded is not shown again, so a tick that fails every time
    // cannot flood the user with boxes.
    void Call(const std::function<void()>& handler);
    // Inside a catch block: shows the failure being handled, as Call does. It never throws, so that
    // nothing unwinds through the platform's frames: a failure the message box cannot show is said
    // on stderr instead (ReportUnshownFailure).
    void HandleException() noexcept;
    int SuppressedFailures() const { return suppressed_; }

private:
    void ShowFailure(std::string text);
    TForm* mainForm_ = nullptr;
    std::string title_ = "walker";
    bool showingFailure_ = false;
    int suppressed_ = 0;
    std::string lastFailure_;  // shown and not yet followed by a handler that succeeded
};

extern TApplication* Application;
