#include "toolkit/win32/Win32Backend.h"

#include <map>
#include <memory>
#include <vector>

#include "desktop/win32/Win32Desktop.h"
#include "toolkit/Forms.h"

#include <commctrl.h>
#include "base/Exception.h"

namespace {

const wchar_t kFormClass[] = L"TForm";
const wchar_t kTimerClass[] = L"TTimerWindow";

struct TFormRecord {
    TForm* Form = nullptr;
    HWND Handle = nullptr;
    ScopedGdiObject<HFONT> Font;     // the form's own face, for Latin text
    ScopedGdiObject<HFONT> CjkFont;  // for text the form's face cannot draw, such as Chinese
    TBitmap Buffer;                  // the client area painted off the screen, kept from one paint to the next
    std::wstring Caption;            // the title the window was given last
    std::wstring Scratch;            // the next title, converted into storage kept for it
};

bool IsAscii(const std::wstring& text)
{
    for (wchar_t c : text) {
        if (c > 0x7F) {
            return false;
        }
    }
    return true;
}

struct TButtonRecord {
    TBitBtn* Button = nullptr;
    HWND Handle = nullptr;
    TFormRecord* Form = nullptr;
    // What the button was last given, so that it is given it again, and repainted, only when it changes.
    std::string Caption;
    TBitBtnKind Kind = bkCustom;
};

TFormRecord* RecordOf(HWND hwnd) { return reinterpret_cast<TFormRecord*>(::GetWindowLongPtrW(hwnd, GWLP_USERDATA)); }

HDC DcOf(TBitmap& bitmap) { return dynamic_cast<TWin32Surface&>(*bitmap.Canvas()->Handle()).Dc(); }

// The button face in the classic style: a raised edge, a black frame when it is the default,
// the glyph left of the caption and both centred, a focus rectangle when focused.
void PaintButton(const DRAWITEMSTRUCT& item, TButtonRecord& record)
{
    TBitBtn& button = *record.Button;
    const int32_t w = item.rcItem.right - item.rcItem.left;
    const int32_t h = item.rcItem.bottom - item.rcItem.top;
    TBitmap face;
    face.SetSize(w, h);
    TCanvas& c = *face.Canvas();
    const bool pressed = (item.itemState & ODS_SELECTED) != 0;
    const bool focused = (item.itemState & ODS_FOCUS) != 0;
    const bool disabled = (item.itemState & ODS_DISABLED) != 0;
    TForm* form = record.Form->Form;
    TButtonLook look;
    look.Pressed = pressed;
    look.Focused = focused;
    look.Default = form && form->DefaultButton() == &button;
    look.Disabled = disabled;
    look.Spacing = button.Spacing();
    const std::wstring text = WideFromUtf8(button.Caption());
    HDC dc = DcOf(face);
    ScopedSelectObject font(dc, IsAscii(text) ? record.Form->Font.Get() : record.Form->CjkFont.Get());
    SIZE extent{0, 0};
    ::GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &extent);
    const TPoint at = PaintButtonFace(c, disabled ? button.DisabledGlyph() : button.Glyph(), w, h, look, extent.cx,
                                      extent.cy);
    ::SetBkMode(dc, TRANSPARENT);
    ::SetTextColor(dc, disabled ? RGB(128, 128, 128) : RGB(0, 0, 0));
    ::TextOutW(dc, at.X, at.Y, text.c_str(), static_cast<int>(text.size()));
    // The dotted rectangle only where the system shows focus (it may hide it until a key is used).
    if (focused && (item.itemState & ODS_NOFOCUSRECT) == 0) {
        RECT focus{4, 4, w - 4, h - 4};
        ::DrawFocusRect(dc, &focus);
    }
    ::GdiFlush();
    ::BitBlt(item.hDC, item.rcItem.left, item.rcItem.top, w, h, dc, 0, 0, SRCCOPY);
}

// Pixels of a bitmap as 32-bit colours, top row first; empty when they cannot be read.
std::vector<TColor32> ReadBitmap(HBITMAP bitmap, int32_t width, int32_t height)
{
    std::vector<TColor32> pixels(static_cast<size_t>(width) * static_cast<size_t>(height));
    BITMAPINFO info = TopDownInfo(width, height);
    ScopedGetDC screen(nullptr);
    if (!bitmap || ::GetDIBits(screen.Get(), bitmap, 0, static_cast<UINT>(height), pixels.data(), &info,
                               DIB_RGB_COLORS) != height) {
        pixels.clear();
    }
    return pixels;
}

