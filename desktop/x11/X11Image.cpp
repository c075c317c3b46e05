#include "desktop/x11/X11Image.h"

#include <sys/ipc.h>
#include <sys/shm.h>
#include <sys/socket.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "base/Exception.h"
#include "base/Format.h"

// Xlib's own headers last: their macros would rewrite names in ours.
#include <X11/extensions/XShm.h>

namespace {

int HostByteOrder()
{
    const uint32_t one = 1;
    unsigned char first = 0;
    std::memcpy(&first, &one, 1);
    return first ? LSBFirst : MSBFirst;
}

// A connection over a Unix socket reaches a server on this machine; one over TCP may not, even to
// localhost, which is where forwarded displays listen.
bool IsLocal(Display* display)
{
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    return getsockname(ConnectionNumber(display), reinterpret_cast<sockaddr*>(&address), &length) == 0 &&
           address.ss_family == AF_UNIX;
}

size_t BytesPerLine(const XImage& image, int32_t width)
{
    const auto bits = static_cast<size_t>(width) * static_cast<size_t>(image.bits_per_pixel);
    const auto pad = static_cast<size_t>(image.bitmap_pad);
    return (bits + pad - 1) / pad * pad / 8;
}

}  // namespace

const char* VisualClassName(int visualClass)
{
    switch (visualClass) {
    case StaticGray: return "StaticGray";
    case GrayScale: return "GrayScale";
    case StaticColor: return "StaticColor";
    case PseudoColor: return "PseudoColor";
    case TrueColor: return "TrueColor";
    case DirectColor: return "DirectColor";
    default: return "unknown";
    }
}

TX11PixelFormat::TX11PixelFormat(const Visual& visual, int depth)
{
    if (visual.c_class != TrueColor) {
        throw Exception(Format("The screen's visual is %s at depth %d; this program needs a TrueColor visual",
                               VisualClassName(visual.c_class), depth));
    }
    red_ = ChannelOf(visual.red_mask);
    green_ = ChannelOf(visual.green_mask);
    blue_ = ChannelOf(visual.blue_mask);
}

TX11PixelFormat::TChannel TX11PixelFormat::ChannelOf(unsigned long mask)
{
    TChannel c;
    c.Mask = mask;
    if (mask == 0) {
        return c;
    }
    while (((mask >> c.Shift) & 1) == 0) {
        ++c.Shift;
    }
    c.Max = mask >> c.Shift;
    return c;
}

// Scaling with rounding keeps 0 and 255 exact on channels of any width.
unsigned long TX11PixelFormat::Encode(const TChannel& c, uint8_t value)
{
    return static_cast<unsigned long>((value * c.Max + 127) / 255) << c.Shift;
}

uint8_t TX11PixelFormat::Decode(const TChannel& c, unsigned long pixel)
{
    if (c.Max == 0) {
        return 0;
    }
    const uint64_t value = (pixel & c.Mask) >> c.Shift;
    return static_cast<uint8_t>((value * 255 + c.Max / 2) / c.Max);
}

unsigned long TX11PixelFormat::ToPixel(TColor32 color) const
{
    return Encode(red_, RedOf(color)) | Encode(green_, GreenOf(color)) | Encode(blue_, BlueOf(color));
}

TColor32 TX11PixelFormat::ToColor(unsigned long pixel) const
{
    return Rgb(Decode(red_, pixel), Decode(green_, pixel), Decode(blue_, pixel));
}

uint8_t TX11PixelFormat::HalfStep(const TChannel& c)
{
    return c.Max == 0 || c.Max >= 255 ? 0 : static_cast<uint8_t>(255 / (2 * c.Max));
}

TColor32 TX11PixelFormat::RoundingError() const { return Rgb(HalfStep(red_), HalfStep(green_), HalfStep(blue_)); }

bool TX11PixelFormat::IsNative(const XImage& image) const
{
    return image.bits_per_pixel == 32 && image.byte_order == HostByteOrder() && red_.Mask == 0xff0000 &&
           green_.Mask == 0x00ff00 && blue_.Mask == 0x0000ff;
}

