#include "platform/fontcoverage.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <fontconfig/fontconfig.h>
#include <gtest/gtest.h>

namespace {

const FcChar8 *const English = reinterpret_cast<const FcChar8 *>("en");
const FcChar8 *const Korean = reinterpret_cast<const FcChar8 *>("ko");

struct Face {
    FcPattern *pattern;
    bool english;
    bool korean;
};

// The installed faces of a family, as the font system holds them now.
QList<Face> installedFaces(const char *family)
{
    QList<Face> faces;
    FcFontSet *installed = FcConfigGetFonts(FcConfigGetCurrent(), FcSetSystem);
    for (int i = 0; installed && i < installed->nfont; ++i) {
        FcChar8 *name = nullptr;
        FcLangSet *languages = nullptr;
        if (FcPatternGetString(installed->fonts[i], FC_FAMILY, 0, &name) != FcResultMatch
            || qstrcmp(reinterpret_cast<const char *>(name), family) != 0
            || FcPatternGetLangSet(installed->fonts[i], FC_LANG, 0, &languages) != FcResultMatch)
            continue;
        faces.append({installed->fonts[i], FcLangSetHasLang(languages, English) == FcLangEqual,
                      FcLangSetHasLang(languages, Korean) == FcLangEqual});
    }
    return faces;
}

} // namespace

// Runs in a process of its own, before the text layer reads the font list:
// afterwards the Korean faces cover English as well as Korean, for
// fontconfig and for Qt, and every other face is as it was.
TEST(FontCoverage, KoreanFacesAlsoCoverEnglish)
{
    const QList<Face> before = installedFaces("NanumGothic");
    if (before.isEmpty())
        GTEST_SKIP() << "the Nanum fonts are not installed";
    const QList<Face> othersBefore = installedFaces("DejaVu Sans");
    int lackingEnglish = 0;
    for (const Face &f : before)
        lackingEnglish += f.english ? 0 : 1;

    EXPECT_EQ(FontCoverage::declareEnglish({QStringLiteral("NanumGothic")}), lackingEnglish);

    const QList<Face> after = installedFaces("NanumGothic");
    ASSERT_EQ(after.size(), before.size());
    for (const Face &f : after) {
        EXPECT_TRUE(f.english);
        EXPECT_TRUE(f.korean);
    }
    const QList<Face> othersAfter = installedFaces("DejaVu Sans");
    ASSERT_EQ(othersAfter.size(), othersBefore.size());
    for (int i = 0; i < othersAfter.size(); ++i)
        EXPECT_EQ(othersAfter[i].pattern, othersBefore[i].pattern);
    EXPECT_EQ(FontCoverage::declareEnglish({QStringLiteral("NanumGothic")}), 0); // nothing left to do
    EXPECT_EQ(FontCoverage::declareEnglish({QStringLiteral("No Such Family")}), 0);

    EXPECT_TRUE(QFontDatabase::writingSystems(QStringLiteral("NanumGothic")).contains(QFontDatabase::Latin));
    EXPECT_TRUE(QFontDatabase::writingSystems(QStringLiteral("NanumGothic")).contains(QFontDatabase::Korean));
    QFont font(QStringLiteral("NanumGothic"));
    font.setPixelSize(13);
    EXPECT_EQ(QFontInfo(font).family(), QStringLiteral("NanumGothic"));
}