// The small icon the system would make from icon, the same pixels with an alpha channel: opaque where
// its mask shows the icon, clear elsewhere. Wine draws a caption icon that has no alpha channel by a
// road that asks its server three times for the display devices, on every repaint of the caption,
// which is every tick; this one it draws without. Null where the icon cannot be read, or has
// pixels that invert what lies beneath, which an alpha channel cannot show.
HICON SmallIconWithAlpha(HICON icon)
{
    const int32_t w = ::GetSystemMetrics(SM_CXSMICON);
    const int32_t h = ::GetSystemMetrics(SM_CYSMICON);
    HICON small = static_cast<HICON>(::CopyImage(icon, IMAGE_ICON, w, h, LR_COPYFROMRESOURCE));
    if (!small) {
        return nullptr;
    }
    ICONINFO parts{};
    const bool read = ::GetIconInfo(small, &parts) != 0;
    ScopedGdiObject<HBITMAP> colour(read ? parts.hbmColor : nullptr);
    ScopedGdiObject<HBITMAP> mask(read ? parts.hbmMask : nullptr);
    ::DestroyIcon(small);
    const std::vector<TColor32> image = ReadBitmap(colour.Get(), w, h);
    const std::vector<TColor32> shown = ReadBitmap(mask.Get(), w, h);
    if (image.empty() || shown.empty()) {
        return nullptr;
    }
    BITMAPINFO info = TopDownInfo(w, h);
    void* bits = nullptr;
    ScopedGdiObject<HBITMAP> withAlpha(::CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
    if (!withAlpha.Get() || !bits) {
        return nullptr;
    }
    auto* to = static_cast<TColor32*>(bits);
    for (size_t i = 0; i < image.size(); ++i) {
        const TColor32 colour32 = image[i] & 0xffffff;
        const bool clear = (shown[i] & 0xffffff) != 0;
        if ((image[i] >> 24) != 0 || (clear && colour32 != 0)) {
            return nullptr;  // it has an alpha channel already, or a pixel that inverts
        }
        to[i] = clear ? 0 : colour32 | 0xff000000u;
    }
    ICONINFO made{TRUE, 0, 0, mask.Get(), withAlpha.Get()};
    return ::CreateIconIndirect(&made);
}

// Paints part of the form's client area through dc: only that part is painted, into the buffer kept
// from one paint to the next, and copied; the rest of the window shows as it was.
void PaintPart(TFormRecord& record, HDC dc, const TRect& part)
{
    struct TJob {
        TFormRecord& Record;
        HDC Dc;
        const TRect& Part;
    } job{record, dc, part};
    // The handler holds one reference, so that it is stored without a heap allocation.
    Application->Call([&job] {
        TForm& form = *job.Record.Form;
        TBitmap& buffer = job.Record.Buffer;
        buffer.SetSize(form.ClientWidth(), form.ClientHeight());
        const TRect& r = job.Part;
        form.PaintContent(*buffer.Canvas(), r);
        ::GdiFlush();
        ::BitBlt(job.Dc, r.Left, r.Top, r.Width(), r.Height(), DcOf(buffer), r.Left, r.Top, SRCCOPY);
    });
}

// Windows 10's calls for a window's own scale, looked up at run time so that the program still starts
// on the systems before them, where every window has the system's scale.
struct TDpiCalls {
    UINT(WINAPI* GetDpiForWindow)(HWND) = nullptr;
    BOOL(WINAPI* AdjustWindowRectExForDpi)(RECT*, DWORD, BOOL, DWORD, UINT) = nullptr;
};

const TDpiCalls& DpiCalls()
{
    static const TDpiCalls calls = [] {
        TDpiCalls found;
        if (HMODULE user32 = ::GetModuleHandleW(L"user32.dll")) {
            // Through void*, as GetProcAddress's answer is meant to be cast to the function's own type.
            found.GetDpiForWindow =
                reinterpret_cast<decltype(found.GetDpiForWindow)>(reinterpret_cast<void*>(
                    ::GetProcAddress(user32, "GetDpiForWindow")));
            found.AdjustWindowRectExForDpi =
                reinterpret_cast<decltype(found.AdjustWindowRectExForDpi)>(reinterpret_cast<void*>(
                    ::GetProcAddress(user32, "AdjustWindowRectExForDpi")));
        }
        return found;
    }();
    return calls;
}

// The window's size for a client area of the form's size, with a frame and caption of the form's
// scale for those styles.
SIZE FrameSize(const TForm& form, DWORD style, DWORD exStyle)
{
    RECT frame{0, 0, form.ClientWidth(), form.ClientHeight()};
    if (!DpiCalls().AdjustWindowRectExForDpi ||
        !DpiCalls().AdjustWindowRectExForDpi(&frame, style, FALSE, exStyle, static_cast<UINT>(form.PixelsPerInch()))) {
        ::AdjustWindowRectEx(&frame, style, FALSE, exStyle);
    }
    return SIZE{frame.right - frame.left, frame.bottom - frame.top};
}

// Sizes the window, its top-left at at, so that its client area is the form's; where the system's
// frame came out other than it said (a caption of another size), the window is sized again by what
// was missed.
void FitWindowToForm(HWND hwnd, const TForm& form, POINT at)
{
    const SIZE size = FrameSize(form, static_cast<DWORD>(::GetWindowLongW(hwnd, GWL_STYLE)),
                                static_cast<DWORD>(::GetWindowLongW(hwnd, GWL_EXSTYLE)));
    const UINT flags = SWP_NOZORDER | SWP_NOACTIVATE;
    ::SetWindowPos(hwnd, nullptr, at.x, at.y, size.cx, size.cy, flags);
    RECT client{};
    ::GetClientRect(hwnd, &client);
    const LONG missingX = form.ClientWidth() - client.right;
    const LONG missingY = form.ClientHeight() - client.bottom;
    if (missingX != 0 || missingY != 0) {
        ::SetWindowPos(hwnd, nullptr, at.x, at.y, size.cx + missingX, size.cy + missingY, flags);
    }
}

}  // namespace

