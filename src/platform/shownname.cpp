/*
 * Escapes control characters and direction marks in names and log lines, so each reads back as
 * text on one line. Both public functions share one scan and differ only in whether a backslash is
 * doubled. Text with nothing to escape comes back unchanged.
 */
#include "platform/shownname.h"

#include <algorithm>

namespace {

// The marks and embeddings that change the direction text runs in: one in a
// name would turn round the words shown after it (and the name itself).
bool isDirectionControl(char16_t c)
{
    // These are listed by code point because isControl otherwise checks only the control and
    // separator categories.
    return (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069) || c == 0x200E || c == 0x200F
           || c == 0x061C;
}

bool isControl(QChar c)
{
    const QChar::Category category = c.category();
    return category == QChar::Other_Control || category == QChar::Separator_Line
           || category == QChar::Separator_Paragraph || isDirectionControl(c.unicode());
}

void appendEscaped(QString &out, QChar c)
{
    switch (c.unicode()) {
    case u'\r':
        out += QLatin1String("\\r");
        return;
    case u'\n':
        out += QLatin1String("\\n");
        return;
    case u'\t':
        out += QLatin1String("\\t");
        return;
    default:
        break;
    }
    const bool small = c.unicode() <= 0xFF;
    out += small ? QLatin1String("\\x") : QLatin1String("\\u");
    out += QStringLiteral("%1").arg(uint(c.unicode()), small ? 2 : 4, 16, QLatin1Char('0'));
}

QString escaped(const QString &text, bool backslashes)
{
    const auto special = [backslashes](QChar c) { return isControl(c) || (backslashes && c == u'\\'); };
    // This early return means text with nothing to escape is handed back with no new string built.
    if (std::none_of(text.cbegin(), text.cend(), special))
        return text;
    QString out;
    out.reserve(text.size() + 8);
    for (const QChar c : text) {
        if (backslashes && c == u'\\')
            out += QLatin1String("\\\\");
        else if (isControl(c))
            appendEscaped(out, c);
        else
            out += c;
    }
    return out;
}

} // namespace

QString shownName(const QString &name)
{
    return escaped(name, true);
}

QString withoutControls(const QString &line)
{
    return escaped(line, false);
}
