/*
 * Writes raw and text fields; text is encoded to the field's width, then stored as raw bytes with
 * any shortfall padded with zeros.
 */
#include "platform/recordwriter.h"

RecordWriter &RecordWriter::put(Field::Bytes field, QByteArrayView value)
{
    if (!inside(field.offset, field.width))
        return *this;
    for (int i = 0; i < field.width; ++i)
        m_bytes[field.offset + i] = i < value.size() ? value[i] : '\0';
    return *this;
}

RecordWriter &RecordWriter::put(Field::Text field, const QString &text)
{
    return put(Field::Bytes{field.offset, field.width}, CodePage::fixedField(text, field.width, field.codePage));
}
