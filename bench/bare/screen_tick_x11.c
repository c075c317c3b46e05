/* The least X work of a tick that draws on the screen: the pixels under the next place copied on the
 * server into a pixmap of shared memory, the pointer asked after them as the one round trip, the
 * picture composed over them in that memory and copied back, the strip left behind repainted by a
 * window mapped and unmapped over it, the preview and the title. (The walker reads the pixels with
 * XShmGetImage and then asks for the pointer: two round trips where this has one.) */
#include "bench/bare/common_x11.h"

#include <X11/extensions/XShm.h>
#include <sys/ipc.h>
#include <sys/shm.h>

/* The windows under the rectangle repaint it: the server sends them Expose as a window over it goes. */
static void Repaint(Display* display, Window refresh, int x, int y, int width, int height)
{
    XMoveResizeWindow(display, refresh, x, y, (unsigned)width, (unsigned)height);
    XMapRaised(display, refresh);
    XUnmapWindow(display, refresh);
}

int main(int argc, char** argv)
{
    static TFrames frames;
    Display* display = OpenOrDie(argc, argv, &frames);
    const Window root = DefaultRootWindow(display);
    const int depth = DefaultDepth(display, DefaultScreen(display));
    if (!XShmQueryExtension(display) || XShmPixmapFormat(display) != ZPixmap || depth != 24) {
        fprintf(stderr, "needs shared-memory pixmaps on a 24-bit screen\n");
        return 1;
    }
    XShmSegmentInfo segment;
    segment.shmid = shmget(IPC_PRIVATE, kWidth * kHeight * 4, IPC_CREAT | 0600);
    segment.shmaddr = shmat(segment.shmid, NULL, 0);
    segment.readOnly = False;
    XShmAttach(display, &segment);
    XSync(display, False);
    shmctl(segment.shmid, IPC_RMID, NULL);
    const Pixmap work = XShmCreatePixmap(display, root, segment.shmaddr, &segment, kWidth, kHeight, 24);
    unsigned int* pixels = (unsigned int*)(void*)segment.shmaddr;

    XGCValues values;
    values.subwindow_mode = IncludeInferiors;
    values.graphics_exposures = False;
    GC screen = XCreateGC(display, root, GCSubwindowMode | GCGraphicsExposures, &values);
    XSetWindowAttributes attributes;
    attributes.override_redirect = True;
    attributes.background_pixmap = None;
    const Window refresh = XCreateWindow(display, root, 0, 0, 1, 1, 0, CopyFromParent, InputOutput, CopyFromParent,
                                         CWOverrideRedirect | CWBackPixmap, &attributes);

    static unsigned int back[kHeight][kWidth];
    Pixmap previews[kFrames];
    const TControl control = MakeControl(display);
    for (int k = 0; k < kFrames; ++k) {
        previews[k] = MakePicture(display, root, 24, frames.Art[k]);
    }
    XSync(display, False);

    int x = 700, y = 300, lastX = x, lastY = y, frame = 0;
    double due = NowMs() + kTickMs;
    for (;;) {
        WaitForTick(display, due);
        due += kTickMs;
        frame = (frame + 1) % kFrames;
        XCopyArea(display, root, work, screen, x, y, kWidth, kHeight, 0, 0);
        Window seenRoot, child;
        int pointerX, pointerY = y, windowX, windowY;
        unsigned int buttons;
        XQueryPointer(display, root, &seenRoot, &child, &pointerX, &pointerY, &windowX, &windowY, &buttons);
        /* The overlap with the last picture from the saved background, then the new picture over all. */
        for (int row = 0; row < kHeight; ++row) {
            const int backRow = row + y - lastY;
            for (int col = 0; col < kWidth; ++col) {
                const int backCol = col + x - lastX;
                if (backRow >= 0 && backRow < kHeight && backCol >= 0 && backCol < kWidth) {
                    pixels[row * kWidth + col] = back[backRow][backCol];
                }
            }
        }
        for (int row = 0; row < kHeight; ++row) {
            for (int col = 0; col < kWidth; ++col) {
                back[row][col] = pixels[row * kWidth + col];
            }
        }
        for (int row = 0; row < kHeight; ++row) {
            for (int col = 0; col < kWidth; ++col) {
                if (frames.Covers[frame][row][col]) {
                    pixels[row * kWidth + col] = frames.Art[frame][row][col];
                }
            }
        }
        XCopyArea(display, work, root, screen, 0, 0, kWidth, kHeight, x, y);
        /* The strip the last picture leaves: a column on the right, and a row where it moved up or down;
         * all of it where the walker came back in from the right. */
        const int apart = x + kWidth <= lastX || lastX + kWidth <= x;
        if (apart) {
            Repaint(display, refresh, lastX, lastY, kWidth, kHeight);
        } else {
            const int stripLeft = x + kWidth;
            if (lastX + kWidth > stripLeft) {
                Repaint(display, refresh, stripLeft, lastY, lastX + kWidth - stripLeft, kHeight);
            }
            if (y != lastY) {
                Repaint(display, refresh, lastX, y > lastY ? lastY : y + kHeight, kWidth, abs(y - lastY));
            }
        }
        ShowInControl(display, &control, previews[frame], x, y);
        XFlush(display);
        lastX = x;
        lastY = y;
        Step(display, &x, &y, pointerY);
    }
}
