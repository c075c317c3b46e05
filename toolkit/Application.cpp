#include "toolkit/Application.h"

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
