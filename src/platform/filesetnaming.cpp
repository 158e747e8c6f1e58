/*
 * Names the files each writer puts in a set by giving a path a fixed extension, and decides,
 * ignoring letter case, whether a plain name belongs to the set named after a head. isMember
 * compares the name with each name the writer builds from head, isUsualHead checks that head is
 * the set's first file, and mayLeave lets only a text's later parts drop out. Built paths are
 * compared by their file name part alone.
 */
#include "platform/filesetnaming.h"

#include "platform/filenames.h"

#include <QFileInfo>

namespace FileSetNaming {

namespace {

bool sameName(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

bool isNamed(const QString &name, const QString &path)
{
    return sameName(name, QFileInfo(path).fileName());
}

// The number n of a name spelt as movieFile(n), or -1.
int movieNumberOf(const QString &name)
{
    bool ok = false;
    // The three characters after MOVIE; the round trip through movieFile then rejects spellings
    // such as MOVIE+42.lmx, while movie042.LMX gives 42.
    const int number = name.mid(5, 3).toInt(&ok);
    return ok && number >= 0 && number < MaxMovies && sameName(name, movieFile(number)) ? number : -1;
}

bool isTextPart(const QString &head, const QString &name)
{
    for (int part = 0; part < TextParts; ++part)
        if (isNamed(name, textPart(head, part)))
            return true;
    return false;
}

bool isCdmaLine(const QString &head, const QString &name)
{
    for (int line = 0; line < CdmaLines; ++line)
        if (isNamed(name, cdmaLine(head, line)))
            return true;
    return false;
}

} // namespace

QList<Writer> all()
{
    return {Writer::Text, Writer::CdmaText, Writer::SignData};
}

QString textPart(const QString &path, int part)
{
    // Part 0 takes .lag and part n takes the number n + 1, so part 2 is .lag3; a negative part
    // counts as part 0.
    return withExtension(path, part <= 0 ? QStringLiteral(".lag") : QStringLiteral(".lag%1").arg(part + 1));
}

QString cdmaLine(const QString &path, int line)
{
    return withExtension(path, line <= 0 ? QStringLiteral(".cdm") : QStringLiteral(".cdm%1").arg(line + 1));
}

QString layoutOf(const QString &path)
{
    return withExtension(path, QStringLiteral(".rbc"));
}

QString bitmapOf(const QString &path)
{
    return withExtension(path, QStringLiteral(".bzp"));
}

QString movieFile(int number)
{
    return QStringLiteral("MOVIE%1.lmx").arg(number, 3, 10, QLatin1Char('0'));
}

bool isMember(Writer writer, const QString &head, const QString &name)
{
    switch (writer) {
    case Writer::Text:
    case Writer::CdmaText:
        // Text and CDMA sets share the layout record and bitmap, and the head counts as a member
        // itself.
        return (writer == Writer::Text ? isTextPart(head, name) : isCdmaLine(head, name))
               || isNamed(name, layoutOf(head)) || isNamed(name, bitmapOf(head)) || sameName(name, head);
    case Writer::SignData:
        // Sign data members are fixed names, so they count only under the frame-file head.
        return isUsualHead(writer, head)
               && (sameName(name, QLatin1String(FrameFile)) || movieNumberOf(name) >= 0
                   || sameName(name, QLatin1String(ScheduleFile)) || sameName(name, QLatin1String(ParamFile)));
    }
    return false;
}

bool isUsualHead(Writer writer, const QString &head)
{
    switch (writer) {
    case Writer::Text:
        return isNamed(head, textPart(head, 0)) || sameName(head, layoutOf(QLatin1String(DDayPart)));
    case Writer::CdmaText:
        return isNamed(head, cdmaLine(head, 0));
    case Writer::SignData:
        return sameName(head, QLatin1String(FrameFile));
    }
    return false;
}

bool mayLeave(Writer writer, const QString &head, const QString &name)
{
    // The head is never let go, and the loop starts at part 1 so part 0 stays too.
    if (writer != Writer::Text || sameName(name, head))
        return false;
    for (int part = 1; part < TextParts; ++part)
        if (isNamed(name, textPart(head, part)))
            return true;
    return false;
}

} // namespace FileSetNaming
