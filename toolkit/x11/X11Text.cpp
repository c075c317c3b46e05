#include "toolkit/x11/X11Text.h"

#include <exception>
#include <system_error>
#include <thread>

#include "base/Exception.h"

namespace {

// Fonts with a face open, across every connection: fontconfig's configuration is shared by them all.
int openFonts = 0;
// Whether fontconfig has been asked anything since its configuration was last released.
bool configured = false;
// How many times the configuration was released; a connection's settings older than that are given again.
uint64_t releases = 0;

// Runs work on a thread of its own and waits for it. The faces' tables and fontconfig's configuration
// then live in that thread's heap, which is given back whole when they are freed; in the program's
// heap they would leave holes among blocks still used, whose pages stay resident.
template <class TWork>
void OnTextThread(const TWork& work)
{
    std::exception_ptr failure;
    const auto run = [&work, &failure] {
        try {
            work();
        } catch (...) {
            failure = std::current_exception();
        }
    };
    try {
        std::thread(run).join();
    } catch (const std::system_error&) {
        // No thread to be had: the work is done here, only in the program's heap.
        run();
    }
    if (failure) {
        std::rethrow_exception(failure);
    }
}

}  // namespace

TX11Font::TX11Font(Display* display, int screen, const std::string& pattern)
    : display_(display), screen_(screen), name_(pattern)
{
    OnTextThread([this] {
        const XftFont* font = Preferred();
        ascent_ = font->ascent;
        descent_ = font->descent;
        // Closed until text is drawn; all that opening it made is freed on the thread that made it.
        CloseHere();
    });
}

TX11Font::~TX11Font() { Close(); }

void TX11Font::Close()
{
    if (!fonts_.empty() || pattern_) {
        OnTextThread([this] { CloseHere(); });
    }
}

FcPattern* TX11Font::Request()
{
    if (pattern_) {
        return pattern_;
    }
    if (releasesSeen_ != releases) {
        // The connection's settings name Xft's own objects too, so they are given again as well.
        FreeClosedFontsAtOnce(display_);
        releasesSeen_ = releases;
    }
    configured = true;
    pattern_ = FcNameParse(reinterpret_cast<const FcChar8*>(name_.c_str()));
    if (!pattern_) {
        throw Exception("The font pattern \"" + name_ + "\" cannot be read");
    }
    FcConfigSubstitute(nullptr, pattern_, FcMatchPattern);
    // Xft fills in what the screen needs (resolution, antialiasing) before matching.
    XftDefaultSubstitute(display_, screen_, pattern_);
    return pattern_;
}

XftFont* TX11Font::Preferred()
{
    if (fonts_.empty()) {
        FcResult result = FcResultNoMatch;
        FcPattern* match = FcFontMatch(nullptr, Request(), &result);
        XftFont* font = match ? XftFontOpenPattern(display_, match) : nullptr;
        if (!font) {
            if (match) {
                FcPatternDestroy(match);
            }
            CloseHere();
            throw Exception("No font can be opened for \"" + name_ + "\"");
        }
        fonts_.push_back(font);  // the font owns match from here on
        ++openFonts;
    }
    return fonts_.front();
}

void TX11Font::CloseHere()
{
    if (!fonts_.empty()) {
        --openFonts;
    }
    for (XftFont* font : fonts_) {
        XftFontClose(display_, font);
    }
    fonts_.clear();
    if (candidates_) {
        FcFontSetDestroy(candidates_);
        candidates_ = nullptr;
    }
    if (pattern_) {
        FcPatternDestroy(pattern_);
        pattern_ = nullptr;
    }
    if (openFonts == 0 && configured) {
        // Nothing refers to the configuration now: every request is destroyed with its faces, and
        // fontconfig reads its files again when next asked.
        FcFini();
        configured = false;
        ++releases;
    }
}

XftFont* TX11Font::FontFor(FcChar32 character)
{
    Preferred();
    for (XftFont* font : fonts_) {
        if (XftCharExists(display_, font, character)) {
            return font;
        }
    }
    if (!candidates_) {
        FcResult result = FcResultNoMatch;
        candidates_ = FcFontSort(nullptr, Request(), FcTrue, nullptr, &result);
    }
    for (int i = 0; candidates_ && i < candidates_->nfont; ++i) {
        FcCharSet* charset = nullptr;
        if (FcPatternGetCharSet(candidates_->fonts[i], FC_CHARSET, 0, &charset) != FcResultMatch ||
            !FcCharSetHasChar(charset, character)) {
            continue;
        }
        FcPattern* prepared = FcFontRenderPrepare(nullptr, Request(), candidates_->fonts[i]);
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
    OnTextThread([&] {
        for (const TRun& run : Runs(utf8)) {
            XGlyphInfo extents{};
            XftTextExtentsUtf8(display_, run.Font, reinterpret_cast<const FcChar8*>(run.Text.data()),
                               static_cast<int>(run.Text.size()), &extents);
            width += extents.xOff;
        }
    });
    return width;
}

void TX11Font::Draw(XftDraw* draw, const XftColor& color, int32_t x, int32_t top, const std::string& utf8)
{
    const int32_t baseline = top + ascent_;
    OnTextThread([&] {
        for (const TRun& run : Runs(utf8)) {
            const auto* text = reinterpret_cast<const FcChar8*>(run.Text.data());
            const int length = static_cast<int>(run.Text.size());
            XftDrawStringUtf8(draw, &color, run.Font, x, baseline, text, length);
            XGlyphInfo extents{};
            XftTextExtentsUtf8(display_, run.Font, text, length, &extents);
            x += extents.xOff;
        }
    });
}

int FontsWithFacesOpen() { return openFonts; }

void FreeClosedFontsAtOnce(Display* display)
{
    // FreeType's library stays for the program's life; made before fontconfig's configuration, it
    // does not lie among the configuration's blocks and keep their pages when they are freed.
    if (!XftInitFtLibrary()) {
        throw Exception("The font library cannot be started");
    }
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
