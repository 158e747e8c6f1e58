/*
 * Checks the built-in caption table: its sections in order with their key counts and index ranges,
 * key uniqueness under case-insensitive lookup, the numbered families that map a number to a
 * caption, and the exact stored English and Korean texts. The helpers read one row through
 * captionRow, and the tests cross-check the row array CaptionRows against the section table, the
 * family table and the captionByKey and familyMember lookups.
 */
#include "language/captiontable.h"

#include <QSet>
#include <QString>
#include <gtest/gtest.h>

namespace {

// Keys are Latin-1 and are compared with their blanks intact, so the trailing blank checked below
// survives the conversion.
QString key(Caption c)
{
    return QString::fromLatin1(captionRow(c).key);
}

// Texts are UTF-8; a null english pointer becomes a null QString, which compares equal to the
// empty QString() the empty-run test expects.
QString english(Caption c)
{
    return QString::fromUtf8(captionRow(c).english);
}

QString korean(Caption c)
{
    return QString::fromUtf8(captionRow(c).korean);
}

} // namespace

// Walks the sections with a running index, so each section must start exactly where the previous
// one ended and every row in its range must name that section; the counts sum as 22 + 35 + 11 and
// so on up to 551.
TEST(CaptionTable, SectionsInFileOrderWithTheirKeyCounts)
{
    const struct {
        const char *name;
        int count;
    } expected[] = {
        {"MainMenu", 22},        {"MainButton", 35},     {"FormComport", 11},        {"FormControl", 19},
        {"FormDDaySeting", 4},   {"FormEntSet", 35},     {"FormPLCSet", 8},          {"FormServerDataTime", 6},
        {"FormLog", 6},          {"FormMessageInfo", 12}, {"FormOnOffTime", 15},     {"FormSignSeting", 9},
        {"FormSignInput", 9},    {"FormText", 25},       {"FormTransfer", 5},        {"FormTransferOption", 5},
        {"FormUserSet", 19},     {"FormAbout", 4},       {"Message", 221},           {"MainGrid", 20},
        {"Effect", 61},
    };
    // Asserted first so the loop cannot read past the 21 entries of expected.
    ASSERT_EQ(CaptionSectionCount, 21);
    int index = 0;
    for (int s = 0; s < CaptionSectionCount; ++s) {
        const CaptionSection &section = CaptionSections[s];
        EXPECT_STREQ(section.name, expected[s].name);
        EXPECT_EQ(section.count, expected[s].count) << section.name;
        // first is the section's starting row, e.g. MainMenu at 0, MainButton at 22, FormComport
        // at 57.
        EXPECT_EQ(static_cast<int>(section.first), index) << section.name;
        for (int i = 0; i < section.count; ++i)
            EXPECT_STREQ(CaptionRows[index + i].section, section.name);
        index += section.count;
    }
    EXPECT_EQ(index, 551);
    EXPECT_EQ(CaptionCount, 551);
}

// Korean text must exist on every row, while English may be null; the key set catches duplicates.
TEST(CaptionTable, KoreanHas551KeysEnglish550AndKeysAreUnique)
{
    int englishKeys = 0;
    QSet<QString> seen;
    for (const CaptionRow &row : CaptionRows) {
        ASSERT_NE(row.korean, nullptr) << row.key;
        if (row.english)
            ++englishKeys;
        // Trimmed and lowercased, so two keys differing only in case or outer blanks count as
        // duplicates.
        const QString name = QString::fromLatin1(row.key).trimmed().toLower();
        EXPECT_FALSE(seen.contains(name)) << row.key;
        seen.insert(name);
    }
    EXPECT_EQ(englishKeys, 550);
    // With 550 of 551 English texts, FormAboutLabel3 is the one row without English.
    EXPECT_EQ(captionRow(Caption::FormAboutLabel3).english, nullptr);
    // The only key written with a trailing blank.
    EXPECT_EQ(key(Caption::BtnSpeedButtonSchTransfer), "BtnSpeedButtonSchTransfer ");
    // Lookup ignores case and the trailing blank: the lowercase name without the blank still finds
    // the key stored with it.
    EXPECT_EQ(captionByKey(u"btnspeedbuttonschtransfer"), Caption::BtnSpeedButtonSchTransfer);
    EXPECT_EQ(captionByKey(u"FormMessageLabel10"), Caption::FormMessageLabel10);
    // Names not in the table give no caption rather than a near match: FormMessageInfoLabel1 does
    // not exist, and Message9 misses because the family pads to Message09.
    EXPECT_FALSE(captionByKey(u"FormMessageInfoLabel1").has_value());
    EXPECT_FALSE(captionByKey(u"Message9").has_value());
}

