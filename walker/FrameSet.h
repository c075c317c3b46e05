#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "toolkit/Controls.h"
#include "toolkit/ImageList.h"

// The walk frames as bitmaps: element i holds image i of ImageList1 drawn on white, at a whole multiple
// of its size. Filled when the control window is created, its bitmaps freed when it closes; the vector
// lives until program end.
extern std::vector<std::unique_ptr<TBitmap>> Frames;

// Fills Frames from the list, each pixel scale x scale pixels, and shows frame 0 in the preview; an
// empty list leaves the preview empty.
void BuildFrames(TImageList& imageList1, TImage& image1, int32_t scale = 1);

// Advances the frame index kept in the timer's Tag modulo the list's count and returns it; with no
// images there is no frame, and the tag stays as it is.
std::optional<int32_t> NextFrameIndex(TImageList& imageList1, TComponent& timer1);

// The preview's picture becomes its own copy of Frames[i], marked transparent by the preview.
void ShowFrame(int32_t i, TImage& image1);

// Frees every bitmap of Frames; the emptied elements stay.
void ReleaseFrames(TImageList& imageList1);
