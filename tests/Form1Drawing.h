#pragma once

#include "app/Form1.h"
#include "walker/ScreenDisplay.h"

// The control window's drawing on the screen, for the tests of that mode, the one made unless told.
inline TScreenDisplay& ScreenDrawing(TForm1& form) { return dynamic_cast<TScreenDisplay&>(*form.Sprite); }
