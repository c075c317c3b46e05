// Prints what one tick of the walker costs on the simulated desktop at two screen sizes, beside
// a plain copy of the bytes a tick moves. It measures; it asserts nothing.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "desktop/sim/SimDesktop.h"
#include "toolkit/Graphics.h"
#include "walker/Walker.h"

namespace {

using TClock = std::chrono::steady_clock;

double TickNanoseconds(int32_t width, int32_t height, int ticks)
{
    TSimDesktop desktop(width, height);
    SetDesktop(&desktop);
    double total = 0;
    {
        TBitmap picture;
        picture.SetSize(54, 65);
        picture.Canvas()->FillRect(Rect(10, 5, 44, 60), Rgb(200, 60, 40));
        picture.SetTransparent(true);
        TWalker walker;
        walker.SpriteWidth = 54;
        walker.SpriteHeight = 65;
        walker.CreateBuffers();
        walker.PlaceSprite();
        walker.SaveBackground();
        desktop.SetCursorPos(Point(0, height / 3));
        for (int i = 0; i < ticks; ++i) {
            const auto start = TClock::now();
            walker.DrawSprite(&picture);
            walker.MoveSprite();
            total += std::chrono::duration<double, std::nano>(TClock::now() - start).count();
            // The windows' own repainting is theirs, not the tick's.
            desktop.ProcessMessages();
        }
        walker.FreeBuffers();
    }
    SetDesktop(nullptr);
    return total / ticks;
}

// A tick moves four W x H blocks of pixels: the capture, the restore, the save and the screen write.
double CopyNanoseconds(int copies)
{
    const size_t bytes = 54 * 65 * sizeof(TColor32);
    std::vector<char> from(bytes * 4, 1);
    std::vector<char> to(bytes * 4, 0);
    const auto start = TClock::now();
    for (int i = 0; i < copies; ++i) {
        from[static_cast<size_t>(i) % from.size()] = static_cast<char>(i);
        std::memcpy(to.data(), from.data(), to.size());
    }
    const double total = std::chrono::duration<double, std::nano>(TClock::now() - start).count();
    volatile char sink = to[static_cast<size_t>(copies) % to.size()];
    (void)sink;
    return total / copies;
}

}  // namespace

int main()
{
    const int ticks = 20000;
    const double copy = CopyNanoseconds(200000);
    std::printf("| what | per tick | against a plain copy |\n|---|---|---|\n");
    std::printf("| plain copy of 4 x 54 x 65 pixels (56,160 bytes) | %.2f us | 1.0 |\n", copy / 1000);
    const struct {
        int32_t Width, Height;
    } screens[] = {{1024, 768}, {3840, 2160}};
    for (const auto& s : screens) {
        const double tick = TickNanoseconds(s.Width, s.Height, ticks);
        std::printf("| tick (DrawSprite + MoveSprite) on sim at %d x %d | %.2f us | %.1f |\n", s.Width, s.Height,
                    tick / 1000, tick / copy);
    }
    return 0;
}