// For each family, number 1 and number count give its first and last captions, the captions
// between are consecutive values, and 0 and count + 1 give nothing.
TEST(CaptionTable, NumberedFamiliesAreContiguousAndReachableByNumber)
{
    const struct {
        CaptionFamily family;
        int count;
        Caption first;
        Caption last;
        const char *lastKey;
    } cases[] = {
        {CaptionFamily::MessageButton, 20, Caption::MessageButton01, Caption::MessageButton20, "MessageButton20"},
        {CaptionFamily::Message, 100, Caption::Message01, Caption::Message100, "Message100"},
        {CaptionFamily::LogMessage, 100, Caption::LogMessage01, Caption::LogMessage100, "LogMessage100"},
        {CaptionFamily::FormMainGrid, 20, Caption::FormMainGrid1, Caption::FormMainGrid20, "FormMainGrid20"},
        {CaptionFamily::EffectType, 20, Caption::EffectType1, Caption::EffectType20, "EffectType20"},
        {CaptionFamily::DirType, 40, Caption::DirType1, Caption::DirType40, "DirType40"},
        {CaptionFamily::PanelName, 7, Caption::PanelName1, Caption::PanelName7, "PanelName7"},
        {CaptionFamily::FormEntSetLabel, 30, Caption::FormEntSetLabel1, Caption::FormEntSetLabel30, "FormEntSetLabel30"},
        {CaptionFamily::FormMessageLabel, 10, Caption::FormMessageLabel1, Caption::FormMessageLabel10, "FormMessageLabel10"},
        {CaptionFamily::FormUserSetGrid, 10, Caption::FormUserSetGrid1, Caption::FormUserSetGrid10, "FormUserSetGrid10"},
    };
    for (const auto &c : cases) {
        // The family's key prefix, to which each member's number is appended.
        const QString prefix = QString::fromLatin1(CaptionFamilies[static_cast<int>(c.family)].prefix);
        EXPECT_EQ(familyMember(c.family, 1), c.first) << c.lastKey;
        EXPECT_EQ(familyMember(c.family, c.count), c.last) << c.lastKey;
        EXPECT_EQ(static_cast<int>(c.last) - static_cast<int>(c.first), c.count - 1) << c.lastKey;
        EXPECT_FALSE(familyMember(c.family, 0).has_value());
        EXPECT_FALSE(familyMember(c.family, c.count + 1).has_value());
        EXPECT_EQ(key(c.last), QString::fromLatin1(c.lastKey));
        for (int n = 1; n <= c.count; ++n) {
            // Prefixes ending in Message (Message, LogMessage) and MessageButton pad numbers below
            // 100 to two digits, as in Message05 or MessageButton20, while 100 stays Message100;
            // the other families use plain numbers such as DirType5.
            const bool twoDigits = prefix.endsWith(QLatin1String("Message")) || prefix == QLatin1String("MessageButton");
            const QString number = (twoDigits && n < 100) ? QString::asprintf("%02d", n) : QString::number(n);
            EXPECT_EQ(key(*familyMember(c.family, n)), prefix + number);
        }
    }
}