struct TWin32WindowBackend::TImpl {
    TWin32WindowBackend* Owner = nullptr;
    HINSTANCE Instance = ::GetModuleHandleW(nullptr);
    HWND TimerWindow = nullptr;
    std::map<TForm*, std::unique_ptr<TFormRecord>> Forms;
    std::map<TBitBtn*, std::unique_ptr<TButtonRecord>> Buttons;
    std::map<UINT_PTR, TTimer*> Timers;
    UINT_PTR NextTimerId = 1;
    bool MainClosed = false;
    int32_t PixelsPerInch = 96;  // the system's, as the program started

    // The form's faces at its scale, given to its buttons.
    void MakeFonts(TFormRecord& record);
    // The form laid out for ppi, its window's top-left at at; its buttons follow.
    void Rescale(TFormRecord& record, int32_t ppi, POINT at);
    HWND HandleOf(const TBitBtn* button) const;
    // The button whose window is hwnd; null for any other window.
    TBitBtn* ButtonAt(HWND hwnd) const;

    static LRESULT FormProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
    static LRESULT TimerProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
    TImpl* Self() { return this; }
};

namespace {

TWin32WindowBackend::TImpl* active = nullptr;

// The window procedure user32 calls: no exception may unwind through its frames, which have no
// unwind information for it, so what escapes Proc is shown, or said on stderr, and the message
// counts as handled.
template <LRESULT (*Proc)(HWND, UINT, WPARAM, LPARAM)>
LRESULT CALLBACK Catching(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam)
{
    try {
        return Proc(hwnd, message, wparam, lparam);
    } catch (...) {
        Application->HandleException();
        return 0;
    }
}

}  // namespace

