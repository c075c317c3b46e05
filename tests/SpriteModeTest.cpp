#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/Options.h"
#include "app/ProgramStart.h"
#include "desktop/sim/SimDesktop.h"
#include "tests/SimProgram.h"
#include "walker/ScreenDisplay.h"

namespace {

const char* const kNoWindow = "No window of its own can be had here.";
const char* const kHidden = "What is drawn on the screen is not seen here.";
const char* const kCannot = "Nothing can be drawn on the screen here.";
const std::string kInstead = " The walker is drawn straight onto the screen instead.";
const std::string kInAWindow = " The walker walks in a window of its own instead.";
const std::string kWayBack = " Started without --screen, the walker walks in a window of its own, which is seen.";

constexpr TSpriteMode kScreen = TSpriteMode::Screen;
constexpr TSpriteMode kWindow = TSpriteMode::Window;
// The platforms' own ways: the X11 program's sprite window, the Windows program's screen drawing.
constexpr TSpriteMode kX11 = TSpriteMode::Window;
constexpr TSpriteMode kWin32 = TSpriteMode::Screen;

// What becomes of drawing on the screen: seen, perhaps hidden (a compositing manager), or impossible
// (Xwayland).
enum class TDrawing { Seen, Hidden, Impossible };

struct ModeCase {
    const char* Name;
    std::vector<std::string> Arguments;  // after the program's name
    TSpriteMode Platform;
    bool WindowAvailable;
    TDrawing Drawing;
    TSpriteMode Mode;
    std::string Notice;
};

constexpr TDrawing kSeen = TDrawing::Seen;
constexpr TDrawing kHiddenHere = TDrawing::Hidden;
constexpr TDrawing kImpossible = TDrawing::Impossible;

const ModeCase kModeCases[] = {
    {"X11ShowsAWindow", {}, kX11, true, kSeen, kWindow, ""},
    {"X11ShowsAWindowUnderACompositor", {}, kX11, true, kHiddenHere, kWindow, ""},
    {"X11ShowsAWindowWhereDrawingCannotWork", {}, kX11, true, kImpossible, kWindow, ""},
    {"X11WindowAsked", {"--window"}, kX11, true, kHiddenHere, kWindow, ""},
    {"X11ScreenAsked", {"--screen"}, kX11, true, kSeen, kScreen, ""},
    {"X11ScreenAskedUnderACompositorSaysSoAndTheWayBack", {"--screen"}, kX11, true, kHiddenHere, kScreen,
     kHidden + kWayBack},
    {"X11ScreenAskedWhereNoWindowCanBeHad", {"--screen"}, kX11, false, kHiddenHere, kScreen, kHidden},
    {"X11ScreenAskedWhereDrawingCannotWorkWalksInAWindow", {"--screen"}, kX11, true, kImpossible, kWindow,
     kCannot + kInAWindow},
    {"X11ScreenAskedWhereNeitherCanBeHadSaysWhy", {"--screen"}, kX11, false, kImpossible, kScreen, kCannot},
    {"X11WithoutAWindowDrawsOnTheScreenAndSaysWhy", {}, kX11, false, kSeen, kScreen, kNoWindow + kInstead},
    {"X11WithoutAWindowUnderACompositorSaysBoth", {}, kX11, false, kHiddenHere, kScreen,
     kNoWindow + kInstead + "\n\n" + kHidden},
    {"X11WithoutAWindowWhereDrawingCannotWorkSaysBoth", {}, kX11, false, kImpossible, kScreen,
     kNoWindow + kInstead + "\n\n" + kCannot},
    {"Win32DrawsOnTheScreen", {}, kWin32, false, kSeen, kScreen, ""},
    {"Win32WhereDrawingCannotWorkWalksInAWindow", {}, kWin32, true, kImpossible, kWindow, kCannot + kInAWindow},
    {"Win32ScreenAsked", {"--screen"}, kWin32, true, kSeen, kScreen, ""},
    {"Win32WindowAsked", {"--window"}, kWin32, true, kSeen, kWindow, ""},
    {"Win32WindowAskedWhereNoneCanBeHad", {"--window"}, kWin32, false, kSeen, kScreen, kNoWindow + kInstead},
};

void PrintTo(const ModeCase& c, std::ostream* os) { *os << c.Name; }

class SpriteModeChosen : public ::testing::TestWithParam<ModeCase> {};

TEST_P(SpriteModeChosen, ForTheCommandLineAndPlatform)
{
    const ModeCase& c = GetParam();
    TSimDesktop desktop(1024, 768);
    desktop.SetSpriteWindowUnavailable(c.WindowAvailable ? "" : kNoWindow);
    desktop.SetDrawingHidden(c.Drawing != kSeen ? kHidden : "");
    desktop.SetDrawingImpossible(c.Drawing == kImpossible ? kCannot : "");
    std::vector<std::string> arguments{"walker"};
    arguments.insert(arguments.end(), c.Arguments.begin(), c.Arguments.end());
    const TCommandLine commandLine = ReadCommandLine(arguments);
    ASSERT_TRUE(commandLine.Run);
    const TSpriteModeChoice choice = ChooseSpriteMode(commandLine.Showing, c.Platform, desktop);
    EXPECT_EQ(choice.Mode, c.Mode);
    EXPECT_EQ(choice.Notice, c.Notice);
}

INSTANTIATE_TEST_SUITE_P(Modes, SpriteModeChosen, ::testing::ValuesIn(kModeCases),
                         [](const ::testing::TestParamInfo<ModeCase>& p) { return std::string(p.param.Name); });

// Another walker that holds the screen, or none.
class TScreenClaim : public TSingleInstance {
public:
    explicit TScreenClaim(bool free) : free_(free) {}
    bool Acquire() override
    {
        ++Asked;
        return free_;
    }
    void Announce(TForm& /*form*/) override { ++Announced; }
    int Asked = 0;
    int Announced = 0;

private:
    bool free_;
};

// Program start: one walker per screen is asked for in the screen drawing only, the way chosen is
// the one Form1 shows the walker in, and the notice is said once, over the control window.
TEST(ProgramStart, AsksForTheScreenOnlyToDrawOnItAndSaysTheNoticeOnce)
{
    struct Case {
        const char* Name;
        TShowing Showing;
        TSpriteMode Platform;
        bool WindowAvailable;
        bool ScreenFree;
        bool Started;
        int Asked;
        bool InWindow;
        std::vector<std::string> Messages;
        bool DrawingImpossible = false;
    };
    const Case cases[] = {
        {"window: not asked", TShowing::Default, kX11, true, false, true, 0, true, {}},
        {"screen, held by another: nothing made", TShowing::Screen, kX11, true, false, false, 1, false, {}},
        {"screen, free", TShowing::Default, kWin32, true, true, true, 1, false, {}},
        {"no window: the screen, asked", TShowing::Window, kWin32, false, true, true, 1, false,
         {kNoWindow + kInstead}},
        {"no window, screen held: nothing said", TShowing::Default, kX11, false, false, false, 1, false, {}},
        {"screen asked where it cannot work: a window, and why", TShowing::Screen, kX11, true, false, true, 0, true,
         {kCannot + kInAWindow}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TSimDesktop desktop(1024, 768);
        desktop.SetSpriteWindowUnavailable(c.WindowAvailable ? "" : kNoWindow);
        desktop.SetDrawingImpossible(c.DrawingImpossible ? kCannot : "");
        TSimWindowBackend windows;
        TScreenClaim claim(c.ScreenFree);
        {
            TSimProgram program(desktop, windows, &claim, c.Showing, c.Platform);
            EXPECT_EQ(program.Started(), c.Started);
            EXPECT_EQ(claim.Asked, c.Asked);
            EXPECT_EQ(claim.Announced, c.Started ? c.Asked : 0);
            EXPECT_EQ(windows.Messages, c.Messages);
            EXPECT_EQ(windows.MessageKinds, std::vector<TMessageKind>(c.Messages.size(), TMessageKind::Notice))
                << "the notice shown with another sign than information's";
            EXPECT_EQ(desktop.SpriteWindows().size(), c.InWindow ? 1u : 0u);
            if (c.Started) {
                EXPECT_TRUE(windows.Shown(*Form1));
                Form1->Close();
            } else {
                EXPECT_EQ(Form1, nullptr);
            }
        }
    }
}

// The way is the control window's own, given it when it is made: a program that walked in a window of
// its own leaves nothing behind for a control window made after it, which draws on the screen.
TEST(ProgramStart, LeavesItsWayToItsOwnControlWindowOnly)
{
    TSimDesktop desktop(1024, 768);
    TSimWindowBackend windows;
    {
        TSimProgram program(desktop, windows, nullptr, TShowing::Window, kX11);
        ASSERT_EQ(desktop.SpriteWindows().size(), 1u);
        Form1->Close();
    }
    SetDesktop(&desktop);
    SetWindowBackend(&windows);
    Application->CreateForm(Form1);
    EXPECT_NE(dynamic_cast<TScreenDisplay*>(Form1->Sprite.get()), nullptr) << "the next program's way was left";
    EXPECT_TRUE(desktop.SpriteWindows().empty());
    delete Form1;
    Form1 = nullptr;
    SetWindowBackend(nullptr);
    SetDesktop(nullptr);
}

}  // namespace
