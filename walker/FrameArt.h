#pragma once

#include <vector>

#include "toolkit/ImageList.h"

// One frame as the art draws it: colours, black where the mask is set.
struct TFrameImage {
    TPixelBuffer Colors;
    TMask Mask;
};

// The art's colour that marks transparent pixels.
constexpr TColor32 kArtTransparent = 0x00FF00FF;

// The embedded frame art, decoded.
TPixelBuffer WalkerFramesArt();

// Cuts art into cells of width x height, left to right, each with its mask; the art must be a row
// of whole cells.
std::vector<TFrameImage> CutFrames(const TPixelBuffer& art, int32_t width, int32_t height);

// Adds the walk frames of the embedded art to the list in walking order, as masked images of the
// list's size.
void AddWalkerFrames(TImageList& imageList);
