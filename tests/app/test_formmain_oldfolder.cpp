// A program folder copied over from an older installation, with every folder
// and file name in capitals and Windows paths in its settings, against the
// same folder as the program itself writes it: the schedule opens with the
// same rows, the preview shows the same board, Save builds the same sign data
// byte for byte, a transfer sends the same files, and nothing is written
// beside a file or folder whose name differs only in letter case.
#include "app/formmain.h"
#include "common/modalseam.h"
#include "common/virtualtimesource.h"
#include "content/formpreview.h"
#include "content/previewtime.h"
#include "peers/linktraffic.h"
#include "peers/simsign.h"
#include "platform/clock.h"
#include "schedule/formtransferoption.h"
#include "schedule/rtfcharset.h"
#include "schedule/rtfwriter.h"
#include "schedule/schedulecommands.h"
#include "schedule/stschitem.h"
#include "schedule/sttextform.h"
#include "schedule/textimage.h"
#include "support/testfiles.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QMap>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

#include "childcontrol.h"

namespace {

QByteArray richText(const QString &content, const QColor &colour)
{
    QTextDocument doc;
    QTextCharFormat f;
    f.setFontFamilies({QStringLiteral("굴림체")});
    f.setProperty(RtfCharset::Property, RtfCharset::Hangul);
    f.setFontPointSize(12);
    f.setForeground(colour);
    QTextCursor(&doc).insertText(content, f);
    return writeRichText(doc);
}

_STSchItem row(int no, quint8 kind, const QString &name, int startPage, int pages, quint8 effect)
{
    _STSchItem item;
    item.No = quint8(no);
    item.Send = 1;
    item.FileType = kind;
    item.FileName = name;
    item.StartPage = startPage;
    item.PartCount = 1;
    item.PageCount = quint8(pages);
    item.MainEffect = effect;
    item.MainDirect = 1;
    item.LeftEffect = item.LeftDirect = item.RightEffect = item.RightDirect = 255;
    item.Speed = 1;
    item.Time = 1;
    return item;
}

// What a folder showed and sent.
struct Outcome {
    QStringList rows;
    QList<QImage> boards;
    QMap<QString, QByteArray> signData;
    QByteArray sentFrames;
    QByteArray sentMovie;
    QString status;
};

class OldProgramFolderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(root.isValid());
        Clock::setOverride([] { return QDateTime(QDate(2026, 3, 9), QTime(14, 5, 7)); });
        ModalSeam::setMessageAnswerer([this](const MessageBoxRequest &r) {
            asked.append(r);
            return int(MbFirst);
        });
    }
    void TearDown() override
    {
        ModalSeam::reset();
        Clock::reset();
        QDir::setCurrent(QDir::tempPath());
    }

    // The folder as the program writes it: a two-part text with its colours,
    // shift and bitmap; a text without a bitmap yet; an Img|Text text whose
    // picture is named in its record; a picture; an animation; the schedule;
    // an information block in the sign data folder.
    void writeProgramFolder(const QString &exe)
    {
        const QString text = exe + QStringLiteral("Data/Text/");
        _STTextForm sale;
        sale.FormKind = fkTextText;
        sale.FormCount = 1;
        sale.PartCount = 2;
        sale.SideFormSize = 2;
        sale.BackColor1 = QColor(0xFF, 0, 0);
        sale.BackColor2 = QColor(0, 0xFF, 0);
        sale.ColPos = 3;
        writeAll(text + "Sale.lag", richText(QStringLiteral("오늘"), QColor(0xFF, 0xFF, 0)));
        writeAll(text + "Sale.lag2", richText(QStringLiteral("세일 Sale"), QColor(0xFF, 0, 0)));
        writeAll(text + "Sale.rbc", sale.serialize());
        ASSERT_TRUE(TFormTextImage::renderTextFile(text + "Sale.lag", 6, 2, exe, nullptr));

        _STTextForm plain;
        plain.FormKind = fkNormal;
        plain.FormCount = 1;
        plain.PartCount = 1;
        plain.SideFormSize = 6;
        plain.BackColor1 = QColor(0, 0xFF, 0);
        writeAll(text + "Plain.lag", richText(QStringLiteral("안녕"), QColor(0xFF, 0, 0)));
        writeAll(text + "Plain.rbc", plain.serialize());

        _STTextForm side;
        side.FormKind = fkImgText;
        side.FormCount = 1;
        side.PartCount = 2;
        side.SideFormSize = 2;
        side.ImageName = QStringLiteral("Side.bmp");
        writeAll(text + "Side.lag", richText(QString(), QColor(0xFF, 0xFF, 0)));
        writeAll(text + "Side.lag2", richText(QStringLiteral("옆"), QColor(0, 0xFF, 0)));
        writeAll(text + "Side.rbc", side.serialize());

        QImage picture(96, 32, QImage::Format_RGB32);
        picture.fill(Qt::black);
        for (int x = 0; x < 96; x += 3)
            picture.setPixel(x, x % 32, qRgb(0xFF, 0, 0));
        QDir().mkpath(exe + "Data/Image");
        ASSERT_TRUE(picture.save(exe + "Data/Image/Pic.bmp", "BMP"));
        QImage sidePicture(32, 32, QImage::Format_RGB32);
        sidePicture.fill(QColor(0, 0xFF, 0));
        ASSERT_TRUE(sidePicture.save(exe + "Data/Image/Side.bmp", "BMP"));
        writeAll(exe + "Data/Movie/Clip.lmx", animationFile(2, 6, 2, 7));
        writeAll(exe + "SD_Memory/INFOR000.LMX", QByteArray(40, '\x11'));

        writeAll(exe + "Data/Sch/Show.Sch", row(1, ftText, "Sale.lag", 0, 1, 1).serialize()
                                                + row(2, ftText, "Plain.lag", 1, 1, 2).serialize()
                                                + row(3, ftText, "Side.lag", 2, 1, 1).serialize()
                                                + row(4, ftImage, "Pic.bmp", 3, 1, 1).serialize()
                                                + row(5, ftFrame, "Clip.lmx", 0, 2, 0).serialize());
    }

    // The same folder as an older installation left it: every name in
    // capitals, the settings file too, the schedule's path stored the old way.
    static void copyInCapitals(const QString &from, const QString &to)
    {
        for (const QString &relative : everythingUnder(from)) {
            const QString source = from + relative;
            const QString target = to + relative.toUpper();
            if (QFileInfo(source).isDir())
                QDir().mkpath(target);
            else
                ASSERT_TRUE(QFile::copy(source, target)) << relative.toStdString();
        }
    }

    Outcome run(const QString &exe, const QByteArray &settingsName, const QByteArray &schedule)
    {
        Outcome out;
        VirtualTimeSource time;
        SimSign sign;
        sign.setTimeSource(&time);
        sign.card().setFrameBytes(6 * 2 * 64);
        const quint16 port = sign.listenTcp();
        EXPECT_NE(port, 0);
        writeAll(exe + QString::fromLatin1(settingsName),
                 "[Main]\r\nFormWidth=3\r\nComKind=1\r\nIPAddress=127.0.0.1\r\nIPPort=" + QByteArray::number(port)
                     + "\r\nModuleWidth=6\r\nModuleHeight=2\r\nLastSchName=" + schedule + "\r\n");
        auto main = std::make_unique<TFormMain>(exe);
        main->session().protocol().setTimeSource(&time);
        LinkTraffic traffic(time);
        traffic.watch(main->session().protocol());
        main->FormCreate();
        VirtualPreviewTime previewTime;
        main->setPreviewTimeSource(previewTime);

        // Opened: the rows of the schedule.
        Schedule &s = main->session().schedule();
        for (int r = 1; r <= 5; ++r)
            out.rows << s.Grid.text(s.Grid.column(ColumnRole::Item), r);

        // Previewed: the board at moments through every row.
        s.Grid.setCurrentRow(1);
        QToolButton *preview = ctl<QToolButton>(*main, "SpeedButtonPreview");
        preview->click();
        TFormPreview *board = main->findChild<TFormPreview *>();
        EXPECT_NE(board, nullptr);
        for (int step = 0; board && step < 40; ++step) {
            out.boards << board->board();
            previewTime.advance(125);
        }
        preview->click();

        // Saved: the schedule and the sign data.
        main->session().scheduleCommands().BSaveClick();
        const QString sd = main->session().schedule().SignData.sdMemoryDir();
        for (const QString &name : QDir(sd).entryList(QDir::Files | QDir::Hidden))
            out.signData.insert(name, readAll(sd + QLatin1Char('/') + name));

        // Sent.
        QTimer::singleShot(0, main.get(), [] {
            auto *options = qobject_cast<TFormTransferOption *>(QApplication::activeModalWidget());
            ASSERT_NE(options, nullptr);
            options->findChild<QRadioButton *>(QStringLiteral("RadioButtonSelectAll"))->click();
            options->findChild<QPushButton *>(QStringLiteral("BitBtnOk"))->click();
        });
        ctl<QToolButton>(*main, "SpeedButtonSchTransfer")->click();
        EXPECT_TRUE(sign.card().complete());
        out.sentFrames = sign.card().frameFile();
        out.sentMovie = sign.card().movie(0);
        out.status = main->statusText(1);
        main.reset();
        return out;
    }

    QTemporaryDir root;
    QList<MessageBoxRequest> asked;
};

} // namespace

