#include "toolkit/x11/X11Text.h"

#include "base/Exception.h"

TX11Font::TX11Font(Display* display, int screen, const std::string& pattern)
    : display_(display), pattern_(FcNameParse(reinterpret_cast<const FcChar8*>(pattern.c_str())))
{
    if (!pattern_) {
        throw Exception("The font pattern \"" + pattern + "\" cannot be read");
    }
    FcConfigSubstitute(nullptr, pattern_, FcMatchPattern);
    // Xft fills in what the screen needs (resolution, antialiasing) before matching.
    XftDefaultSubstitute(display_, screen, pattern_);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern_, &result);
    XftFont* font = match ? XftFontOpenPattern(display_, match) : nullptr;
    if (!font) {
        if (match) {
            FcPatternDestroy(match);
        }
        FcPatternDestroy(pattern_);
        throw Exception("No font can be opened for \"" + pattern + "\"");
    }
    fonts_.push_back(font);  // the font owns match from here on
    ascent_ = font->ascent;
    descent_ = font->descent;
}

TX11Font::~TX11Font()
{
    for (XftFont* font : fonts_) {
        XftFontClose(display_, font);
    }
    if (candidates_) {
        FcFontSetDestroy(candidates_);
    }
    FcPatternDestroy(pattern_);
}

XftFont* TX11Font::FontFor(FcChar32 character)
{
    for (XftFont* font : fonts_) {
        if (XftCharExists(display_, font, character)) {
            return font;
        }
    }
    if (!candidates_) {
        FcResult result = FcResultNoMatch;
        candidates_ = FcFontSort(nullptr, pattern_, FcTrue, nullptr, &result);
    }
    for (int i = 0; candidates_ && i < candidates_->nfont; ++i) {
        FcCharSet* charset = nullptr;
        if (FcPatternGetCharSet(candidates_->fonts[i], FC_CHARSET, 0, &charset) != FcResultMatch ||
            !FcCharSetHasChar(charset, character)) {
            continue;
        }
        FcPattern* prepared = FcFontRenderPrepare(nullptr, pattern_, candidates_->fonts[i]);
        if (!prepared) {
            continue;
        }
        if (XftFont* font = XftFontOpenPattern(display_, prepared)) {
            fonts_.push_back(font);
            return font;
        }
        FcPatternDestroy(prepared);
    }
    // No face has it: the preferred face draws its sign for a missing glyph.
    return fonts_.front();
}

std::vector<TX11Font::TRun> TX11Font::Runs(const std::string& utf8)
{
    std::vector<TRun> runs;
    const auto* p = reinterpret_cast<const FcChar8*>(utf8.data());
    int left = static_cast<int>(utf8.size());
    while (left > 0) {
        FcChar32 character = 0;
        int length = FcUtf8ToUcs4(p, &character, left);
        if (length <= 0) {
            // A byte that begins no character is drawn as it is by the preferred face.
            length = 1;
            character = '?';
        }
        XftFont* font = FontFor(character);
        if (runs.empty() || runs.back().Font != font) {
            runs.push_back(TRun{font, std::string()});
        }
        runs.back().Text.append(reinterpret_cast<const char*>(p), static_cast<size_t>(length));
        p += length;
        left -= length;
    }
    return runs;
}

int32_t TX11Font::TextWidth(const std::string& utf8)
{
    int32_t width = 0;
    for (const TRun& run : Runs(utf8)) {
        XGlyphInfo extents{};
        XftTextExtentsUtf8(display_, run.Font, reinterpret_cast<const FcChar8*>(run.Text.data()),
                           static_cast<int>(run.Text.size()), &extents);
        width += extents.xOff;
    }
    return width;
}

void TX11Font::Draw(XftDraw* draw, const XftColor& color, int32_t x, int32_t top, const std::string& utf8)
{
    const int32_t baseline = top + ascent_;
    for (const TRun& run : Runs(utf8)) {
        const auto* text = reinterpret_cast<const FcChar8*>(run.Text.data());
        const int length = static_cast<int>(run.Text.size());
        XftDrawStringUtf8(draw, &color, run.Font, x, baseline, text, length);
        XGlyphInfo extents{};
        XftTextExtentsUtf8(display_, run.Font, text, length, &extents);
        x += extents.xOff;
    }
}

void FreeClosedFontsAtOnce(Display* display)
{
    FcPattern* defaults = FcPatternCreate();
    if (!defaults || !FcPatternAddInteger(defaults, XFT_MAX_UNREF_FONTS, 0)) {
        throw Exception("Out of memory for the font settings");
    }
    XftDefaultSet(display, defaults);  // Xft owns the pattern from here on
}

ScopedXftColor::ScopedXftColor(Display* display, Visual* visual, Colormap colormap, TColor32 color)
    : display_(display), visual_(visual), colormap_(colormap)
{
    XRenderColor value{static_cast<unsigned short>(RedOf(color) * 257), static_cast<unsigned short>(GreenOf(color) * 257),
                       static_cast<unsigned short>(BlueOf(color) * 257), 0xFFFF};
    if (!XftColorAllocValue(display_, visual_, colormap_, &value, &color_)) {
        throw Exception("The X server has no colour left for text");
    }
}

ScopedXftColor::~ScopedXftColor() { XftColorFree(display_, visual_, colormap_, &color_); }

ScopedXftDraw::ScopedXftDraw(Display* display, Drawable drawable, Visual* visual, Colormap colormap)
    : draw_(XftDrawCreate(display, drawable, visual, colormap))
{
    if (!draw_) {
        throw Exception("Text cannot be drawn on this window");
    }
}
