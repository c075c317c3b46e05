#include "toolkit/sim/SimBackend.h"

#include "base/Exception.h"

void TSimWindowBackend::CreateFormWindow(TForm& form) { windows_[&form] = true; }

void TSimWindowBackend::DestroyFormWindow(TForm& form)
{
    windows_.erase(&form);
    shown_.erase(&form);
}

void TSimWindowBackend::ShowFormWindow(TForm& form) { shown_[&form] = true; }
void TSimWindowBackend::SetFormCaption(TForm& /*form*/) {}
void TSimWindowBackend::InvalidateForm(TForm& /*form*/, const TRect& /*clientRect*/) {}
void TSimWindowBackend::CreateButton(TForm& /*form*/, TBitBtn& /*button*/) {}
void TSimWindowBackend::UpdateButton(TBitBtn& /*button*/) {}

void TSimWindowBackend::StartTimer(TTimer& timer)
{
    if (FailTimers) {
        throw EOutOfResources("Not enough timers available");
    }
    timer.BackendId = nextId_++;
    timers_[timer.BackendId] = TDue{&timer, now_ + timer.Interval()};
}

void TSimWindowBackend::StopTimer(TTimer& timer)
{
    timers_.erase(timer.BackendId);
    timer.BackendId = 0;
}

void TSimWindowBackend::AdvanceTime(uint32_t milliseconds)
{
    const uint64_t until = now_ + milliseconds;
    for (;;) {
        // The next due tick; none after the main window has closed.
        TForm* main = Application->MainForm();
        if (main && main->Closed()) {
            break;
        }
        auto next = timers_.end();
        for (auto it = timers_.begin(); it != timers_.end(); ++it) {
            if (it->second.Next <= until && (next == timers_.end() || it->second.Next < next->second.Next)) {
                next = it;
            }
        }
        if (next == timers_.end()) {
            break;
        }
        now_ = next->second.Next;
        next->second.Next += next->second.Timer->Interval();
        next->second.Timer->Tick();
    }
    now_ = until;
}

void TSimWindowBackend::PressEnter()
{
    if (TForm* main = Application->MainForm(); main && main->DefaultButton()) {
        main->DefaultButton()->Click();
    }
}

void TSimWindowBackend::PressEscape()
{
    if (TForm* main = Application->MainForm(); main && main->CancelButton()) {
        main->CancelButton()->Click();
    }
}

void TSimWindowBackend::RunMessageLoop() {}

void TSimWindowBackend::ShowMessageBox(const std::string& /*title*/, const std::string& text)
{
    Messages.push_back(text);
    if (WhileMessageBoxOpen) {
        WhileMessageBoxOpen();
    }
}
