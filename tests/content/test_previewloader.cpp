/*
 * Exercises the preview loader against real files written into a throwaway program folder:
 * animations, BMP and JPEG pictures, text bitmaps with their layout files, and message and
 * information pages. The helpers build each input by hand, such as animation bytes, colour-block
 * pictures and serialized text layouts, and each test checks what the loader returns: the picture
 * in LED colours, the content object, hold times, or a problem with the file named and a reason.
 * Animation results are also played through a PreviewEngine to see the frames as the board shows
 * them. Tests that touch the loader's picture cache clear it with forgetPictures before and after,
 * so the cached results of one test do not reach another.
 */
#include "content/moviecontent.h"
#include "content/previewengine.h"
#include "content/previewloader.h"
#include "schedule/jpegwriter.h"
#include "schedule/moviefilehead.h"
#include "schedule/sttextform.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <random>

namespace {

// Two bytes, low byte first, as the animation header stores its numbers; e.g. 0x0102 gives 0x02
// then 0x01.
QByteArray le16(int v)
{
    // Only the low 16 bits of v are kept.
    return QByteArray(1, char(v & 0xff)) + QByteArray(1, char((v >> 8) & 0xff));
}

// Header of an animation file: frames, width, height (modules), 4 unread bytes, frame time.
QByteArray movieHeader(int frames, int width, int height, int frameTime)
{
    // Always 12 bytes: three 16-bit numbers, the 4 filler bytes and the frame time. The damage
    // cases below rely on that length (a file of 11 bytes is a cut header).
    return le16(frames) + le16(width) + le16(height) + QByteArray("\x11\x22\x33\x44", 4) + le16(frameTime);
}

// One plane of a 2 x 1 module frame (64 bytes) with the given bytes set.
QByteArray plane(std::initializer_list<std::pair<int, int>> bytes)
{
    // 64 bytes because a 2 x 1 module frame is 32 x 16 = 512 LEDs at one bit each.
    QByteArray p(64, '\0');
    // Each pair is (byte offset, byte value); offsets must be below 64 or the write runs past the
    // plane.
    for (auto [at, value] : bytes)
        p[at] = char(value);
    return p;
}

// Two frames of 2 x 1 modules (32 x 16 LEDs), written out by hand for each scan
// order. Frame 1: red at (3, 0), green at (20, 5), yellow at (31, 15).
// Frame 2: green at (8, 1).
QByteArray twoFrameMovie(bool direct)
{
    // Header: 2 frames, 2 x 1 modules, frame time 5, which the first test reads back.
    QByteArray file = movieHeader(2, 2, 1, 5);
    if (direct) {
        // Row by row, 4 bytes a row: (x, y) is byte 4y + x/8, bit x%8.
        file += plane({{0, 0x08}, {63, 0x80}});
        // Byte 22 bit 4 is (20, 5), since 4*5 + 20/8 = 22. Only the second plane has it, so it
        // shows green; byte 63 bit 7, (31, 15), is set in both planes and so shows yellow.
        file += plane({{22, 0x10}, {63, 0x80}});
        // Two filler bytes between the frames. The expected byte counts in the damage test depend
        // on them: 12 + 2*128 + 2 = 270.
        file += QByteArray("\xee\xee", 2);
        file += plane({});
        // Frame 2: byte 5 bit 0 is (8, 1), since 4*1 + 8/8 = 5, in the second plane only, so
        // green.
        file += plane({{5, 0x01}});
    } else {
        // Column by column, 2 bytes a column: (x, y) is byte 2x + y/8, bit y%8.
        file += plane({{6, 0x01}, {63, 0x80}});
        // Byte 40 bit 5 is (20, 5), since 2*20 + 5/8 = 40; byte 6 bit 0 above is (3, 0) and byte
        // 63 bit 7 is (31, 15).
        file += plane({{40, 0x20}, {63, 0x80}});
        file += QByteArray("\xee\xee", 2);
        file += plane({});
        // Byte 16 bit 1 is (8, 1) in column order: 2*8 + 1/8 = 16.
        file += plane({{16, 0x02}});
    }
    return file;
}

// A program folder in a temporary directory that is removed with the object, so every test starts
// from empty folders.
struct Program {
    QTemporaryDir dir;
    PreviewFolders folders;
    Program()
    {
        // The folder names come from PreviewFolders; only the base directory is set here, and the
        // four subfolders are created under it.
        folders.exeDir = dir.path();
        for (const QString &sub : {folders.textDir, folders.imageDir, folders.movieDir, folders.sysDir})
            QDir(dir.path()).mkpath(sub);
    }
    // Joins base, folder and name; the folder strings the tests pass ("Data/Image", "Sys") are
    // relative to the base.
    QString path(const QString &folder, const QString &name) const { return QDir(dir.path()).filePath(folder + "/" + name); }
    void write(const QString &folder, const QString &name, const QByteArray &bytes) const
    {
        QFile file(path(folder, name));
        // ASSERT_TRUE in a void helper only leaves the helper; the calling test carries on.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    void writeBmp(const QString &folder, const QString &name, const QImage &image) const
    {
        ASSERT_TRUE(image.save(path(folder, name), "BMP"));
    }
};

// A one-part item with no effect and a time of 1; the board defaults to 32 x 16 LEDs, the size of
// one 2 x 1 module frame.
PreviewLoadRequest request(quint8 kind, const QString &name, QSize board = QSize(32, 16))
{
    PreviewLoadRequest r;
    r.item.Kind = kind;
    r.item.Effect = EffectNone;
    r.item.Time = 1;
    r.item.PartCount = 1;
    r.fileName = name;
    r.board = board;
    return r;
}

// Blocks of colours that are clearly lit or dark in each channel.
QImage blocks(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    // Black, red, green, yellow and a blue that must come out dark, each channel far from the
    // middle so JPEG loss cannot tip it.
    const QRgb colours[5] = {qRgb(0, 0, 0), qRgb(250, 10, 0), qRgb(20, 240, 30), qRgb(230, 220, 0),
                             qRgb(40, 40, 200)};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixel(x, y, colours[(x / 16 + y / 16) % 5]);
    return image;
}

// Plays a loaded item to its end and returns each board picture shown, one after every step that
// is still running plus the board left at the end.
std::vector<QImage> playFrames(const PreviewLoad &load, QSize board)
{
    PreviewEngine engine;
    engine.setBoardSize(board);
    // Engine gets item, source picture and content as the loader returned them, so a null content
    // would reach the engine unchecked.
    engine.start(load.item, load.source, load.content);
    std::vector<QImage> shown;
    while (engine.step() == PreviewEngine::StepResult::Running)
        shown.push_back(engine.board());
    shown.push_back(engine.board());
    return shown;
}

} // namespace

TEST(PreviewLoader, AnimationFramesInBothPlaneOrders)
{
    // Same pictures, once per scan order; each round uses a fresh folder.
    for (bool direct : {true, false}) {
        Program program;
        program.write("Data/Movie", "clip.lmx", twoFrameMovie(direct));
        // The board is larger than the 32 x 16 frame so the area outside the frame can be checked
        // for black.
        PreviewLoadRequest r = request(PreviewKind::Movie, "clip.lmx", QSize(64, 32));
        r.direct = direct;
        r.item.Speed = 0;
        // LoadMovie is handed both the scan order and the folders; r.direct selects how plane
        // bytes are mapped to LEDs.
        const PreviewLoad load = PreviewLoader::LoadMovie(r, program.folders);
        ASSERT_TRUE(load.ok()) << direct;
        EXPECT_EQ(load.content->frameCount(), 2);
        EXPECT_EQ(load.content->frameTime(), 5);

        const std::vector<QImage> shown = playFrames(load, QSize(64, 32));
        // One board before the first frame, then one per frame; a third frame or a missing black
        // start would change the count.
        ASSERT_EQ(shown.size(), 3u) << "runs: black, frame 1, frame 2 (the end)";
        const QImage &one = shown[1];
        EXPECT_EQ(one.pixel(3, 0), LedRgb::Red) << direct;
        EXPECT_EQ(one.pixel(20, 5), LedRgb::Green) << direct;
        EXPECT_EQ(one.pixel(31, 15), LedRgb::Yellow) << direct;
        EXPECT_EQ(one.pixel(4, 0), LedRgb::Black) << direct;
        // (40, 20) lies past the 32 x 16 frame on the 64 x 32 board.
        EXPECT_EQ(one.pixel(40, 20), LedRgb::Black) << "outside the frame";
        const QImage &two = shown[2];
        EXPECT_EQ(two.pixel(8, 1), LedRgb::Green) << direct;
        // Frame 2 does not keep frame 1's LEDs: (3, 0) is dark again.
        EXPECT_EQ(two.pixel(3, 0), LedRgb::Black) << direct;
    }
}

TEST(PreviewLoader, AnimationFileIsOnlyRead)
{
    Program program;
    program.write("Data/Movie", "ro.lmx", twoFrameMovie(true));
    const QString path = program.path("Data/Movie", "ro.lmx");
    // With only read permission the load still succeeds, so the loader must not open the file for
    // writing.
    QFile::setPermissions(path, QFile::ReadOwner);
    const PreviewLoad load = PreviewLoader::LoadMovie(request(PreviewKind::Movie, "ro.lmx"), program.folders);
    EXPECT_TRUE(load.ok());
    // Write permission is given back before the temporary folder is removed.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
}

// A damaged animation is told in the words the transfer uses for it, never
// as a missing file; nothing of it is played.
TEST(PreviewLoader, DamagedAnimationsAreToldAsTheTransferTellsThem)
{
    const QByteArray good = twoFrameMovie(true);
    struct Row {
        const char *name;
        QByteArray bytes;
        const char *reason;
    };
    // A file too short for its 12-byte header, or one whose header gives zero frames or zero
    // width, is reported with the same head sentence.
    const Row rows[] = {
        {"empty", QByteArray(), "bad.lmx is no animation file: its head announces no frames."},
        {"header cut", good.left(11), "bad.lmx is no animation file: its head announces no frames."},
        {"no frames", movieHeader(0, 2, 1, 5), "bad.lmx is no animation file: its head announces no frames."},
        {"zero width", movieHeader(1, 0, 1, 5) + QByteArray(200, '\xff'),
         "bad.lmx is no animation file: its head announces no frames."},
        {"larger than the planes", movieHeader(1, 40, 9, 5) + QByteArray(40 * 9 * 64, '\xff'),
         "bad.lmx: its frames of 40 wide x 9 high modules are larger than any board."},
        {"cut inside frame 1", good.left(12 + 100),
         "bad.lmx: its head announces 2 frames of 2 wide x 1 high modules (270 bytes), but the file has 112 bytes."},
        {"cut inside frame 2", good.left(good.size() - 1),
         "bad.lmx: its head announces 2 frames of 2 wide x 1 high modules (270 bytes), but the file has 269 bytes."},
        {"header claims 9 frames", movieHeader(9, 2, 1, 5) + good.mid(12),
         "bad.lmx: its head announces 9 frames of 2 wide x 1 high modules (1180 bytes), but the file has 270 bytes."},
    };
    for (const Row &row : rows) {
        Program program;
        program.write("Data/Movie", "bad.lmx", row.bytes);
        const PreviewLoad load = PreviewLoader::LoadMovie(request(PreviewKind::Movie, "bad.lmx"), program.folders);
        EXPECT_EQ(load.problem, PreviewLoad::BadMovie) << row.name;
        EXPECT_EQ(load.file, "bad.lmx") << row.name;
        EXPECT_EQ(load.reason, QString::fromUtf8(row.reason)) << row.name;
        // On each of these problems no content is returned, so nothing can be played.
        EXPECT_FALSE(load.content) << row.name;
    }
    // In Korean too, as the transfer says it.
    Program program;
    program.write("Data/Movie", "bad.lmx", good.left(200));
    PreviewLoadRequest korean = request(PreviewKind::Movie, "bad.lmx");
    korean.korean = true;
    // The Korean text is checked against MovieFileHead::problem itself, called with the whole good
    // bytes and a size of 200, so loader and transfer must word it alike.
    EXPECT_EQ(PreviewLoader::LoadMovie(korean, program.folders).reason,
              MovieFileHead::problem(QStringLiteral("bad.lmx"), good, 200, true));
    EXPECT_TRUE(PreviewLoader::LoadMovie(korean, program.folders).reason.contains(QStringLiteral("바이트")));

    // A file that does not exist is Missing, not BadMovie, and still named.
    const PreviewLoad missing = PreviewLoader::LoadMovie(request(PreviewKind::Movie, "none.lmx"), program.folders);
    EXPECT_EQ(missing.problem, PreviewLoad::Missing);
    EXPECT_EQ(missing.file, "none.lmx");
}

TEST(PreviewLoader, MutatedAnimationsStayInsideTheirBytes)
{
    const QByteArray good = twoFrameMovie(false);
    // A fixed seed, so the 2000 mutated files are the same on every run.
    std::mt19937 random(99);
    for (int round = 0; round < 2000; ++round) {
        QByteArray data = good;
        const int edits = 1 + int(random() % 6);
        // The isEmpty check stops edits once a truncation leaves nothing, since random() % 0 would
        // divide by zero.
        for (int i = 0; i < edits && !data.isEmpty(); ++i) {
            const int at = int(random() % data.size());
            // About one edit in three truncates, the rest overwrite one byte with a random value.
            if (random() % 3 == 0)
                data.truncate(at);
            else
                data[at] = char(random());
        }
        // MovieContent is built straight from the bytes, bypassing the loader's checks,
        // alternating scan orders by round.
        MovieContent movie(data, round % 2 == 0);
        // Asks for one frame past the count as well, capped at 50 so a mutated header announcing
        // thousands of frames stays quick.
        for (int n = 0; n <= movie.frameCount() + 1 && n < 50; ++n) {
            const std::optional<QImage> frame = movie.frame(n);
            // A frame may be refused; one that is returned must be exactly the announced module
            // size times 16 LEDs.
            if (frame) {
                EXPECT_EQ(frame->width(), movie.frameWidth() * 16);
                EXPECT_EQ(frame->height(), movie.frameHeight() * 16);
            }
        }
    }
}

TEST(PreviewLoader, JpegShowsLikeTheSamePictureAsBmp)
{
    Program program;
    const QImage picture = blocks(96, 32);
    program.writeBmp("Data/Image", "pic.bmp", picture);
    // encodeJpeg comes from the schedule's JPEG writer, so the JPEG is one the program could write
    // itself.
    program.write("Data/Image", "pic.jpg", encodeJpeg(picture));
    // Upper-case name and extension, to check that the extension is recognised whatever its case.
    program.write("Data/Image", "PIC2.JPG", encodeJpeg(picture));
    const QSize board(96, 32);
    const PreviewLoad bmp = PreviewLoader::LoadImage(request(PreviewKind::Image, "pic.bmp", board), program.folders);
    const PreviewLoad jpg = PreviewLoader::LoadImage(request(PreviewKind::Image, "pic.jpg", board), program.folders);
    const PreviewLoad upper = PreviewLoader::LoadImage(request(PreviewKind::Image, "PIC2.JPG", board), program.folders);
    ASSERT_TRUE(bmp.ok());
    ASSERT_TRUE(jpg.ok());
    ASSERT_TRUE(upper.ok());
    // Whole converted pictures compare equal, so JPEG loss must vanish after conversion to LED
    // colours.
    EXPECT_EQ(bmp.source, jpg.source);
    EXPECT_EQ(bmp.source, upper.source);
    // LED colours only: the blue block is dark, the others keep their channels.
    EXPECT_EQ(bmp.source.pixel(0, 0), LedRgb::Black);
    EXPECT_EQ(bmp.source.pixel(16, 0), LedRgb::Red);
    EXPECT_EQ(bmp.source.pixel(32, 0), LedRgb::Green);
    EXPECT_EQ(bmp.source.pixel(48, 0), LedRgb::Yellow);
    EXPECT_EQ(bmp.source.pixel(64, 0), LedRgb::Black);
    // The folders hold nothing new.
    EXPECT_EQ(QDir(program.path("Data/Image", "")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).size(), 3);
}

TEST(PreviewLoader, PictureSmallerThanTheBoardLeavesTheRestBlack)
{
    Program program;
    QImage small(20, 10, QImage::Format_RGB32);
    // White holds both red and green, so it shows as yellow.
    small.fill(qRgb(255, 255, 255));
    program.writeBmp("Data/Image", "small.bmp", small);
    const PreviewLoad load = PreviewLoader::LoadImage(request(PreviewKind::Image, "small.bmp"), program.folders);
    ASSERT_TRUE(load.ok());
    EXPECT_EQ(load.source.size(), QSize(32, 16));
    // (19, 9) is the last pixel of the picture; one step right or down is past it and must be
    // black.
    EXPECT_EQ(load.source.pixel(19, 9), LedRgb::Yellow);
    EXPECT_EQ(load.source.pixel(20, 9), LedRgb::Black);
    EXPECT_EQ(load.source.pixel(19, 10), LedRgb::Black);
}

TEST(PreviewLoader, PictureProblemsNameTheFile)
{
    Program program;
    program.write("Data/Image", "broken.jpg", "not a jpeg");
    // "BM" is the bitmap signature, so this file gets past a first look at its type and fails
    // later; both broken files count as Unreadable, not Missing.
    program.write("Data/Image", "broken.bmp", "BMnot a bitmap");
    struct Row {
        QString name;
        PreviewLoad::Problem problem;
    };
    const Row rows[] = {{"none.bmp", PreviewLoad::Missing},
                        {"broken.jpg", PreviewLoad::Unreadable},
                        {"broken.bmp", PreviewLoad::Unreadable},
                        {"../Text/x.bmp", PreviewLoad::Missing}};
    for (const Row &row : rows) {
        const PreviewLoad load = PreviewLoader::LoadImage(request(PreviewKind::Image, row.name), program.folders);
        EXPECT_EQ(load.problem, row.problem) << row.name.toStdString();
        // load.file is always the requested name here, not a resolved path.
        EXPECT_EQ(load.file, row.name);
    }
}

// A link to nothing under a picture's, a text's or an animation's name is no
// missing file: the preview says what is there, as it does for a FIFO.
TEST(PreviewLoader, ALinkToNothingIsNamedAsSuch)
{
    Program program;
    // QFile::link takes the target first, then the link's name: pic.bmp points at gone.bmp, which
    // never exists.
    ASSERT_TRUE(QFile::link(program.path("Data/Image", "gone.bmp"), program.path("Data/Image", "pic.bmp")));
    ASSERT_TRUE(QFile::link(program.path("Data/Movie", "gone.lmx"), program.path("Data/Movie", "ani.lmx")));
    // The text's own files exist; only its bitmap t.bzp is a dangling link, and the expected
    // reason names t.bzp, not t.lag.
    program.write("Data/Text", "t.lag", "{\\rtf1}");
    program.write("Data/Text", "t.rbc", QByteArray(124, '\0'));
    ASSERT_TRUE(QFile::link(program.path("Data/Text", "gone.bzp"), program.path("Data/Text", "t.bzp")));
    // A link to a device file must be named as not a regular file rather than read.
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/null"), program.path("Data/Image", "dev.bmp")));
    struct Row {
        // The three loaders share one signature, so one table can drive them all.
        PreviewLoad (*load)(const PreviewLoadRequest &, const PreviewFolders &);
        quint8 kind;
        QString name;
        QString reason;
    };
    const Row rows[] = {
        {PreviewLoader::LoadImage, PreviewKind::Image, "pic.bmp", "pic.bmp is a link to nothing"},
        {PreviewLoader::LoadMovie, PreviewKind::Movie, "ani.lmx", "ani.lmx is a link to nothing"},
        {PreviewLoader::LoadText, PreviewKind::Text, "t.lag", "t.bzp is a link to nothing"},
        {PreviewLoader::LoadImage, PreviewKind::Image, "dev.bmp", "dev.bmp is not a regular file (a device)"},
    };
    for (const Row &row : rows) {
        const PreviewLoad load = row.load(request(row.kind, row.name), program.folders);
        // Each case is Unreadable with a reason, never Missing, even though the link targets do
        // not exist.
        EXPECT_EQ(load.problem, PreviewLoad::Unreadable) << row.name.toStdString();
        EXPECT_EQ(load.reason, row.reason);
    }
}

// JPEG and BMP larger than the board look alike: the top-left board-sized
// part of each, as the sign shows it.
TEST(PreviewLoader, JpegAndBmpLargerThanTheBoardShowTheSamePart)
{
    Program program;
    // 97 x 49, one pixel wider and taller than the larger board below.
    const QImage picture = blocks(97, 49);
    program.writeBmp("Data/Image", "big.bmp", picture);
    program.write("Data/Image", "big.jpg", encodeJpeg(picture));
    // One pixel more than the board each way, and three times the board.
    for (QSize board : {QSize(96, 48), QSize(32, 16)}) {
        const PreviewLoad bmp = PreviewLoader::LoadImage(request(PreviewKind::Image, "big.bmp", board), program.folders);
        const PreviewLoad jpg = PreviewLoader::LoadImage(request(PreviewKind::Image, "big.jpg", board), program.folders);
        ASSERT_TRUE(bmp.ok());
        ASSERT_TRUE(jpg.ok());
        EXPECT_EQ(bmp.source, jpg.source) << board.width();
        // (16, 0) and (16, 15) fall in the red block x 16..31, y 0..15, which lies in the top-left
        // part on both boards.
        EXPECT_EQ(bmp.source.pixel(16, 0), LedRgb::Red) << board.width();
        EXPECT_EQ(bmp.source.pixel(16, 15), LedRgb::Red) << board.width();
    }
}

// A picture too large to decode is said to be so, not missing; the preview
// decodes a picture once and tells of a damaged one once, until the file
// changes.
TEST(PreviewLoader, PicturesAreDecodedOnceAndToldOnce)
{
    // Cleared first so cached pictures left by other tests cannot answer these loads.
    PreviewLoader::forgetPictures();
    Program program;
    QImage small(16, 16, QImage::Format_RGB32);
    small.fill(qRgb(255, 255, 0));
    // claimJpegSize makes the header announce 16000 x 16000 for a 16 x 16 picture; the loader must
    // refuse it as TooLarge before decoding.
    program.write("Data/Image", "lying.jpg", claimJpegSize(encodeJpeg(small, 90, false, true), 16000, 16000));
    const PreviewLoad lying = PreviewLoader::LoadImage(request(PreviewKind::Image, "lying.jpg"), program.folders);
    EXPECT_EQ(lying.problem, PreviewLoad::TooLarge);
    EXPECT_EQ(lying.file, "lying.jpg");

    QImage yellow(32, 16, QImage::Format_RGB32);
    yellow.fill(qRgb(255, 255, 0));
    program.writeBmp("Data/Image", "y.bmp", yellow);
    QFile saved(program.path("Data/Image", "y.bmp"));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    const QByteArray bmp = saved.readAll();
    // 54 header bytes plus 16 rows of 96 bytes (32 pixels at 3 bytes each), which the cut below
    // depends on.
    ASSERT_EQ(bmp.size(), 54 + 16 * 96);
    // Rows 0..5 missing (the file holds the bottom ten rows).
    program.write("Data/Image", "cut.bmp", bmp.left(54 + 10 * 96));
    const PreviewLoad first = PreviewLoader::LoadImage(request(PreviewKind::Image, "cut.bmp"), program.folders);
    ASSERT_TRUE(first.ok());
    EXPECT_TRUE(first.damaged);
    EXPECT_EQ(first.source.pixel(0, 0), LedRgb::Black);
    EXPECT_EQ(first.source.pixel(0, 15), LedRgb::Yellow);
    const PreviewLoad again = PreviewLoader::LoadImage(request(PreviewKind::Image, "cut.bmp"), program.folders);
    ASSERT_TRUE(again.ok());
    // The second load is answered from the cache: the same picture, with the damage not told
    // again.
    EXPECT_FALSE(again.damaged);
    EXPECT_EQ(again.source, first.source);

    // The file is written again (whole): it is read again.
    program.write("Data/Image", "cut.bmp", bmp);
    // Writing the file again counts as a change, so the cached cut picture is not reused.
    const PreviewLoad mended = PreviewLoader::LoadImage(request(PreviewKind::Image, "cut.bmp"), program.folders);
    ASSERT_TRUE(mended.ok());
    EXPECT_FALSE(mended.damaged);
    EXPECT_EQ(mended.source.pixel(0, 0), LedRgb::Yellow);
    // Cut again: told again.
    program.write("Data/Image", "cut.bmp", bmp.left(54 + 10 * 96));
    // A change back to the cut file is a new file for the cache, so the damage is told once more.
    EXPECT_TRUE(PreviewLoader::LoadImage(request(PreviewKind::Image, "cut.bmp"), program.folders).damaged);
    // Cleared again so this test's cache does not reach later tests.
    PreviewLoader::forgetPictures();
}

namespace {

// Writes a text layout file: the form kind, how many pages (FormCount), one part and the side
// (fixed) part's size in modules.
void writeLayout(const Program &program, const QString &name, int formKind, int sideModules, int pages)
{
    _STTextForm form;
    form.FormKind = quint8(formKind);
    form.FormCount = quint8(pages);
    form.PartCount = 1;
    form.SideFormSize = quint8(sideModules);
    program.write("Data/Text", name, form.serialize());
}

} // namespace

// Each item of a running preview comes round again and again: its picture is
// turned into LED colours once, and again only when what it is shown from
// changes (the file, the board, the scan order, a text's layout).
TEST(PreviewLoader, EachPictureIsShownInLedColoursOnce)
{
    PreviewLoader::forgetPictures();
    Program program;
    QImage red(64, 16, QImage::Format_RGB32);
    // 64 x 16 so the picture also fills the wider board used below.
    red.fill(Qt::red);
    program.writeBmp("Data/Image", "pic.bmp", red);
    program.writeBmp("Sys", "Message1.bmp", red);
    program.writeBmp("Data/Text", "t.bzp", red);
    // Form kind 0, no side part, two pages.
    writeLayout(program, "t.rbc", 0, 0, 2);

    struct Row {
        const char *what;
        std::function<PreviewLoad(const PreviewLoadRequest &)> load;
        PreviewLoadRequest request;
        std::function<void()> change; // changes what the picture is shown from
    };
    const Row rows[] = {
        {"picture", [&](const PreviewLoadRequest &r) { return PreviewLoader::LoadImage(r, program.folders); },
         request(PreviewKind::Image, "pic.bmp"), [&] { program.writeBmp("Data/Image", "pic.bmp", red.copy(0, 0, 32, 16)); }},
        {"message page", [&](const PreviewLoadRequest &r) { return PreviewLoader::LoadInfoPage(r, program.folders); },
         request(5, "Message 1"), [&] { program.writeBmp("Sys", "Message1.bmp", red.copy(0, 0, 32, 16)); }},
        {"text", [&](const PreviewLoadRequest &r) { return PreviewLoader::LoadText(r, program.folders); },
         request(PreviewKind::Text, "t.lag"), [&] { writeLayout(program, "t.rbc", 1, 1, 2); }},
    };
    for (const Row &row : rows) {
        const PreviewLoad first = row.load(row.request);
        ASSERT_TRUE(first.ok()) << row.what;
        EXPECT_EQ(first.source.pixel(0, 0), LedRgb::Red) << row.what;
        const PreviewLoad again = row.load(row.request);
        // Equal QImage cache keys mean the same image data came back, so the picture was not
        // converted again.
        EXPECT_EQ(again.source.cacheKey(), first.source.cacheKey()) << row.what << ": converted again";

        PreviewLoadRequest wider = row.request;
        wider.board = QSize(64, 16);
        const PreviewLoad onWider = row.load(wider);
        // A different board gives a new picture fitted to the 64 x 16 board.
        EXPECT_EQ(onWider.source.size(), QSize(64, 16)) << row.what;
        PreviewLoadRequest columns = row.request;
        columns.direct = !columns.direct;
        // Flipping the scan order must not reuse the picture converted for another request.
        EXPECT_NE(row.load(columns).source.cacheKey(), onWider.source.cacheKey()) << row.what;

        row.change();
        const PreviewLoad changed = row.load(row.request);
        ASSERT_TRUE(changed.ok()) << row.what;
        // After the change, the picture must be a new conversion, not the cached one.
        EXPECT_NE(changed.source.cacheKey(), first.source.cacheKey()) << row.what << ": a change unseen";
        EXPECT_EQ(row.load(row.request).source.cacheKey(), changed.source.cacheKey()) << row.what;
        PreviewLoader::forgetPictures();
        // forgetPictures drops the cache, so even an unchanged request converts afresh.
        EXPECT_NE(row.load(row.request).source.cacheKey(), changed.source.cacheKey()) << row.what;
    }
    PreviewLoader::forgetPictures();
}

TEST(PreviewLoader, TextPagesKeepTheFixedPartAndMoveThePages)
{
    Program program;
    // Board 64 x 16. Form kind 1 with a fixed part of 1 module: the bitmap holds
    // the fixed part once (16 px, yellow) and three moving parts of 48 px:
    // red, green, yellow-over-left-half.
    QImage bitmap(16 + 3 * 48, 16, QImage::Format_RGB32);
    bitmap.fill(Qt::black);
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x)
            bitmap.setPixel(x, y, qRgb(255, 255, 0));
        for (int x = 16; x < 64; ++x)
            bitmap.setPixel(x, y, qRgb(255, 0, 0));
        for (int x = 64; x < 112; ++x)
            bitmap.setPixel(x, y, qRgb(0, 255, 0));
        for (int x = 112; x < 136; ++x)
            bitmap.setPixel(x, y, qRgb(255, 255, 0));
    }
    // Bitmap is 160 px wide: fixed yellow 0..15, red 16..63, green 64..111, yellow 112..135, black
    // 136..159.
    program.writeBmp("Data/Text", "sign.bzp", bitmap);
    // Form kind 1, a side part of 1 module, 3 pages.
    writeLayout(program, "sign.rbc", 1, 1, 3);
    PreviewLoadRequest r = request(PreviewKind::Text, "sign.lag", QSize(64, 16));
    r.item.PageCount = 3;
    r.item.Time = 4;
    const PreviewLoad load = PreviewLoader::LoadText(r, program.folders);
    ASSERT_TRUE(load.ok());
    // Time 4 on a text item gives 6000 ms, the same as holdTime(Text, 4).
    EXPECT_EQ(load.holdMs, 6000);
    EXPECT_EQ(load.source.pixel(0, 0), LedRgb::Yellow);
    EXPECT_EQ(load.source.pixel(16, 0), LedRgb::Red);
    EXPECT_EQ(load.source.pixel(63, 0), LedRgb::Red);
    const std::optional<QImage> two = load.content->page(1);
    ASSERT_TRUE(two);
    // Each page keeps the fixed 16 px at the left; the 48 px after it move on by 48 px a page.
    EXPECT_EQ(two->pixel(15, 0), LedRgb::Yellow);
    // Page 2, board x 16, shows bitmap x 16 + 48 = 64, green.
    EXPECT_EQ(two->pixel(16, 0), LedRgb::Green);
    EXPECT_EQ(two->pixel(63, 15), LedRgb::Green);
    const std::optional<QImage> three = load.content->page(2);
    ASSERT_TRUE(three);
    EXPECT_EQ(three->pixel(15, 0), LedRgb::Yellow);
    // Page 3, board x 16, shows bitmap x 112, yellow; board x 40 shows bitmap x 136.
    EXPECT_EQ(three->pixel(16, 0), LedRgb::Yellow);
    EXPECT_EQ(three->pixel(40, 0), LedRgb::Black) << "past the bitmap's end";

    // Plain layout: whole pages side by side.
    writeLayout(program, "sign.rbc", 0, 0, 3);
    const PreviewLoad plain = PreviewLoader::LoadText(r, program.folders);
    ASSERT_TRUE(plain.ok());
    const std::optional<QImage> second = plain.content->page(1);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->pixel(0, 0), LedRgb::Green);   // x 64 of the bitmap
    EXPECT_EQ(second->pixel(47, 0), LedRgb::Green);  // x 111
    EXPECT_EQ(second->pixel(48, 0), LedRgb::Yellow); // x 112

    // The bitmap gone: the next page is missing.
    QFile::remove(program.path("Data/Text", "sign.bzp"));
    // page() still needs the bitmap on disk: with the file removed, page 3 is not returned.
    EXPECT_FALSE(plain.content->page(2));
}

