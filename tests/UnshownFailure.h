#pragma once

#include <cstdint>
#include <string>

#include "base/Exception.h"
#include "toolkit/Forms.h"

// A failure that cannot be shown, for the tests of each platform's loop: a timer whose every tick
// throws what is not even a std::exception, a message box that cannot open, and what stderr then says.

class TFailingTimer {
public:
    explicit TFailingTimer(uint32_t interval)
    {
        timer_.SetInterval(interval);
        timer_.SetOnTimer([this](TObject*) {
            ++Ticks;
            throw 42;
        });
    }
    int Ticks = 0;

private:
    TTimer timer_{nullptr};
};

inline void NoBoxCanOpen(const std::string& /*title*/, const std::string& /*text*/)
{
    throw Exception("No box can open");
}

inline const char kUnshownFailure[] =
    "walker: An unknown failure occurred. It could not be shown in a message box: No box can open.\n";
