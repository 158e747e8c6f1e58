#include "content/texteditormodel.h"
#include "content/textfileset.h"

#include <gtest/gtest.h>

TEST(TextEditorModel, KindsFillTheirPartsAndProposeTheirSide)
{
    // A 12 x 4 board; the D-Day form writes part 1 beside its picture whatever the kind.
    struct Case {
        int kind;
        QList<int> parts;
        int firstPart;
        bool blackSidePicture;
    };
    const Case cases[] = {
        {fkNormal, {0}, 0, false},
        {fkImgText, {1}, 1, true},
        {fkTextText, {0, 1}, 0, false},
        {fkTextTextText, {0, 1, 2}, 0, false},
    };
    for (const Case &c : cases) {
        TextEditorModel model(12, 4);
        model.setBackground(0, Qt::red);
        const TextLayout::KindRule rule = model.startKind(c.kind);
        EXPECT_EQ(model.kind(), c.kind);
        EXPECT_EQ(model.partsInUse(), c.parts) << c.kind;
        EXPECT_EQ(model.firstPart(), c.firstPart) << c.kind;
        EXPECT_EQ(rule.sideProposed, TextLayout::kindRule(c.kind, 12).sideProposed);
        // A new text starts on black.
        for (int part = 0; part < 3; ++part)
            EXPECT_EQ(model.background(part), QColor(Qt::black));
        EXPECT_EQ(!model.sidePicture().isNull(), c.blackSidePicture) << c.kind;
        if (c.blackSidePicture) {
            EXPECT_EQ(model.sidePicture().size(), QSize(rule.sideProposed * 16, 64));
            EXPECT_EQ(model.sidePicture().pixel(0, 0), QColor(Qt::black).rgb());
        }
        model.setDDay(true);
        EXPECT_EQ(model.partsInUse(), QList<int>{1});
    }
}

TEST(TextEditorModel, EmptiedPartsStartYellowOnBlackInTheKoreanFace)
{
    const QFont font = TextEditorModel::emptyPartFont();
    EXPECT_EQ(font.family(), QStringLiteral("굴림체"));
    EXPECT_EQ(font.pixelSize(), 12);
    const QTextCharFormat format = TextEditorModel::emptyPartFormat();
    EXPECT_EQ(format.foreground().color(), QColor(0xFF, 0xFF, 0x00));
    EXPECT_EQ(format.fontFamilies().toStringList(), QStringList{QStringLiteral("굴림체")});
    EXPECT_EQ(TextEditorModel::emptyPartBackground(), QColor(Qt::black));
}

TEST(TextEditorModel, PageLimitAndSideSizes)
{
    // As many pages as the bitmap of the board can hold, at most nine.
    for (int width : {1, 6, 12, 40, 80, 200, 255})
        EXPECT_EQ(TextEditorModel(width, 2).pageLimit(), TextLayout::maxPages(width)) << width;
    EXPECT_EQ(TextEditorModel(6, 2).pageLimit(), TextLayout::MaxPages);

    // A whole-board text is never narrower than the board; other kinds and
    // the D-Day form keep the side size asked for.
    TextEditorModel model(12, 4);
    model.startKind(fkNormal);
    EXPECT_EQ(model.sideFor(3), 12);
    EXPECT_EQ(model.sideFor(12), 12);
    model.setDDay(true);
    EXPECT_EQ(model.sideFor(3), 3);
    model.startKind(fkTextText);
    EXPECT_EQ(model.sideFor(3), 3);
}

TEST(TextEditorModel, RecordAndWhatASaveWrites)
{
    TextEditorModel model(12, 4);
    model.startKind(fkTextTextText);
    model.setBackground(0, Qt::red);
    model.setBackground(2, QColor(0, 0xFF, 0));
    TextEditorModel::Values values;
    values.pages = 3;
    values.side = 2;
    values.colPos = -4;
    values.rowPos = 5;
    const _STTextForm record = model.record(values);
    EXPECT_EQ(record.FormKind, fkTextTextText);
    EXPECT_EQ(record.PartCount, 3);
    EXPECT_EQ(record.FormCount, 3);
    EXPECT_EQ(record.SideFormSize, 2);
    EXPECT_EQ(qint16(record.ColPos), -4);
    EXPECT_EQ(qint16(record.RowPos), 5);
    EXPECT_EQ(record.BackColor1, QColor(Qt::red));
    EXPECT_EQ(record.BackColor3, QColor(0, 0xFF, 0));

    // Every part the record uses, then the record, then the bitmap.
    const std::array<QByteArray, 3> texts = {"one", "two", "three"};
    const QString lag = QStringLiteral("/t/Data/Text/sign.lag");
    const QList<FileContent> files = model.saveFiles(lag, record, texts, "bitmap");
    QStringList paths;
    for (const FileContent &f : files)
        paths << f.path;
    EXPECT_EQ(paths, (QStringList{lag, TextFileSet::partPath(lag, 1), TextFileSet::partPath(lag, 2),
                                  QStringLiteral("/t/Data/Text/sign.rbc"), QStringLiteral("/t/Data/Text/sign.bzp")}));
    EXPECT_EQ(files[2].bytes, "three");
    EXPECT_EQ(files[3].bytes, record.serialize());
    EXPECT_EQ(files[4].bytes, "bitmap");

    EXPECT_TRUE(model.saveLeaves(lag, record).isEmpty());

    // One part: no second or third part file, whatever the editor holds; an
    // earlier save's second and third part leave the set.
    model.startKind(fkNormal);
    const QList<FileContent> one = model.saveFiles(lag, model.record(values), texts, "b");
    ASSERT_EQ(one.size(), 3);
    EXPECT_EQ(one[0].bytes, "one");
    EXPECT_EQ(model.saveLeaves(lag, model.record(values)), TextFileSet::unusedParts(lag, 1));

    // The D-Day form: its record, its one part, its bitmap.
    model.setDDay(true);
    model.setSidePicture(QImage(48, 64, QImage::Format_RGB32));
    const _STTextForm dday = model.record(values);
    EXPECT_EQ(dday.SideFormSize, 3); // the picture's width
    const QString ddayPath = QStringLiteral("/t/Data/DDay.lag2");
    const QList<FileContent> ddayFiles = model.ddaySaveFiles(ddayPath, dday, "two", "b");
    ASSERT_EQ(ddayFiles.size(), 3);
    EXPECT_EQ(ddayFiles[0].path, QStringLiteral("/t/Data/DDay.rbc"));
    EXPECT_EQ(ddayFiles[1].path, ddayPath);
    EXPECT_EQ(ddayFiles[1].bytes, "two");
    EXPECT_EQ(ddayFiles[2].path, QStringLiteral("/t/Data/DDay.bzp"));
}

TEST(TextEditorModel, ATextWithoutARecordIsOnePartOverTheBoard)
{
    const _STTextForm none = TextEditorModel(12, 4).recordlessLayout();
    EXPECT_EQ(none.FormKind, fkNormal);
    EXPECT_EQ(none.PartCount, 1);
    EXPECT_EQ(none.FormCount, 1);
    EXPECT_EQ(none.SideFormSize, 12);
}
