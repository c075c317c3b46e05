#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/Form1Drawing.h"
#include "tests/PixelCheck.h"
#include "tests/SimProgram.h"
#include "toolkit/sim/SimSingleInstance.h"
#include "walker/FrameSet.h"

namespace {

// The control window on the simulated desktop and toolkit, with the pointer below the walker.
class Form1OnSim : public ::testing::Test {
protected:
    void SetUp() override
    {
        desktop_.SetCursorPos(Point(900, 400));
        program_ = std::make_unique<TSimProgram>(desktop_, windows_);
    }
    void TearDown() override { program_.reset(); }

    TSimDesktop desktop_{1024, 768};
    TSimWindowBackend windows_;
    std::unique_ptr<TSimProgram> program_;
};

enum class TAction { None, Click, Enter, Escape, Wait, Close };

struct Step {
    TAction Action;
    uint32_t Milliseconds;  // for Wait
    const char* Caption;
    bool Running;
    int32_t Tag;
    int ScreenWrites;
};

TEST_F(Form1OnSim, HandlersRunInOrderThroughCreatePressTicksPressTicksClose)
{
    const Step steps[] = {
        {TAction::None, 0, "Form1", false, 0, 0},
        {TAction::Click, 0, "Form1", true, 0, 0},
        {TAction::Wait, 99, "Form1", true, 0, 0},
        {TAction::Wait, 1, "(X:481,Y:353)", true, 1, 1},
        {TAction::Wait, 200, "(X:473,Y:357)", true, 3, 3},
        {TAction::Escape, 0, "(X:473,Y:357)", false, 3, 3},
        {TAction::Wait, 500, "(X:473,Y:357)", false, 3, 3},
        {TAction::Enter, 0, "(X:473,Y:357)", true, 3, 3},
        {TAction::Wait, 100, "(X:469,Y:359)", true, 0, 4},
        {TAction::Click, 0, "(X:469,Y:359)", false, 0, 4},
        {TAction::Click, 0, "(X:469,Y:359)", true, 0, 4},
        {TAction::Wait, 100, "(X:465,Y:361)", true, 1, 5},
        // Closing puts back what the picture covers in one more write, then asks for the repaint.
        {TAction::Close, 0, "(X:465,Y:361)", true, 1, 6},
        {TAction::Wait, 1000, "(X:465,Y:361)", true, 1, 6},
    };
    int index = 0;
    for (const Step& s : steps) {
        SCOPED_TRACE("step " + std::to_string(index++));
        switch (s.Action) {
        case TAction::None:
            break;
        case TAction::Click:
            Form1->BitBtn1->Click();
            break;
        case TAction::Enter:
            windows_.PressEnter();
            break;
        case TAction::Escape:
            windows_.PressEscape();
            break;
        case TAction::Wait:
            windows_.AdvanceTime(s.Milliseconds);
            break;
        case TAction::Close:
            Form1->Close();
            break;
        }
        EXPECT_EQ(Form1->Caption(), s.Caption);
        EXPECT_EQ(Form1->Timer1->Enabled(), s.Running);
        EXPECT_EQ(Form1->Timer1->Tag(), s.Tag);
        EXPECT_EQ(desktop_.ScreenWrites(), s.ScreenWrites);
        if (s.Action == TAction::Close) {
            continue;
        }
        EXPECT_EQ(Form1->BitBtn1->Caption(), s.Running ? "停止" : "开始");
        EXPECT_EQ(Form1->BitBtn1->Kind(), s.Running ? bkCancel : bkOK);
        EXPECT_EQ(Form1->DefaultButton(), s.Running ? nullptr : Form1->BitBtn1);
        EXPECT_EQ(Form1->CancelButton(), s.Running ? Form1->BitBtn1 : nullptr);
    }
    EXPECT_EQ(desktop_.LastRedrawArea(), std::vector<TRect>{Rect(0, 0, 1024, 768)});
    EXPECT_FALSE(ScreenDrawing(*Form1).WorkBitmap);
    EXPECT_FALSE(ScreenDrawing(*Form1).BackBitmap);
    for (const auto& frame : Frames) {
        EXPECT_FALSE(frame);
    }
    EXPECT_EQ(desktop_.OpenContexts(), 0);
}

TEST_F(Form1OnSim, CreationMakesAFixedWindowAndPlacesTheWalkerWithoutDrawing)
{
    EXPECT_EQ(Form1->BorderStyle(), bsSingle);
    EXPECT_EQ(Form1->BorderIcons(), biSystemMenu | biMinimize);
    EXPECT_EQ(Form1->SpritePos, Point(485, 351));
    EXPECT_EQ(Form1->LastPos, Point(485, 351));
    EXPECT_EQ(ScreenDrawing(*Form1).WorkBitmap->Width(), 54);
    EXPECT_EQ(ScreenDrawing(*Form1).BackBitmap->Height(), 65);
    ASSERT_NE(Form1->Image1->Picture()->Graphic(), nullptr);
    EXPECT_TRUE(Form1->Image1->Picture()->Graphic()->Transparent());
    EXPECT_EQ(desktop_.ScreenWrites(), 0);
    EXPECT_EQ(windows_.RunningTimers(), 0u);
}

TEST_F(Form1OnSim, NoTimerLeftIsReportedOnceAndTheProgramGoesOn)
{
    windows_.FailTimers = true;
    Form1->BitBtn1->Click();
    ASSERT_EQ(windows_.Messages, std::vector<std::string>{"Not enough timers available."});
    EXPECT_FALSE(Form1->Timer1->Enabled());
    EXPECT_EQ(Form1->BitBtn1->Caption(), "开始");
    windows_.FailTimers = false;
    Form1->BitBtn1->Click();
    windows_.AdvanceTime(100);
    EXPECT_EQ(Form1->Caption(), "(X:481,Y:353)");
}

// A tick asks for the preview alone, and painting that part leaves the rest of the buffer
// untouched, the form's background, the panel's edge and every other control with it, while the
// part shows what a whole repaint shows; a whole repaint still paints everything.
TEST_F(Form1OnSim, ATickRepaintsOnlyThePreviewsPartOfTheWindowsBuffer)
{
    TPaintCounter counter(*Form1);
    Form1->BitBtn1->Click();
    windows_.TakeInvalidated(*Form1);
    windows_.AdvanceTime(Form1->Timer1->Interval());
    const TRect asked = windows_.TakeInvalidated(*Form1);
    EXPECT_EQ(asked, PreviewRect(*Form1));

    const TRect client = Bounds(0, 0, Form1->ClientWidth(), Form1->ClientHeight());
    TBitmap whole;
    whole.SetSize(client.Width(), client.Height());
    Form1->PaintContent(*whole.Canvas());
    EXPECT_EQ(counter.Paints, 1);
    constexpr TColor32 kMark = 0x00123456;
    TBitmap buffer;
    buffer.SetSize(client.Width(), client.Height());
    buffer.Canvas()->FillRect(client, kMark);
    Form1->PaintContent(*buffer.Canvas(), asked);
    EXPECT_EQ(counter.Paints, 1) << "a control outside the part was painted";
    EXPECT_FALSE(buffer.Canvas()->Clipped());
    EXPECT_TRUE(ShowsPixels(buffer.Pixels(), client, [&](int32_t x, int32_t y) {
        return asked.Contains(Point(x, y)) ? whole.Pixels().At(x, y) : kMark;
    }));
}

// A loop held up for ten intervals (a handler that took its time, a busy machine) runs the late
// tick once: the walker takes one step, not ten, and walks on at its cadence.
TEST_F(Form1OnSim, ALateTickIsOneStepAndTheCadenceStays)
{
    Form1->BitBtn1->Click();
    windows_.AdvanceTime(100);
    windows_.Stall(1000);
    windows_.AdvanceTime(0);
    EXPECT_EQ(Form1->Caption(), "(X:477,Y:355)");
    EXPECT_EQ(desktop_.ScreenWrites(), 2);
    windows_.AdvanceTime(99);
    EXPECT_EQ(desktop_.ScreenWrites(), 2) << "the next tick is due at 1,200 ms, on the cadence of the start";
    windows_.AdvanceTime(1);
    EXPECT_EQ(Form1->Caption(), "(X:473,Y:357)");
}

// A second walker started on the same screen brings the running one's control window to the front
// and ends without making anything or drawing, and the first walks on; once the first has ended,
// the screen is free for the next.
TEST(SingleInstanceOnSim, ASecondInstanceBringsTheFirstForwardAndEnds)
{
    TSimDesktop desktop(1024, 768);
    TSimScreenHolder screen;
    TSimWindowBackend firstWindows;
    TSimWindowBackend secondWindows;
    {
        TSimSingleInstance firstClaim(screen, firstWindows);
        TSimProgram first(desktop, firstWindows, &firstClaim);
        ASSERT_TRUE(first.Started());
        TForm1* running = Form1;
        Form1->BitBtn1->Click();
        firstWindows.AdvanceTime(300);
        const int writes = desktop.ScreenWrites();
        {
            TSimSingleInstance secondClaim(screen, secondWindows);
            TSimProgram second(desktop, secondWindows, &secondClaim);
            EXPECT_FALSE(second.Started());
            EXPECT_EQ(Form1, running);
            EXPECT_EQ(firstWindows.BroughtToFront(*running), 1);
            EXPECT_EQ(desktop.ScreenWrites(), writes) << "the second one drew";
        }
        firstWindows.AdvanceTime(300);
        EXPECT_EQ(desktop.ScreenWrites(), writes + 3) << "the first one walks on";
        Form1->Close();
    }
    TSimSingleInstance next(screen, secondWindows);
    EXPECT_TRUE(next.Acquire());
}

// The keyboard: the one button has the focus in a new window, so Space presses it, and Tab leaves
// it there; Enter and Esc work the default and cancel buttons as before.
TEST_F(Form1OnSim, SpacePressesTheButtonOfANewWindowAndTabKeepsTheFocusThere)
{
    EXPECT_EQ(Form1->FocusedButton(), Form1->BitBtn1);
    windows_.PressSpace();
    EXPECT_TRUE(Form1->Timer1->Enabled());
    windows_.PressTab();
    EXPECT_EQ(Form1->FocusedButton(), Form1->BitBtn1);
    windows_.PressSpace();
    EXPECT_FALSE(Form1->Timer1->Enabled());
    windows_.PressEscape();
    EXPECT_FALSE(Form1->Timer1->Enabled());
    windows_.PressEnter();
    EXPECT_TRUE(Form1->Timer1->Enabled());
    windows_.PressEscape();
    EXPECT_FALSE(Form1->Timer1->Enabled());
}

// With several buttons Tab goes through them in TabOrder, round to the first, Shift+Tab backwards;
// a focused button that goes leaves the focus to the first of the others.
TEST(FormFocus, TabGoesThroughTheButtonsInTabOrder)
{
    TSimDesktop desktop(1024, 768);
    TSimWindowBackend windows;
    SetDesktop(&desktop);
    SetWindowBackend(&windows);
    {
        TForm form(nullptr);
        auto* panel = new TPanel(&form);
        panel->SetParent(&form);
        auto* second = new TBitBtn(&form);
        second->TabOrder = 2;
        second->SetParent(&form);
        auto* first = new TBitBtn(&form);
        first->TabOrder = 0;
        first->SetParent(panel);
        auto* third = new TBitBtn(&form);
        third->TabOrder = 3;
        third->SetParent(&form);
        EXPECT_EQ(form.FocusedButton(), first);
        form.FocusNextButton();
        EXPECT_EQ(form.FocusedButton(), second);
        form.FocusNextButton();
        EXPECT_EQ(form.FocusedButton(), third);
        form.FocusNextButton();
        EXPECT_EQ(form.FocusedButton(), first);
        form.FocusNextButton(false);
        EXPECT_EQ(form.FocusedButton(), third);
        delete third;
        EXPECT_EQ(form.FocusedButton(), first);
    }
    SetWindowBackend(nullptr);
    SetDesktop(nullptr);
}

}  // namespace