ScopedXImage CreateImage(Display* display, Visual* visual, int depth, int32_t width, int32_t height)
{
    const auto w = static_cast<unsigned>(width);
    const auto h = static_cast<unsigned>(height);
    ScopedXImage image(XCreateImage(display, visual, static_cast<unsigned>(depth), ZPixmap, 0, nullptr, w, h,
                                    depth == 1 ? 8 : 32, 0));
    if (!image.Get()) {
        throw EOutOfResources(Format("Out of memory for an image of %ux%u", w, h));
    }
    // XDestroyImage releases the pixel memory with free(), so it comes from malloc().
    image->data = static_cast<char*>(std::malloc(static_cast<size_t>(image->bytes_per_line) * h));
    if (!image->data) {
        throw EOutOfResources(Format("Out of memory for an image of %ux%u", w, h));
    }
    return image;
}

void PixelsToImage(XImage& image, TPoint imageAt, const TX11PixelFormat& format, const TPixelView& src,
                   const TRect& srcRect)
{
    const bool native = format.IsNative(image);
    for (int32_t y = 0; y < srcRect.Height(); ++y) {
        const TColor32* row = src.Row(srcRect.Top + y) + srcRect.Left;
        if (native) {
            char* line = image.data + static_cast<ptrdiff_t>(imageAt.Y + y) * image.bytes_per_line;
            std::memcpy(line + static_cast<ptrdiff_t>(imageAt.X) * 4, row,
                        static_cast<size_t>(srcRect.Width()) * sizeof(TColor32));
            continue;
        }
        for (int32_t x = 0; x < srcRect.Width(); ++x) {
            XPutPixel(&image, imageAt.X + x, imageAt.Y + y, format.ToPixel(row[x]));
        }
    }
}

ScopedXImage ImageFromPixels(Display* display, Visual* visual, int depth, const TX11PixelFormat& format,
                             const TPixelView& src, const TRect& srcRect)
{
    ScopedXImage image = CreateImage(display, visual, depth, srcRect.Width(), srcRect.Height());
    PixelsToImage(*image.Get(), Point(0, 0), format, src, srcRect);
    return image;
}

void PixelsFromImage(const XImage& image, const TX11PixelFormat& format, const TPixelView& dst, TPoint dstAt)
{
    const bool native = format.IsNative(image);
    for (int32_t y = 0; y < image.height; ++y) {
        TColor32* row = dst.Row(dstAt.Y + y) + dstAt.X;
        if (native) {
            const char* line = image.data + static_cast<ptrdiff_t>(y) * image.bytes_per_line;
            // At depth 24 the top byte of each word is padding, and padding is not colour.
            CopyRowMasked(row, reinterpret_cast<const TColor32*>(line), image.width, 0x00ffffff);
            continue;
        }
        for (int32_t x = 0; x < image.width; ++x) {
            row[x] = format.ToColor(XGetPixel(const_cast<XImage*>(&image), x, y));
        }
    }
}

struct TX11SharedImage::TSegment {
    XShmSegmentInfo Info{};
    XImage* Image = nullptr;  // its data is the segment's memory
    size_t Size = 0;
};

TX11SharedImage::TX11SharedImage(ScopedXDisplay& connection, Visual* visual, int depth)
    : x_(connection), visual_(visual), depth_(depth)
{
}

std::unique_ptr<TX11SharedImage> TX11SharedImage::Open(ScopedXDisplay& connection, Visual* visual, int depth)
{
    if (!IsLocal(connection.Get()) || !XShmQueryExtension(connection.Get())) {
        return nullptr;
    }
    return std::unique_ptr<TX11SharedImage>(new TX11SharedImage(connection, visual, depth));
}

TX11SharedImage::~TX11SharedImage() { Release(std::move(segment_)); }

