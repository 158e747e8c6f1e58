/*
 * Keeps a frame list in memory, with the name at index 0 and the frames after it, and each edit
 * leaves selected on a line it can address. It also turns such a list to and from file bytes.
 * parse decodes through CodePage, splits the text into lines and strips indentation while checking
 * depth, and serialize writes the lines back with a TAB before each frame. toStored and fromStored
 * move frame paths between the program-folder relative form and a full one.
 */
#include "content/framelist.h"

#include "platform/codepage.h"

#include <QDir>
#include <QFileInfo>

void FrameList::clear(const QString &name)
{
    lines = QStringList{name};
    selected = 0;
}

bool FrameList::insertAfterSelected()
{
    // selected may be -1 (none) or past the end; neither can take an insert.
    if (selected < 0 || selected >= count())
        return false;
    lines.append(QString());
    for (int i = count() - 1; i > selected + 1; --i)
        lines[i] = lines[i - 1];
    lines[selected + 1] = QString();
    ++selected;
    return true;
}

bool FrameList::removeSelected()
{
    // Fails for the name line, for no selection, and for a list holding only the name.
    if (count() < 2 || !isFrameLine(selected))
        return false;
    lines.removeAt(selected);
    if (selected >= count())
        selected = count() - 1; // the last frame, or the name line
    return true;
}

bool FrameList::moveSelectedUp()
{
    // selected < 2 stops the first frame, at index 1, from trading places with the name line.
    if (frameCount() < 2 || selected < 2 || selected >= count())
        return false;
    lines.swapItemsAt(selected, selected - 1);
    --selected;
    return true;
}

bool FrameList::moveSelectedDown()
{
    if (frameCount() < 2 || !isFrameLine(selected) || selected >= count() - 1)
        return false;
    lines.swapItemsAt(selected, selected + 1);
    ++selected;
    return true;
}

namespace FrameListFile {

std::optional<QStringList> parse(const QByteArray &bytes, QString *error)
{
    const QString text = CodePage::decodeText(bytes);
    if (text.contains(QChar(0))) {
        if (error)
            *error = QStringLiteral("not a text file");
        return std::nullopt;
    }
    QStringList rawLines;
    QString current;
    bool pending = false; // a line has begun and not yet ended
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            rawLines.append(current);
            current.clear();
            pending = false;
            // CR LF is one break, not two, so it adds no empty line.
            if (c == QLatin1Char('\r') && i + 1 < text.size() && text[i + 1] == QLatin1Char('\n'))
                ++i;
        } else {
            current.append(c);
            pending = true;
        }
    }
    // A last line without a break is kept; a trailing break adds no empty line.
    if (pending)
        rawLines.append(current);

    QStringList lines;
    int previousDepth = 0;
    for (qsizetype n = 0; n < rawLines.size(); ++n) {
        const QString &raw = rawLines[n];
        int depth = 0;
        while (depth < raw.size() && (raw[depth] == QLatin1Char('\t') || raw[depth] == QLatin1Char(' ')))
            ++depth;
        // The name line is the root wherever it starts.
        const int level = n == 0 ? 0 : depth;
        if (level > previousDepth + 1) {
            if (error)
                *error = QStringLiteral("line %1 lies more than one level below the line before it").arg(n + 1);
            return std::nullopt;
        }
        previousDepth = level;
        lines.append(raw.mid(depth));
    }
    return lines;
}

QByteArray serialize(const QStringList &lines)
{
    QByteArray out;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (i > 0)
            out += '\t';
        out += lines[i].toUtf8();
        out += "\r\n";
    }
    return out;
}

QString toStored(const QString &path, const QString &exeDir)
{
    if (path.isEmpty() || exeDir.isEmpty())
        return path;
    const QString clean = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    // The appended '/' keeps a sibling folder such as /app2 from matching exeDir /app.
    const QString root = QDir::cleanPath(exeDir) + QLatin1Char('/');
    if (clean.startsWith(root))
        return clean.mid(root.size());
    return path;
}

QString fromStored(const QString &text, const QString &exeDir)
{
    QString path = text;
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (path.isEmpty() || QDir::isAbsolutePath(path) || exeDir.isEmpty())
        return path;
    // Joined without a separator, so exeDir must end in '/'.
    return QDir::cleanPath(exeDir + path);
}

} // namespace FrameListFile
