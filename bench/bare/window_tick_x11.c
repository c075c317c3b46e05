/* The least X work of a tick that shows the picture in a window of its own, cut to shape: the
 * picture's window, inside a frame of the screen's size, unmapped while its background and place and
 * the frame's shape change, and mapped again; the preview and the title. The pointer is followed
 * without a question: XInput 2 tells of each motion, with its place where the pointer is over the
 * root, and only a motion told without one makes the next tick ask. */
#include "bench/bare/common_x11.h"

#include <X11/extensions/XInput2.h>
#include <X11/extensions/shape.h>

typedef struct {
    int Opcode;
    int PointerY;
    int Ask;  /* a motion came with no place: the next tick asks where the pointer is */
} TPointer;

static void HandleMotion(Display* display, XEvent* event, void* context)
{
    TPointer* pointer = (TPointer*)context;
    XGenericEventCookie* cookie = &event->xcookie;
    if (event->type != GenericEvent || cookie->extension != pointer->Opcode || !XGetEventData(display, cookie)) {
        return;
    }
    if (cookie->evtype == XI_Motion) {
        pointer->PointerY = (int)((const XIDeviceEvent*)cookie->data)->root_y;
        pointer->Ask = 0;
    } else if (cookie->evtype == XI_RawMotion) {
        pointer->Ask = 1;
    }
    XFreeEventData(display, cookie);
}

/* Every motion of the pointer told of: raw motions wherever it is, and motions with a place over the root. */
static int WatchPointer(Display* display, Window root)
{
    int opcode = 0;
    int events = 0;
    int errors = 0;
    int major = 2;
    int minor = 2;
    if (!XQueryExtension(display, "XInputExtension", &opcode, &events, &errors) ||
        XIQueryVersion(display, &major, &minor) != Success || major < 2 || (major == 2 && minor < 2)) {
        fprintf(stderr, "needs XInput 2.2\n");
        exit(1);
    }
    unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {0};
    XISetMask(bits, XI_RawMotion);
    XISetMask(bits, XI_Motion);
    XIEventMask mask = {XIAllMasterDevices, (int)sizeof bits, bits};
    XISelectEvents(display, root, &mask, 1);
    return opcode;
}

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
    TPointer pointer = {WatchPointer(display, root), 300, 1};
    XSync(display, False);

    int x = 700;
    int y = 300;
    int shown = 0;
    double due = NowMs() + kTickMs;
    for (;;) {
        WaitForTick(display, due, HandleMotion, &pointer);
        due += kTickMs;
        if (pointer.Ask) {
            Window seenRoot = None;
            Window child = None;
            int rootX = 0;
            int windowX = 0;
            int windowY = 0;
            unsigned int buttons = 0;
            XQueryPointer(display, root, &seenRoot, &child, &rootX, &pointer.PointerY, &windowX, &windowY, &buttons);
            pointer.Ask = 0;
        }
        shown = (shown + 1) % kFrames;
        XUnmapWindow(display, picture);
        XSetWindowBackgroundPixmap(display, picture, colours[shown]);
        XMoveWindow(display, picture, x, y);
        XShapeCombineMask(display, frame, ShapeBounding, x, y, masks[shown], ShapeSet);
        XMapWindow(display, picture);
        ShowInControl(display, &control, colours[shown], x, y);
        Send(display);
        Step(display, &x, &y, pointer.PointerY);
    }
}
