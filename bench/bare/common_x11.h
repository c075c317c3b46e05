/* What the two bare X11 ticks share: the clock, the timer wait, the walker's frames read from a file,
 * the control window with its title and preview. They measure the least X work a tick can ask for; each
 * runs until it is killed:  bare_screen_tick FRAMES.ppm, bare_window_tick FRAMES.ppm */
#ifndef BENCH_BARE_COMMON_X11_H
#define BENCH_BARE_COMMON_X11_H

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

enum { kWidth = 54, kHeight = 65, kFrames = 4, kTickMs = 100 };

static double NowMs(void)
{
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (double)t.tv_sec * 1e3 + (double)t.tv_nsec / 1e6;
}

/* The walker's step: 4 pixels left, back in from the right edge once it has left on the left, and 2
 * toward the pointer's height. */
static void Step(Display* display, int* x, int* y, int pointerY)
{
    *x -= 4;
    if (*x + kWidth <= 0) {
        *x = DisplayWidth(display, DefaultScreen(display));
    }
    *y += pointerY > *y ? 2 : (pointerY < *y ? -2 : 0);
}

/* Sleeps until due, reading what the server sends meanwhile, as a program's loop would. */
static void WaitForTick(Display* display, double due)
{
    for (;;) {
        while (XPending(display)) {
            XEvent event;
            XNextEvent(display, &event);
        }
        const double left = due - NowMs();
        if (left <= 0) {
            return;
        }
        struct pollfd wait = {ConnectionNumber(display), POLLIN, 0};
        poll(&wait, 1, (int)(left + 0.999));
    }
}

/* The walker's four frames as tools/frames_ppm writes them, side by side in a binary PPM: Art holds their
 * pixels, Covers is 1 where a frame hides what lies beneath (its pixel differs from its top-left one). */
typedef struct {
    unsigned int Art[kFrames][kHeight][kWidth];
    unsigned int Covers[kFrames][kHeight][kWidth];
} TFrames;

/* The next number of a PPM header, after the blanks before it; -1 where there is none. */
static int ReadNumber(FILE* file)
{
    int c = fgetc(file);
    while (c == ' ' || c == '\n' || c == '\t' || c == '\r') {
        c = fgetc(file);
    }
    int number = -1;
    while (c >= '0' && c <= '9' && number < 100000) {
        number = (number < 0 ? 0 : number * 10) + (c - '0');
        c = fgetc(file);
    }
    return number;
}

static void LoadFrames(const char* path, TFrames* frames)
{
    FILE* file = fopen(path, "rb");
    if (!file) {
        perror(path);
        exit(1);
    }
    const int magic = fgetc(file);
    const int kind = fgetc(file);
    /* Each number is read with the one blank after it, so the pixels follow at once. */
    const int width = ReadNumber(file);
    const int height = ReadNumber(file);
    const int top = ReadNumber(file);
    if (magic != 'P' || kind != '6' || width != kFrames * kWidth || height != kHeight || top != 255) {
        fprintf(stderr, "%s: not the four frames of %dx%d pixels in a binary PPM\n", path, kWidth, kHeight);
        exit(1);
    }
    for (int y = 0; y < kHeight; ++y) {
        for (int k = 0; k < kFrames; ++k) {
            for (int x = 0; x < kWidth; ++x) {
                const int red = fgetc(file);
                const int green = fgetc(file);
                const int blue = fgetc(file);
                if (blue == EOF) {
                    fprintf(stderr, "%s: cut short\n", path);
                    exit(1);
                }
                frames->Art[k][y][x] = (unsigned)red << 16 | (unsigned)green << 8 | (unsigned)blue;
            }
        }
    }
    fclose(file);
    for (int k = 0; k < kFrames; ++k) {
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x) {
                frames->Covers[k][y][x] = frames->Art[k][y][x] != frames->Art[k][0][0];
            }
        }
    }
}

static Display* OpenOrDie(int argc, char** argv, TFrames* frames)
{
    if (argc != 2) {
        fprintf(stderr, "usage: %s FRAMES.ppm (as tools/frames_ppm writes them)\n", argv[0]);
        exit(2);
    }
    LoadFrames(argv[1], frames);
    Display* display = XOpenDisplay(NULL);
    if (!display) {
        fprintf(stderr, "cannot open the display\n");
        exit(1);
    }
    return display;
}

/* A pixmap of a frame's size holding the pixel values given: a frame's colours, or at depth 1 its mask. */
static Pixmap MakePicture(Display* display, Window root, unsigned depth, unsigned int art[kHeight][kWidth])
{
    const Pixmap picture = XCreatePixmap(display, root, kWidth, kHeight, depth);
    GC gc = XCreateGC(display, picture, 0, NULL);
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            XSetForeground(display, gc, art[y][x]);
            XDrawPoint(display, picture, gc, x, y);
        }
    }
    XFreeGC(display, gc);
    return picture;
}

typedef struct {
    Window Form;
    GC Gc;
    Atom Name;
    Atom Utf8;
} TControl;

static TControl MakeControl(Display* display)
{
    TControl control;
    const Window root = DefaultRootWindow(display);
    control.Form = XCreateSimpleWindow(display, root, 197, 117, 146, 79, 0, 0, 0xd4d0c8);
    XStoreName(display, control.Form, "Form1");
    XMapWindow(display, control.Form);
    XGCValues values;
    values.graphics_exposures = False;
    control.Gc = XCreateGC(display, control.Form, GCGraphicsExposures, &values);
    control.Name = XInternAtom(display, "_NET_WM_NAME", False);
    control.Utf8 = XInternAtom(display, "UTF8_STRING", False);
    return control;
}

/* The preview shows the frame; the title shows the place. */
static void ShowInControl(Display* display, const TControl* control, Pixmap frame, int x, int y)
{
    XCopyArea(display, frame, control->Form, control->Gc, 0, 0, kWidth, kHeight, 6, 6);
    char title[32];
    /* Bounded by the buffer's size; C11's Annex K, which the check asks for, is not in glibc. */
    const int length = snprintf(title, sizeof title, "(X:%d,Y:%d)", x, y);  // NOLINT(clang-analyzer-security.insecureAPI.DeprecatedOrUnsafeBufferHandling)
    XChangeProperty(display, control->Form, control->Name, control->Utf8, 8, PropModeReplace,
                    (const unsigned char*)title, length);
    XChangeProperty(display, control->Form, XA_WM_NAME, XA_STRING, 8, PropModeReplace, (const unsigned char*)title,
                    length);
}

#endif
