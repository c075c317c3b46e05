#include "walker/FrameArt.h"

#include "base/Exception.h"
#include "base/Format.h"
#include "resources/EmbeddedFiles.h"
#include "toolkit/BmpDecoder.h"

TPixelBuffer WalkerFramesArt()
{
    const TEmbeddedFile bmp = WalkerFramesBmp();
    return DecodeBmp(bmp.Data, bmp.Size);
}

std::vector<TFrameImage> CutFrames(const TPixelBuffer& art, int32_t width, int32_t height)
{
    if (width <= 0 || art.Height() != height || art.Width() % width != 0) {
        throw Exception(Format("The frame art is %d x %d, not a row of %d x %d frames", art.Width(), art.Height(),
                               width, height));
    }
    std::vector<TFrameImage> frames;
    for (int32_t left = 0; left < art.Width(); left += width) {
        TFrameImage frame{TPixelBuffer(width, height), TMask(width, height)};
        for (int32_t y = 0; y < height; ++y) {
            for (int32_t x = 0; x < width; ++x) {
                const TColor32 color = art.At(left + x, y);
                const bool masked = color == kArtTransparent;
                frame.Mask.SetMasked(x, y, masked);
                frame.Colors.View().At(x, y) = masked ? 0 : color;
            }
        }
        frames.push_back(std::move(frame));
    }
    return frames;
}

void AddWalkerFrames(TImageList& imageList)
{
    for (TFrameImage& frame : CutFrames(WalkerFramesArt(), imageList.Width(), imageList.Height())) {
        imageList.Add(frame.Colors.View(), frame.Mask);
    }
}
