#include "toolkit/FacePainter.h"

TRect PaintEdge(TCanvas& c, const TRect& box, TColor32 topLeft, TColor32 bottomRight)
{
    c.FillRect(Rect(box.Left, box.Top, box.Right, box.Top + 1), topLeft);
    c.FillRect(Rect(box.Left, box.Top, box.Left + 1, box.Bottom), topLeft);
    c.FillRect(Rect(box.Left, box.Bottom - 1, box.Right, box.Bottom), bottomRight);
    c.FillRect(Rect(box.Right - 1, box.Top, box.Right, box.Bottom), bottomRight);
    return Rect(box.Left + 1, box.Top + 1, box.Right - 1, box.Bottom - 1);
}

TPoint PaintButtonFace(TCanvas& c, TBitmap* glyph, int32_t w, int32_t h, const TButtonLook& look,
                       int32_t textWidth, int32_t textHeight)
{
    c.FillRect(Bounds(0, 0, w, h), clBtnFace);
    TRect r = Bounds(0, 0, w, h);
    if (look.Default || look.Focused) {
        r = PaintEdge(c, r, cl3DDkShadow, cl3DDkShadow);
    }
    if (look.Pressed) {
        PaintEdge(c, r, clBtnShadow, clBtnShadow);
    } else {
        PaintEdge(c, PaintEdge(c, r, clBtnHighlight, cl3DDkShadow), clBtnFace, clBtnShadow);
    }
    const int32_t glyphWidth = glyph ? glyph->Width() : 0;
    const int32_t spacing = glyphWidth > 0 && textWidth > 0 ? look.Spacing : 0;
    const int32_t shift = look.Pressed ? 1 : 0;
    int32_t x = (w - (glyphWidth + spacing + textWidth)) / 2 + shift;
    if (glyphWidth > 0) {
        c.Draw(x, (h - glyph->Height()) / 2 + shift, glyph);
        x += glyphWidth + spacing;
    }
    return Point(x, (h - textHeight) / 2 + shift);
}
