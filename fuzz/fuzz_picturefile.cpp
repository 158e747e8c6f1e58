#include "schedule/picturefile.h"

#include <QDir>
#include <QFile>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <unistd.h>

// A picture file of any bytes, read for a small board as the preview and the
// sign data build read it: the top-left part within the board, or refused.
// Input: one byte of flags (bit 0: a JPEG name, else a BMP name), then the
// file. The BMP header's row count is checked against any file size too.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const QByteArray bytes(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    (void)PictureFile::bmpRows(bytes.left(64), qint64(bytes.size()));
    (void)PictureFile::bmpRows(bytes.left(64), qint64(bytes.size()) * 1000);

    // One scratch folder per run, gone at its end.
    struct Scratch {
        QString folder = QDir::tempPath() + QStringLiteral("/fuzz_picturefile-%1").arg(getpid());
        bool made = QDir().mkpath(folder);
        ~Scratch() { QDir(folder).removeRecursively(); }
    };
    static const Scratch scratch;
    if (!scratch.made)
        return 0;
    const QString &folder = scratch.folder;
    const QString path = folder + ((data[0] & 1) ? QStringLiteral("/p.jpg") : QStringLiteral("/p.bmp"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return 0;
    file.write(bytes);
    file.close();
    const QSize board(96, 32);
    const PictureFile::Picture p = PictureFile::load(path, board);
    if (p.ok() && (p.tooLarge || p.image.width() > board.width() || p.image.height() > board.height()))
        std::abort();
    return 0;
}
