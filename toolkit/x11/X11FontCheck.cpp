#include "toolkit/x11/X11FontCheck.h"

#include <fontconfig/fontconfig.h>

#include <memory>

#include "base/Exception.h"

namespace {

struct TPatternFree {
    void operator()(FcPattern* p) const { FcPatternDestroy(p); }
};
struct TCharSetFree {
    void operator()(FcCharSet* c) const { FcCharSetDestroy(c); }
};
struct TObjectSetFree {
    void operator()(FcObjectSet* o) const { FcObjectSetDestroy(o); }
};
struct TFontSetFree {
    void operator()(FcFontSet* s) const { FcFontSetDestroy(s); }
};

// Whether some installed font has character, as the fallback that draws text would find it.
bool SomeFontHas(FcChar32 character)
{
    std::unique_ptr<FcCharSet, TCharSetFree> wanted(FcCharSetCreate());
    std::unique_ptr<FcPattern, TPatternFree> pattern(FcPatternCreate());
    std::unique_ptr<FcObjectSet, TObjectSetFree> objects(FcObjectSetBuild(FC_FAMILY, nullptr));
    if (!wanted || !pattern || !objects || !FcCharSetAddChar(wanted.get(), character) ||
        !FcPatternAddCharSet(pattern.get(), FC_CHARSET, wanted.get())) {
        throw EOutOfResources("Out of memory for looking up the fonts");
    }
    // A listing keeps the fonts whose character set holds the one asked for.
    std::unique_ptr<FcFontSet, TFontSetFree> fonts(FcFontList(nullptr, pattern.get(), objects.get()));
    return fonts && fonts->nfont > 0;
}

}  // namespace

bool InstalledFontsHave(const std::string& utf8)
{
    const auto* p = reinterpret_cast<const FcChar8*>(utf8.data());
    int left = static_cast<int>(utf8.size());
    while (left > 0) {
        FcChar32 character = 0;
        const int length = FcUtf8ToUcs4(p, &character, left);
        if (length <= 0 || !SomeFontHas(character)) {
            return false;
        }
        p += length;
        left -= length;
    }
    return true;
}
