#pragma once

#include <X11/Xft/Xft.h>

#include <cstdint>
#include <string>
#include <vector>

#include "base/Pixels.h"

// Text on X through Xft. A pattern names the preferred face; a character that face lacks is drawn
// with the first installed face that has it, so Chinese shows in glyphs and not in boxes. The preferred
// face is opened with the font, a fallback when a character first needs it, and all are kept.
class TX11Font {
public:
    // pattern: a fontconfig pattern, "WenQuanYi Micro Hei:pixelsize=12" say. Throws an Exception
    // when no font at all can be opened.
    TX11Font(Display* display, int screen, const std::string& pattern);
    ~TX11Font();
    TX11Font(const TX11Font&) = delete;
    TX11Font& operator=(const TX11Font&) = delete;

    // The height of a line: the preferred face's ascent and descent.
    int32_t Height() const { return ascent_ + descent_; }
    int32_t TextWidth(const std::string& utf8);
    // Draws utf8 with the top of its line at (x, top).
    void Draw(XftDraw* draw, const XftColor& color, int32_t x, int32_t top, const std::string& utf8);

private:
    struct TRun {
        XftFont* Font;
        std::string Text;
    };
    // utf8 cut into pieces that one face each can draw.
    std::vector<TRun> Runs(const std::string& utf8);
    XftFont* FontFor(FcChar32 character);

    Display* display_;
    FcPattern* pattern_ = nullptr;  // the request, kept for finding fallback faces
    FcFontSet* candidates_ = nullptr;  // every face in order of preference, found when first needed
    std::vector<XftFont*> fonts_;  // the preferred face first, then the fallbacks opened so far
    int32_t ascent_ = 0;
    int32_t descent_ = 0;
};

// Makes Xft free a font as soon as it is closed, while the connection still stands. Otherwise Xft
// frees its cached fonts as the connection closes, after Xrender has forgotten the connection; that
// leaves Xrender a record of a connection gone, and a later one at the same address in this process
// sends requests with its stale codes. Call once on a new connection, before any font is opened.
void FreeClosedFontsAtOnce(Display* display);

// A colour Xft draws with, freed with its guard.
class ScopedXftColor {
public:
    ScopedXftColor(Display* display, Visual* visual, Colormap colormap, TColor32 color);
    ~ScopedXftColor();
    ScopedXftColor(const ScopedXftColor&) = delete;
    ScopedXftColor& operator=(const ScopedXftColor&) = delete;
    const XftColor& Get() const { return color_; }

private:
    Display* display_;
    Visual* visual_;
    Colormap colormap_;
    XftColor color_{};
};

// Xft drawing on one drawable.
class ScopedXftDraw {
public:
    ScopedXftDraw(Display* display, Drawable drawable, Visual* visual, Colormap colormap);
    ~ScopedXftDraw() { XftDrawDestroy(draw_); }
    ScopedXftDraw(const ScopedXftDraw&) = delete;
    ScopedXftDraw& operator=(const ScopedXftDraw&) = delete;
    XftDraw* Get() const { return draw_; }

private:
    XftDraw* draw_;
};
