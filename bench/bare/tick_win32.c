/* The least a tick asks of Win32, written plainly: the pointer read, the screen under the next place
 * copied off, the overlap with the last picture put back from the saved background, the picture drawn
 * through an image list's mask and copied to the screen in one piece, the strip left behind repainted
 * by the windows beneath, the preview and the title. Built with BARE_TITLE_ONLY, a tick sets the title
 * and does nothing else. Its window is titled and laid out as the walker's control window, whose one button
 * starts and stops it, so the Wine bench drives it as it drives walker.exe. */
#include <windows.h>
#include <commctrl.h>
#include <wchar.h>

enum { kWidth = 54, kHeight = 65, kTimer = 1 };

static HWND form;
static HWND button;
static HIMAGELIST frames;
static HDC preview;
static HDC work;
static HDC back;
static HRGN left;
static HRGN covered;
static int running;
static int frame;
static int x = 700;
static int y = 300;
static int lastX;
static int lastY;

static void ShowTitle(void)
{
    wchar_t title[32];
    swprintf(title, 32, L"(X:%d,Y:%d)", x, y);
    SetWindowTextW(form, title);
}

static void Tick(void)
{
#ifdef BARE_TITLE_ONLY
    {
        x = x < 4 ? 1000 : x - 4;
        ShowTitle();
        return;
    }
#endif
    POINT pointer;
    GetCursorPos(&pointer);
    frame = (frame + 1) % 4;
    ImageList_Draw(frames, frame, preview, 6, 6, ILD_NORMAL);
    HDC screen = GetDC(NULL);
    BitBlt(work, 0, 0, kWidth, kHeight, screen, x, y, SRCCOPY);
    const RECT last = {lastX, lastY, lastX + kWidth, lastY + kHeight};
    const RECT next = {x, y, x + kWidth, y + kHeight};
    RECT overlap;
    if (IntersectRect(&overlap, &last, &next)) {
        BitBlt(work, overlap.left - x, overlap.top - y, overlap.right - overlap.left, overlap.bottom - overlap.top, back,
               overlap.left - lastX, overlap.top - lastY, SRCCOPY);
    }
    BitBlt(back, 0, 0, kWidth, kHeight, work, 0, 0, SRCCOPY);
    ImageList_Draw(frames, frame, work, 0, 0, ILD_TRANSPARENT);
    BitBlt(screen, x, y, kWidth, kHeight, work, 0, 0, SRCCOPY);
    ReleaseDC(NULL, screen);
    SetRectRgn(left, last.left, last.top, last.right, last.bottom);
    SetRectRgn(covered, next.left, next.top, next.right, next.bottom);
    CombineRgn(left, left, covered, RGN_DIFF);
    RedrawWindow(NULL, NULL, left, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
    lastX = x;
    lastY = y;
    x = x + kWidth <= 0 ? GetSystemMetrics(SM_CXSCREEN) : x - 4;
    y += pointer.y > y ? 2 : (pointer.y < y ? -2 : 0);
    ShowTitle();
}

static void StartOrStop(void)
{
    running = !running;
    if (running) {
        HDC screen = GetDC(NULL);
        BitBlt(back, 0, 0, kWidth, kHeight, screen, x, y, SRCCOPY);
        ReleaseDC(NULL, screen);
        lastX = x;
        lastY = y;
        SetTimer(form, kTimer, 100, NULL);
    } else {
        KillTimer(form, kTimer);
    }
    SetWindowTextW(button, running ? L"Stop" : L"Start");
}

static LRESULT CALLBACK FormProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam)
{
    switch (message) {
    case WM_TIMER:
        Tick();
        return 0;
    case WM_COMMAND:
        StartOrStop();
        return 0;
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    default:
        return DefWindowProcW(hwnd, message, wparam, lparam);
    }
}

static HDC BitmapDc(HDC screen)
{
    HDC dc = CreateCompatibleDC(screen);
    SelectObject(dc, CreateCompatibleBitmap(screen, kWidth, kHeight));
    return dc;
}

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int show)
{
    (void)previous;
    (void)commandLine;
    (void)show;
    InitCommonControls();
    WNDCLASSW wc = {0};
    wc.style = CS_OWNDC;
    wc.lpfnWndProc = FormProc;
    wc.hInstance = instance;
    wc.hIcon = LoadIcon(NULL, IDI_APPLICATION);
    wc.hCursor = LoadCursor(NULL, IDC_ARROW);
    wc.hbrBackground = (HBRUSH)(COLOR_BTNFACE + 1);
    wc.lpszClassName = L"TBareTick";
    RegisterClassW(&wc);
    const DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
    RECT outer = {0, 0, 146, 79};
    AdjustWindowRect(&outer, style, FALSE);
    form = CreateWindowW(L"TBareTick", L"Form1", style, 197, 117, outer.right - outer.left, outer.bottom - outer.top,
                         NULL, NULL, instance, NULL);
    button = CreateWindowW(L"BUTTON", L"Start", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, 66, 6, 75, 67, form, (HMENU)1,
                           instance, NULL);
    preview = GetDC(form); /* the class's own DC, kept */

    HDC screen = GetDC(NULL);
    work = BitmapDc(screen);
    back = BitmapDc(screen);
    frames = ImageList_Create(kWidth, kHeight, ILC_COLOR24 | ILC_MASK, 4, 4);
    for (int k = 0; k < 4; ++k) {
        HDC art = BitmapDc(screen);
        const RECT all = {0, 0, kWidth, kHeight};
        FillRect(art, &all, (HBRUSH)GetStockObject(WHITE_BRUSH));
        HBRUSH ink = CreateSolidBrush(RGB(96, 48 + k * 16, 16));
        HGDIOBJ old = SelectObject(art, ink);
        Ellipse(art, 19, 0, 35, 16);
        Rectangle(art, 16, 16, 38, 42);
        Rectangle(art, 17 + (k & 1) * 4, 42, 24 + (k & 1) * 4, 65);
        Rectangle(art, 30 - (k & 1) * 4, 42, 37 - (k & 1) * 4, 65);
        SelectObject(art, old);
        DeleteObject(ink);
        /* The image list copies a bitmap that no DC holds. */
        HBITMAP placeholder = CreateCompatibleBitmap(screen, 1, 1);
        HBITMAP picture = (HBITMAP)SelectObject(art, placeholder);
        ImageList_AddMasked(frames, picture, RGB(255, 255, 255));
        DeleteObject(picture);
        DeleteDC(art);
        DeleteObject(placeholder);
    }
    ReleaseDC(NULL, screen);
    left = CreateRectRgn(0, 0, 0, 0);
    covered = CreateRectRgn(0, 0, 0, 0);
    ShowWindow(form, SW_SHOW);
    MSG message;
    while (GetMessageW(&message, NULL, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return 0;
}
