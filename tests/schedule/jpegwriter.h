#pragma once

#include <QByteArray>
#include <QImage>

#include <cstdio>
#include <jpeglib.h>
#include <vector>

// Test helper: encodes a picture as a baseline JPEG with libjpeg, or a
// progressive one (the program itself never writes JPEG).
inline QByteArray encodeJpeg(const QImage &picture, int quality = 100, bool grey = false, bool progressive = false)
{
    const QImage rgb = picture.convertToFormat(QImage::Format_RGB888);
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char *buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = JDIMENSION(rgb.width());
    info.image_height = JDIMENSION(rgb.height());
    info.input_components = grey ? 1 : 3;
    info.in_color_space = grey ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    // Full-resolution colour, so flat blocks keep their edges.
    for (int c = 0; c < info.num_components; ++c)
        info.comp_info[c].h_samp_factor = info.comp_info[c].v_samp_factor = 1;
    if (progressive)
        jpeg_simple_progression(&info);
    jpeg_start_compress(&info, TRUE);
    std::vector<unsigned char> row(size_t(rgb.width()) * 3);
    while (info.next_scanline < info.image_height) {
        const unsigned char *line = rgb.constScanLine(int(info.next_scanline));
        if (grey)
            for (int x = 0; x < rgb.width(); ++x)
                row[size_t(x)] = line[x * 3];
        else
            std::copy(line, line + rgb.width() * 3, row.begin());
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    QByteArray out(reinterpret_cast<const char *>(buffer), qsizetype(size));
    jpeg_destroy_compress(&info);
    std::free(buffer);
    return out;
}

// The picture's size as its frame header (SOF0 or SOF2) claims it, rewritten;
// an empty array when there is no such header.
inline QByteArray claimJpegSize(QByteArray jpeg, int width, int height)
{
    for (int i = 0; i + 8 < jpeg.size(); ++i) {
        if (uchar(jpeg[i]) == 0xFF && (uchar(jpeg[i + 1]) == 0xC0 || uchar(jpeg[i + 1]) == 0xC2)) {
            jpeg[i + 5] = char(height >> 8);
            jpeg[i + 6] = char(height & 0xFF);
            jpeg[i + 7] = char(width >> 8);
            jpeg[i + 8] = char(width & 0xFF);
            return jpeg;
        }
    }
    return QByteArray();
}
