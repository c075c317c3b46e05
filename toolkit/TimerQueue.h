#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>

class TTimer;

// The timers of a loop that has no platform timer to lean on, read against a clock it is given
// (the steady clock, or a test's own). One policy for a late timer, the one WM_TIMER has: however
// many intervals it missed, it fires once, and its next tick is due at the first point of its own
// cadence (its start plus a whole number of intervals) after that, so the missed ones are dropped.
class TTimerQueue {
public:
    using TClock = std::chrono::steady_clock;
    using TTime = TClock::time_point;
    using TNow = std::function<TTime()>;

    explicit TTimerQueue(TNow now = TClock::now) : now_(std::move(now)) {}
    TTimerQueue(const TTimerQueue&) = delete;
    TTimerQueue& operator=(const TTimerQueue&) = delete;

    TTime Now() const { return now_(); }
    // The first tick is due an interval from now; the timer's BackendId names it from here on.
    void Start(TTimer& timer);
    void Stop(TTimer& timer);
    // When the earliest tick is due; none while no timer runs.
    std::optional<TTime> NextDue() const;
    // Runs the tick that fell due first, if one is due by now (of timers due together, the one
    // started first); false when none is. The tick may start, stop or free any timer, its own too.
    bool RunDue();
    size_t Count() const { return timers_.size(); }
    // Forgets every timer, as a platform going away does; their BackendId becomes 0.
    void Clear();

private:
    struct TEntry {
        TTimer* Timer;
        TTime Due;
    };
    TNow now_;
    std::map<uintptr_t, TEntry> timers_;  // by id, which grows: earlier started, earlier in the map
    uintptr_t nextId_ = 1;
};
