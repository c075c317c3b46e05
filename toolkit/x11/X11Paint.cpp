#include "toolkit/x11/X11BackendImpl.h"

// Painting: a window's picture made off the screen, captions drawn over it, put on in one copy.

void DrawFocusRect(const TPixelView& pixels, const TRect& r)
{
    auto dot = [&pixels](int32_t x, int32_t y) {
        if (((x + y) & 1) == 0 && pixels.Bounds().Contains(Point(x, y))) {
            pixels.At(x, y) ^= 0x00FFFFFF;
        }
    };
    for (int32_t x = r.Left; x < r.Right; ++x) {
        dot(x, r.Top);
        dot(x, r.Bottom - 1);
    }
    for (int32_t y = r.Top + 1; y < r.Bottom - 1; ++y) {
        dot(r.Left, y);
        dot(r.Right - 1, y);
    }
}

void TX11WindowBackend::TImpl::PaintDirty()
{
    for (auto& entry : Forms) {
        TFormRecord& record = *entry.second;
        if (record.Dirty && record.Handle.Get() != None) {
            record.Dirty = false;
            Application->Call([&] { PaintForm(record); });
        }
    }
    if (Box && Box->Dirty && Box->Handle.Get() != None) {
        Box->Dirty = false;
        Application->Call([&] { PaintBox(); });
    }
}

void TX11WindowBackend::TImpl::PutPicture(Window window, TBitmap& picture, TX11Font& font,
                                          const std::vector<TCaption>& captions)
{
    const int32_t w = picture.Width();
    const int32_t h = picture.Height();
    ScopedXPixmap pixmap(D(), window, w, h, Depth);
    // No GraphicsExpose or NoExpose events: the pixmap is whole, so the copy always lands whole.
    XGCValues values{};
    values.graphics_exposures = False;
    ScopedXGC gc(D(), pixmap.Get(), GCGraphicsExposures, values);
    ScopedXImage image = ImageFromPixels(D(), ScreenVisual, Depth, PixelFormat, picture.Pixels(), Bounds(0, 0, w, h));
    XPutImage(D(), pixmap.Get(), gc.Get(), image.Get(), 0, 0, 0, 0, static_cast<unsigned>(w),
              static_cast<unsigned>(h));
    {
        ScopedXftDraw draw(D(), pixmap.Get(), ScreenVisual, ScreenColormap);
        ScopedXftColor ink(D(), ScreenVisual, ScreenColormap, clBtnText);
        for (const TCaption& caption : captions) {
            font.Draw(draw.Get(), ink.Get(), caption.At.X, caption.At.Y, caption.Text);
        }
    }
    // The finished picture goes on the window in one copy, so no half-painted state shows.
    XCopyArea(D(), pixmap.Get(), window, gc.Get(), 0, 0, static_cast<unsigned>(w), static_cast<unsigned>(h), 0, 0);
    // The loop sends this before it sleeps; an error it causes shows at the next call that checks.
    X.ThrowReceived("Painting the window");
}

void TX11WindowBackend::TImpl::PaintForm(TFormRecord& record)
{
    TForm& form = *record.Form;
    TBitmap picture;
    picture.SetSize(form.ClientWidth(), form.ClientHeight());
    form.PaintContent(*picture.Canvas());
    std::vector<TCaption> captions;
    for (const auto& entry : Buttons) {
        TBitBtn& button = *entry.first;
        if (entry.second != &record || !button.Visible()) {
            continue;
        }
        TButtonLook look;
        look.Focused = record.Focused == &button;
        look.Default = form.DefaultButton() == &button;
        look.Pressed = (record.Held == &button && record.Push.Held && record.Push.Inside) ||
                       (look.Focused && record.Push.SpaceDown);
        const int32_t w = button.Width();
        const int32_t h = button.Height();
        TBitmap face;
        face.SetSize(w, h);
        const TPoint at = PaintButtonFace(*face.Canvas(), button.Glyph(), w, h, look,
                                          record.Font->TextWidth(button.Caption()), record.Font->Height());
        if (look.Focused) {
            DrawFocusRect(face.Pixels(), Rect(4, 4, w - 4, h - 4));
        }
        picture.Canvas()->CopyRect(button.BoundsRect(), *face.Canvas(), Bounds(0, 0, w, h));
        captions.push_back(TCaption{button.Caption(), Point(button.Left() + at.X, button.Top() + at.Y)});
    }
    PutPicture(record.Handle.Get(), picture, *record.Font, captions);
}
