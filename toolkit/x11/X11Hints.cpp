#include "toolkit/x11/X11BackendImpl.h"

#include <unistd.h>

#include <cctype>

// Xlib's own headers last: their macros would rewrite names in ours.
#include <X11/Xatom.h>

// What the window manager is told of each window: its name, size, place and kind, what the user
// may do with it, and the program's icon.

namespace {

const char* const kAtomNames[aAtomCount] = {
    "WM_PROTOCOLS", "WM_DELETE_WINDOW", "_NET_WM_NAME", "UTF8_STRING", "_NET_WM_ICON", "_NET_WM_PID",
    "_MOTIF_WM_HINTS", "_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_NORMAL", "_NET_WM_WINDOW_TYPE_DIALOG",
    "_NET_WM_STATE", "_NET_WM_STATE_MODAL",
};

// _NET_WM_ICON: each image as its width, its height and its ARGB pixels row by row. 32-bit
// properties travel as longs, whatever their width on this machine.
std::vector<unsigned long> IconProperty(const std::vector<TIconImage>& images)
{
    std::vector<unsigned long> data;
    for (const TIconImage& image : images) {
        data.push_back(static_cast<unsigned long>(image.Argb.Width()));
        data.push_back(static_cast<unsigned long>(image.Argb.Height()));
        for (int32_t y = 0; y < image.Argb.Height(); ++y) {
            for (int32_t x = 0; x < image.Argb.Width(); ++x) {
                data.push_back(image.Argb.At(x, y));
            }
        }
    }
    return data;
}

// utf8 as Latin-1 into latin1 when every character is in Latin-1; false, and latin1 unspecified, if not.
bool ToLatin1(const std::string& utf8, std::string& latin1)
{
    latin1.clear();
    for (size_t i = 0; i < utf8.size(); ++i) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        if (lead < 0x80) {
            latin1.push_back(static_cast<char>(lead));
            continue;
        }
        // U+0080 to U+00FF are the two-byte sequences that begin with C2 or C3.
        if ((lead != 0xC2 && lead != 0xC3) || i + 1 >= utf8.size() ||
            (static_cast<unsigned char>(utf8[i + 1]) & 0xC0) != 0x80) {
            return false;
        }
        latin1.push_back(static_cast<char>(((lead & 0x03) << 6) | (static_cast<unsigned char>(utf8[++i]) & 0x3F)));
    }
    return true;
}

}  // namespace

void TX11WindowBackend::TImpl::InternAtoms()
{
    XInternAtoms(D(), const_cast<char**>(kAtomNames), aAtomCount, False, Atoms);
}

void TX11WindowBackend::TImpl::SetTitle(Window window, const std::string& utf8)
{
    XChangeProperty(D(), window, Atoms[aNetWmName], Atoms[aUtf8String], 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(utf8.data()), static_cast<int>(utf8.size()));
    // The classic name for older window managers: Latin-1 where the text allows, which needs no
    // converter of the locale's; else compound text.
    if (ToLatin1(utf8, TitleLatin1)) {
        XChangeProperty(D(), window, XA_WM_NAME, XA_STRING, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(TitleLatin1.data()),
                        static_cast<int>(TitleLatin1.size()));
        return;
    }
    char* list[] = {const_cast<char*>(utf8.c_str())};
    XTextProperty text{};
    if (Xutf8TextListToTextProperty(D(), list, 1, XStdICCTextStyle, &text) >= Success) {
        XSetWMName(D(), window, &text);
        XFree(text.value);
    } else {
        // Without a converter for this locale the name goes as UTF-8, which most readers take too.
        XChangeProperty(D(), window, XA_WM_NAME, Atoms[aUtf8String], 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(utf8.data()), static_cast<int>(utf8.size()));
    }
}

void TX11WindowBackend::TImpl::SetCommonHints(Window window, int32_t width, int32_t height, bool fixedSize,
                                              TPoint position, bool usePosition)
{
    XSizeHints size{};
    size.flags = PSize | PWinGravity;
    size.width = width;
    size.height = height;
    // North-west gravity: the position is the frame's top-left corner, as a window's is on Windows.
    size.win_gravity = NorthWestGravity;
    if (usePosition) {
        size.flags |= PPosition | USPosition;
        size.x = position.X;
        size.y = position.Y;
    }
    if (fixedSize) {
        size.flags |= PMinSize | PMaxSize;
        size.min_width = size.max_width = width;
        size.min_height = size.max_height = height;
    }
    XWMHints wm{};
    wm.flags = InputHint | StateHint;
    wm.input = True;
    wm.initial_state = NormalState;
    const std::string& name = Application->Title();
    std::string className = name;
    if (!className.empty()) {
        className[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(className[0])));
    }
    XClassHint classHint{const_cast<char*>(name.c_str()), const_cast<char*>(className.c_str())};
    // Also names the machine, which _NET_WM_PID needs beside it.
    XSetWMProperties(D(), window, nullptr, nullptr, nullptr, 0, &size, &wm, &classHint);
    Atom protocols[] = {Atoms[aWmDeleteWindow]};
    XSetWMProtocols(D(), window, protocols, 1);
    const unsigned long pid = static_cast<unsigned long>(getpid());
    XChangeProperty(D(), window, Atoms[aNetWmPid], XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&pid), 1);
    if (!Icon.empty()) {
        const std::vector<unsigned long> data = IconProperty(Icon);
        XChangeProperty(D(), window, Atoms[aNetWmIcon], XA_CARDINAL, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(data.data()), static_cast<int>(data.size()));
    }
}

void TX11WindowBackend::TImpl::SetMotifHints(Window window, unsigned long functions, unsigned long decorations)
{
    const unsigned long hints[5] = {kMwmHintsFunctions | kMwmHintsDecorations, functions, decorations, 0, 0};
    XChangeProperty(D(), window, Atoms[aMotifWmHints], Atoms[aMotifWmHints], 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(hints), 5);
}

void TX11WindowBackend::TImpl::SetAtomProperty(Window window, TAtom property, TAtom value)
{
    XChangeProperty(D(), window, Atoms[property], XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&Atoms[value]), 1);
}

void TX11WindowBackend::TImpl::SetFormHints(Window window, const TForm& form)
{
    const bool sizeable = form.BorderStyle() == bsSizeable;
    SetCommonHints(window, form.ClientWidth(), form.ClientHeight(), !sizeable, form.Position(), true);
    unsigned long functions = kMwmFuncMove;
    unsigned long decorations = kMwmDecorBorder | kMwmDecorTitle;
    if (form.BorderIcons() & biSystemMenu) {
        functions |= kMwmFuncClose;
        decorations |= kMwmDecorMenu;
    }
    if (form.BorderIcons() & biMinimize) {
        functions |= kMwmFuncMinimize;
        decorations |= kMwmDecorMinimize;
    }
    if (sizeable) {
        functions |= kMwmFuncResize;
        decorations |= kMwmDecorResizeH;
        if (form.BorderIcons() & biMaximize) {
            functions |= kMwmFuncMaximize;
            decorations |= kMwmDecorMaximize;
        }
    }
    SetMotifHints(window, functions, decorations);
    SetAtomProperty(window, aNetWmWindowType, aNetWmWindowTypeNormal);
    SetTitle(window, form.Caption());
}
