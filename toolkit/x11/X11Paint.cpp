#include "toolkit/x11/X11BackendImpl.h"

#include <algorithm>
#include <cstdint>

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
        if ((record.Dirty || !record.DirtyPart.IsEmpty()) && record.Handle.Get() != None) {
            Application->Call([this, &record] { PaintForm(record); });
        }
    }
    if (Box && Box->Dirty && Box->Handle.Get() != None) {
        Box->Dirty = false;
        Application->Call([&] { PaintBox(); });
    }
}

void TX11WindowBackend::TImpl::PutPart(Drawable target, TPaintKit& kit, const TRect& part, TPoint at)
{
    if (!kit.SharedAsked) {
        kit.Shared = TX11SharedImage::Open(X, ScreenVisual, Depth);
        kit.SharedAsked = true;
    }
    if (XImage* shared = kit.Shared ? kit.Shared->Fit(part.Width(), part.Height(), TX11SharedImage::kFilledHere,
                                                      "Painting the window")
                                    : nullptr) {
        PixelsToImage(*shared, Point(0, 0), PixelFormat, kit.Picture.Pixels(), part);
        kit.Shared->Write(target, kit.Gc->Get(), at.X, at.Y);
        return;
    }
    // An image of the part's own size: made for this copy only, and a whole-width image is sent as
    // it is, where a part of a wider one would be copied into a buffer Xlib keeps from then on.
    ScopedXImage image = ImageFromPixels(D(), ScreenVisual, Depth, PixelFormat, kit.Picture.Pixels(), part);
    XPutImage(D(), target, kit.Gc->Get(), image.Get(), 0, 0, at.X, at.Y, static_cast<unsigned>(part.Width()),
              static_cast<unsigned>(part.Height()));
}

GC TX11WindowBackend::TImpl::KitGc(Window window, TPaintKit& kit)
{
    if (!kit.Gc) {
        // No GraphicsExpose or NoExpose events: the sources are whole, so a copy always lands whole.
        XGCValues values{};
        values.graphics_exposures = False;
        kit.Gc.emplace(D(), window, GCGraphicsExposures, values);
    }
    return kit.Gc->Get();
}

void TX11WindowBackend::TImpl::PutPicture(Window window, TPaintKit& kit, TX11Font& font, const TRect& area)
{
    const int32_t w = kit.Picture.Width();
    const int32_t h = kit.Picture.Height();
    const TRect part = Intersection(area, Bounds(0, 0, w, h));
    if (part.IsEmpty()) {
        return;
    }
    KitGc(window, kit);
    if (kit.Captions.empty()) {
        PutPart(window, kit, part, Point(part.Left, part.Top));
    } else {
        ScopedXPixmap pixmap(D(), window, part.Width(), part.Height(), Depth);
        PutPart(pixmap.Get(), kit, part, Point(0, 0));
        {
            ScopedXftDraw draw(D(), pixmap.Get(), ScreenVisual, ScreenColormap);
            ScopedXftColor ink(D(), ScreenVisual, ScreenColormap, clBtnText);
            for (const TCaption& caption : kit.Captions) {
                font.Draw(draw.Get(), ink.Get(), caption.At.X - part.Left, caption.At.Y - part.Top, caption.Text);
            }
        }
        // The finished picture goes on the window in one copy, so no half-painted state shows.
        XCopyArea(D(), pixmap.Get(), window, kit.Gc->Get(), 0, 0, static_cast<unsigned>(part.Width()),
                  static_cast<unsigned>(part.Height()), part.Left, part.Top);
    }
    // The loop sends this before it sleeps; an error it causes shows at the next call that checks.
    X.ThrowReceived("Painting the window");
}

void TX11WindowBackend::TImpl::PaintForm(TFormRecord& record)
{
    TForm& form = *record.Form;
    const TRect area = record.Dirty ? Bounds(0, 0, form.ClientWidth(), form.ClientHeight()) : record.DirtyPart;
    record.Dirty = false;
    record.DirtyPart = TRect{};
    TPaintKit& kit = record.Paint;
    kit.Picture.SetSize(form.ClientWidth(), form.ClientHeight());
    // A button outside the area keeps what the window shows of it, its caption too.
    const auto paintsButton = [&](const std::pair<TBitBtn* const, TFormRecord*>& entry) {
        const TBitBtn& button = *entry.first;
        return entry.second == &record && button.Visible() && !Intersection(button.BoundsRect(), area).IsEmpty();
    };
    form.PaintContent(*kit.Picture.Canvas(), area);
    kit.Captions.clear();
    for (const auto& entry : Buttons) {
        if (!paintsButton(entry)) {
            continue;
        }
        TBitBtn& button = *entry.first;
        TButtonLook look;
        look.Focused = record.Focused == &button;
        look.Default = form.DefaultButton() == &button;
        look.Spacing = button.Spacing();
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
        kit.Picture.Canvas()->CopyRect(button.BoundsRect(), *face.Canvas(), Bounds(0, 0, w, h));
        kit.Captions.push_back(TCaption{button.Caption(), Point(button.Left() + at.X, button.Top() + at.Y)});
    }
    PutPicture(record.Handle.Get(), kit, *record.Font, area);
}
