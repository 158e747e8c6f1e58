#include "platform/fontcoverage.h"

#include <fontconfig/fontconfig.h>

namespace {

const FcChar8 *const English = reinterpret_cast<const FcChar8 *>("en");

bool inFamilies(FcPattern *face, const QStringList &families)
{
    FcChar8 *family = nullptr;
    for (int i = 0; FcPatternGetString(face, FC_FAMILY, i, &family) == FcResultMatch; ++i) {
        if (families.contains(QString::fromUtf8(reinterpret_cast<const char *>(family))))
            return true;
    }
    return false;
}

} // namespace

int FontCoverage::declareEnglish(const QStringList &families)
{
    FcConfig *config = FcConfigGetCurrent();
    FcFontSet *installed = config ? FcConfigGetFonts(config, FcSetSystem) : nullptr;
    if (!installed)
        return 0;
    int changed = 0;
    for (int i = 0; i < installed->nfont; ++i) {
        FcPattern *face = installed->fonts[i];
        FcLangSet *languages = nullptr;
        if (!inFamilies(face, families) || FcPatternGetLangSet(face, FC_LANG, 0, &languages) != FcResultMatch
            || FcLangSetHasLang(languages, English) == FcLangEqual)
            continue;
        // The installed set holds the faces read from the font cache, which
        // cannot be changed: a copy with English added takes the face's place,
        // and the set lets go of the cached one as it would on its own.
        FcLangSet *wider = FcLangSetCopy(languages);
        FcPattern *copy = FcPatternDuplicate(face);
        if (!wider || !copy || !FcLangSetAdd(wider, English) || !FcPatternDel(copy, FC_LANG)
            || !FcPatternAddLangSet(copy, FC_LANG, wider)) {
            if (wider)
                FcLangSetDestroy(wider);
            if (copy)
                FcPatternDestroy(copy);
            continue;
        }
        FcLangSetDestroy(wider);
        installed->fonts[i] = copy;
        FcPatternDestroy(face);
        ++changed;
    }
    return changed;
}