LRESULT TWin32WindowBackend::TImpl::FormProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam)
{
    TFormRecord* record = RecordOf(hwnd);
    if (!record || !active) {
        return ::DefWindowProcW(hwnd, message, wparam, lparam);
    }
    TForm& form = *record->Form;
    switch (message) {
    case WM_ERASEBKGND:
        return 1;  // PaintContent covers every pixel
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = ::BeginPaint(hwnd, &ps);
        const RECT& r = ps.rcPaint;
        const TRect client = Bounds(0, 0, form.ClientWidth(), form.ClientHeight());
        const TRect part = Intersection(Rect(r.left, r.top, r.right, r.bottom), client);
        if (!part.IsEmpty()) {
            PaintPart(*record, dc, part);
        }
        // The window can be wider than the form, where the system keeps it wide enough for its
        // caption's buttons: that strip shows the form's face.
        ::ExcludeClipRect(dc, client.Left, client.Top, client.Right, client.Bottom);
        const TColor32 face = form.Color();
        ScopedGdiObject<HBRUSH> brush(::CreateSolidBrush(RGB(RedOf(face), GreenOf(face), BlueOf(face))));
        ::FillRect(dc, &ps.rcPaint, brush.Get());
        ::EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_SETFOCUS:
        // As in a dialog, the keyboard focus goes on to the form's focused button.
        if (HWND button = active->HandleOf(form.FocusedButton())) {
            ::SetFocus(button);
            return 0;
        }
        break;
    case WM_ACTIVATE:
        // The button that had the focus has it again when the window comes back.
        if (LOWORD(wparam) == WA_INACTIVE) {
            if (TBitBtn* focused = active->ButtonAt(::GetFocus())) {
                form.SetFocusedButton(focused);
            }
        }
        break;
    case WM_DPICHANGED: {
        // Moved to a monitor of another scale, or the scale changed: laid out anew at the place the
        // system suggests.
        const auto* suggested = reinterpret_cast<const RECT*>(lparam);
        active->Rescale(*record, LOWORD(wparam), POINT{suggested->left, suggested->top});
        return 0;
    }
    case WM_DRAWITEM: {
        const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lparam);
        if (TBitBtn* button = active->ButtonAt(item->hwndItem)) {
            TButtonRecord& drawn = *active->Buttons.at(button);
            Application->Call([&] { PaintButton(*item, drawn); });
            return TRUE;
        }
        break;
    }
    case WM_COMMAND:
        // An owner-drawn button reports a quick second press as a double click; it is a press too.
        if (HIWORD(wparam) == BN_CLICKED || HIWORD(wparam) == BN_DOUBLECLICKED) {
            if (TBitBtn* button = active->ButtonAt(reinterpret_cast<HWND>(lparam))) {
                button->Click();
                return 0;
            }
        }
        break;
    case WM_CLOSE:
        form.Close();
        return 0;
    case WM_DISPLAYCHANGE:
        ScreenChanged();
        break;
    case WM_QUERYENDSESSION:
        return TRUE;
    case WM_ENDSESSION:
        // The session ends once this returns, and the process with it: the form closes now, as a
        // close by the user does. A session end called off leaves it running.
        if (wparam) {
            form.Close();
        }
        return 0;
    case WM_DESTROY:
        if (Application->MainForm() == &form) {
            active->MainClosed = true;
            ::PostQuitMessage(0);
        }
        return 0;
    default:
        break;
    }
    return ::DefWindowProcW(hwnd, message, wparam, lparam);
}

LRESULT TWin32WindowBackend::TImpl::TimerProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam)
{
    if (message == WM_TIMER && active) {
        // Once the main window has closed no tick runs, so nothing freed at close is touched.
        auto it = active->Timers.find(wparam);
        if (it != active->Timers.end() && !active->MainClosed) {
            it->second->Tick();
        }
        return 0;
    }
    return ::DefWindowProcW(hwnd, message, wparam, lparam);
}

TWin32WindowBackend::TWin32WindowBackend() : impl_(std::make_unique<TImpl>())
{
    impl_->Owner = this;
    active = impl_.get();
    {
        ScopedGetDC screen(nullptr);
        const int ppi = screen.Get() ? ::GetDeviceCaps(screen.Get(), LOGPIXELSY) : 0;
        impl_->PixelsPerInch = ppi > 0 ? ppi : 96;
    }
    INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_STANDARD_CLASSES};
    ::InitCommonControlsEx(&controls);
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = Catching<TImpl::FormProc>;
    wc.hInstance = impl_->Instance;
    wc.lpszClassName = kFormClass;
    wc.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
    wc.hIcon = ::LoadIconW(impl_->Instance, MAKEINTRESOURCEW(1));
    if (!wc.hIcon) {
        wc.hIcon = ::LoadIconW(nullptr, IDI_APPLICATION);
    }
    // Made once: the class stays registered for the process's life, and with it its small icon.
    static const HICON smallIcon = SmallIconWithAlpha(wc.hIcon);
    wc.hIconSm = smallIcon;
    ::RegisterClassExW(&wc);
    WNDCLASSEXW tc{};
    tc.cbSize = sizeof(tc);
    tc.lpfnWndProc = Catching<TImpl::TimerProc>;
    tc.hInstance = impl_->Instance;
    tc.lpszClassName = kTimerClass;
    ::RegisterClassExW(&tc);
    impl_->TimerWindow = ::CreateWindowExW(0, kTimerClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                           impl_->Instance, nullptr);
}

