/*
 * Checks the 124-byte text layout record: that serialize puts each field at its own offset, that
 * parse gives back the same bytes, that a full 100-byte picture name and a short file are both
 * handled, and that mutated records round-trip stably.
 */
#include "schedule/sttextform.h"

#include "support/recordmutation.h"

#include <gtest/gtest.h>

TEST(TextLayoutRecord, FieldsSitAtTheirOffsets)
{
    _STTextForm t;
    t.BackColor1 = QColor(0xFF, 0x00, 0x00);
    t.BackColor2 = QColor(0xFF, 0xFF, 0x00);
    t.BackColor3 = QColor(0x00, 0xFF, 0x00);
    t.FormKind = fkTextText;
    t.FormCount = 3;
    t.PartCount = 2;
    t.SideFormSize = 2;
    t.ColPos = -5;
    t.RowPos = 999;
    t.ImageName = QStringLiteral("side.bmp");
    // Three RGB colours fill bytes 0 to 8, then the kind and three counts fill bytes 9 to 12, then
    // come three zero bytes. ColPos -5 is little-endian fbffffff at 16, RowPos 999 is e7030000 at
    // 20, and the picture name starts at 24.
    QByteArray expected = QByteArray::fromHex("ff0000" "ffff00" "00ff00" "02" "03" "02" "02" "000000"
                                              "fbffffff" "e7030000")
                          + "side.bmp";
    // Zero bytes pad the name field out to Size, so the comparison covers the whole record and not
    // just its filled head.
    expected.append(QByteArray(_STTextForm::Size - expected.size(), '\0'));
    const QByteArray bytes = t.serialize();
    EXPECT_EQ(bytes.toHex(), expected.toHex());

    const _STTextForm back = _STTextForm::parse(bytes);
    EXPECT_EQ(back.serialize(), bytes);
    EXPECT_EQ(back.ColPos, -5);
    EXPECT_EQ(back.ImageName, QStringLiteral("side.bmp"));
}

TEST(TextLayoutRecord, FullImageNameAndShortFiles)
{
    _STTextForm t;
    // A 100-character name fills offsets 24 to 123 with no terminator, so the record stays 124
    // bytes.
    t.ImageName = QString(100, u'a');
    const QByteArray bytes = t.serialize();
    ASSERT_EQ(bytes.size(), 124);
    EXPECT_EQ(bytes.mid(24), QByteArray(100, 'a'));
    EXPECT_EQ(_STTextForm::parse(bytes).ImageName, QString(100, u'a'));

    // A shorter file leaves the rest zero.
    const _STTextForm shortRecord = _STTextForm::parse(QByteArray::fromHex("ff0000" "00ff00" "000000" "01" "04"));
    // Eleven bytes give the three colours, then kind 1, which reads as fkImgText, and FormCount 4.
    EXPECT_EQ(shortRecord.BackColor1, QColor(255, 0, 0));
    EXPECT_EQ(shortRecord.FormKind, fkImgText);
    EXPECT_EQ(shortRecord.FormCount, 4);
    EXPECT_EQ(shortRecord.PartCount, 0);
    EXPECT_EQ(shortRecord.ColPos, 0);
    EXPECT_TRUE(shortRecord.ImageName.isEmpty());
}

// Damaged layout records (colours, negative shifts, Korean names cut anywhere)
// write back at their size and read back unchanged.
TEST(TextLayoutRecord, MutatedRecordsWriteBackStably)
{
    _STTextForm t;
    t.FormKind = fkImgText;
    t.FormCount = 3;
    t.PartCount = 2;
    t.SideFormSize = 2;
    t.ColPos = -5;
    t.ImageName = QString::fromUtf8("옆그림.bmp");
    expectStableRecordRoundTrips<_STTextForm>(t.serialize(), 124, false);
}
