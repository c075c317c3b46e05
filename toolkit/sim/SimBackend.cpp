#include "toolkit/sim/SimBackend.h"

#include <algorithm>

#include "base/Exception.h"
#include "toolkit/Forms.h"

void TSimWindowBackend::CreateFormWindow(TForm& form) { windows_[&form] = true; }

void TSimWindowBackend::DestroyFormWindow(TForm& form)
{
    windows_.erase(&form);
    shown_.erase(&form);
    invalidated_.erase(&form);
}

void TSimWindowBackend::ShowFormWindow(TForm& form) { shown_[&form] = true; }
void TSimWindowBackend::SetFormCaption(TForm& /*form*/) {}
void TSimWindowBackend::InvalidateForm(TForm& form, const TRect& clientRect)
{
    TRect& part = invalidated_[&form];
    part = Union(part, clientRect);
}

TRect TSimWindowBackend::TakeInvalidated(const TForm& form)
{
    const auto it = invalidated_.find(&form);
    if (it == invalidated_.end()) {
        return TRect{};
    }
    const TRect part = it->second;
    it->second = TRect{};
    return part;
}
void TSimWindowBackend::CreateButton(TForm& /*form*/, TBitBtn& /*button*/) {}
void TSimWindowBackend::UpdateButton(TBitBtn& /*button*/) {}

void TSimWindowBackend::StartTimer(TTimer& timer)
{
    if (FailTimers) {
        throw EOutOfResources("Not enough timers available");
    }
    timers_.Start(timer);
}

void TSimWindowBackend::StopTimer(TTimer& timer) { timers_.Stop(timer); }

void TSimWindowBackend::AdvanceTime(uint32_t milliseconds)
{
    const TTimerQueue::TTime until = now_ + std::chrono::milliseconds(milliseconds);
    for (;;) {
        TForm* main = Application->MainForm();
        if (main && main->Closed()) {
            break;
        }
        const std::optional<TTimerQueue::TTime> next = timers_.NextDue();
        if (!next || *next > until) {
            break;
        }
        // Asleep until the tick is due; one already late, after a stall, runs at once.
        now_ = std::max(now_, *next);
        timers_.RunDue();
    }
    // A tick that stalled the loop may have taken the clock past the end already.
    now_ = std::max(now_, until);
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

void TSimWindowBackend::PressSpace()
{
    if (TForm* main = Application->MainForm(); main && main->FocusedButton()) {
        main->FocusedButton()->Click();
    }
}

void TSimWindowBackend::PressTab()
{
    if (TForm* main = Application->MainForm()) {
        main->FocusNextButton();
    }
}

void TSimWindowBackend::RunMessageLoop() {}

void TSimWindowBackend::ShowMessageBox(const std::string& /*title*/, const std::string& text, TMessageKind kind)
{
    Messages.push_back(text);
    MessageKinds.push_back(kind);
    if (WhileMessageBoxOpen) {
        WhileMessageBoxOpen();
    }
}
