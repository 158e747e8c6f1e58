/*
 * Tests the paint and converter buttons without starting any program. Launcher's recorder hook
 * collects each start request and answers with startResult, and RecordingReporter keeps each
 * message box. The fixture makes working folders in a temporary folder for a 6 by 2 board with a
 * paint program set, and tests change setup before or between presses. BMP files are checked
 * through facts, which reads the header sizes and whether every pixel is black.
 */
#include "common/reporter.h"
#include "common/setup.h"
#include "common/workingfolders.h"
#include "content/externaltools.h"
#include "language/flanguage.h"
#include "platform/launcher.h"
#include "support/testfiles.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QtEndian>
#include <gtest/gtest.h>

namespace {

// Keeps every message box request and answers with the first button. Status and log lines are
// dropped.
class RecordingReporter : public Reporter
{
public:
    void showStatus(const QString &, int) override {}
    void addLogLine(const QString &, const QString &) override {}
    int showMessageBox(const MessageBoxRequest &request) override
    {
        boxes.append(request);
        return MbFirst;
    }
    QList<MessageBoxRequest> boxes;
};

class ExternalToolsTest : public ::testing::Test
{
protected:
    // The recorder is set last, so every start in a test goes to calls and none is launched.
    // TearDown clears the hook so later tests do not append to this fixture's list.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        folders = WorkingFolders(dir.path() + QLatin1Char('/'));
        folders.make();
        setup.ModuleWidth = 6;
        setup.ModuleHeight = 2;
        setup.PaintProgram = QStringLiteral("mtpaint");
        language.loadBuiltIn(false, QStringLiteral("1.0.0.1"));
        Launcher::setRecorder([this](const Launcher::Call &call) {
            calls.append(call);
            return startResult;
        });
    }
    void TearDown() override { Launcher::setRecorder({}); }

    QTemporaryDir dir;
    WorkingFolders folders;
    _STSetup setup;
    FLanguage language;
    RecordingReporter reporter;
    QList<Launcher::Call> calls;
    // What each recorded start reports. A test sets it false to act out a program that fails to
    // start.
    bool startResult = true;
};

// Width, height and bits a pixel from a BMP's info header; every pixel black.
struct BmpFacts {
    qint32 width = 0;
    qint32 height = 0;
    int bits = 0;
    bool black = false;
};

BmpFacts facts(const QByteArray &bmp)
{
    BmpFacts f;
    // A buffer shorter than the 54-byte header, or one not starting with "BM", gives all zeros and
    // black false.
    if (bmp.size() < 54 || !bmp.startsWith("BM"))
        return f;
    f.width = qFromLittleEndian<qint32>(bmp.constData() + 18);
    f.height = qFromLittleEndian<qint32>(bmp.constData() + 22);
    f.bits = qFromLittleEndian<quint16>(bmp.constData() + 28);
    // Rows are 3 bytes a pixel padded to a multiple of 4: width 6 gives 18 bytes, padded to 20,
    // and width 96 gives 288, already a multiple. black needs the file to be exactly the header
    // plus stride times height, with every byte after the header zero.
    const qsizetype pixels = qsizetype(f.width) * 3;
    const qsizetype stride = (pixels + 3) / 4 * 4;
    f.black = bmp.size() == 54 + stride * f.height && bmp.mid(54).count('\0') == bmp.size() - 54;
    return f;
}

} // namespace

TEST_F(ExternalToolsTest, GraphicButtonOpensTheBoardSizeBlankInThePaintProgram)
{
    ExternalTools tools(setup, folders);
    struct Case {
        int width, height;
    };
    // At 16 pixels a module, 6 by 2 should give 96 by 32 and 3 by 1 should give 48 by 16.
    for (const Case c : {Case{6, 2}, Case{3, 1}}) {
        SCOPED_TRACE(c.width);
        setup.ModuleWidth = c.width;
        setup.ModuleHeight = c.height;
        calls.clear();
        const QString picture = tools.BtnGrapicClick();
        const QString expected = dir.path() + QStringLiteral("/Data/Image/NoTile.bmp");
        EXPECT_EQ(picture, expected);
        // Both the template under Sys and the blank under Data/Image must be at the board size, 24
        // bits and all black.
        for (const QString &path : {dir.path() + QStringLiteral("/Sys/Template.bmp"), expected}) {
            const BmpFacts f = facts(readAll(path));
            EXPECT_EQ(f.width, 16 * c.width) << path.toStdString();
            EXPECT_EQ(f.height, 16 * c.height);
            EXPECT_EQ(f.bits, 24);
            EXPECT_TRUE(f.black);
        }
        ASSERT_EQ(calls.size(), 1);
        EXPECT_EQ(calls[0].program, QStringLiteral("mtpaint"));
        EXPECT_EQ(calls[0].arguments, QStringList{expected});
        EXPECT_EQ(calls[0].workingFolder, dir.path() + QStringLiteral("/Data/Image/"));
    }
}

