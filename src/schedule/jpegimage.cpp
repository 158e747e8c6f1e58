#include "schedule/jpegimage.h"

#include <QFile>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <vector>
#include <jpeglib.h>

namespace {

// libjpeg reports fatal errors through error_exit, which must not return: it
// jumps back to decode(), which then cleans up.
struct ErrorManager {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

void errorExit(j_common_ptr info)
{
    auto *manager = reinterpret_cast<ErrorManager *>(info->err);
    (*info->err->format_message)(info, manager->message);
    std::longjmp(manager->jump, 1);
}

void silence(j_common_ptr, int) {}

} // namespace

namespace JpegImage {

QImage decode(const QByteArray &data, QString *error, QSize board)
{
    if (!board.isValid() || board.isEmpty())
        board = QSize(MaxBoardSide, MaxBoardSide);
    if (error)
        error->clear();
    if (data.isEmpty()) {
        if (error)
            *error = QStringLiteral("empty file");
        return {};
    }

    // Everything the jump can skip lives outside the setjmp scope.
    jpeg_decompress_struct info{};
    ErrorManager manager{};
    QImage image;
    std::vector<JSAMPLE> row;
    info.err = jpeg_std_error(&manager.pub);
    manager.pub.error_exit = errorExit;
    manager.pub.emit_message = silence; // warnings of a damaged stream are not fatal

    if (setjmp(manager.jump)) {
        jpeg_destroy_decompress(&info);
        if (error)
            *error = QString::fromLocal8Bit(manager.message);
        return {};
    }

    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, reinterpret_cast<const unsigned char *>(data.constData()),
                 static_cast<unsigned long>(data.size()));
    jpeg_read_header(&info, TRUE);
    if (info.image_width == 0 || info.image_height == 0 || info.image_width > unsigned(MaxSide)
        || info.image_height > unsigned(MaxSide)) {
        jpeg_destroy_decompress(&info);
        if (error)
            *error = QStringLiteral("unsupported picture size");
        return {};
    }
    const bool cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
    info.out_color_space = cmyk ? JCS_CMYK : JCS_RGB;
    const auto boardW = JDIMENSION(board.width());
    const auto boardH = JDIMENSION(board.height());
    if (info.image_width > boardW || info.image_height > boardH) {
        // The largest of the scales m/8 that brings the picture within the
        // board, an eighth when none does.
        int m = 8;
        auto scaled = [&](JDIMENSION side) { return (side * JDIMENSION(m) + 7) / 8; };
        while (m > 1 && (scaled(info.image_width) > boardW || scaled(info.image_height) > boardH))
            --m;
        info.scale_num = unsigned(m);
        info.scale_denom = 8;
    }
    jpeg_start_decompress(&info);
    if (info.output_width > boardW) {
        // Only the columns the board shows (the decoder rounds the width up).
        JDIMENSION x = 0;
        JDIMENSION width = boardW;
        jpeg_crop_scanline(&info, &x, &width);
    }
    const JDIMENSION shownWidth = std::min(info.output_width, boardW);
    const JDIMENSION shownHeight = std::min(info.output_height, boardH);

    image = QImage(int(shownWidth), int(shownHeight), QImage::Format_RGB32);
    if (image.isNull()) {
        jpeg_destroy_decompress(&info);
        if (error)
            *error = QStringLiteral("out of memory");
        return {};
    }
    const int components = info.output_components;
    row.resize(size_t(info.output_width) * size_t(components));
    // Adobe writes CMYK inverted; other writers rarely use CMYK at all.
    const bool inverted = cmyk && info.saw_Adobe_marker;
    while (info.output_scanline < shownHeight) {
        JSAMPROW rows[1] = {row.data()};
        const int y = int(info.output_scanline);
        jpeg_read_scanlines(&info, rows, 1);
        QRgb *out = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (unsigned x = 0; x < shownWidth; ++x) {
            const JSAMPLE *p = row.data() + size_t(x) * size_t(components);
            if (cmyk) {
                int c = p[0], m = p[1], ye = p[2], k = p[3];
                if (!inverted) {
                    c = 255 - c;
                    m = 255 - m;
                    ye = 255 - ye;
                    k = 255 - k;
                }
                out[x] = qRgb(c * k / 255, m * k / 255, ye * k / 255);
            } else if (components >= 3) {
                out[x] = qRgb(p[0], p[1], p[2]);
            } else {
                out[x] = qRgb(p[0], p[0], p[0]);
            }
        }
    }
    // The rows below the board are never decoded.
    if (info.output_scanline < info.output_height)
        jpeg_abort_decompress(&info);
    else
        jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return image;
}

QImage load(const QString &path, QString *error, QSize board)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = file.errorString();
        return {};
    }
    return decode(file.readAll(), error, board);
}

} // namespace JpegImage
