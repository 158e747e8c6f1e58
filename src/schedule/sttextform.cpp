/*
 * Converts the text layout record between its fixed byte form and the struct, using the offsets in
 * Layout. serialize writes every field through RecordWriter, and parse reads each one back through
 * RecordReader. Colours travel as three bytes: red, green, blue. onePageOver builds the record
 * that is assumed for a text that has none.
 */
#include "schedule/sttextform.h"

#include "platform/recordreader.h"
#include "platform/recordwriter.h"

namespace {

// Alpha is dropped, so only the three channels reach the record.
std::array<quint8, 3> rgbBytes(const QColor &c)
{
    return {quint8(c.red()), quint8(c.green()), quint8(c.blue())};
}

QColor colourOf(const std::array<quint8, 3> &b)
{
    // A colour read back is always opaque, because QColor's alpha defaults to 255.
    return QColor(b[0], b[1], b[2]);
}

} // namespace

QByteArray _STTextForm::serialize() const
{
    using L = Layout;
    RecordWriter w(Size);
    w.put(L::BackColor1, rgbBytes(BackColor1))
        .put(L::BackColor2, rgbBytes(BackColor2))
        .put(L::BackColor3, rgbBytes(BackColor3))
        .put(L::FormKind, FormKind)
        .put(L::FormCount, FormCount)
        .put(L::PartCount, PartCount)
        .put(L::SideFormSize, SideFormSize)
        .put(L::ColPos, ColPos)
        .put(L::RowPos, RowPos)
        .put(L::ImageName, ImageName);
    return w.bytes();
}

_STTextForm _STTextForm::parse(QByteArrayView bytes)
{
    using L = Layout;
    const RecordReader r(bytes);
    // Each field starts at its default and is then overwritten from the bytes.
    _STTextForm t;
    t.BackColor1 = colourOf(r.get(L::BackColor1));
    t.BackColor2 = colourOf(r.get(L::BackColor2));
    t.BackColor3 = colourOf(r.get(L::BackColor3));
    t.FormKind = r.get(L::FormKind);
    t.FormCount = r.get(L::FormCount);
    t.PartCount = r.get(L::PartCount);
    t.SideFormSize = r.get(L::SideFormSize);
    t.ColPos = r.get(L::ColPos);
    t.RowPos = r.get(L::RowPos);
    t.ImageName = r.get(L::ImageName);
    return t;
}

_STTextForm _STTextForm::onePageOver(int moduleWidth)
{
    _STTextForm record;
    record.FormKind = fkNormal;
    record.FormCount = 1;
    record.PartCount = 1;
    // Clamped to 1..255 so it fits the byte and stays non-zero: 300 modules store 255, and 0
    // stores 1.
    record.SideFormSize = quint8(qBound(1, moduleWidth, 255));
    return record;
}
