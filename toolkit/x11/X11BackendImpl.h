#pragma once

// What the X11 backend's files share: its records of windows and buttons, and the state behind
// TX11WindowBackend. Not for use outside toolkit/x11. One job per file: X11Backend.cpp the
// connection and the windows, X11Hints.cpp what the window manager is told, X11Input.cpp the mouse
// and the keys, X11Loop.cpp the event loop and its timers, X11Paint.cpp painting, X11MessageBox.cpp
// the message box.

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "desktop/x11/X11Desktop.h"
#include "desktop/x11/X11Guards.h"
#include "desktop/x11/X11Image.h"
#include "toolkit/TimerQueue.h"
#include "toolkit/Forms.h"
#include "toolkit/x11/X11Backend.h"
#include "toolkit/x11/X11Signals.h"
#include "toolkit/x11/X11Text.h"

// The loop's deadlines are wall-clock time, which a test's own timer clock does not move.
using TWallClock = std::chrono::steady_clock;

constexpr long kFormEvents = ExposureMask | KeyPressMask | KeyReleaseMask | ButtonPressMask | ButtonReleaseMask |
                             Button1MotionMask | StructureNotifyMask | FocusChangeMask;

// The window manager's atoms, interned in one round trip.
enum TAtom {
    aWmProtocols, aWmDeleteWindow, aNetWmName, aUtf8String, aNetWmIcon, aNetWmPid, aMotifWmHints,
    aNetWmWindowType, aNetWmWindowTypeNormal, aNetWmWindowTypeDialog, aNetWmState, aNetWmStateModal, aAtomCount
};

// _MOTIF_WM_HINTS: what the window manager lets the user do with the window, and what it draws.
enum : unsigned long {
    kMwmHintsFunctions = 1, kMwmHintsDecorations = 2,
    kMwmFuncResize = 2, kMwmFuncMove = 4, kMwmFuncMinimize = 8, kMwmFuncMaximize = 16, kMwmFuncClose = 32,
    kMwmDecorBorder = 2, kMwmDecorResizeH = 4, kMwmDecorTitle = 8, kMwmDecorMenu = 16, kMwmDecorMinimize = 32,
    kMwmDecorMaximize = 64,
};

// The keys the buttons answer to.
enum class TKey { Other, Enter, Escape, Space, Tab };
TKey KeyOf(Display* display, const XEvent& event);

// The dotted rectangle of the keyboard focus, inverting every other pixel as the platform's does.
void DrawFocusRect(const TPixelView& pixels, const TRect& r);

// How the mouse and Space work one push button: it looks pressed while the mouse holds it down over
// it or Space is held on it; coming up over it, or letting Space go, presses it.
struct TPush {
    bool Held = false;       // the mouse went down on the button and has not come up
    bool Inside = false;     // the held mouse is over the button
    bool SpaceDown = false;  // Space went down on the button and has not come up

    // The mouse's event for the button at bounds (its window's coordinates); true when it presses the
    // button. dirty becomes true when the button's look changes.
    bool TrackMouse(const XEvent& event, const TRect& bounds, bool& dirty);
    // The same for a key event.
    bool TrackSpace(const XEvent& event, TKey key, bool& dirty);
};

// Text drawn over a window's picture, with the top-left of its line.
struct TCaption {
    std::string Text;
    TPoint At;
};

// What painting a window keeps from one paint to the next, so that a repaint makes none of it anew.
struct TPaintKit {
    TBitmap Picture;  // the window's client area
    std::vector<TCaption> Captions;
    std::optional<ScopedXGC> Gc;
    // Where the server offers it, the pixels go through memory shared with it.
    std::unique_ptr<TX11SharedImage> Shared;
    bool SharedAsked = false;
};

// A form's window and what its buttons show of the mouse and the keyboard.
struct TFormRecord {
    TFormRecord(Display* display, Window window, TForm& form) : Form(&form), Handle(display, window) {}
    TForm* Form;
    ScopedXWindow Handle;
    std::unique_ptr<TX11Font> Font;
    TPaintKit Paint;
    std::string Title;  // the title last given the window
    bool Dirty = true;  // all of the window is to be painted
    TRect DirtyPart;    // a part of it is, in client coordinates
    TBitBtn* Focused = nullptr;  // the form's focused button while the window has the keyboard focus
    TBitBtn* Held = nullptr;     // the button the mouse went down on, until it comes up
    TPush Push;                  // the mouse on Held, Space on Focused
};

