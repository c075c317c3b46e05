#pragma once

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdint>

// One small guard per Xlib acquire/release pair, so that a leak or a wrong release order
// cannot be written.

// A connection of our own to an X server. Xlib reports X errors through one process-wide
// handler that by default ends the process; for our connections the handler keeps the first
// error instead, so that the call which caused it can throw it as an Exception.
class ScopedXDisplay {
public:
    // Null name: the display in $DISPLAY. Throws an Exception when there is no connection.
    explicit ScopedXDisplay(const char* name);
    ~ScopedXDisplay();
    ScopedXDisplay(const ScopedXDisplay&) = delete;
    ScopedXDisplay& operator=(const ScopedXDisplay&) = delete;
    Display* Get() const { return display_; }

    // Waits until the server has handled every request sent so far, then throws the first
    // X error among them, saying what was being done.
    void Check(const char* what);
    // Throws the first X error already received, if any, without waiting for the server.
    void ThrowReceived(const char* what);
    // Names what the requests sent since from (NextRequest before the first of them) were for, so
    // that an error one of them causes is thrown under that name by whichever later call finds it.
    // They are not waited for. what must last as long as the program (a literal).
    void SentUnchecked(unsigned long from, const char* what);
    // Sends the requests that wait to be sent.
    void Flush() { XFlush(display_); }

private:
    Display* display_;
};

class ScopedXGC {
public:
    ScopedXGC(Display* display, Drawable drawable, unsigned long mask, XGCValues values)
        : display_(display), gc_(XCreateGC(display, drawable, mask, &values))
    {
    }
    ~ScopedXGC() { XFreeGC(display_, gc_); }
    ScopedXGC(const ScopedXGC&) = delete;
    ScopedXGC& operator=(const ScopedXGC&) = delete;
    GC Get() const { return gc_; }

private:
    Display* display_;
    GC gc_;
};

// A client-side image; XDestroyImage frees its pixel memory with it.
class ScopedXImage {
public:
    explicit ScopedXImage(XImage* image = nullptr) : image_(image) {}
    ~ScopedXImage() { Reset(); }
    ScopedXImage(ScopedXImage&& other) noexcept : image_(other.image_) { other.image_ = nullptr; }
    ScopedXImage& operator=(ScopedXImage&& other) noexcept
    {
        if (this != &other) {
            Reset(other.image_);
            other.image_ = nullptr;
        }
        return *this;
    }
    XImage* Get() const { return image_; }
    XImage* operator->() const { return image_; }
    void Reset(XImage* image = nullptr)
    {
        if (image_) {
            XDestroyImage(image_);
        }
        image_ = image;
    }

private:
    XImage* image_;
};

class ScopedXWindow {
public:
    ScopedXWindow(Display* display, Window window) : display_(display), window_(window) {}
    ~ScopedXWindow()
    {
        if (window_ != None) {
            XDestroyWindow(display_, window_);
        }
    }
    ScopedXWindow(const ScopedXWindow&) = delete;
    ScopedXWindow& operator=(const ScopedXWindow&) = delete;
    Window Get() const { return window_; }
    // For a window someone else has destroyed already.
    void Release() { window_ = None; }

private:
    Display* display_;
    Window window_;
};

class ScopedXPixmap {
public:
    ScopedXPixmap(Display* display, Drawable on, int32_t width, int32_t height, int depth)
        : display_(display), pixmap_(XCreatePixmap(display, on, static_cast<unsigned>(width),
                                                   static_cast<unsigned>(height), static_cast<unsigned>(depth)))
    {
    }
    ~ScopedXPixmap() { XFreePixmap(display_, pixmap_); }
    ScopedXPixmap(const ScopedXPixmap&) = delete;
    ScopedXPixmap& operator=(const ScopedXPixmap&) = delete;
    Pixmap Get() const { return pixmap_; }

private:
    Display* display_;
    Pixmap pixmap_;
};

class ScopedXColormap {
public:
    ScopedXColormap(Display* display, Window window, Visual* visual)
        : display_(display), colormap_(XCreateColormap(display, window, visual, AllocNone))
    {
    }
    ~ScopedXColormap() { XFreeColormap(display_, colormap_); }
    ScopedXColormap(const ScopedXColormap&) = delete;
    ScopedXColormap& operator=(const ScopedXColormap&) = delete;
    Colormap Get() const { return colormap_; }

private:
    Display* display_;
    Colormap colormap_;
};