TEST(PreviewLoader, TextProblemsNameTheFile)
{
    Program program;
    QImage bitmap(32, 16, QImage::Format_RGB32);
    bitmap.fill(Qt::red);
    program.writeBmp("Data/Text", "a.bzp", bitmap);
    program.writeBmp("Data/Text", "b.bzp", bitmap);
    // A layout file of 50 zero bytes that the loader cannot use.
    program.write("Data/Text", "b.rbc", QByteArray(50, '\0'));
    struct Row {
        QString name;
        PreviewLoad::Problem problem;
        QString file;
    };
    const Row rows[] = {{"none.lag", PreviewLoad::Missing, "none.lag"},
                        {"a.lag", PreviewLoad::Missing, "a.rbc"},
                        {"b.lag", PreviewLoad::Unreadable, "b.rbc"}};
    for (const Row &row : rows) {
        const PreviewLoad load = PreviewLoader::LoadText(request(PreviewKind::Text, row.name), program.folders);
        EXPECT_EQ(load.problem, row.problem) << row.name.toStdString();
        EXPECT_EQ(load.file, row.file);
    }
}

TEST(PreviewLoader, MessageAndInformationPagesByPrefix)
{
    QImage red(32, 16, QImage::Format_RGB32);
    red.fill(Qt::red);
    QImage green = red;
    green.fill(Qt::green);

    {
        // Kind 5 takes the first "message1..." entry, which may be "message10".
        Program program;
        // Found by a prefix that ignores letter case: "MESSAGE10.bmp" matches the "message1"
        // sought for kind 5.
        program.writeBmp("Sys", "MESSAGE10.bmp", green);
        PreviewLoad load = PreviewLoader::LoadInfoPage(request(5, "Message 1"), program.folders);
        ASSERT_TRUE(load.ok());
        EXPECT_EQ(load.source.pixel(0, 0), LedRgb::Green);
        // The item's time of 1 gives 500 ms.
        EXPECT_EQ(load.holdMs, 500);
        // Nothing for kind 6: the fallback Message1.bmp.
        program.writeBmp("Sys", "Message1.bmp", red);
        // Kind 6 asks for message 2; with no such file, Message1.bmp is used instead.
        load = PreviewLoader::LoadInfoPage(request(6, "Message 2"), program.folders);
        ASSERT_TRUE(load.ok());
        EXPECT_EQ(load.source.pixel(0, 0), LedRgb::Red);
        // Information page 3: neither "infofile3" nor InfoFile1.bmp.
        PreviewLoadRequest r = request(17, "Info 3");
        r.boardView = true;
        load = PreviewLoader::LoadInfoPage(r, program.folders);
        EXPECT_EQ(load.problem, PreviewLoad::Missing);
        // The problem names the item's own name, not a file name.
        EXPECT_EQ(load.file, "Info 3");
        // endBoardView is set only when the request was in board view.
        EXPECT_TRUE(load.endBoardView);
        r.boardView = false;
        EXPECT_FALSE(PreviewLoader::LoadInfoPage(r, program.folders).endBoardView);
    }
    {
        // Board view with a reported information page 18: "info18" blinks, held 4 s.
        Program program;
        program.writeBmp("Sys", "info18.bmp", red);
        program.writeBmp("Sys", "infofile1.bmp", green);
        PreviewLoadRequest r = request(24, "");
        r.boardView = true;
        // boardStatus byte 1 holding 0x20, with 18 in byte 6, selects "info18" in board view.
        r.boardStatus[1] = 0x20;
        r.boardStatus[6] = 18;
        r.boardStatus[9] = 3;
        PreviewLoad load = PreviewLoader::LoadInfoPage(r, program.folders);
        ASSERT_TRUE(load.ok());
        EXPECT_EQ(load.source.pixel(0, 0), LedRgb::Red);
        EXPECT_EQ(load.item.Effect, EffectBlink);
        EXPECT_EQ(load.item.Direct, DirNone);
        // Shown blinking with no direction at a 50 ms step, held 4000 ms instead of the item's
        // time.
        EXPECT_EQ(load.stepInterval, 50);
        EXPECT_EQ(load.holdMs, 4000);
        // Without the flag: "infofile" and the kind's number; the hold time is the item's.
        r.boardStatus[1] = 0;
        // Kind 15 with the flag cleared picks "infofile1", as kind 17 sought "infofile3" above.
        r.item.Kind = 15;
        load = PreviewLoader::LoadInfoPage(r, program.folders);
        ASSERT_TRUE(load.ok());
        EXPECT_EQ(load.source.pixel(0, 0), LedRgb::Green);
        EXPECT_EQ(load.stepInterval, 0);
        // No step interval, and the hold comes from the item's time of 1: 500 ms.
        EXPECT_EQ(load.holdMs, 500);
    }
}