// Stored texts are compared exactly, so the leading and inner blanks, the pipes and the spellings
// in these rows are all part of what is expected.
TEST(CaptionTable, TextsKeepBlanksQuotesAndTypos)
{
    const struct {
        Caption caption;
        const char *english;
        const char *korean;
    } rows[] = {
        {Caption::MenuOption, "Setup", "설    정"},
        {Caption::MenuSchedule, "Retup ServerData", "옵    션"},
        {Caption::MenuHelp, "Help", "도 움 말"},
        {Caption::BtnOpen, "Open", "열      기"},
        {Caption::BtnCon, "Confirm", "확  인"},
        {Caption::FormMainCaption, "LumorKan", "하람누"},
        {Caption::StateBarLabel2, "NowTime", "현재시간"},
        {Caption::FormComportLabel1, "ComPort   :", "통신 포트 설정   :"},
        {Caption::FormComportLabel3, "DTR Control :", "DTR 흐름 제어   :"},
        {Caption::FormComportLabel6, "LAN Port          :", "LAN Port          :"},
        {Caption::FormControlrbMenual, "Menual", "수동"},
        {Caption::FormSignInputLabel2, "Board No      :", "전광판 번호      :"},
        {Caption::FormSignInputLabel4, "Board Notice  :", "전광판 내용   :"},
        {Caption::FormTextMenuFile, " File", "파 일"},
        {Caption::FormTextMenuEdit, " Edit", "편 집"},
        {Caption::FormTextFormItem2, "Img|Text", "그림|글자"},
        {Caption::FormTextFormItem4, "Text|Text|Text", "글자|글자|글자"},
        {Caption::FormTransferLabel2, "Sigle file Rate", "개별 파일 전송률"},
        {Caption::FormTransferOptionLabel2, "", "이미 전송된 파일 목록 - 선택하면 다시 재전송됩니다."},
        {Caption::FormAboutLabel2, "Program Ver", nullptr},
        {Caption::MessageCaption, "Message Window", "메세지 창"},
        {Caption::Message23, "Nomarl Message", "일반 메세지"},
        {Caption::Message27, "Nomarl Message", "일반 메시지"},
        {Caption::Message41, "Don't run 'trovimax.exe'", "변환기(trovimax.exe)를 실행할수 없습니다."},
        {Caption::Message51, "Input a correct value.( 1~ 365)", "올바른 값을 입력하십시오.(1 ~ 365)"},
        {Caption::Message54, "Failed to find RBC file.", "RBC 파일 검색 실패 - RTF 문안의 배경색을 흑색으로 처리합니다."},
        {Caption::Message59, "Upload CDS Value", "CDS 업로드 데이터"},
        {Caption::LogMessage06, "Failed connect Board", "전과판 연결 실패"},
        {Caption::LogMessage31, "Success setup Display Type", "표출 타입 셋팅 성공"},
        {Caption::FormMainGrid11, "No.", "번호"},
        {Caption::NoEffect, "None", "사용안함"},
        {Caption::EffectType8, "Scroll", "스  크  롤"},
        {Caption::DirType2, "Up", "위     로"},
        {Caption::DirType5, "Right", "오 른 쪽"},
        {Caption::DirType10, "Down&Up", "수평안으로"},
        {Caption::DirType23, "5Line", "5 개씩"},
    };
    for (const auto &row : rows) {
        EXPECT_EQ(english(row.caption), QString::fromUtf8(row.english)) << captionRow(row.caption).key;
        // A null Korean expectation skips the Korean check, so FormAboutLabel2 is checked in
        // English only.
        if (row.korean) {
            EXPECT_EQ(korean(row.caption), QString::fromUtf8(row.korean)) << captionRow(row.caption).key;
        }
    }
}

// The tail of each numbered run has no built-in text, e.g. MessageButton08 to 20 and DirType24 to
// 40 are empty in both languages.
TEST(CaptionTable, KeysWithoutBuiltInTextAreEmptyInBothTables)
{
    // familyMember is dereferenced without a check, so from and to must lie inside the family's
    // range.
    auto emptyRun = [](CaptionFamily family, int from, int to) {
        for (int n = from; n <= to; ++n) {
            const Caption c = *familyMember(family, n);
            EXPECT_EQ(english(c), QString()) << captionRow(c).key;
            EXPECT_EQ(korean(c), QString()) << captionRow(c).key;
        }
    };
    emptyRun(CaptionFamily::MessageButton, 8, 20);
    emptyRun(CaptionFamily::Message, 60, 100);
    emptyRun(CaptionFamily::LogMessage, 32, 100);
    emptyRun(CaptionFamily::FormMainGrid, 12, 20);
    emptyRun(CaptionFamily::EffectType, 10, 20);
    emptyRun(CaptionFamily::DirType, 24, 40);
    for (Caption c : {Caption::FormUserSetbtnOpen, Caption::FormUserSetbtnSave, Caption::FormUserSetbtnAdd,
                      Caption::FormUserSetbtnModify, Caption::FormUserSetbtnDelete}) {
        EXPECT_EQ(english(c), QString());
        EXPECT_EQ(korean(c), QString());
    }
    // The message box and status texts: 67 of the first 121 keys have texts.
    int withText = 0;
    // Counts rows from MessageCaption through Message100 that have text in both languages; since
    // this reads english[0] directly, every row in that range must have a non-null English
    // pointer.
    for (int i = static_cast<int>(Caption::MessageCaption); i <= static_cast<int>(Caption::Message100); ++i)
        withText += CaptionRows[i].english[0] != '\0' && CaptionRows[i].korean[0] != '\0';
    EXPECT_EQ(withText, 67);
    EXPECT_NE(english(Caption::Message59), QString());
    EXPECT_NE(english(Caption::LogMessage31), QString());
}