// The open message box: one line of text or more, a sign and an OK button.
struct TMessageBox {
    TMessageBox(Display* display, Window window) : Handle(display, window) {}
    ScopedXWindow Handle;
    std::vector<std::string> Lines;
    const TBitmap* Sign = nullptr;
    int32_t Width = 0;
    int32_t Height = 0;
    TRect Button;
    TPush Push;
    TPaintKit Paint;
    bool Dirty = true;
    bool Done = false;
};

struct TWatchedDescriptor {
    int Fd;
    std::function<void(bool readable)> Ready;
    bool Readable = false;  // the last wait found it readable
};

struct TX11WindowBackend::TImpl {
    // On a connection of its own, or on the desktop's.
    TImpl(const char* displayName, TTimerQueue::TNow clock);
    TImpl(TX11Desktop& desktop, TTimerQueue::TNow clock);
    TImpl(std::unique_ptr<ScopedXDisplay> own, TX11Desktop* desktop, TTimerQueue::TNow clock);

    Display* D() const { return X.Get(); }
    TFormRecord* RecordOf(Window window);

    // X11Hints.cpp: what the window manager is told.
    void InternAtoms();
    void SetTitle(Window window, const std::string& utf8);
    void SetCommonHints(Window window, int32_t width, int32_t height, bool fixedSize, TPoint position,
                        bool usePosition);
    void SetMotifHints(Window window, unsigned long functions, unsigned long decorations);
    void SetAtomProperty(Window window, TAtom property, TAtom value);
    void SetFormHints(Window window, const TForm& form);

    // X11Loop.cpp. The loop runs until done() holds, until passes or idle() returns true; idle is
    // asked when everything received is handled and nothing is due, just before the loop would wait.
    void Loop(const std::function<bool()>& done, std::optional<TWallClock::time_point> until,
              const std::function<bool()>& idle = {});
    void CloseForSignals();

    // X11Input.cpp, and the message box's in X11MessageBox.cpp
    void Dispatch(XEvent& event);
    void FormEvent(TFormRecord& record, XEvent& event);
    void BoxEvent(XEvent& event);

    // X11Paint.cpp, and the message box's in X11MessageBox.cpp
    void PaintDirty();
    // Paints what is marked for painting, and clears the mark.
    void PaintForm(TFormRecord& record);
    void PaintBox();
    // Puts area of the kit's picture on window, with its captions drawn over it through an off-screen
    // pixmap when it has any.
    void PutPicture(Window window, TPaintKit& kit, TX11Font& font, const TRect& area);
    // The graphics context the kit's copies to window go through, made at its first use.
    GC KitGc(Window window, TPaintKit& kit);
    // Sends part of the kit's picture to target, its top-left at at.
    void PutPart(Drawable target, TPaintKit& kit, const TRect& part, TPoint at);
    TX11Font& MessageFont();

    std::unique_ptr<ScopedXDisplay> OwnX;  // none when the connection is the desktop's
    ScopedXDisplay& X;
    TX11Desktop* Desktop;  // the one whose connection this is, which has the events for no window here
    int Screen;
    Window Root;
    Visual* ScreenVisual;
    int Depth;
    Colormap ScreenColormap;
    TX11PixelFormat PixelFormat;
    int32_t PixelsPerInch;  // the screen's, from the X resources
    Atom Atoms[aAtomCount] = {};
    std::string TitleLatin1;  // kept, so that a new title makes no allocation
    std::vector<TIconImage> Icon;
    std::map<TForm*, std::unique_ptr<TFormRecord>> Forms;
    std::map<TBitBtn*, TFormRecord*> Buttons;
    TTimerQueue Timers;
    std::vector<TWatchedDescriptor> Watched;
    TMessageBox* Box = nullptr;
    std::unique_ptr<TX11Font> BoxFont;
    std::unique_ptr<TBitmap> Signs[2];  // the message box's, made when first shown: failure, notice
    bool MainClosed = false;
    std::unique_ptr<TSignalPipe> Signals;
    int ClosingSignal = 0;
};
