#include "toolkit/x11/X11BackendImpl.h"

#include <algorithm>
#include <cstdint>
#include <malloc.h>

// Painting: a window's picture made off the screen, captions drawn over it, put on in one copy.

namespace {

// Parts up to the size of a preview are kept, as many as a walk has frames and a few more.
constexpr int32_t kKeptPartPixels = 64 * 64;
constexpr size_t kKeptParts = 6;

// The pixels of part, rows in order, in one number: parts with equal numbers are taken for equal.
uint64_t PartHash(const TPixelView& pixels, const TRect& part)
{
    // A 64-bit multiply-and-mix over pairs of pixels: two different pictures meet by chance once in
    // about 2^64, and one pass over the pixels costs less than comparing them with a kept copy.
    constexpr uint64_t kMultiplier = 0x9E3779B97F4A7C15ull;
    uint64_t hash = (static_cast<uint64_t>(part.Width()) << 32) ^ static_cast<uint64_t>(part.Height());
    const auto mix = [&hash](uint64_t word) {
        hash ^= word * kMultiplier;
        hash = ((hash << 29) | (hash >> 35)) * 0xBF58476D1CE4E5B9ull;
    };
    for (int32_t y = part.Top; y < part.Bottom; ++y) {
        const TColor32* row = pixels.Row(y) + part.Left;
        int32_t x = 0;
        for (; x + 1 < part.Width(); x += 2) {
            mix(static_cast<uint64_t>(row[x]) | (static_cast<uint64_t>(row[x + 1]) << 32));
        }
        if (x < part.Width()) {
            mix(row[x]);
        }
    }
    hash ^= hash >> 31;
    hash *= 0x94D049BB133111EBull;
    return hash ^ (hash >> 29);
}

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

void TX11WindowBackend::TImpl::PutPart(Drawable target, TPaintKit& kit, const TRect& part, TPoint at)
{
    // An image of the part's own size: made for this copy only, and a whole-width image is sent as
    // it is, where a part of a wider one would be copied into a buffer Xlib keeps from then on.
    ScopedXImage image = ImageFromPixels(D(), ScreenVisual, Depth, PixelFormat, kit.Picture.PixelsForReading(), part);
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
    const TPoint at = Point(part.Left, part.Top);
    const bool kept = kit.Captions.empty() && part.Width() * part.Height() <= kKeptPartPixels;
    if (kept) {
        PutKeptPart(window, kit, part);
    } else if (kit.Captions.empty()) {
        PutPart(window, kit, part, at);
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
    // Text is drawn seldom, when a button or the message box is painted, and its faces are large:
    // the loop closes them when no text has come for a while.
    if (!kit.Captions.empty()) {
        TextDrawnAt = TWallClock::now();
    }
    if (!kept) {
        // What a large paint freed lies amid blocks still used, where the heap keeps it resident
        // unless told to give its whole pages back.
        malloc_trim(0);
    }
    // The loop sends this before it sleeps; an error it causes shows at the next call that checks.
    X.ThrowReceived("Painting the window");
}

void TX11WindowBackend::TImpl::PutKeptPart(Window window, TPaintKit& kit, const TRect& part,
                                           const TPaintRecord* record)
{
    GC gc = KitGc(window, kit);
    const bool recorded = record != nullptr;
    const uint64_t key = recorded ? record->Signature() : PartHash(kit.Picture.PixelsForReading(), part);
    TKeptPart* use = nullptr;
    for (const auto& kept : kit.Kept) {
        if (kept->Area == part && kept->Recorded == recorded && kept->Key == key) {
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
        use->Key = key;
        use->Recorded = recorded;
        if (recorded) {
            record->Replay(*kit.Picture.Canvas());
        }
        PutPart(use->Pixmap.Get(), kit, part, Point(0, 0));
    }
    use->LastUse = ++kit.Paints;
    XCopyArea(D(), use->Pixmap.Get(), window, gc, 0, 0, static_cast<unsigned>(part.Width()),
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
    // A button outside the area keeps what the window shows of it, its caption too.
    const auto paintsButton = [&](const std::pair<TBitBtn* const, TFormRecord*>& entry) {
        const TBitBtn& button = *entry.first;
        return entry.second == &record && button.Visible() && !Intersection(button.BoundsRect(), area).IsEmpty();
    };
    const TRect part = Intersection(area, Bounds(0, 0, form.ClientWidth(), form.ClientHeight()));
    // A small part without text, such as the preview on each tick, is recorded rather than painted:
    // its pixels are drawn only when no part kept on the server was drawn by the same record.
    if (part.Width() * part.Height() <= kKeptPartPixels && std::none_of(Buttons.begin(), Buttons.end(), paintsButton) &&
        form.RecordPaint(kit.Record, part)) {
        PutKeptPart(record.Handle.Get(), kit, part, &kit.Record);
        kit.Record.Clear();
        X.ThrowReceived("Painting the window");
        return;
    }
    kit.Record.Clear();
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
