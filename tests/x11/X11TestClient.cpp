// Another X client for the end-to-end checks, on the display in $DISPLAY:
//   x11_test_client pattern LEFT TOP WIDTH HEIGHT [--compositor] [--normal]
//     shows a borderless window whose every pixel differs, repainted on every Expose, so a stray
//     pixel of the walker shows in a screenshot; prints "ready WINDOW" once it is on the screen, and
//     "click X Y" (window coordinates) for each button press it gets. With --compositor it also
//     takes the selection by which a compositing manager claims the screen. It is override-redirect,
//     so that it stands exactly at its place; with --normal it is a top-level window as other
//     programs' are.
//   x11_test_client close WINDOW
//     asks a window to close, as a window manager does when the user closes it.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>

#include "desktop/x11/X11Guards.h"
#include "desktop/x11/X11Image.h"
#include "tests/DesktopHarness.h"

namespace {

int Pattern(Display* display, const TRect& bounds, bool compositor, bool normal)
{
    const int screen = DefaultScreen(display);
    const Window root = RootWindow(display, screen);
    TPixelBuffer pixels(bounds.Width(), bounds.Height());
    for (int32_t y = 0; y < pixels.Height(); ++y) {
        for (int32_t x = 0; x < pixels.Width(); ++x) {
            pixels.View().At(x, y) = UniquePattern(x, y);
        }
    }
    const TX11PixelFormat format(*DefaultVisual(display, screen), DefaultDepth(display, screen));
    Visual* visual = DefaultVisual(display, screen);
    ScopedXImage image = ImageFromPixels(display, visual, DefaultDepth(display, screen), format, pixels.View(),
                                         pixels.View().Bounds());
    // Under Xwayland a Wayland compositor may take the bits a pixel leaves unused for alpha (weston
    // 10 does, in an override-redirect window); set, they keep the pattern opaque there too.
    const unsigned long unused =
        ~(visual->red_mask | visual->green_mask | visual->blue_mask) & 0xffffffffUL;
    if (image.Get()->bits_per_pixel == 32 && unused != 0) {
        for (int32_t y = 0; y < pixels.Height(); ++y) {
            for (int32_t x = 0; x < pixels.Width(); ++x) {
                XPutPixel(image.Get(), x, y, XGetPixel(image.Get(), x, y) | unused);
            }
        }
    }
    // No background, so a repaint is wholly the window's own; override-redirect puts it exactly at bounds.
    XSetWindowAttributes attributes{};
    attributes.background_pixmap = None;
    attributes.override_redirect = normal ? False : True;
    attributes.event_mask = ExposureMask | ButtonPressMask;
    ScopedXWindow window(display, XCreateWindow(display, root, bounds.Left, bounds.Top,
                                                static_cast<unsigned>(bounds.Width()),
                                                static_cast<unsigned>(bounds.Height()), 0, CopyFromParent,
                                                InputOutput, CopyFromParent,
                                                CWBackPixmap | CWOverrideRedirect | CWEventMask, &attributes));
    XStoreName(display, window.Get(), "walker test pattern");
    if (compositor) {
        const std::string selection = "_NET_WM_CM_S" + std::to_string(screen);
        XSetSelectionOwner(display, XInternAtom(display, selection.c_str(), False), window.Get(), CurrentTime);
    }
    XMapRaised(display, window.Get());
    bool ready = false;
    for (;;) {
        XEvent event;
        XNextEvent(display, &event);
        if (event.type == ButtonPress) {
            std::printf("click %d %d\n", event.xbutton.x, event.xbutton.y);
            std::fflush(stdout);
            continue;
        }
        if (event.type != Expose) {
            continue;
        }
        const XExposeEvent& e = event.xexpose;
        XPutImage(display, window.Get(), DefaultGC(display, screen), image.Get(), e.x, e.y, e.x, e.y,
                  static_cast<unsigned>(e.width), static_cast<unsigned>(e.height));
        if (e.count == 0 && !ready) {
            XSync(display, False);
            std::printf("ready 0x%lx\n", window.Get());
            std::fflush(stdout);
            ready = true;
        }
    }
}

int Close(Display* display, Window window)
{
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, window, False, NoEventMask, &event);
    XSync(display, False);
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    try {
        if (argc >= 6 && std::strcmp(argv[1], "pattern") == 0) {
            ScopedXDisplay display(nullptr);
            const TRect bounds = Bounds(std::atoi(argv[2]), std::atoi(argv[3]), std::atoi(argv[4]), std::atoi(argv[5]));
            bool compositor = false;
            bool normal = false;
            for (int i = 6; i < argc; ++i) {
                compositor = compositor || std::strcmp(argv[i], "--compositor") == 0;
                normal = normal || std::strcmp(argv[i], "--normal") == 0;
            }
            return Pattern(display.Get(), bounds, compositor, normal);
        }
        if (argc == 3 && std::strcmp(argv[1], "close") == 0) {
            ScopedXDisplay display(nullptr);
            return Close(display.Get(), static_cast<Window>(std::strtoul(argv[2], nullptr, 0)));
        }
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "x11_test_client: %s\n", failure.what());
        return 1;
    }
    std::fprintf(stderr, "usage: %s pattern LEFT TOP WIDTH HEIGHT [--compositor] [--normal] | close WINDOW\n", argv[0]);
    return 2;
}
