/*
 * Maps the character set a rich-text font declares to the iconv name of the code page its bytes
 * are decoded in, and picks a character set for a face that carries none. codePageOfCharset turns
 * a set into a Windows code page number, and codePageName turns that number into a name.
 */
#include "schedule/rtfcharset.h"

#include <QStringList>

namespace RtfCharset {

const char *codePageName(int codePage)
{
    switch (codePage) {
    case 874: return "CP874";
    case 932: return "CP932";
    case 936: return "GBK";
    case 949: return "CP949";
    case 950: return "BIG5";
    case 1250: return "CP1250";
    case 1251: return "CP1251";
    case 1252: return "CP1252";
    case 1253: return "CP1253";
    case 1254: return "CP1254";
    case 1255: return "CP1255";
    case 1256: return "CP1256";
    case 1257: return "CP1257";
    case 1258: return "CP1258";
    case 1361: return "JOHAB";
    default: return nullptr;
    }
}

// Sets the switch does not list, Ansi and Default among them, take the document's ANSI code page.
// A page codePageName does not know falls back to CP1252, so the result is never null. Example:
// charset 0 with ansiCodePage 949 gives CP949.
const char *codePageOfCharset(int charset, int ansiCodePage)
{
    int codePage = 0;
    switch (charset) {
    case 128: codePage = 932; break;
    case Hangul: codePage = 949; break;
    case Johab: codePage = 1361; break;
    case 134: codePage = 936; break;
    case 136: codePage = 950; break;
    case 161: codePage = 1253; break;
    case 162: codePage = 1254; break;
    case 163: codePage = 1258; break;
    case 177: codePage = 1255; break;
    case 178: codePage = 1256; break;
    case 186: codePage = 1257; break;
    case 204: codePage = 1251; break;
    case 222: codePage = 874; break;
    case 238: codePage = 1250; break;
    default: codePage = ansiCodePage; break;
    }
    if (const char *name = codePageName(codePage))
        return name;
    return "CP1252";
}

// Matching ignores letter case, so "arial" gives Ansi; every other name, an empty one too, gives
// Hangul.
int charsetForFamily(const QString &family)
{
    static const QStringList western = {
        QStringLiteral("Arial"), QStringLiteral("Times New Roman"), QStringLiteral("Courier New"),
        QStringLiteral("Tahoma"), QStringLiteral("Verdana"), QStringLiteral("MS Sans Serif"),
        QStringLiteral("Microsoft Sans Serif"), QStringLiteral("System"),
    };
    return western.contains(family, Qt::CaseInsensitive) ? Ansi : Hangul;
}

} // namespace RtfCharset