TWin32WindowBackend::~TWin32WindowBackend()
{
    for (auto& entry : impl_->Timers) {
        ::KillTimer(impl_->TimerWindow, entry.first);
    }
    if (impl_->TimerWindow) {
        ::DestroyWindow(impl_->TimerWindow);
    }
    for (auto& entry : impl_->Forms) {
        if (entry.second->Handle) {
            ::SetWindowLongPtrW(entry.second->Handle, GWLP_USERDATA, 0);
            ::DestroyWindow(entry.second->Handle);
        }
    }
    if (active == impl_.get()) {
        active = nullptr;
    }
}

void TWin32WindowBackend::CreateFormWindow(TForm& form)
{
    auto record = std::make_unique<TFormRecord>();
    record->Form = &form;
    DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_CLIPCHILDREN;
    if (form.BorderIcons() & biSystemMenu) {
        style |= WS_SYSMENU;
    }
    if (form.BorderIcons() & biMinimize) {
        style |= WS_MINIMIZEBOX;
    }
    if (form.BorderStyle() == bsSizeable) {
        style |= WS_THICKFRAME;
        if (form.BorderIcons() & biMaximize) {
            style |= WS_MAXIMIZEBOX;
        }
    }
    record->Caption = WideFromUtf8(form.Caption());
    const SIZE size = FrameSize(form, style, 0);
    record->Handle = ::CreateWindowExW(0, kFormClass, record->Caption.c_str(), style, form.Position().X,
                                       form.Position().Y, size.cx, size.cy, nullptr, nullptr, impl_->Instance,
                                       nullptr);
    if (!record->Handle) {
        ThrowLastError("The window cannot be made");
    }
    // Opened on a monitor of another scale than the system's, the window is laid out for that one.
    if (DpiCalls().GetDpiForWindow) {
        form.ScaleTo(static_cast<int32_t>(DpiCalls().GetDpiForWindow(record->Handle)));
    }
    FitWindowToForm(record->Handle, form, POINT{form.Position().X, form.Position().Y});
    impl_->MakeFonts(*record);
    ::SetWindowLongPtrW(record->Handle, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(record.get()));
    form.BackendData = record.get();
    impl_->Forms[&form] = std::move(record);
}

void TWin32WindowBackend::TImpl::MakeFonts(TFormRecord& record)
{
    const TForm& form = *record.Form;
    const std::wstring face = WideFromUtf8(form.FontName());
    record.Font.Reset(::CreateFontW(form.FontHeight(), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                                    OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_SWISS,
                                    face.c_str()));
    // The form's face has no Chinese glyphs; a CJK face of the same height, unsmoothed so its thin
    // strokes stay black at this size, draws the captions whatever the system's code page.
    record.CjkFont.Reset(::CreateFontW(form.FontHeight() - 1, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE,
                                       GB2312_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, NONANTIALIASED_QUALITY,
                                       DEFAULT_PITCH | FF_SWISS, L"WenQuanYi Micro Hei"));
    for (auto& entry : Buttons) {
        if (entry.second->Form == &record) {
            ::SendMessageW(entry.second->Handle, WM_SETFONT, reinterpret_cast<WPARAM>(record.Font.Get()), FALSE);
        }
    }
}

void TWin32WindowBackend::TImpl::Rescale(TFormRecord& record, int32_t ppi, POINT at)
{
    TForm& form = *record.Form;
    form.ScaleTo(ppi);
    MakeFonts(record);
    for (auto& entry : Buttons) {
        if (entry.second->Form == &record) {
            const TBitBtn& button = *entry.first;
            ::MoveWindow(entry.second->Handle, button.Left(), button.Top(), button.Width(), button.Height(), FALSE);
        }
    }
    FitWindowToForm(record.Handle, form, at);
    ::RedrawWindow(record.Handle, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN);
}

HWND TWin32WindowBackend::TImpl::HandleOf(const TBitBtn* button) const
{
    const auto it = Buttons.find(const_cast<TBitBtn*>(button));
    return it == Buttons.end() ? nullptr : it->second->Handle;
}

