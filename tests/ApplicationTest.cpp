#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "base/Exception.h"
#include "toolkit/Application.h"
#include "toolkit/sim/SimBackend.h"

namespace {

// What a handler or the message box throws: an Exception, or something that is not even a
// std::exception; null: nothing.
using TThrow = void (*)();

struct TFailureCase {
    const char* Name;
    TThrow Handler;
    TThrow Box;
    std::vector<std::string> Shown;  // the boxes that opened
    const char* Said;                // on stderr; empty: nothing
};

void PrintTo(const TFailureCase& c, std::ostream* os) { *os << c.Name; }

void TickFailed() { throw Exception("Tick failed"); }
void NotAnException() { throw 42; }
void NoBox() { throw Exception("No box can open"); }
void NoBoxNotAnException() { throw 7; }

const TFailureCase kFailureCases[] = {
    {"AFailureIsShown", TickFailed, nullptr, {"Tick failed."}, ""},
    {"SomethingThatIsNoExceptionIsShownAsAFailure", NotAnException, nullptr, {"An unknown failure occurred."}, ""},
    {"AFailureTheBoxCannotShowIsSaidOnStderr", TickFailed, NoBox, {"Tick failed."},
     "walker: Tick failed. It could not be shown in a message box: No box can open.\n"},
    {"NothingCanBeToldOfEitherFailureButStderrSaysIt", NotAnException, NoBoxNotAnException,
     {"An unknown failure occurred."},
     "walker: An unknown failure occurred. It could not be shown in a message box: An unknown failure occurred.\n"},
};

// A handler run as the platform's callbacks run each one: whatever it throws, and whatever showing
// that throws, stays inside Call, and the program goes on.
class HandlerFailure : public ::testing::TestWithParam<TFailureCase> {
protected:
    void SetUp() override { SetWindowBackend(&windows_); }
    void TearDown() override { SetWindowBackend(nullptr); }
    TSimWindowBackend windows_;
};

TEST_P(HandlerFailure, StaysInsideCallAndTheNextFailureIsShownAgain)
{
    const TFailureCase& c = GetParam();
    windows_.WhileMessageBoxOpen = c.Box;
    ::testing::internal::CaptureStderr();
    bool escaped = false;
    try {
        Application->Call(c.Handler);
    } catch (...) {
        escaped = true;
    }
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_FALSE(escaped) << "the failure left Call";
    EXPECT_EQ(windows_.Messages, c.Shown);
    EXPECT_EQ(said, c.Said);
    // A handler that succeeds, and then another failure, which is shown once the box works again.
    windows_.WhileMessageBoxOpen = nullptr;
    Application->Call([] {});
    Application->Call([] { throw Exception("Another failure"); });
    EXPECT_EQ(windows_.Messages.back(), "Another failure.");
    EXPECT_EQ(windows_.MessageKinds, std::vector<TMessageKind>(windows_.Messages.size(), TMessageKind::Failure))
        << "a failure shown with another sign";
}

INSTANTIATE_TEST_SUITE_P(Cases, HandlerFailure, ::testing::ValuesIn(kFailureCases),
                         [](const ::testing::TestParamInfo<TFailureCase>& p) { return std::string(p.param.Name); });

}  // namespace
