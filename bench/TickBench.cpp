// Prints what one tick of the walker costs on the simulated desktop at two screen sizes, beside
// a plain copy of the bytes a tick moves, and how many heap allocations a steady tick makes. It
// measures; it asserts nothing.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <new>
#include <vector>

#include "desktop/sim/SimDesktop.h"
#include "tests/SimProgram.h"
#include "toolkit/Graphics.h"
#include "walker/ScreenDisplay.h"
#include "walker/Walker.h"

namespace {

// Every operator new of the process, the library's containers and strings included.
uint64_t allocations = 0;

void* Allocate(std::size_t size, std::size_t alignment)
{
    ++allocations;
    // aligned_alloc wants a size that is a multiple of the alignment.
    const std::size_t rounded = (size + alignment - 1) / alignment * alignment;
    void* p = alignment <= alignof(std::max_align_t) ? std::malloc(size ? size : 1)
                                                     : std::aligned_alloc(alignment, rounded ? rounded : alignment);
    if (!p) {
        throw std::bad_alloc();
    }
    return p;
}

}  // namespace

// The array and nothrow forms of the library call these two.
void* operator new(std::size_t size) { return Allocate(size, alignof(std::max_align_t)); }
void* operator new(std::size_t size, std::align_val_t alignment)
{
    return Allocate(size, static_cast<std::size_t>(alignment));
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }

namespace {

using TClock = std::chrono::steady_clock;

struct TTickCost {
    double Nanoseconds;
    double Allocations;
};

// The time of the middle one of runs of equal length, so that a run the machine's other work slowed
// down or a lucky one does not move the figure.
constexpr int kRuns = 9;

double Middle(std::vector<double> perRun)
{
    std::nth_element(perRun.begin(), perRun.begin() + static_cast<ptrdiff_t>(perRun.size() / 2), perRun.end());
    return perRun[perRun.size() / 2];
}

// Runs tick() warmUp times unmeasured, so buffers and caches have settled, then ticks times,
// timing and counting the allocations of tick() alone; between() runs after each, unmeasured.
TTickCost Measure(int ticks, const std::function<void()>& tick, const std::function<void()>& between)
{
    const int warmUp = 100;
    for (int i = 0; i < warmUp; ++i) {
        tick();
        between();
    }
    std::vector<double> perRun;
    uint64_t counted = 0;
    const int perTicks = ticks / kRuns;
    for (int run = 0; run < kRuns; ++run) {
        double total = 0;
        for (int i = 0; i < perTicks; ++i) {
            const uint64_t before = allocations;
            const auto start = TClock::now();
            tick();
            const auto end = TClock::now();
            total += std::chrono::duration<double, std::nano>(end - start).count();
            counted += allocations - before;
            between();
        }
        perRun.push_back(total / perTicks);
    }
    return {Middle(perRun), static_cast<double>(counted) / (perTicks * kRuns)};
}

// DrawSprite and MoveSprite alone, with a picture of the bench's own.
TTickCost SpriteTick(int32_t width, int32_t height, int ticks)
{
    TSimDesktop desktop(width, height);
    SetDesktop(&desktop);
    TTickCost cost{};
    {
        TBitmap picture;
        picture.SetSize(54, 65);
        picture.Canvas()->FillRect(Rect(10, 5, 44, 60), Rgb(200, 60, 40));
        picture.SetTransparent(true);
        TWalker walker;
        walker.SpriteWidth = 54;
        walker.SpriteHeight = 65;
        TScreenDisplay drawing(walker);
        drawing.CreateBuffers();
        walker.PlaceSprite(width, height);
        drawing.SaveBackground();
        desktop.SetCursorPos(Point(0, height / 3));
        cost = Measure(
            ticks,
            [&] {
                drawing.DrawSprite(&picture);
                walker.MoveSprite(desktop.PointerPosition(), Bounds(0, 0, width, height));
            },
            // The windows' own repainting is theirs, not the tick's.
            [&] { desktop.ProcessMessages(); });
        drawing.FreeBuffers();
    }
    SetDesktop(nullptr);
    return cost;
}

// The whole program's tick as its timer runs it: the next frame in the preview, the draw, the
// move and the title.
TTickCost ProgramTick(int32_t width, int32_t height, int ticks)
{
    TSimDesktop desktop(width, height);
    TSimWindowBackend windows;
    TSimProgram program(desktop, windows);
    desktop.SetCursorPos(Point(0, height / 3));
    Form1->BitBtn1->Click();
    const TTickCost cost = Measure(
        ticks, [&] { windows.AdvanceTime(Form1->Timer1->Interval()); }, [&] { desktop.ProcessMessages(); });
    Form1->Close();
    return cost;
}

// The control window's picture painted again after a tick, by the toolkit into the window's buffer:
// all of it (what an Expose of the whole window costs), or only the part the tick asks for.
TTickCost FormRepaint(bool whole, int ticks)
{
    TSimDesktop desktop(1024, 768);
    TSimWindowBackend windows;
    TSimProgram program(desktop, windows);
    Form1->BitBtn1->Click();
    windows.AdvanceTime(Form1->Timer1->Interval());
    const TRect client = Bounds(0, 0, Form1->ClientWidth(), Form1->ClientHeight());
    const TRect asked = whole ? client : windows.TakeInvalidated(*Form1);
    TBitmap buffer;
    buffer.SetSize(client.Width(), client.Height());
    const TTickCost cost = Measure(
        ticks, [&] { Form1->PaintContent(*buffer.Canvas(), asked); }, [] {});
    Form1->Close();
    return cost;
}

// A tick moves four W x H blocks of pixels: the capture, the restore, the save and the screen write.
double CopyNanoseconds(int copies)
{
    const size_t bytes = 54 * 65 * sizeof(TColor32);
    std::vector<char> from(bytes * 4, 1);
    std::vector<char> to(bytes * 4, 0);
    std::vector<double> perRun;
    const int perCopies = copies / kRuns;
    for (int run = 0; run < kRuns; ++run) {
        const auto start = TClock::now();
        for (int i = 0; i < perCopies; ++i) {
            from[static_cast<size_t>(i) % from.size()] = static_cast<char>(i);
            std::memcpy(to.data(), from.data(), to.size());
        }
        perRun.push_back(std::chrono::duration<double, std::nano>(TClock::now() - start).count() / perCopies);
    }
    volatile char sink = to[static_cast<size_t>(copies) % to.size()];
    (void)sink;
    return Middle(perRun);
}

}  // namespace

