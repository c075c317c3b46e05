#include "toolkit/Application.h"

#include <utility>

#include "base/Exception.h"
#include "base/Format.h"
#include "toolkit/Forms.h"

namespace {
TApplication application;
}

TApplication* Application = &application;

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
    } catch (...) {
        HandleException();
    }
}

void TApplication::HandleException() noexcept
{
    try {
        ShowFailure(CurrentFailureText());
    } catch (...) {
        // Not even the text could be made, as when memory has run out.
        ReportUnshownFailure("walker: A failure could not be shown.");
    }
}

void TApplication::ShowFailure(std::string text)
{
    if (showingFailure_ || text == lastFailure_) {
        ++suppressed_;
        return;
    }
    lastFailure_ = text;
    text = Sentence(std::move(text));
    showingFailure_ = true;
    struct TShowing {
        bool& Flag;
        ~TShowing() { Flag = false; }
    } showing{showingFailure_};
    try {
        WindowBackend().ShowMessageBox(title_, text, TMessageKind::Failure);
    } catch (...) {
        const std::string line = title_ + ": " + text + " It could not be shown in a message box: " +
                                 Sentence(CurrentFailureText());
        ReportUnshownFailure(line.c_str());
    }
}
