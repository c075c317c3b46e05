#include "toolkit/TimerQueue.h"

#include "toolkit/Forms.h"

void TTimerQueue::Start(TTimer& timer)
{
    const uintptr_t id = nextId_++;
    timer.BackendId = id;
    timers_[id] = TEntry{&timer, Now() + std::chrono::milliseconds(timer.Interval())};
}

void TTimerQueue::Stop(TTimer& timer)
{
    if (timer.BackendId) {
        timers_.erase(timer.BackendId);
        timer.BackendId = 0;
    }
}

std::optional<TTimerQueue::TTime> TTimerQueue::NextDue() const
{
    std::optional<TTime> next;
    for (const auto& entry : timers_) {
        if (!next || entry.second.Due < *next) {
            next = entry.second.Due;
        }
    }
    return next;
}

bool TTimerQueue::RunDue()
{
    const TTime now = Now();
    auto due = timers_.end();
    for (auto it = timers_.begin(); it != timers_.end(); ++it) {
        if (it->second.Due <= now && (due == timers_.end() || it->second.Due < due->second.Due)) {
            due = it;
        }
    }
    if (due == timers_.end()) {
        return false;
    }
    // TTimer starts only with an interval above 0. The missed ticks are dropped whole, so the
    // cadence stays that of the start.
    const TTime::duration interval = std::chrono::milliseconds(due->second.Timer->Interval());
    due->second.Due += ((now - due->second.Due) / interval + 1) * interval;
    // The tick may stop or free its own timer, so nothing of the entry is used after it.
    due->second.Timer->Tick();
    return true;
}

void TTimerQueue::Clear()
{
    for (auto& entry : timers_) {
        entry.second.Timer->BackendId = 0;
    }
    timers_.clear();
}