TEST(PreviewLoader, KindsWithoutALoaderShowNothing)
{
    Program program;
    for (int kind : {25, 100, 255}) {
        // load() picks the loader by kind; a kind none handles gives NothingToShow, not an error
        // about a file.
        const PreviewLoad load = PreviewLoader::load(request(quint8(kind), "x"), program.folders);
        EXPECT_EQ(load.problem, PreviewLoad::NothingToShow) << kind;
    }
}

TEST(PreviewLoader, HoldTimes)
{
    // Text and mid text hold 1500 ms per unit of time: 4 gives 6000 and 2 gives 3000.
    EXPECT_EQ(PreviewLoader::holdTime(PreviewKind::Text, 4), 6000);
    EXPECT_EQ(PreviewLoader::holdTime(PreviewKind::MidText, 2), 3000);
    // Pictures and animations hold 500 ms per unit: 4 gives 2000 and 1 gives 500.
    EXPECT_EQ(PreviewLoader::holdTime(PreviewKind::Image, 4), 2000);
    EXPECT_EQ(PreviewLoader::holdTime(PreviewKind::Movie, 1), 500);
    // A time of 0 still holds 10 ms rather than nothing.
    EXPECT_EQ(PreviewLoader::holdTime(PreviewKind::Image, 0), 10);
    EXPECT_EQ(PreviewLoader::holdTime(PreviewKind::Text, 0), 10);
}

