// The text renderer: a text's layout record (.rbc) and its rich-text parts
// (.lag, .lag2, .lag3) from any bytes are rendered into the bitmap (.bzp),
// which is cut into the pages the sign data and the preview show.
//
// Input: board width and height (one byte each), the record's 124 bytes, then
// the parts, separated by zero bytes.
#include "content/textpages.h"
#include "schedule/colourplanes.h"
#include "schedule/picturefile.h"
#include "schedule/signdatabuilder.h"
#include "schedule/sttextform.h"
#include "schedule/textimage.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

void writeFile(const QString &path, QByteArrayView bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes.data(), bytes.size()) != bytes.size())
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static int argc = 1;
    static char name[] = "fuzz_textrender";
    static char *argv[] = {name, nullptr};
    static QGuiApplication *app = [] {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        return new QGuiApplication(argc, argv);
    }();
    static QTemporaryDir home;
    static const QString exeDir = home.path() + QLatin1Char('/');
    static const bool folders = QDir().mkpath(exeDir + QStringLiteral("Data/Text"))
                                && QDir().mkpath(exeDir + QStringLiteral("Data/Image"));
    (void)app;
    (void)folders;

    if (size < 2 + size_t(_STTextForm::Size))
        return 0;
    // Small boards keep a run fast; a record may still ask for 255 pages.
    const int width = 1 + data[0] % 8;
    const int height = 1 + data[1] % 4;
    const QByteArrayView record(reinterpret_cast<const char *>(data + 2), _STTextForm::Size);
    const QList<QByteArray> parts =
        QByteArray(reinterpret_cast<const char *>(data + 2 + _STTextForm::Size),
                   qsizetype(size - 2 - _STTextForm::Size))
            .split('\0');

    const QString lag = exeDir + QStringLiteral("Data/Text/Fuzz.lag");
    const QString bzp = exeDir + QStringLiteral("Data/Text/Fuzz.bzp");
    const QString rbc = exeDir + QStringLiteral("Data/Text/Fuzz.rbc");
    QFile::remove(bzp);
    writeFile(rbc, record);
    const QString partPaths[] = {lag, lag + QLatin1Char('2'), lag + QLatin1Char('3')};
    for (int k = 0; k < 3; ++k) {
        if (k < parts.size())
            writeFile(partPaths[k], parts[k]);
        else
            QFile::remove(partPaths[k]);
    }

    if (!TFormTextImage::renderTextFile(lag, width, height, exeDir, nullptr))
        return 0;
    // Read back as the sign data build and the preview read it.
    const QImage bitmap = PictureFile::read(bzp);
    QFile rbcFile(rbc);
    if (bitmap.isNull() || !rbcFile.open(QIODevice::ReadOnly))
        std::abort();
    const _STTextForm layout = _STTextForm::parse(rbcFile.readAll());
    // The sign data build refuses a bitmap that does not fit its record.
    if (!SignDataBuilder::bitmapFits(bitmap, layout, width, height))
        std::abort();

    ColourPlanes planes;
    TextPages preview(bitmap, bzp, layout, QSize(16 * width, 16 * height), true);
    const int pages = qBound(1, int(layout.FormCount), 4);
    for (int page = 0; page < pages; ++page) {
        if (!ImageToBitPlanes(SignDataBuilder::textPage(bitmap, layout, page, width, height), width, height, false,
                              page % 2 == 0, planes))
            std::abort();
        if (!preview.page(page))
            std::abort();
    }
    return 0;
}
