#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <algorithm>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "toolkit/Forms.h"
#include "toolkit/TimerQueue.h"
#include "toolkit/sim/SimBackend.h"

namespace {

// What a timer's tick does besides being counted.
enum class TOnTick { Nothing, StopsItself, StopsTheOther, TakesLong };

struct TTimerSpec {
    uint32_t Interval;
    TOnTick OnTick;
};

// The loop wakes at At (ms on the fake clock) and runs every tick due by then; afterwards the next
// tick is due at NextDue (-1: none).
struct TWake {
    int64_t At;
    int64_t NextDue;
};

struct TQueueCase {
    const char* Name;
    std::vector<TTimerSpec> Timers;  // A, B, ... started in this order at 0
    std::vector<TWake> Wakes;
    const char* Ticks;  // each tick as timer@time
};

void PrintTo(const TQueueCase& c, std::ostream* os) { *os << c.Name; }

// A tick that takes long holds the loop up this long, the first time it runs.
constexpr int64_t kLongTick = 250;

// The toolkit whose timers are the queue under test: a timer given its handler starts in it.
class TQueueBackend : public TSimWindowBackend {
public:
    explicit TQueueBackend(TTimerQueue& queue) : queue_(queue) {}
    void StartTimer(TTimer& timer) override { queue_.Start(timer); }
    void StopTimer(TTimer& timer) override { queue_.Stop(timer); }

private:
    TTimerQueue& queue_;
};

class TimerQueue : public ::testing::TestWithParam<TQueueCase> {
protected:
    void SetUp() override { SetWindowBackend(&windows_); }
    void TearDown() override
    {
        queue_.Clear();
        SetWindowBackend(nullptr);
    }

    static int64_t Ms(TTimerQueue::TTime t)
    {
        return std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch()).count();
    }

    TTimerQueue::TTime now_{};
    TTimerQueue queue_{[this] { return now_; }};
    TQueueBackend windows_{queue_};
    std::vector<std::unique_ptr<TTimer>> timers_;
    std::string ticks_;
};

TEST_P(TimerQueue, RunsEachTickOnceInOrderOfDueTime)
{
    const TQueueCase& c = GetParam();
    bool tookLong = false;
    for (size_t i = 0; i < c.Timers.size(); ++i) {
        timers_.push_back(std::make_unique<TTimer>(nullptr));
        TTimer& timer = *timers_.back();
        timer.SetInterval(c.Timers[i].Interval);
        const char name = static_cast<char>('A' + i);
        const TOnTick onTick = c.Timers[i].OnTick;
        timer.SetOnTimer([this, &timer, name, onTick, &tookLong](TObject*) {
            ticks_ += (ticks_.empty() ? "" : " ") + std::string(1, name) + "@" + std::to_string(Ms(now_));
            if (onTick == TOnTick::StopsItself) {
                queue_.Stop(timer);
            } else if (onTick == TOnTick::StopsTheOther) {
                queue_.Stop(*timers_.at(1));
            } else if (onTick == TOnTick::TakesLong && !tookLong) {
                tookLong = true;
                now_ += std::chrono::milliseconds(kLongTick);
            }
        });
    }
    for (const TWake& wake : c.Wakes) {
        SCOPED_TRACE("woken at " + std::to_string(wake.At));
        now_ = std::max(now_, TTimerQueue::TTime(std::chrono::milliseconds(wake.At)));
        int ran = 0;
        while (queue_.RunDue()) {
            ASSERT_LT(++ran, 100) << "the ticks pile up";
        }
        const std::optional<TTimerQueue::TTime> next = queue_.NextDue();
        EXPECT_EQ(next ? Ms(*next) : -1, wake.NextDue);
    }
    EXPECT_EQ(ticks_, c.Ticks);
}

