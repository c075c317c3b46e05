#pragma once

#include <memory>

#include "toolkit/Graphics.h"

// A push button's kind: OK and Cancel buttons come with a standard glyph and caption.
enum TBitBtnKind { bkCustom, bkOK, bkCancel };

// The standard glyphs: a green tick and a red cross, with greyed variants for a disabled button,
// two thick strokes with a rim, on the transparent colour. A custom button has none.
std::unique_ptr<TBitmap> MakeKindGlyph(TBitBtnKind kind, bool disabled);
