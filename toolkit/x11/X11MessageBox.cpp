#include "toolkit/x11/X11BackendImpl.h"

#include <algorithm>
#include <cmath>

#include "base/Exception.h"

// Xlib's own headers last: their macros would rewrite names in ours.
#include <X11/Xutil.h>

namespace {

// The message box speaks in the system's face, as the platform's own box does.
constexpr char kMessageFont[] = "WenQuanYi Micro Hei,sans-serif:pixelsize=12";
constexpr int32_t kMessageWrap = 360;

// The message box's sign: for a failure a red disc with a white cross, for a notice a blue disc
// with a white "i".
std::unique_ptr<TBitmap> MakeSign(TMessageKind kind)
{
    const int32_t size = 32;
    auto sign = std::make_unique<TBitmap>();
    sign->SetSize(size, size);
    const TColor32 key = 0x00FF00FF;
    const bool notice = kind == TMessageKind::Notice;
    const TColor32 rim = notice ? 0x00003C80 : 0x00800000;
    const TColor32 disc = notice ? 0x002060D0 : 0x00E02020;
    const TPixelView p = sign->Pixels();
    for (int32_t y = 0; y < size; ++y) {
        for (int32_t x = 0; x < size; ++x) {
            const double dx = x + 0.5 - size / 2.0;
            const double dy = y + 0.5 - size / 2.0;
            const double radius = std::sqrt(dx * dx + dy * dy);
            bool white = false;
            if (notice) {
                // The letter's dot above, its stem below.
                const double fromDot = std::sqrt(dx * dx + (dy + 7.0) * (dy + 7.0));
                white = fromDot < 2.2 || (std::fabs(dx) < 1.8 && dy > -2.5 && dy < 9.0);
            } else {
                const double fromDiagonal = std::min(std::fabs(dx - dy), std::fabs(dx + dy)) / std::sqrt(2.0);
                white = fromDiagonal < 1.8 && std::fabs(dx) < 7.5 && std::fabs(dy) < 7.5;
            }
            if (radius > 15.0) {
                p.At(x, y) = key;
            } else if (radius > 14.0) {
                p.At(x, y) = rim;
            } else {
                p.At(x, y) = white ? 0x00FFFFFF : disc;
            }
        }
    }
    sign->SetTransparentColor(key);
    sign->SetTransparent(true);
    return sign;
}

// Words of text in lines no wider than width, breaking at spaces and at line ends.
std::vector<std::string> WrapText(TX11Font& font, const std::string& text, int32_t width)
{
    std::vector<std::string> lines;
    size_t start = 0;
    while (start <= text.size()) {
        const size_t end = std::min(text.find('\n', start), text.size());
        std::string line;
        size_t word = start;
        while (word < end) {
            const size_t space = std::min(text.find(' ', word), end);
            const std::string next = text.substr(word, space - word);
            std::string joined = line;
            if (!joined.empty()) {
                joined += ' ';
            }
            joined += next;
            if (!line.empty() && font.TextWidth(joined) > width) {
                lines.push_back(line);
                line = next;
            } else {
                line = joined;
            }
            word = space + 1;
        }
        lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

}  // namespace

TX11Font& TX11WindowBackend::TImpl::MessageFont()
{
    if (!BoxFont) {
        BoxFont = std::make_unique<TX11Font>(D(), Screen, kMessageFont);
    }
    return *BoxFont;
}

void TX11WindowBackend::TImpl::BoxEvent(XEvent& event)
{
    TMessageBox& box = *Box;
    const TKey key = KeyOf(D(), event);
    switch (event.type) {
    case Expose:
        box.Dirty = box.Dirty || event.xexpose.count == 0;
        return;
    case DestroyNotify:
        if (event.xdestroywindow.window == box.Handle.Get()) {
            box.Handle.Release();
            box.Done = true;
        }
        return;
    case ClientMessage:
        box.Done = box.Done || (event.xclient.message_type == Atoms[aWmProtocols] &&
                                static_cast<Atom>(event.xclient.data.l[0]) == Atoms[aWmDeleteWindow]);
        return;
    case KeyPress:
        if (key == TKey::Enter || key == TKey::Escape) {
            box.Done = true;
            return;
        }
        break;
    default:
        break;
    }
    if (box.Push.TrackMouse(event, box.Button, box.Dirty) || box.Push.TrackSpace(event, key, box.Dirty)) {
        box.Done = true;
    }
}

void TX11WindowBackend::TImpl::PaintBox()
{
    TMessageBox& box = *Box;
    TX11Font& font = MessageFont();
    TPaintKit& kit = box.Paint;
    TBitmap& picture = kit.Picture;
    picture.SetSize(box.Width, box.Height);
    picture.Canvas()->FillRect(Bounds(0, 0, box.Width, box.Height), clBtnFace);
    picture.Canvas()->Draw(12, 12, box.Sign);
    std::vector<TCaption>& captions = kit.Captions;
    captions.clear();
    const int32_t lineHeight = font.Height();
    const int32_t textHeight = lineHeight * static_cast<int32_t>(box.Lines.size());
    int32_t top = 12 + std::max(0, (32 - textHeight) / 2);
    for (const std::string& line : box.Lines) {
        captions.push_back(TCaption{line, Point(12 + 32 + 12, top)});
        top += lineHeight;
    }
    // The only button has the focus, and so the default frame and the focus rectangle.
    TButtonLook look;
    look.Focused = look.Default = true;
    look.Pressed = (box.Push.Held && box.Push.Inside) || box.Push.SpaceDown;
    const std::string ok = "OK";
    const int32_t w = box.Button.Width();
    const int32_t h = box.Button.Height();
    TBitmap face;
    face.SetSize(w, h);
    const TPoint at = PaintButtonFace(*face.Canvas(), nullptr, w, h, look, font.TextWidth(ok), lineHeight);
    DrawFocusRect(face.Pixels(), Rect(3, 3, w - 3, h - 3));
    picture.Canvas()->CopyRect(box.Button, *face.Canvas(), Bounds(0, 0, w, h));
    captions.push_back(TCaption{ok, Point(box.Button.Left + at.X, box.Button.Top + at.Y)});
    PutPicture(box.Handle.Get(), kit, font, Bounds(0, 0, box.Width, box.Height));
}

void TX11WindowBackend::ShowMessageBox(const std::string& title, const std::string& text, TMessageKind kind)
{
    if (MessageBoxHook) {
        MessageBoxHook(title, text);
        return;
    }
    TImpl& x = *impl_;
    // One box at a time: the application counts the failures that come while one is open.
    if (x.Box) {
        return;
    }
    std::unique_ptr<TBitmap>& sign = x.Signs[static_cast<size_t>(kind)];
    if (!sign) {
        sign = MakeSign(kind);
    }
    TX11Font& font = x.MessageFont();
    std::vector<std::string> lines = WrapText(font, text, kMessageWrap);
    int32_t textWidth = 0;
    for (const std::string& line : lines) {
        textWidth = std::max(textWidth, font.TextWidth(line));
    }
    const int32_t textHeight = font.Height() * static_cast<int32_t>(lines.size());
    const int32_t width = std::max(12 + 32 + 12 + textWidth + 16, 75 + 2 * 12);
    const int32_t height = 12 + std::max(32, textHeight) + 14 + 23 + 12;

    // Over the middle of the main window when it is on the screen, else of the screen.
    TRect over = Bounds(0, 0, DisplayWidth(x.D(), x.Screen), DisplayHeight(x.D(), x.Screen));
    Window owner = None;
    if (TForm* main = Application->MainForm()) {
        if (auto it = x.Forms.find(main); it != x.Forms.end()) {
            owner = it->second->Handle.Get();
            XWindowAttributes attributes{};
            Window child = None;
            int left = 0;
            int top = 0;
            if (owner != None && XGetWindowAttributes(x.D(), owner, &attributes) &&
                attributes.map_state == IsViewable &&
                XTranslateCoordinates(x.D(), owner, x.Root, 0, 0, &left, &top, &child)) {
                over = Bounds(left, top, attributes.width, attributes.height);
            }
        }
    }
    const TPoint at = Point(over.Left + (over.Width() - width) / 2, over.Top + (over.Height() - height) / 2);

    XSetWindowAttributes attributes{};
    attributes.background_pixel = x.PixelFormat.ToPixel(clBtnFace);
    attributes.event_mask = kFormEvents;
    // The box is the open one until this call returns, however it returns; then its window goes.
    struct TOpenBox {
        TImpl& X;
        std::unique_ptr<TMessageBox> Box;
        ~TOpenBox()
        {
            X.Box = nullptr;
            Box.reset();
            // Waits for the server, so that once we return no other client sees the box any more.
            XSync(X.D(), False);
        }
    } open{x, std::make_unique<TMessageBox>(
                  x.D(), XCreateWindow(x.D(), x.Root, at.X, at.Y, static_cast<unsigned>(width),
                                       static_cast<unsigned>(height), 0, CopyFromParent, InputOutput, CopyFromParent,
                                       CWBackPixel | CWEventMask, &attributes))};
    TMessageBox& box = *open.Box;
    box.Lines = std::move(lines);
    box.Sign = sign.get();
    box.Width = width;
    box.Height = height;
    box.Button = Bounds((width - 75) / 2, height - 12 - 23, 75, 23);
    const Window window = box.Handle.Get();
    x.SetCommonHints(window, width, height, true, at, true);
    x.SetMotifHints(window, kMwmFuncMove | kMwmFuncClose, kMwmDecorBorder | kMwmDecorTitle | kMwmDecorMenu);
    x.SetAtomProperty(window, aNetWmWindowType, aNetWmWindowTypeDialog);
    x.SetAtomProperty(window, aNetWmState, aNetWmStateModal);
    if (owner != None) {
        XSetTransientForHint(x.D(), window, owner);
    }
    x.SetTitle(window, title);
    XMapRaised(x.D(), window);
    x.X.Check("Showing a message");
    x.Box = &box;
    x.Loop([&box, &x] { return box.Done || x.MainClosed; }, std::nullopt);
}
