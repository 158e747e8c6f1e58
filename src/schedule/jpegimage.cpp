#include "schedule/jpegimage.h"

#include "platform/readablefile.h"

#include <QFile>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <vector>
#include <jpeglib.h>
#include <jerror.h>

namespace {

// libjpeg reports fatal errors through error_exit, which must not return: it
// jumps back to decodePart(), which then cleans up. The same jump ends a
// decode that would cost more than allowed.
struct ErrorManager {
    jpeg_error_mgr pub;
    jpeg_progress_mgr progress;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
    bool tooLarge = false;
    int maxScans = INT_MAX;
    // Where the picture data ran out or broke off.
    bool damaged = false;
    int firstBadRow = INT_MAX;
};

ErrorManager &managerOf(j_common_ptr info)
{
    return *reinterpret_cast<ErrorManager *>(info->err);
}

void errorExit(j_common_ptr info)
{
    ErrorManager &manager = managerOf(info);
    (*info->err->format_message)(info, manager.message);
    if (info->err->msg_code == JERR_NO_BACKING_STORE)
        manager.tooLarge = true; // more memory than MaxDecoderBytes
    std::longjmp(manager.jump, 1);
}

// Warnings of a damaged stream are not fatal. The one that says the picture
// data broke off where more was needed (at the end of a cut file, which the
// source ends with a made-up end marker, or at a marker inside the data)
// tells which rows were never in the file.
void warning(j_common_ptr common, int level)
{
    if (level != -1 || common->err->msg_code != JWRN_HIT_MARKER)
        return;
    auto *info = reinterpret_cast<j_decompress_ptr>(common);
    if (info->input_iMCU_row >= info->total_iMCU_rows)
        return; // the scan had all its rows: at most the end marker is missing
    ErrorManager &manager = managerOf(common);
    manager.damaged = true;
    // A first pass over its colours (sequential data, or the first scan of a
    // progressive picture) leaves the rows after the break without any data;
    // a later scan only refines rows that are there.
    if (info->Ss == 0 && info->Ah == 0) {
        const int rowsPerIMCURow = info->max_v_samp_factor * DCTSIZE;
        const long long row = (long long)info->input_iMCU_row * rowsPerIMCURow;
        manager.firstBadRow = int(std::min<long long>(manager.firstBadRow, row));
    }
}

void watchScans(j_common_ptr common)
{
    auto *info = reinterpret_cast<j_decompress_ptr>(common);
    ErrorManager &manager = managerOf(common);
    if (info->input_scan_number > manager.maxScans) {
        manager.tooLarge = true;
        std::snprintf(manager.message, sizeof manager.message, "more scans than a picture of its size needs");
        std::longjmp(manager.jump, 1);
    }
}

// Coefficient blocks of the whole picture, over its colours.
long long blockCount(const jpeg_decompress_struct &info)
{
    long long blocks = 0;
    for (int c = 0; c < info.num_components; ++c) {
        const jpeg_component_info &comp = info.comp_info[c];
        const long long h = std::max(1, comp.h_samp_factor);
        const long long v = std::max(1, comp.v_samp_factor);
        const long long w = (comp.width_in_blocks + h - 1) / h * h;
        const long long rows = (comp.height_in_blocks + v - 1) / v * v;
        blocks += w * rows;
    }
    return blocks;
}

JpegImage::Decoded failure(const QString &why, bool tooLarge = false)
{
    JpegImage::Decoded d;
    d.error = why;
    d.tooLarge = tooLarge;
    return d;
}

} // namespace

