#pragma once

#include "content/previewcontent.h"

#include <QByteArray>
#include <QString>

// An animation file as the preview plays it. Little-endian header: frame count
// (2 bytes), frame width and height in modules (2 + 2), 4 bytes not read, the
// frame time in units of 20 ms (2); then for each frame its red plane and its
// green plane of P = width x height x 32 bytes each, frames 2 bytes apart.
class MovieContent : public PreviewContent
{
public:
    static constexpr int HeaderSize = 12;
    static constexpr int FrameGap = 2;

    // Takes the whole file. valid() is false for a header that is short or
    // names frames the colour planes cannot hold (or no frames at all).
    MovieContent(QByteArray data, bool direct);

    bool valid() const { return m_valid; }
    int frameWidth() const { return m_width; }
    int frameHeight() const { return m_height; }

    int frameCount() const override { return m_frames; }
    int frameTime() const override { return m_frameTime; }
    // Frame n from 1, drawn at its own size; empty when n is out of range or
    // the file ends before the frame's last byte.
    std::optional<QImage> frame(int n) override;

private:
    QByteArray m_data;
    bool m_direct = true;
    bool m_valid = false;
    int m_frames = 0;
    int m_width = 0;
    int m_height = 0;
    int m_frameTime = 0;
};
