/*
 * Holds the text editor's state: the board size in modules, the layout kind, the D-Day flag, three
 * part backgrounds and the side picture. With the editor's Values it fills TextLayout inputs:
 * record builds the layout record a save writes, geometry places the parts on the board, and
 * blankPreview paints the backgrounds over the geometry's part widths. startKind resets the state
 * for a kind, so the other calls reflect a kind only after it. saveFiles, saveLeaves and
 * ddaySaveFiles list what a save writes or drops.
 */
#include "content/texteditormodel.h"

#include "content/textfileset.h"
#include "platform/filenames.h"

#include <QPainter>

namespace {

const QString EmptyPartFace = QStringLiteral("굴림체");
constexpr int EmptyPartPixels = 12;

} // namespace

// qMax keeps both sizes at least 1 module, so a zero or negative board still yields non-empty
// images.
TextEditorModel::TextEditorModel(int moduleWidth, int moduleHeight)
    : m_moduleWidth(qMax(1, moduleWidth))
    , m_moduleHeight(qMax(1, moduleHeight))
{
}

QList<int> TextEditorModel::partsInUse() const
{
    // D-Day is checked first, so it uses part 1 alone whatever the kind.
    if (m_dday || m_kind == fkImgText)
        return {1};
    if (m_kind == fkTextText)
        return {0, 1};
    if (m_kind == fkTextTextText)
        return {0, 1, 2};
    return {0};
}

QFont TextEditorModel::emptyPartFont()
{
    QFont f(EmptyPartFace);
    f.setPixelSize(EmptyPartPixels);
    return f;
}

QTextCharFormat TextEditorModel::emptyPartFormat()
{
    return TextFileSet::partFont();
}

TextLayout::KindRule TextEditorModel::startKind(int kind)
{
    // m_kind takes the rule's kind, not the number passed in. Starting a kind also leaves the
    // D-Day form and drops any side picture.
    const TextLayout::KindRule rule = TextLayout::kindRule(kind, m_moduleWidth);
    m_kind = rule.kind;
    m_dday = false;
    m_back.fill(emptyPartBackground());
    m_side = QImage();
    // An Img|Text has no picture yet: a black one of the side's width.
    if (m_kind == fkImgText)
        setBlackSidePicture(rule.sideProposed);
    return rule;
}

void TextEditorModel::setBlackSidePicture(int modules)
{
    m_side = QImage(modules * TextLayout::ModulePx, m_moduleHeight * TextLayout::ModulePx, QImage::Format_RGB32);
    m_side.fill(Qt::black);
}

_STTextForm TextEditorModel::recordlessLayout() const
{
    return _STTextForm::onePageOver(m_moduleWidth);
}

int TextEditorModel::sideFor(int requested) const
{
    // Only a whole-board text out of D-Day is widened. For example, on a 16-module board, a
    // request of 10 gives 16 and a request of 20 stays 20.
    if (m_kind == fkNormal && !m_dday && requested < m_moduleWidth)
        return m_moduleWidth;
    return requested;
}

_STTextForm TextEditorModel::record(const Values &values) const
{
    TextLayout::RecordInput in;
    in.kind = m_kind;
    in.pages = values.pages;
    // In D-Day, sideInUse ignores values.side and takes the side picture's width in modules.
    in.side = sideInUse(values.side);
    in.colPos = values.colPos;
    in.rowPos = values.rowPos;
    in.back = m_back;
    in.dday = m_dday;
    in.imageName = values.imageName;
    return TextLayout::layoutRecord(in);
}

TextLayout::EditGeometry TextEditorModel::geometry(const Values &values) const
{
    TextLayout::EditInput in;
    in.moduleWidth = m_moduleWidth;
    in.moduleHeight = m_moduleHeight;
    in.kind = m_kind;
    in.pages = values.pages;
    in.side = sideInUse(values.side);
    in.dday = m_dday;
    return TextLayout::editGeometry(in);
}

QImage TextEditorModel::blankPreview(const TextLayout::EditGeometry &g) const
{
    // qMax keeps the image at least 1 by 1 pixel even for an empty geometry.
    QImage blank(qMax(1, g.previewWidth), qMax(1, g.previewHeight), QImage::Format_RGB32);
    blank.fill(Qt::black);
    QPainter p(&blank);
    // s is part 0's width. Text|Text|Text gives the middle part w minus 2s, so parts 0 and 2 are
    // both s wide. For example, w 96 and s 32 give 0–32, 32–64 and 64–96. For Img|Text and D-Day,
    // only the area right of s is painted and the area left of it stays black.
    const int s = g.partWidth[0];
    const int w = blank.width();
    const int h = blank.height();
    if (m_dday || m_kind == fkImgText) {
        p.fillRect(s, 0, w - s, h, m_back[1]);
    } else if (m_kind == fkTextText) {
        p.fillRect(0, 0, s, h, m_back[0]);
        p.fillRect(s, 0, w - s, h, m_back[1]);
    } else if (m_kind == fkTextTextText) {
        p.fillRect(0, 0, s, h, m_back[0]);
        p.fillRect(s, 0, w - 2 * s, h, m_back[1]);
        p.fillRect(w - s, 0, s, h, m_back[2]);
    } else {
        p.fillRect(0, 0, w, h, m_back[0]);
    }
    return blank;
}

bool TextEditorModel::imageNameTooLong(const QString &name) const
{
    // The length check applies only to Img|Text out of D-Day; every other case returns false.
    return !m_dday && m_kind == fkImgText && TextLayout::imageNameTooLong(name);
}

QList<FileContent> TextEditorModel::saveFiles(const QString &lagPath, const _STTextForm &record,
                                              const std::array<QByteArray, 3> &partTexts,
                                              const QByteArray &bitmap) const
{
    QList<FileContent> files;
    files << FileContent{lagPath, partTexts[0]};
    // Part files past part 0 are listed only when the record has that many parts.
    if (record.PartCount > 1)
        files << FileContent{TextFileSet::partPath(lagPath, 1), partTexts[1]};
    if (record.PartCount > 2)
        files << FileContent{TextFileSet::partPath(lagPath, 2), partTexts[2]};
    files << FileContent{FileSetNaming::layoutOf(lagPath), record.serialize()};
    files << FileContent{FileSetNaming::bitmapOf(lagPath), bitmap};
    return files;
}

QStringList TextEditorModel::saveLeaves(const QString &lagPath, const _STTextForm &record) const
{
    // The part files from PartCount up are the ones a smaller record leaves behind.
    return TextFileSet::unusedParts(lagPath, record.PartCount);
}

QList<FileContent> TextEditorModel::ddaySaveFiles(const QString &ddayPath, const _STTextForm &record,
                                                  const QByteArray &partText, const QByteArray &bitmap) const
{
    // The record comes first here, unlike saveFiles, which writes the part texts first.
    return {
        {FileSetNaming::layoutOf(ddayPath), record.serialize()},
        {ddayPath, partText},
        {FileSetNaming::bitmapOf(ddayPath), bitmap},
    };
}