namespace JpegImage {

Decoded decodePart(const QByteArray &data, QSize board)
{
    if (!board.isValid() || board.isEmpty())
        board = QSize(MaxBoardSide, MaxBoardSide);
    board = board.boundedTo(QSize(MaxBoardSide, MaxBoardSide)).expandedTo(QSize(1, 1));
    if (data.isEmpty())
        return failure(QStringLiteral("empty file"));

    // Everything the jump can skip lives outside the setjmp scope.
    jpeg_decompress_struct info{};
    ErrorManager manager{};
    Decoded result;
    std::vector<JSAMPLE> row;
    info.err = jpeg_std_error(&manager.pub);
    manager.pub.error_exit = errorExit;
    manager.pub.emit_message = warning;
    manager.progress.progress_monitor = watchScans;

    if (setjmp(manager.jump)) {
        jpeg_destroy_decompress(&info);
        result.image = QImage();
        result.tooLarge = manager.tooLarge;
        result.error = manager.tooLarge ? QStringLiteral("picture too large") : QString::fromLocal8Bit(manager.message);
        return result;
    }

    jpeg_create_decompress(&info);
    info.mem->max_memory_to_use = MaxDecoderBytes;
    info.progress = &manager.progress;
    jpeg_mem_src(&info, reinterpret_cast<const unsigned char *>(data.constData()),
                 static_cast<unsigned long>(data.size()));
    jpeg_read_header(&info, TRUE);
    result.size = QSize(int(std::min<JDIMENSION>(info.image_width, INT_MAX)),
                        int(std::min<JDIMENSION>(info.image_height, INT_MAX)));
    if (info.image_width == 0 || info.image_height == 0) {
        jpeg_destroy_decompress(&info);
        return failure(QStringLiteral("unsupported picture size"));
    }
    // The cost is decided from the header, before anything is decoded.
    const long long blocks = blockCount(info);
    const bool scans = jpeg_has_multiple_scans(&info);
    if (info.image_width > unsigned(MaxSide) || info.image_height > unsigned(MaxSide)
        || (scans && blocks * DCTSIZE2 * long(sizeof(JCOEF)) > MaxDecoderBytes)) {
        jpeg_destroy_decompress(&info);
        Decoded refused = failure(QStringLiteral("picture too large"), true);
        refused.size = result.size;
        return refused;
    }
    manager.maxScans = int(std::clamp<long long>(MaxScanWork / std::max(1LL, blocks), 16, 1000));

    const bool cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
    info.out_color_space = cmyk ? JCS_CMYK : JCS_RGB;
    const auto boardW = JDIMENSION(board.width());
    const auto boardH = JDIMENSION(board.height());
    jpeg_start_decompress(&info);
    if (info.output_width > boardW) {
        // Only the columns the board shows (the decoder rounds the width up).
        JDIMENSION x = 0;
        JDIMENSION width = boardW;
        jpeg_crop_scanline(&info, &x, &width);
    }
    const JDIMENSION shownWidth = std::min(info.output_width, boardW);
    const JDIMENSION shownHeight = std::min(info.output_height, boardH);

    result.image = QImage(int(shownWidth), int(shownHeight), QImage::Format_RGB32);
    if (result.image.isNull()) {
        jpeg_destroy_decompress(&info);
        return failure(QStringLiteral("out of memory"));
    }
    const int components = info.output_components;
    row.resize(size_t(info.output_width) * size_t(components));
    // Adobe writes CMYK inverted; other writers rarely use CMYK at all.
    const bool inverted = cmyk && info.saw_Adobe_marker;
    while (info.output_scanline < shownHeight) {
        // Past the point where the data broke off every row is black: the
        // rest of the file is not worth decoding.
        if (manager.firstBadRow <= int(info.output_scanline))
            break;
        JSAMPROW rows[1] = {row.data()};
        const int y = int(info.output_scanline);
        jpeg_read_scanlines(&info, rows, 1);
        QRgb *out = reinterpret_cast<QRgb *>(result.image.scanLine(y));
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
    // The rows below the board (or below a break in the data) are never decoded.
    if (info.output_scanline < info.output_height)
        jpeg_abort_decompress(&info);
    else
        jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);

    // Rows the file held no data for are black, never the grey the decoder
    // makes up for them; the caller tells the user.
    if (manager.damaged && (manager.firstBadRow < int(shownHeight) || scans)) {
        result.damaged = true;
        result.firstBadRow = std::min(manager.firstBadRow, int(shownHeight));
        for (int y = result.firstBadRow; y < int(shownHeight); ++y)
            std::fill_n(reinterpret_cast<QRgb *>(result.image.scanLine(y)), shownWidth, qRgb(0, 0, 0));
    }
    return result;
}

QImage decode(const QByteArray &data, QString *error, QSize board)
{
    Decoded d = decodePart(data, board);
    if (error)
        *error = d.error;
    return d.image;
}

QImage load(const QString &path, QString *error, QSize board)
{
    ReadableFile file(path, ReadableFile::Kind::Jpeg);
    const QByteArray bytes = file.readAll();
    if (file.failed()) {
        if (error)
            *error = file.message();
        return {};
    }
    return decode(bytes, error, board);
}

} // namespace JpegImage
