// 100,000 ticks of the whole program on the simulated desktop, built with AddressSanitizer,
// UndefinedBehaviorSanitizer and leak detection, drawing on the screen and again in a window of its
// own: the sanitizers report any fault and any leak at exit, and the live heap at the end may exceed
// the live heap after the first thousand ticks by no more than 4 KiB, room for the allocator's
// bookkeeping but far less than one tick's allocations.
#include <cstddef>
#include <cstdio>
#include <memory>

#include "tests/DesktopHarness.h"
#include "tests/SimProgram.h"

// The sanitizer runtime's count of bytes now allocated and not freed.
extern "C" size_t __sanitizer_get_current_allocated_bytes();

namespace {

// The number of checks failed.
int Soak(TShowing showing, const char* name)
{
    const int ticks = 100000;
    size_t early = 0;
    size_t late = 0;
    int stray = 0;
    {
        TSimDesktop desktop(1024, 768);
        desktop.AddWindow(Bounds(0, 0, 1024, 768), UniquePattern);
        TSimWindowBackend windows;
        TSimProgram program(desktop, windows, nullptr, showing);
        Form1->BitBtn1->Click();
        for (int i = 1; i <= ticks; ++i) {
            // The pointer wanders, and now and then the user stops and starts the walker.
            desktop.SetCursorPos(Point(500, 100 + (i / 700) % 560));
            if (i % 5000 == 0) {
                Form1->BitBtn1->Click();
                windows.AdvanceTime(300);
                Form1->BitBtn1->Click();
            }
            windows.AdvanceTime(100);
            desktop.ProcessMessages();
            if (i == 1000) {
                early = __sanitizer_get_current_allocated_bytes();
            }
        }
        late = __sanitizer_get_current_allocated_bytes();
        // Drawn on the screen, the last picture is the program's own; a sprite window is the scene's.
        const TPoint at = Form1->LastPos;
        const bool drawn = showing == TShowing::Screen;
        for (int32_t y = 0; y < 768; ++y) {
            for (int32_t x = 0; x < 1024; ++x) {
                const bool sprite = drawn && Bounds(at.X, at.Y, 54, 65).Contains(Point(x, y));
                stray += !sprite && desktop.Pixel(x, y) != desktop.ScenePixel(x, y);
            }
        }
        Form1->Close();
    }
    std::printf("soak, %s: %d ticks; live heap %zu bytes after 1,000 ticks, %zu at the end; %d stray pixels\n", name,
                ticks, early, late, stray);
    const bool flat = late <= early + 4096;
    std::printf("%s: live heap flat across the run, %s\n", flat ? "ok" : "FAIL", name);
    std::printf("%s: no trail after the run, %s\n", stray == 0 ? "ok" : "FAIL", name);
    return (flat ? 0 : 1) + (stray == 0 ? 0 : 1);
}

}  // namespace

int main()
{
    const int failed = Soak(TShowing::Screen, "drawn on the screen") + Soak(TShowing::Window, "in its own window");
    std::printf("%d passed, %d failed\n", 4 - failed, failed);
    return failed ? 1 : 0;
}