// A schedule may name its files in another letter case than the disk has
// them (PIC.BMP for pic.bmp): every loader finds them all the same.
TEST(PreviewLoader, NamesAreFoundWhateverTheirLetterCase)
{
    Program program;
    program.writeBmp("Data/Image", "pic.bmp", blocks(32, 16));
    program.write("Data/Movie", "clip.lmx", twoFrameMovie(true));
    program.writeBmp("Data/Text", "note.bzp", blocks(32, 16));
    // FormKind is left at its default; the layout only needs one page of one part with a 2-module
    // side part.
    _STTextForm layout;
    layout.FormCount = 1;
    layout.PartCount = 1;
    layout.SideFormSize = 2;
    // The layout's name differs in case from both its bitmap and the requested "NOTE.LAG".
    program.write("Data/Text", "Note.RBC", layout.serialize());
    EXPECT_TRUE(PreviewLoader::LoadImage(request(PreviewKind::Image, "PIC.BMP"), program.folders).ok());
    EXPECT_TRUE(PreviewLoader::LoadMovie(request(PreviewKind::Movie, "Clip.LMX"), program.folders).ok());
    EXPECT_TRUE(PreviewLoader::LoadText(request(PreviewKind::Text, "NOTE.LAG"), program.folders).ok());
    // The folders too, as an older installation may have them.
    ASSERT_TRUE(QDir(program.dir.path()).rename("Data/Image", "Data/IMAGE"));
    EXPECT_TRUE(PreviewLoader::LoadImage(request(PreviewKind::Image, "pic.bmp"), program.folders).ok());
}