TEST_F(OldProgramFolderTest, FolderInCapitalsWorksAsTheProgramsOwn)
{
    const QString own = root.filePath(QStringLiteral("own")) + QLatin1Char('/');
    const QString old = root.filePath(QStringLiteral("old")) + QLatin1Char('/');
    writeProgramFolder(own);
    copyInCapitals(own, old);
    const QStringList copied = everythingUnder(old);

    const Outcome mine = run(own, "lumor.ini", (own + "Data/Sch/Show.Sch").toUtf8());
    const QStringList ownQuestions = [&] {
        QStringList texts;
        for (const MessageBoxRequest &r : std::as_const(asked))
            texts << r.text;
        return texts;
    }();
    asked.clear();
    const Outcome theirs = run(old, "LUMOR.INI", "C:\\LUMOR\\DATA\\SCH\\SHOW.SCH");

    EXPECT_EQ(mine.rows, (QStringList{"Sale.lag", "Plain.lag", "Side.lag", "Pic.bmp", "Clip.lmx"}));
    EXPECT_EQ(theirs.rows, mine.rows);
    ASSERT_EQ(theirs.boards.size(), mine.boards.size());
    for (int i = 0; i < mine.boards.size(); ++i)
        EXPECT_EQ(theirs.boards[i], mine.boards[i]) << "board at " << i * 125 << " ms";
    EXPECT_EQ(mine.signData.keys(),
              (QStringList{"FRAME000.LMX", "INFOR000.LMX", "MOVIE000.lmx", "PARAM000.LMX", "SCHED000.LMX"}));
    EXPECT_EQ(theirs.signData.keys(), mine.signData.keys());
    for (const QString &name : mine.signData.keys())
        EXPECT_EQ(theirs.signData.value(name).toHex(), mine.signData.value(name).toHex()) << name.toStdString();
    EXPECT_TRUE(mine.sentFrames.startsWith(mine.signData.value("FRAME000.LMX"))); // then block padding
    EXPECT_EQ(mine.sentMovie, mine.signData.value("MOVIE000.lmx"));
    EXPECT_EQ(theirs.sentFrames, mine.sentFrames);
    EXPECT_EQ(theirs.sentMovie, mine.sentMovie);
    // The schedule is named as its file is spelt.
    EXPECT_EQ(mine.status, QStringLiteral("Show.Sch transfer complete"));
    EXPECT_EQ(theirs.status, QStringLiteral("SHOW.SCH transfer complete"));
    QStringList oldQuestions;
    for (const MessageBoxRequest &r : std::as_const(asked))
        oldQuestions << r.text;
    EXPECT_EQ(oldQuestions, ownQuestions);

    // Nothing beside a name in capitals: what is new in the old folder is
    // what the program made in its own (the bitmaps rendered, the schedule's
    // backup, the log), and no two names anywhere differ only in case.
    const QStringList after = everythingUnder(old);
    QStringList folded;
    for (const QString &name : after) {
        EXPECT_FALSE(folded.contains(name.toLower())) << name.toStdString();
        folded << name.toLower();
    }
    for (const QString &name : copied)
        EXPECT_TRUE(after.contains(name)) << name.toStdString();
    for (const QString &name : after) {
        if (copied.contains(name))
            continue;
        EXPECT_TRUE(name.startsWith(QLatin1String("DATA/TEXT/")) || name.startsWith(QLatin1String("Log"))
                    || name.startsWith(QLatin1String("SD_MEMORY/")) || name.startsWith(QLatin1String("Sys"))
                    || name == QLatin1String("DATA/SCH/SHOW.~SCH") || name == QLatin1String("LUMOR.INI"))
            << name.toStdString();
    }
    EXPECT_TRUE(after.contains(QStringLiteral("DATA/TEXT/PLAIN.bzp")));
    EXPECT_TRUE(after.contains(QStringLiteral("DATA/TEXT/SIDE.bzp")));
}