// With no paint program set, the one installed at the time of the click is
// used: one installed after the first start is found too.
TEST_F(ExternalToolsTest, AnEmptySettingLooksForThePaintProgramAtEachStart)
{
    QTemporaryDir bin;
    struct PathGuard {
        QByteArray old = qgetenv("PATH");
        ~PathGuard() { qputenv("PATH", old); }
    } guard;
    // PATH points only at an empty temporary folder, so the first press finds no paint program.
    // PathGuard puts PATH back when the test ends, even after an ASSERT returns early.
    qputenv("PATH", bin.path().toUtf8());
    setup.PaintProgram.clear();
    ExternalTools tools(setup, folders);
    tools.BtnGrapicClick();
    QFile paint(bin.filePath(QStringLiteral("mtpaint")));
    ASSERT_TRUE(paint.open(QIODevice::WriteOnly));
    paint.write("#!/bin/sh\n");
    paint.close();
    // Adds the owner-execute bit so the next press can find the new file as a program.
    paint.setPermissions(paint.permissions() | QFileDevice::ExeOwner);
    tools.BtnGrapicClick();
    // A failed start for the missing-program text, which must name the looked-for program in
    // parentheses.
    startResult = false;
    const QString told = tools.paintProgramMissing(false);

    ASSERT_EQ(calls.size(), 2);
    // With nothing found, the first press falls back to xdg-open. The second press finds mtpaint.
    EXPECT_EQ(calls[0].program, QStringLiteral("xdg-open"));
    EXPECT_EQ(calls[1].program, QStringLiteral("mtpaint"));
    EXPECT_TRUE(setup.PaintProgram.isEmpty()) << "the setting stays empty";
    EXPECT_TRUE(told.contains(QLatin1String("(mtpaint)"))) << told.toStdString();
}

TEST_F(ExternalToolsTest, ADrawingSavedUnderTheBlankNameIsNeverReplaced)
{
    ExternalTools tools(setup, folders);
    const QString image = dir.path() + QStringLiteral("/Data/Image/");
    // A 96 by 32 drawing with one red pixel, saved under the blank's name, stands for the user's
    // own work.
    QImage drawing(96, 32, QImage::Format_RGB32);
    drawing.fill(Qt::black);
    drawing.setPixel(5, 5, qRgb(255, 0, 0));
    ASSERT_TRUE(drawing.save(image + QStringLiteral("NoTile.bmp"), "BMP"));
    const QByteArray drawn = readAll(image + QStringLiteral("NoTile.bmp"));

    // The press must leave the drawing byte for byte and write its blank as NoTile1.bmp instead.
    EXPECT_EQ(tools.BtnGrapicClick(), image + QStringLiteral("NoTile1.bmp"));
    EXPECT_EQ(readAll(image + QStringLiteral("NoTile.bmp")), drawn);
    EXPECT_TRUE(facts(readAll(image + QStringLiteral("NoTile1.bmp"))).black);
    // The blank one of the last press is ours: the next press takes its place.
    EXPECT_EQ(tools.BtnGrapicClick(), image + QStringLiteral("NoTile1.bmp"));
    EXPECT_EQ(calls.last().arguments, QStringList{image + QStringLiteral("NoTile1.bmp")});
    EXPECT_FALSE(QFile::exists(image + QStringLiteral("NoTile2.bmp")));
}

TEST_F(ExternalToolsTest, ConverterStartsFromItsFullPathOrSaysItCannot)
{
    ExternalTools tools(setup, folders);
    // The expected box text is Message41 with a CR-LF pair on each side.
    const QString message = QStringLiteral("\r\n") + language.text(Caption::Message41) + QStringLiteral("\r\n");
    struct Case {
        const char *what;
        QString program;
        bool starts;
        bool expectCall;
    };
    // Only an absolute path is launched. An empty, bare or relative name makes no call and shows
    // the box. A full path whose start fails is still called and shows the box.
    const Case cases[] = {
        {"none set", QString(), true, false},
        {"bare name", QStringLiteral("converter"), true, false},
        {"relative path", QStringLiteral("bin/converter"), true, false},
        {"full path that fails", QStringLiteral("/opt/conv/converter"), false, true},
        {"full path", QStringLiteral("/opt/conv/converter"), true, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        calls.clear();
        reporter.boxes.clear();
        setup.ConverterProgram = c.program;
        startResult = c.starts;
        const bool started = tools.BtnFrameClick(language, reporter);
        // Started only when a call was made and that start succeeded.
        EXPECT_EQ(started, c.starts && c.expectCall);
        ASSERT_EQ(calls.size(), c.expectCall ? 1 : 0);
        if (c.expectCall) {
            EXPECT_EQ(calls[0].program, c.program);
            // The converter gets the exe folder both as its one argument and as its working
            // folder.
            EXPECT_EQ(calls[0].arguments, QStringList{folders.ExeDir});
            EXPECT_EQ(calls[0].workingFolder, folders.ExeDir);
        }
        if (started) {
            EXPECT_TRUE(reporter.boxes.isEmpty());
        } else {
            ASSERT_EQ(reporter.boxes.size(), 1);
            EXPECT_EQ(reporter.boxes[0].text, message);
            EXPECT_EQ(reporter.boxes[0].button1, QStringLiteral("Confirm"));
            EXPECT_EQ(reporter.boxes[0].buttons, 1);
            // The box must give a chars count of Message41's length less 2, three lines and the
            // single Confirm button.
            EXPECT_EQ(reporter.boxes[0].chars, int(language.text(Caption::Message41).size()) - 2);
            EXPECT_EQ(reporter.boxes[0].lines, 3);
        }
    }
}
