#pragma once

#include "base/Pixels.h"
#include "desktop/x11/X11Guards.h"

// The name of a visual class (TrueColor, PseudoColor ...), for messages.
const char* VisualClassName(int visualClass);

// How the pixel values of a TrueColor visual hold red, green and blue.
class TX11PixelFormat {
public:
    // Throws an Exception for a visual whose pixel values index a colormap instead of being colours.
    TX11PixelFormat(const Visual& visual, int depth);

    unsigned long ToPixel(TColor32 color) const;
    TColor32 ToColor(unsigned long pixel) const;
    // How far each channel of ToColor(ToPixel(c)) may be from c's, as a colour of those amounts: 0
    // with 8 bits, else under half a step, so that the next step is always further.
    TColor32 RoundingError() const;
    // Whether the image's memory is 0x00RRGGBB words in this machine's byte order, so rows copy as they are.
    bool IsNative(const XImage& image) const;

private:
    struct TChannel {
        unsigned long Mask = 0;
        int Shift = 0;
        uint64_t Max = 0;
    };
    static TChannel ChannelOf(unsigned long mask);
    static unsigned long Encode(const TChannel& c, uint8_t value);
    static uint8_t Decode(const TChannel& c, unsigned long pixel);
    static uint8_t HalfStep(const TChannel& c);

    TChannel red_, green_, blue_;
};

// An image of the given size and depth in the server's layout, its memory allocated, its pixels not set.
ScopedXImage CreateImage(Display* display, Visual* visual, int depth, int32_t width, int32_t height);

// srcRect of src (already clipped to src) into image at imageAt, in the image's format; the caller
// has made sure it fits.
void PixelsToImage(XImage& image, TPoint imageAt, const TX11PixelFormat& format, const TPixelView& src,
                   const TRect& srcRect);

// srcRect of src (already clipped to src) as a new image in the screen's format, for XPutImage.
ScopedXImage ImageFromPixels(Display* display, Visual* visual, int depth, const TX11PixelFormat& format,
                             const TPixelView& src, const TRect& srcRect);

// The whole image into dst at dstAt; the caller has made sure it fits.
void PixelsFromImage(const XImage& image, const TX11PixelFormat& format, const TPixelView& dst, TPoint dstAt);