int main()
{
    const int ticks = 20000;
    const double copy = CopyNanoseconds(200000);
    std::printf("| what | per tick | against a plain copy | heap allocations per tick |\n|---|---|---|---|\n");
    std::printf("| plain copy of 4 x 54 x 65 pixels (56,160 bytes) | %.2f us | 1.0 | |\n", copy / 1000);
    const struct {
        const char* What;
        TTickCost (*Run)(int32_t, int32_t, int);
        int32_t Width, Height;
    } rows[] = {
        {"tick (DrawSprite + MoveSprite)", SpriteTick, 1024, 768},
        {"tick (DrawSprite + MoveSprite)", SpriteTick, 3840, 2160},
        {"whole tick of the program (Timer1Timer)", ProgramTick, 1024, 768},
    };
    for (const auto& row : rows) {
        const TTickCost cost = row.Run(row.Width, row.Height, ticks);
        std::printf("| %s on sim at %d x %d | %.2f us | %.1f | %.1f |\n", row.What, row.Width, row.Height,
                    cost.Nanoseconds / 1000, cost.Nanoseconds / copy, cost.Allocations);
    }
    for (const bool whole : {true, false}) {
        const TTickCost cost = FormRepaint(whole, ticks);
        std::printf("| the control window's picture painted again, %s | %.2f us | %.1f | %.1f |\n",
                    whole ? "all of it" : "the part a tick asks for", cost.Nanoseconds / 1000, cost.Nanoseconds / copy,
                    cost.Allocations);
    }
    return 0;
}
