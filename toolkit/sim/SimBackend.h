#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "toolkit/WindowBackend.h"
#include "toolkit/TimerQueue.h"

// The toolkit without a platform: windows are records, timers run on a virtual clock, keys and
// clicks come from the test, message boxes are collected.
class TSimWindowBackend : public TWindowBackend {
public:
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
    int32_t PixelsPerInch() const override { return ScreenPixelsPerInch; }

    // The simulated screen's scale, 96 pixels per inch (100 %) unless a test sets another.
    int32_t ScreenPixelsPerInch = 96;

    // The loop waits that long on the virtual clock, waking at each tick as it falls due, so no
    // tick is late; with the main form closed no tick runs.
    void AdvanceTime(uint32_t milliseconds);
    // The loop is held up that long (a handler that takes its time, a machine too busy): the clock
    // moves on and no tick runs. A timer that fell due meanwhile fires once, at the next AdvanceTime.
    void Stall(uint32_t milliseconds) { now_ += std::chrono::milliseconds(milliseconds); }
    // Enter presses the default button, Esc the cancel button, of the main form.
    void PressEnter();
    void PressEscape();
    // Space presses the main form's focused button; Tab moves the focus on.
    void PressSpace();
    void PressTab();

    bool FailTimers = false;
    std::vector<std::string> Messages;
    std::vector<TMessageKind> MessageKinds;  // of Messages, one each
    // Runs while a message box is "open", for tests of what happens meanwhile.
    std::function<void()> WhileMessageBoxOpen;
    bool Shown(const TForm& form) const { return shown_.count(&form) != 0; }
    // Another program has asked for the form's window to come to the front; counted here.
    void BringToFront(const TForm& form) { ++broughtToFront_[&form]; }
    int BroughtToFront(const TForm& form) const
    {
        const auto it = broughtToFront_.find(&form);
        return it == broughtToFront_.end() ? 0 : it->second;
    }
    bool Exists(const TForm& form) const { return windows_.count(&form) != 0; }
    uint64_t Now() const
    {
        return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now_.time_since_epoch()).count());
    }
    size_t RunningTimers() const { return timers_.Count(); }
    // The part of the form's client area asked to be painted again since the last call, which
    // a window system would paint now; empty when none was.
    TRect TakeInvalidated(const TForm& form);

private:
    std::map<const TForm*, bool> windows_;
    std::map<const TForm*, bool> shown_;
    std::map<const TForm*, int> broughtToFront_;
    std::map<const TForm*, TRect> invalidated_;
    TTimerQueue::TTime now_{};
    TTimerQueue timers_{[this] { return now_; }};
};
