// Writes the four walk frames side by side, as the program holds them after image-list storage,
// to a binary PPM:  frames_ppm OUT.ppm
#include <cstdio>
#include <exception>

#include "desktop/sim/SimDesktop.h"
#include "walker/FrameArt.h"
#include "walker/FrameSet.h"

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUT.ppm\n", argv[0]);
        return 2;
    }
    try {
        // Our own list draws the same pixels as comctl32's (the Windows tests compare them).
        TSimDesktop desktop(1024, 768);
        SetDesktop(&desktop);
        TImageList imageList1(nullptr, 54, 65);
        AddWalkerFrames(imageList1);
        TImage image1(nullptr);
        BuildFrames(imageList1, image1);

        TBitmap strip;
        strip.SetSize(imageList1.Width() * static_cast<int32_t>(Frames.size()), imageList1.Height());
        for (size_t i = 0; i < Frames.size(); ++i) {
            strip.Canvas()->Draw(static_cast<int32_t>(i) * imageList1.Width(), 0, Frames[i].get());
        }
        ReleaseFrames(imageList1);

        std::FILE* out = std::fopen(argv[1], "wb");
        if (!out) {
            std::perror(argv[1]);
            return 1;
        }
        const TPixelView pixels = strip.Pixels();
        std::fprintf(out, "P6\n%d %d\n255\n", pixels.Width, pixels.Height);
        for (int32_t y = 0; y < pixels.Height; ++y) {
            for (int32_t x = 0; x < pixels.Width; ++x) {
                const TColor32 c = pixels.At(x, y);
                const unsigned char rgb[3] = {RedOf(c), GreenOf(c), BlueOf(c)};
                std::fwrite(rgb, 1, 3, out);
            }
        }
        const bool written = std::fclose(out) == 0;
        SetDesktop(nullptr);
        return written ? 0 : 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "frames_ppm: %s\n", e.what());
        return 1;
    }
}
