/*
 * Reads, shows and writes the rich-text part files of a sign text. readPart reads a file and
 * test-parses it into a scratch document. showPart parses it into the editor's document and turns
 * point sizes into pixel sizes, keeping the file's points in FilePointsProperty. richTextOf
 * reverses this on a clone before writing. fitToSign fills in the default font, colour and charset
 * and moves colours to LED colours. Every format change goes through changeEveryRun, which first
 * collects the runs and then applies the changed ones inside one edit block.
 */
#include "content/textfileset.h"

#include "platform/atomicfile.h"
#include "platform/filesetnaming.h"
#include "platform/readablefile.h"
#include "schedule/colourplanes.h"
#include "schedule/rtfcharset.h"
#include "schedule/rtfreader.h"
#include "schedule/rtfwriter.h"
#include "schedule/textimage.h"

#include <QFile>
#include <QFileInfo>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>

#include <memory>

namespace TextFileSet {

QString partPath(const QString &lagPath, int part)
{
    // Part 0 is the lag file itself; zero or a negative part returns lagPath unchanged.
    return part <= 0 ? lagPath : FileSetNaming::textPart(lagPath, part);
}

QStringList unusedParts(const QString &lagPath, int partCount)
{
    QStringList unused;
    // The list starts at part 1 at the earliest, so part 0 is never listed and a partCount of 0
    // acts like 1. For partCount 2, it holds parts 2 up to TextParts minus one.
    for (int part = qMax(1, partCount); part < FileSetNaming::TextParts; ++part)
        unused << partPath(lagPath, part);
    return unused;
}

namespace {

// Calls change on the format of every run between from and to (to < 0: the
// end) and sets the formats it changed, as one step of the undo history.
template <typename Change>
void changeEveryRun(QTextDocument *document, Change change, int from = 0, int to = -1)
{
    struct Run {
        int position;
        int length;
        QTextCharFormat format;
    };
    QList<Run> runs;
    // Runs are collected before any change because setting character formats splits and merges
    // fragments, which would disturb this iteration.
    for (QTextBlock b = document->begin(); b.isValid(); b = b.next()) {
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment f = it.fragment();
            if (!f.isValid())
                continue;
            // Each fragment is clipped to from and to. For example, fragment 10–20 with from 15
            // and to 18 gives a run at 15 of length 3.
            const int start = qMax(from, f.position());
            const int end = to < 0 ? f.position() + f.length() : qMin(to, f.position() + f.length());
            if (start < end)
                runs.push_back({start, end - start, f.charFormat()});
        }
    }
    QTextCursor cursor(document);
    bool editing = false;
    for (Run &r : runs) {
        const QTextCharFormat before = r.format;
        change(r.format);
        // Unchanged runs are skipped, so a pass that changes nothing opens no edit block.
        if (r.format == before)
            continue;
        if (!editing) {
            // The changes join the document's previous edit block, so they are undone together
            // with it.
            cursor.joinPreviousEditBlock();
            editing = true;
        }
        cursor.setPosition(r.position);
        cursor.setPosition(r.position + r.length, QTextCursor::KeepAnchor);
        cursor.setCharFormat(r.format);
    }
    if (editing)
        cursor.endEditBlock();
}

const QColor PartColour(0xFF, 0xFF, 0x00);
const QString PartFace = QStringLiteral("굴림체");
constexpr int PartPixels = 12;
constexpr double PartPoints = 9.0;


} // namespace

QTextCharFormat partFont()
{
    QTextCharFormat f;
    f.setFontFamilies({PartFace});
    f.setProperty(QTextFormat::FontPixelSize, PartPixels);
    f.setProperty(FilePointsProperty, PartPoints);
    f.setForeground(PartColour);
    f.setProperty(RtfCharset::Property, RtfCharset::Hangul);
    return f;
}

