#pragma once

#include "app/Form1.h"
#include "walker/ScreenDisplay.h"

// The control window's drawing on the screen, for the tests of that mode, the one made unless told.
inline TScreenDisplay& ScreenDrawing(TForm1& form) { return dynamic_cast<TScreenDisplay&>(*form.Sprite); }

// The preview's rectangle in the control window's client area, which each tick repaints.
inline TRect PreviewRect(const TForm1& form)
{
    const TRect image = form.Image1->BoundsRect();
    return Bounds(form.Panel1->Left() + image.Left, form.Panel1->Top() + image.Top, image.Width(), image.Height());
}

// A control in a corner of the form, away from the preview, that counts its paints and paints
// nothing, so the window looks as it did.
class TPaintCounter : public TControl {
public:
    explicit TPaintCounter(TWinControl& parent) : TControl(nullptr)
    {
        SetParent(&parent);
        SetBounds(0, 0, 3, 3);
    }
    void Paint(TCanvas& /*canvas*/) override { ++Paints; }
    int Paints = 0;
};