const TQueueCase kQueueCases[] = {
    {"DueOneIntervalAfterTheStartThenEveryInterval", {{100, TOnTick::Nothing}},
     {{99, 100}, {100, 200}, {150, 200}, {200, 300}}, "A@100 A@200"},
    {"LateBySeveralIntervalsFiresOnceAndKeepsItsCadence", {{100, TOnTick::Nothing}},
     {{350, 400}, {399, 400}, {400, 500}}, "A@350 A@400"},
    {"LateByLessThanAnIntervalFiresOnceAndKeepsItsCadence", {{100, TOnTick::Nothing}},
     {{180, 200}, {200, 300}}, "A@180 A@200"},
    {"ATickThatTakesLongIsFollowedByOneLateTickNotABurst", {{50, TOnTick::TakesLong}},
     {{50, 350}, {350, 400}}, "A@50 A@300 A@350"},
    {"StoppedInItsOwnTickTicksNoMore", {{100, TOnTick::StopsItself}}, {{100, -1}, {500, -1}}, "A@100"},
    {"StoppedByATimerDueAtTheSameTimeDoesNotTick", {{100, TOnTick::StopsTheOther}, {100, TOnTick::Nothing}},
     {{100, 200}, {200, 300}}, "A@100 A@200"},
    {"TwoTimersTickInOrderOfDueTimeTiesToTheFirstStarted", {{30, TOnTick::Nothing}, {20, TOnTick::Nothing}},
     {{20, 30}, {30, 40}, {40, 60}, {60, 80}}, "B@20 A@30 B@40 A@60 B@60"},
    {"TwoLateTimersFireOnceEachEarliestDueFirst", {{30, TOnTick::Nothing}, {20, TOnTick::Nothing}},
     {{100, 120}, {120, 140}}, "B@100 A@100 A@120 B@120"},
};

INSTANTIATE_TEST_SUITE_P(Cases, TimerQueue, ::testing::ValuesIn(kQueueCases),
                         [](const ::testing::TestParamInfo<TQueueCase>& p) { return std::string(p.param.Name); });

}  // namespace

namespace {

// A timer as a form holds one, on the simulated toolkit: it ticks while it is enabled, has an interval
// above 0 and a handler, whichever of them comes last, and no longer once any of them goes.
class Timer : public ::testing::Test {
protected:
    void SetUp() override { SetWindowBackend(&windows_); }
    void TearDown() override
    {
        timer_.reset();
        SetWindowBackend(nullptr);
    }
    // The ticks in the next second.
    int TicksInASecond()
    {
        const int before = ticks_;
        windows_.AdvanceTime(1000);
        return ticks_ - before;
    }
    void GiveHandler() { timer_->SetOnTimer([this](TObject*) { ++ticks_; }); }

    TSimWindowBackend windows_;
    std::unique_ptr<TTimer> timer_ = std::make_unique<TTimer>(nullptr);
    int ticks_ = 0;
};

TEST_F(Timer, MadeEnabledItTicksOnceItHasAnIntervalAndAHandler)
{
    ASSERT_TRUE(timer_->Enabled()) << "a timer is made enabled";
    timer_->SetInterval(100);
    EXPECT_EQ(TicksInASecond(), 0) << "no handler yet";
    GiveHandler();
    EXPECT_EQ(TicksInASecond(), 10) << "the handler was the last thing missing";
    timer_->SetEnabled(false);
    EXPECT_EQ(TicksInASecond(), 0) << "disabled";
    timer_->SetEnabled(true);
    EXPECT_EQ(TicksInASecond(), 10) << "enabled again";
    EXPECT_EQ(windows_.RunningTimers(), 1u);
}

TEST_F(Timer, AnIntervalOfNothingHoldsItUntilItHasOne)
{
    GiveHandler();
    timer_->SetInterval(0);
    EXPECT_EQ(TicksInASecond(), 0) << "an interval of 0";
    EXPECT_EQ(windows_.RunningTimers(), 0u);
    timer_->SetInterval(250);
    EXPECT_EQ(TicksInASecond(), 4) << "the interval was the last thing missing";
    timer_.reset();
    EXPECT_EQ(windows_.RunningTimers(), 0u) << "freed, the timer stops";
}

}  // namespace