QTextCharFormat missingPartFont(const QTextCharFormat &format)
{
    QTextCharFormat missing;
    // Only what the format lacks is filled in: the colour when there is no foreground brush, the
    // face when there is no family, and the size when neither a pixel nor a point size is set.
    if (!format.hasProperty(QTextFormat::ForegroundBrush) || format.foreground().style() == Qt::NoBrush)
        missing.setForeground(PartColour);
    if (format.fontFamilies().toStringList().isEmpty() && !format.hasProperty(QTextFormat::FontFamily)) {
        missing.setFontFamilies({PartFace});
        // The Hangul charset comes only with the default face, and never over a charset already
        // set.
        if (!format.hasProperty(RtfCharset::Property))
            missing.setProperty(RtfCharset::Property, RtfCharset::Hangul);
    }
    if (!format.hasProperty(QTextFormat::FontPixelSize) && !format.hasProperty(QTextFormat::FontPointSize)) {
        missing.setProperty(QTextFormat::FontPixelSize, PartPixels);
        missing.setProperty(FilePointsProperty, PartPoints);
    }
    return missing;
}

bool fitToSign(QTextDocument *document, int from, int to)
{
    bool changed = false;
    changeEveryRun(
        document,
        [&](QTextCharFormat &f) {
            f.merge(missingPartFont(f));
            const QRgb colour = f.foreground().color().rgb();
            // Only RGB is compared, with alpha masked off. changed reports colour moves only, not
            // the defaults merged in above.
            if ((ledColour(colour) & 0xFFFFFF) != (colour & 0xFFFFFF)) {
                f.setForeground(QColor(ledColour(colour)));
                changed = true;
            }
            if (f.hasProperty(QTextFormat::BackgroundBrush) && f.background().style() != Qt::NoBrush) {
                const QRgb back = f.background().color().rgb();
                if ((ledColour(back) & 0xFFFFFF) != (back & 0xFFFFFF)) {
                    f.setBackground(QColor(ledColour(back)));
                    changed = true;
                }
            }
        },
        from, to);
    return changed;
}

void showAtPixelSizes(QTextDocument *document)
{
    changeEveryRun(document, [](QTextCharFormat &f) {
        const double points = f.fontPointSize();
        // Runs without a point size, such as those already in pixels, are left as they are.
        if (points <= 0)
            return;
        f.clearProperty(QTextFormat::FontPointSize);
        // The file's points are kept so that richTextOf can write back the exact size the file
        // had.
        f.setProperty(QTextFormat::FontPixelSize, TFormTextImage::pixelSize(points));
        f.setProperty(FilePointsProperty, points);
    });
}

QByteArray richTextOf(const QTextDocument &shown)
{
    // The work is done on a clone, so the shown document keeps its pixel sizes.
    std::unique_ptr<QTextDocument> copy(shown.clone());
    changeEveryRun(copy.get(), [](QTextCharFormat &f) {
        // What the editor shows in the part's font is written in it.
        f.merge(missingPartFont(f));
        if (!f.hasProperty(QTextFormat::FontPixelSize)) {
            f.clearProperty(FilePointsProperty);
            return;
        }
        const int pixels = f.intProperty(QTextFormat::FontPixelSize);
        const double filePoints = f.doubleProperty(FilePointsProperty);
        // The file's own size, unless the run was given another size since.
        const double points = filePoints > 0 && TFormTextImage::pixelSize(filePoints) == pixels
                                  ? filePoints
                                  : qRound(pixels * 72.0 / 96.0 * 2) / 2.0;
        f.clearProperty(QTextFormat::FontPixelSize);
        f.clearProperty(FilePointsProperty);
        // The size is at least 0.5 pt, so a run of 0 pixels is written at 0.5.
        f.setFontPointSize(qMax(0.5, points));
    });
    return writeRichText(*copy);
}

bool loadPart(const QString &path, QTextDocument *document, QString *error)
{
    QByteArray bytes;
    if (!readPart(path, &bytes, error))
        return false;
    showPart(bytes, document);
    return true;
}

bool readPart(const QString &path, QByteArray *bytes, QString *error)
{
    ReadableFile file(path, ReadableFile::Kind::RichText);
    *bytes = file.readAll();
    if (file.failed()) {
        if (error)
            *error = path + QLatin1Char(' ') + file.reason();
        return false;
    }
    // The test parse goes into a scratch document, so a file that does not parse leaves the
    // caller's document untouched.
    QTextDocument check;
    QString why;
    if (!readRichText(*bytes, &check, &why)) {
        if (error)
            *error = path + QStringLiteral(": ") + why;
        return false;
    }
    return true;
}

void showPart(const QByteArray &bytes, QTextDocument *document)
{
    // readRichText's result is not checked here; loadPart has already checked the file through
    // readPart.
    readRichText(bytes, document);
    showAtPixelSizes(document);
}

} // namespace TextFileSet
