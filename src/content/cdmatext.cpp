/*
 * Turns the four line documents of a CDMA text into its files and reads a line file back. save
 * gathers the line files as rich text, the colour map from colorMap and the bitmap from
 * renderBoard, and hands all six to commitFileSet in one call. Reading goes from loadLine to
 * readLine to giveLineColor, so every run of a loaded line carries a foreground of its own.
 */
#include "content/cdmatext.h"

#include "content/textfileset.h"
#include "platform/filesetcommit.h"
#include "platform/filenames.h"
#include "platform/codepage.h"
#include "platform/programfolder.h"
#include "platform/readablefile.h"
#include "schedule/bitmapfile.h"
#include "schedule/rtfreader.h"
#include "schedule/rtfwriter.h"
#include "schedule/textimage.h"

#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

namespace CdmaText {

QString linePath(const QString &cdmPath, int line)
{
    return line == 0 ? cdmPath : FileSetNaming::cdmaLine(cdmPath, line);
}

char colorCode(const QColor &colour)
{
    // Alpha is masked off and only exact values match: (254, 0, 0) gives '0'.
    const QRgb rgb = colour.rgb() & 0xffffff;
    switch (rgb) {
    case 0xff0000:
        return '1';
    case 0x00ff00:
        return '2';
    case 0xffff00:
        return '3';
    default:
        return '0';
    }
}

QByteArray FillLineColors(const QTextDocument &line, int cells)
{
    // Every cell starts as '0', so cells nothing reaches stay '0'; a negative count gives an empty
    // map.
    QByteArray map(qMax(0, cells), '0');
    int p = 0;
    for (QTextBlock block = line.begin(); block.isValid() && p < cells; block = block.next()) {
        if (block != line.begin())
            p += 2; // the paragraph break the line's text holds as CR LF
        for (auto it = block.begin(); !it.atEnd() && p < cells; ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.isValid())
                continue;
            const QTextCharFormat format = fragment.charFormat();
            // A run without its own foreground shows the line colour and so counts as yellow, '3'.
            const char code = format.hasProperty(QTextFormat::ForegroundBrush)
                                  ? colorCode(format.foreground().color())
                                  : colorCode(LineColor);
            const QString text = fragment.text();
            for (qsizetype i = 0; i < text.size() && p < cells;) {
                // One character at a time, a surrogate pair being one.
                const qsizetype n = text[i].isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
                // Each character takes as many cells as it has bytes in the Korean code page, at
                // least one. With 6 cells and a red line "A한B": A fills cell 0, the two-byte
                // syllable cells 1 and 2, B cell 3, and cells 4 and 5 stay '0', giving "111100".
                const qsizetype bytes = CodePage::toCp949(text.mid(i, n)).size();
                for (qsizetype b = 0; b < qMax<qsizetype>(1, bytes) && p < cells; ++b)
                    map[p++] = code;
                i += n;
            }
        }
    }
    return map;
}

QByteArray colorMap(const Lines &lines, int moduleWidth)
{
    const int cells = cellsPerLine(moduleWidth);
    QByteArray map;
    for (const QTextDocument *line : lines)
        map += line ? FillLineColors(*line, cells) : QByteArray(cells, '0');
    return map;
}

void giveLineColor(QTextDocument *line)
{
    // The runs are listed first: colouring one changes the document's fragments.
    QList<std::pair<int, int>> bare;
    for (QTextBlock block = line->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (fragment.isValid() && !fragment.charFormat().hasProperty(QTextFormat::ForegroundBrush))
                bare.append({fragment.position(), fragment.length()});
        }
    }
    QTextCursor cursor(line);
    QTextCharFormat colour;
    colour.setForeground(LineColor);
    for (const auto &[position, length] : bare) {
        cursor.setPosition(position);
        cursor.setPosition(position + length, QTextCursor::KeepAnchor);
        cursor.mergeCharFormat(colour);
    }
}

bool readLine(const QByteArray &bytes, QTextDocument *line, QString *error)
{
    const bool ok = readRichText(bytes, line, error);
    // Runs even when reading failed, so whatever could be read is coloured too.
    giveLineColor(line);
    return ok;
}

bool loadLine(const QString &path, QTextDocument *line, QString *error)
{
    // A file whose name differs only in letter case is the one read.
    ReadableFile file(ProgramFolder::findCaseInsensitive(path), ReadableFile::Kind::RichText);
    const QByteArray bytes = file.readAll();
    if (file.failed()) {
        if (error)
            *error = file.message();
        return false;
    }
    return readLine(bytes, line, error);
}

QImage renderBoard(const Lines &lines, int moduleWidth, int moduleHeight, const QString &exeDir)
{
    TFormTextImage renderer(moduleWidth, moduleHeight, exeDir);
    // Fonts exist only in a GUI application; without one the board stays black.
    if (qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        for (int i = 0; i < LineCount; ++i) {
            if (lines[size_t(i)])
                readRichText(writeRichText(*lines[size_t(i)]), renderer.part(i));
        }
    }
    // 16 pixels a module across and 16 between lines: ten modules make a board 160 pixels wide.
    renderer.SetStackedLayout(16 * moduleWidth, 16);
    return renderer.renderBlackBitmap();
}

bool save(const Lines &lines, const QString &cdmPath, int moduleWidth, int moduleHeight, const QString &exeDir,
          QString *error)
{
    CommitResult saved;
    const bool ok = save(lines, cdmPath, moduleWidth, moduleHeight, exeDir, saved);
    // On a clean save *error is left untouched.
    if (error && saved.outcome != CommitResult::Outcome::Saved)
        *error = saved.message();
    return ok;
}

bool save(const Lines &lines, const QString &cdmPath, int moduleWidth, int moduleHeight, const QString &exeDir,
          CommitResult &outcome)
{
    QList<FileContent> files;
    for (int i = 0; i < LineCount; ++i) {
        const QTextDocument *line = lines[size_t(i)];
        // A missing line still belongs to the set, with empty content.
        files.append({linePath(cdmPath, i), line ? writeRichText(*line) : QByteArray()});
    }
    files.append({FileSetNaming::layoutOf(cdmPath), colorMap(lines, moduleWidth)});
    files.append({FileSetNaming::bitmapOf(cdmPath),
                  encodeBmp24(renderBoard(lines, moduleWidth, moduleHeight, exeDir))});
    outcome = commitFileSet(files);
    return outcome.saved();
}

} // namespace CdmaText
