#pragma once

#include <memory>

#include "toolkit/Graphics.h"

// A push button's kind: OK and Cancel buttons come with a standard glyph and caption.
enum TBitBtnKind { bkCustom, bkOK, bkCancel };

// The standard glyphs: a green tick and a red cross, with greyed variants for a disabled button,
// two thick strokes with a rim, on the transparent colour. A custom button has none. They are
// 18 x 18 at 96 pixels per inch, and drawn anew at ppi / 96 of that size, strokes and rim alike.
std::unique_ptr<TBitmap> MakeKindGlyph(TBitBtnKind kind, bool disabled, int32_t ppi = 96);
