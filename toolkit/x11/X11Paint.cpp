#include "toolkit/x11/X11BackendImpl.h"

#include <algorithm>
#include <cstring>

// Painting: a window's picture made off the screen, captions drawn over it, put on in one copy.

namespace {

// Parts up to the size of a preview are kept, as many as a walk has frames and a few more.
constexpr int32_t kKeptPartPixels = 64 * 64;
constexpr size_t kKeptParts = 6;

}  // namespace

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

void TX11WindowBackend::TImpl::PutPicture(Window window, TPaintKit& kit, TX11Font& font, const TRect& area)
{
    const int32_t w = kit.Picture.Width();
    const int32_t h = kit.Picture.Height();
    const TRect part = Intersection(area, Bounds(0, 0, w, h));
    if (part.IsEmpty()) {
        return;
    }
    if (!kit.Gc) {
        // No GraphicsExpose or NoExpose events: the sources are whole, so a copy always lands whole.
        XGCValues values{};
        values.graphics_exposures = False;
        kit.Gc.emplace(D(), window, GCGraphicsExposures, values);
    }
    if (!kit.Image.Get() || kit.Image->width != w || kit.Image->height != h) {
        kit.Image = CreateImage(D(), ScreenVisual, Depth, w, h);
    }
    const auto width = static_cast<unsigned>(part.Width());
    const auto height = static_cast<unsigned>(part.Height());
    if (kit.Captions.empty() && part.Width() * part.Height() <= kKeptPartPixels) {
        PutKeptPart(window, kit, part);
    } else if (kit.Captions.empty()) {
        PixelsToImage(*kit.Image.Get(), Point(part.Left, part.Top), PixelFormat, kit.Picture.PixelsForReading(), part);
        XPutImage(D(), window, kit.Gc->Get(), kit.Image.Get(), part.Left, part.Top, part.Left, part.Top, width, height);
    } else {
        PixelsToImage(*kit.Image.Get(), Point(part.Left, part.Top), PixelFormat, kit.Picture.PixelsForReading(), part);
        ScopedXPixmap pixmap(D(), window, w, h, Depth);
        XPutImage(D(), pixmap.Get(), kit.Gc->Get(), kit.Image.Get(), part.Left, part.Top, part.Left, part.Top, width,
                  height);
        {
            ScopedXftDraw draw(D(), pixmap.Get(), ScreenVisual, ScreenColormap);
            ScopedXftColor ink(D(), ScreenVisual, ScreenColormap, clBtnText);
            for (const TCaption& caption : kit.Captions) {
                font.Draw(draw.Get(), ink.Get(), caption.At.X, caption.At.Y, caption.Text);
            }
        }
        // The finished picture goes on the window in one copy, so no half-painted state shows.
        XCopyArea(D(), pixmap.Get(), window, kit.Gc->Get(), part.Left, part.Top, width, height, part.Left, part.Top);
    }
    // Text is drawn seldom, when a button or the message box is painted, and its faces are large.
    font.Close();
    // The loop sends this before it sleeps; an error it causes shows at the next call that checks.
    X.ThrowReceived("Painting the window");
}

void TX11WindowBackend::TImpl::PutKeptPart(Window window, TPaintKit& kit, const TRect& part)
{
    const TPixelView picture = kit.Picture.PixelsForReading();
    const size_t rowBytes = static_cast<size_t>(part.Width()) * sizeof(TColor32);
    const auto same = [&](TKeptPart& kept) {
        for (int32_t y = 0; y < part.Height(); ++y) {
            if (std::memcmp(kept.Pixels.View().Row(y), picture.Row(part.Top + y) + part.Left, rowBytes) != 0) {
                return false;
            }
        }
        return true;
    };
    TKeptPart* use = nullptr;
    for (const auto& kept : kit.Kept) {
        if (kept->Area == part && same(*kept)) {
            use = kept.get();
            break;
        }
    }
    if (!use) {
        if (kit.Kept.size() < kKeptParts) {
            kit.Kept.push_back(std::make_unique<TKeptPart>(D(), window, part, Depth));
            use = kit.Kept.back().get();
        } else {
            auto least = std::min_element(kit.Kept.begin(), kit.Kept.end(), [](const auto& a, const auto& b) {
                return a->LastUse < b->LastUse;
            });
            if ((*least)->Area.Width() != part.Width() || (*least)->Area.Height() != part.Height()) {
                *least = std::make_unique<TKeptPart>(D(), window, part, Depth);
            }
            use = least->get();
        }
        use->Area = part;
        CopyPixels(use->Pixels.View(), Point(0, 0), picture, part);
        PixelsToImage(*kit.Image.Get(), Point(0, 0), PixelFormat, picture, part);
        XPutImage(D(), use->Pixmap.Get(), kit.Gc->Get(), kit.Image.Get(), 0, 0, 0, 0,
                  static_cast<unsigned>(part.Width()), static_cast<unsigned>(part.Height()));
    }
    use->LastUse = ++kit.Paints;
    XCopyArea(D(), use->Pixmap.Get(), window, kit.Gc->Get(), 0, 0, static_cast<unsigned>(part.Width()),
              static_cast<unsigned>(part.Height()), part.Left, part.Top);
}

void TX11WindowBackend::TImpl::PaintForm(TFormRecord& record)
{
    TForm& form = *record.Form;
    const TRect area = record.Dirty ? Bounds(0, 0, form.ClientWidth(), form.ClientHeight()) : record.DirtyPart;
    record.Dirty = false;
    record.DirtyPart = TRect{};
    TPaintKit& kit = record.Paint;
    kit.Picture.SetSize(form.ClientWidth(), form.ClientHeight());
    form.PaintContent(*kit.Picture.Canvas(), area);
    kit.Captions.clear();
    for (const auto& entry : Buttons) {
        TBitBtn& button = *entry.first;
        // A button outside the area keeps what the window shows of it, its caption too.
        if (entry.second != &record || !button.Visible() || Intersection(button.BoundsRect(), area).IsEmpty()) {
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
        kit.Picture.Canvas()->CopyRect(button.BoundsRect(), *face.Canvas(), Bounds(0, 0, w, h));
        kit.Captions.push_back(TCaption{button.Caption(), Point(button.Left() + at.X, button.Top() + at.Y)});
    }
    PutPicture(record.Handle.Get(), kit, *record.Font, area);
}
