#pragma once

#include <cstdint>

#include "toolkit/Graphics.h"

// The classic face of the controls: their colours, their 3D edges and the push button's face.

constexpr TColor32 clBtnFace = 0x00F0F0F0;
constexpr TColor32 clBtnHighlight = 0x00FFFFFF;
constexpr TColor32 clBtnShadow = 0x00A0A0A0;
constexpr TColor32 cl3DDkShadow = 0x00696969;
constexpr TColor32 clBtnText = 0x00000000;

// A one-pixel edge just inside box: topLeft along the top and left, bottomRight along the bottom
// and right. Returns the box inside it, for the next edge.
TRect PaintEdge(TCanvas& canvas, const TRect& box, TColor32 topLeft, TColor32 bottomRight);

// What a push button shows of its state at one moment.
struct TButtonLook {
    bool Pressed = false;  // held down by the mouse or by Space
    bool Focused = false;  // it has the keyboard focus
    bool Default = false;  // Enter presses it
    bool Disabled = false;
    int32_t Spacing = 4;  // between the glyph and the caption
};

// The classic face of a w x h button on canvas at (0, 0): a raised edge, or the flat frame while
// pressed, a black frame when it is the default or focused, and the glyph left of a caption of
// textWidth x textHeight, both centred. The caption and the focus rectangle are the platform's to
// draw, so this returns where the caption goes.
TPoint PaintButtonFace(TCanvas& canvas, TBitmap* glyph, int32_t w, int32_t h, const TButtonLook& look,
                       int32_t textWidth, int32_t textHeight);