TBitBtn* TWin32WindowBackend::TImpl::ButtonAt(HWND hwnd) const
{
    if (!hwnd) {
        return nullptr;
    }
    for (const auto& entry : Buttons) {
        if (entry.second->Handle == hwnd) {
            return entry.first;
        }
    }
    return nullptr;
}

void TWin32WindowBackend::DestroyFormWindow(TForm& form)
{
    auto it = impl_->Forms.find(&form);
    if (it == impl_->Forms.end()) {
        return;
    }
    for (auto b = impl_->Buttons.begin(); b != impl_->Buttons.end();) {
        if (b->second->Form == it->second.get()) {
            b->first->BackendData = nullptr;
            b = impl_->Buttons.erase(b);
        } else {
            ++b;
        }
    }
    HWND hwnd = it->second->Handle;
    it->second->Handle = nullptr;
    if (hwnd) {
        ::DestroyWindow(hwnd);
    }
    form.BackendData = nullptr;
    impl_->Forms.erase(it);
}

void TWin32WindowBackend::ShowFormWindow(TForm& form)
{
    if (auto it = impl_->Forms.find(&form); it != impl_->Forms.end()) {
        ::ShowWindow(it->second->Handle, SW_SHOWNORMAL);
        ::UpdateWindow(it->second->Handle);
    }
}

void TWin32WindowBackend::SetFormCaption(TForm& form)
{
    auto it = impl_->Forms.find(&form);
    if (it == impl_->Forms.end()) {
        return;
    }
    TFormRecord& record = *it->second;
    WideFromUtf8(form.Caption(), record.Scratch);
    // A title set again as it is would cost a repaint of the caption and word to the taskbar.
    if (record.Scratch != record.Caption) {
        ::SetWindowTextW(record.Handle, record.Scratch.c_str());
        record.Caption.swap(record.Scratch);
    }
}

// The part is painted at once through the window's own device context, clipped to what shows of the
// window, instead of being invalidated for a WM_PAINT: that road costs Wine seven round trips to its
// server (the invalidation, the message, the caret hidden and shown, the update region twice, the
// visible region), this one none once the context is cached. A hidden or minimized window shows
// nothing of it; it is painted whole when it shows again.
void TWin32WindowBackend::InvalidateForm(TForm& form, const TRect& clientRect)
{
    auto it = impl_->Forms.find(&form);
    if (it == impl_->Forms.end()) {
        return;
    }
    TFormRecord& record = *it->second;
    const TRect part = Intersection(clientRect, Bounds(0, 0, form.ClientWidth(), form.ClientHeight()));
    if (part.IsEmpty() || !::IsWindowVisible(record.Handle) || ::IsIconic(record.Handle)) {
        return;
    }
    ScopedGetDC dc(record.Handle);
    if (dc.Get()) {
        PaintPart(record, dc.Get(), part);
        return;
    }
    const RECT r = ToRECT(part);
    ::InvalidateRect(record.Handle, &r, FALSE);
}

void TWin32WindowBackend::CreateButton(TForm& form, TBitBtn& button)
{
    auto it = impl_->Forms.find(&form);
    if (it == impl_->Forms.end()) {
        return;
    }
    auto record = std::make_unique<TButtonRecord>();
    record->Button = &button;
    record->Form = it->second.get();
    record->Caption = button.Caption();
    record->Kind = button.Kind();
    const std::wstring caption = WideFromUtf8(button.Caption());
    record->Handle = ::CreateWindowExW(0, L"BUTTON", caption.c_str(),
                                       WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_OWNERDRAW, button.Left(), button.Top(),
                                       button.Width(), button.Height(), it->second->Handle,
                                       reinterpret_cast<HMENU>(static_cast<INT_PTR>(100 + button.TabOrder)),
                                       impl_->Instance, nullptr);
    if (!record->Handle) {
        ThrowLastError("The button cannot be made");
    }
    ::SendMessageW(record->Handle, WM_SETFONT, reinterpret_cast<WPARAM>(it->second->Font.Get()), FALSE);
    button.BackendData = record.get();
    impl_->Buttons[&button] = std::move(record);
}

