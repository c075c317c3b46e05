#pragma once

#include <cstddef>
#include <limits>
#include <memory>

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

// An image in memory that this program shares with the X server (MIT-SHM), so that pixels go to and
// from a drawable without passing through the connection. Its memory is made for the first size asked
// and kept, and grown when a larger one comes. It must go before its connection.
class TX11SharedImage {
public:
    // Null where the server cannot share memory with this program: no MIT-SHM, or a connection that is
    // not local, whose server may be on another machine.
    static std::unique_ptr<TX11SharedImage> Open(ScopedXDisplay& connection, Visual* visual, int depth);
    ~TX11SharedImage();
    TX11SharedImage(const TX11SharedImage&) = delete;
    TX11SharedImage& operator=(const TX11SharedImage&) = delete;

    // Who puts the pixels in the fitted image: this program, or the server with Read.
    enum TFiller { kFilledHere, kFilledByServer };
    // The image at width x height, its pixels not set; for filling, once the server has done with what
    // it held before. Null when no memory for it could be had or the server could not attach it; the
    // caller then goes through the connection. Throws an X error of earlier requests under what (or
    // the name they were sent under) when new memory is made, which waits for the server.
    XImage* Fit(int32_t width, int32_t height, TFiller filler, const char* what);
    // The fitted image filled from the drawable at (x, y). False when the server sent none; its error,
    // if any, is kept by the connection.
    bool Read(Drawable from, int32_t x, int32_t y);
    // The fitted image drawn on the drawable at (x, y); not waited for.
    void Write(Drawable to, GC gc, int32_t x, int32_t y);

private:
    struct TSegment;
    TX11SharedImage(ScopedXDisplay& connection, Visual* visual, int depth);
    std::unique_ptr<TSegment> MakeSegment(int32_t width, int32_t height, const char* what);
    void Release(std::unique_ptr<TSegment> segment);

    ScopedXDisplay& x_;
    Visual* visual_;
    int depth_;
    std::unique_ptr<TSegment> segment_;
    unsigned long lastWrite_ = 0;  // the request of the last write, which reads the memory when the server gets to it
    bool refused_ = false;         // the server could not attach memory of ours: it is not asked again
    size_t unavailable_ = std::numeric_limits<size_t>::max();  // the least the system would not give
};
