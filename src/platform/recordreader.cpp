/*
 * Reads byte and text fields through byteAt, so bytes past the view come out as zeros and text
 * decodes from that zero-filled copy.
 */
#include "platform/recordreader.h"

QByteArray RecordReader::get(Field::Bytes field) const
{
    QByteArray out(field.width, '\0');
    for (int i = 0; i < field.width; ++i)
        out[i] = char(byteAt(field.offset + i));
    return out;
}

QString RecordReader::get(Field::Text field) const
{
    const QByteArray raw = get(Field::Bytes{field.offset, field.width});
    return CodePage::readField(raw.constData(), field.width, field.codePage);
}