void TWin32WindowBackend::UpdateButton(TBitBtn& button)
{
    auto it = impl_->Buttons.find(&button);
    if (it == impl_->Buttons.end()) {
        return;
    }
    TButtonRecord& record = *it->second;
    if (record.Caption != button.Caption()) {
        record.Caption = button.Caption();
        ::SetWindowTextW(record.Handle, WideFromUtf8(record.Caption).c_str());
    } else if (record.Kind == button.Kind()) {
        return;
    }
    record.Kind = button.Kind();
    ::InvalidateRect(record.Handle, nullptr, FALSE);
}

// The platform keeps the timer, and its late ticks follow the policy TTimerQueue copies for the
// other loops: WM_TIMER is not queued but flagged, so a loop kept from its messages for several
// intervals gets one WM_TIMER, and the timer goes on at its own cadence.
void TWin32WindowBackend::StartTimer(TTimer& timer)
{
    const UINT_PTR id = impl_->NextTimerId++;
    if (FailTimers || ::SetTimer(impl_->TimerWindow, id, timer.Interval(), nullptr) == 0) {
        throw EOutOfResources("Not enough timers available");
    }
    timer.BackendId = id;
    impl_->Timers[id] = &timer;
}

void TWin32WindowBackend::StopTimer(TTimer& timer)
{
    if (timer.BackendId) {
        ::KillTimer(impl_->TimerWindow, timer.BackendId);
        impl_->Timers.erase(timer.BackendId);
        timer.BackendId = 0;
    }
}

bool TWin32WindowBackend::PreTranslate(const void* message)
{
    const MSG& msg = *static_cast<const MSG*>(message);
    if (msg.message != WM_KEYDOWN || (msg.wParam != VK_RETURN && msg.wParam != VK_ESCAPE && msg.wParam != VK_TAB)) {
        return false;
    }
    HWND top = ::GetAncestor(msg.hwnd, GA_ROOT);
    TFormRecord* record = top ? RecordOf(top) : nullptr;
    if (!record) {
        return false;
    }
    if (msg.wParam == VK_TAB) {
        TForm& form = *record->Form;
        if (TBitBtn* focused = impl_->ButtonAt(msg.hwnd)) {
            form.SetFocusedButton(focused);
        }
        form.FocusNextButton((::GetKeyState(VK_SHIFT) & 0x8000) == 0);
        if (HWND next = impl_->HandleOf(form.FocusedButton())) {
            ::SetFocus(next);
        }
        return true;
    }
    TBitBtn* target = nullptr;
    if (msg.wParam == VK_RETURN) {
        // Enter presses the focused button, or else the default one.
        target = impl_->ButtonAt(msg.hwnd);
        if (!target) {
            target = record->Form->DefaultButton();
        }
    } else {
        target = record->Form->CancelButton();
    }
    if (!target) {
        return false;
    }
    target->Click();
    return true;
}

void TWin32WindowBackend::RunMessageLoop()
{
    MSG msg;
    while (::GetMessageW(&msg, nullptr, 0, 0) > 0) {
        if (PreTranslate(&msg)) {
            continue;
        }
        ::TranslateMessage(&msg);
        ::DispatchMessageW(&msg);
    }
}

void TWin32WindowBackend::ShowMessageBox(const std::string& title, const std::string& text, TMessageKind kind)
{
    if (MessageBoxHook) {
        MessageBoxHook(title, text);
        return;
    }
    HWND owner = nullptr;
    if (TForm* main = Application->MainForm()) {
        if (auto it = impl_->Forms.find(main); it != impl_->Forms.end()) {
            owner = it->second->Handle;
        }
    }
    const UINT sign = kind == TMessageKind::Notice ? MB_ICONINFORMATION : MB_ICONERROR;
    ::MessageBoxW(owner, WideFromUtf8(text).c_str(), WideFromUtf8(title).c_str(), MB_OK | sign);
}

int32_t TWin32WindowBackend::PixelsPerInch() const { return impl_->PixelsPerInch; }

void* TWin32WindowBackend::FormHandle(const TForm& form) const
{
    auto it = impl_->Forms.find(const_cast<TForm*>(&form));
    return it == impl_->Forms.end() ? nullptr : it->second->Handle;
}

void* TWin32WindowBackend::ButtonHandle(const TBitBtn& button) const
{
    auto it = impl_->Buttons.find(const_cast<TBitBtn*>(&button));
    return it == impl_->Buttons.end() ? nullptr : it->second->Handle;
}
