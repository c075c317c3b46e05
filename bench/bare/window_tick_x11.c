/* The least X work of a tick that shows the picture in a window of its own, cut to shape: the pointer
 * asked, the picture's window, inside a frame of the screen's size, unmapped while its background and
 * place and the frame's shape change, and mapped again; the preview and the title. */
#include "bench/bare/common_x11.h"

#include <X11/extensions/shape.h>

int main(int argc, char** argv)
{
    static TFrames frames;
    Display* display = OpenOrDie(argc, argv, &frames);
    const int screen = DefaultScreen(display);
    const Window root = DefaultRootWindow(display);
    const int depth = DefaultDepth(display, screen);
    int events = 0;
    int errors = 0;
    if (!XShapeQueryExtension(display, &events, &errors)) {
        fprintf(stderr, "needs the Shape extension\n");
        return 1;
    }
    XSetWindowAttributes attributes = {0};
    attributes.override_redirect = True;
    attributes.background_pixmap = None;
    const unsigned long mask = CWOverrideRedirect | CWBackPixmap;
    const Window frame = XCreateWindow(display, root, 0, 0, (unsigned)DisplayWidth(display, screen),
                                       (unsigned)DisplayHeight(display, screen), 0, depth, InputOutput, CopyFromParent,
                                       mask, &attributes);
    XShapeCombineRectangles(display, frame, ShapeBounding, 0, 0, NULL, 0, ShapeSet, Unsorted);
    XShapeCombineRectangles(display, frame, ShapeInput, 0, 0, NULL, 0, ShapeSet, Unsorted);
    const Window picture = XCreateWindow(display, frame, 0, 0, kWidth, kHeight, 0, depth, InputOutput, CopyFromParent,
                                         mask, &attributes);
    XShapeCombineRectangles(display, picture, ShapeInput, 0, 0, NULL, 0, ShapeSet, Unsorted);
    XMapWindow(display, picture);

    Pixmap colours[kFrames];
    Pixmap masks[kFrames];
    const TControl control = MakeControl(display);
    for (int k = 0; k < kFrames; ++k) {
        colours[k] = MakePicture(display, root, (unsigned)depth, frames.Art[k]);
        masks[k] = MakePicture(display, root, 1, frames.Covers[k]);
    }
    XMapRaised(display, frame);
    XSync(display, False);

    int x = 700;
    int y = 300;
    int pointerY = y;
    int shown = 0;
    double due = NowMs() + kTickMs;
    for (;;) {
        WaitForTick(display, due);
        due += kTickMs;
        Window seenRoot = None;
        Window child = None;
        int rootX = 0;
        int windowX = 0;
        int windowY = 0;
        unsigned int buttons = 0;
        XQueryPointer(display, root, &seenRoot, &child, &rootX, &pointerY, &windowX, &windowY, &buttons);
        shown = (shown + 1) % kFrames;
        XUnmapWindow(display, picture);
        XSetWindowBackgroundPixmap(display, picture, colours[shown]);
        XMoveWindow(display, picture, x, y);
        XShapeCombineMask(display, frame, ShapeBounding, x, y, masks[shown], ShapeSet);
        XMapWindow(display, picture);
        ShowInControl(display, &control, colours[shown], x, y);
        XFlush(display);
        Step(display, &x, &y, pointerY);
    }
}