XImage* TX11SharedImage::Fit(int32_t width, int32_t height, TFiller filler, const char* what)
{
    if (refused_) {
        return nullptr;
    }
    Display* display = x_.Get();
    // A write the server has not got to yet still reads this memory; a tick's screen read has always
    // seen to it. A read of the server's own comes after that write anyway.
    if (filler == kFilledHere && segment_ && LastKnownRequestProcessed(display) < lastWrite_) {
        XSync(display, False);
    }
    if (!segment_ || segment_->Size < BytesPerLine(*segment_->Image, width) * static_cast<size_t>(height)) {
        std::unique_ptr<TSegment> grown = MakeSegment(width, height, what);
        if (!grown) {
            return nullptr;
        }
        Release(std::move(segment_));
        segment_ = std::move(grown);
    }
    XImage& image = *segment_->Image;
    image.width = width;
    image.height = height;
    image.bytes_per_line = static_cast<int>(BytesPerLine(image, width));
    return &image;
}

std::unique_ptr<TX11SharedImage::TSegment> TX11SharedImage::MakeSegment(int32_t width, int32_t height,
                                                                         const char* what)
{
    Display* display = x_.Get();
    auto segment = std::make_unique<TSegment>();
    segment->Image = XShmCreateImage(display, visual_, static_cast<unsigned>(depth_), ZPixmap, nullptr,
                                     &segment->Info, static_cast<unsigned>(width), static_cast<unsigned>(height));
    if (!segment->Image) {
        return nullptr;
    }
    segment->Size = static_cast<size_t>(segment->Image->bytes_per_line) * static_cast<size_t>(height);
    segment->Info.shmid = segment->Size < unavailable_ ? shmget(IPC_PRIVATE, segment->Size, IPC_CREAT | 0600) : -1;
    void* memory = segment->Info.shmid < 0 ? nullptr : shmat(segment->Info.shmid, nullptr, 0);
    if (reinterpret_cast<intptr_t>(memory) == -1) {
        shmctl(segment->Info.shmid, IPC_RMID, nullptr);
        memory = nullptr;
    }
    if (!memory) {
        // The system's limits are not asked again for this size or more.
        unavailable_ = std::min(unavailable_, segment->Size);
        XFree(segment->Image);
        return nullptr;
    }
    segment->Info.shmaddr = static_cast<char*>(memory);
    segment->Info.readOnly = False;
    segment->Image->data = segment->Info.shmaddr;
    const auto letGo = [&segment] {
        shmdt(segment->Info.shmaddr);
        XFree(segment->Image);
    };
    // Errors of earlier requests come out now, so that one after the attach can only be the attach's.
    try {
        x_.Check(what);
    } catch (const Exception&) {
        shmctl(segment->Info.shmid, IPC_RMID, nullptr);
        letGo();
        throw;
    }
    XShmAttach(display, &segment->Info);
    bool attached = true;
    try {
        x_.Check(what);
    } catch (const Exception&) {
        attached = false;
    }
    // Marked for removal as soon as the server holds it, so that it goes when both have let go of it,
    // however this program ends.
    shmctl(segment->Info.shmid, IPC_RMID, nullptr);
    if (!attached) {
        // A server in another IPC namespace, or one that will not share memory with this user.
        refused_ = true;
        letGo();
        return nullptr;
    }
    return segment;
}

void TX11SharedImage::Release(std::unique_ptr<TSegment> segment)
{
    if (!segment) {
        return;
    }
    // The server lets go when it gets to the detach, after any write from this memory before it.
    XShmDetach(x_.Get(), &segment->Info);
    shmdt(segment->Info.shmaddr);
    // XDestroyImage would free the data and the segment's record, which are not the image's.
    XFree(segment->Image);
}

bool TX11SharedImage::Read(Drawable from, int32_t x, int32_t y)
{
    return XShmGetImage(x_.Get(), from, segment_->Image, x, y, AllPlanes) != 0;
}

void TX11SharedImage::Write(Drawable to, GC gc, int32_t x, int32_t y)
{
    XImage* image = segment_->Image;
    lastWrite_ = NextRequest(x_.Get());
    XShmPutImage(x_.Get(), to, gc, image, 0, 0, x, y, static_cast<unsigned>(image->width),
                 static_cast<unsigned>(image->height), False);
}
