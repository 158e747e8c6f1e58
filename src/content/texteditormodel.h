#pragma once

#include "content/textlayout.h"
#include "platform/filesetcommit.h"
#include "schedule/sttextform.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QList>
#include <QTextCharFormat>
#include <QString>
#include <QStringList>

#include <array>

// What the sign text editor decides, without its window: the layout kind and
// the parts it fills, the pages and side size a kind allows and proposes, the
// page limit of the board, the fonts and colours a part starts with once it
// is emptied, the layout record the editor's values make and the files a save
// writes. The editor window shows these values in its controls and hands its
// parts' texts in; tests drive it without a window.
class TextEditorModel
{
public:
    TextEditorModel(int moduleWidth, int moduleHeight);

    int moduleWidth() const { return m_moduleWidth; }
    int moduleHeight() const { return m_moduleHeight; }

    // The layout kind (fkNormal to fkTextTextText) and the D-Day form.
    int kind() const { return m_kind; }
    bool dday() const { return m_dday; }
    void setDDay(bool on) { m_dday = on; }
    // The parts the text fills (0 to 2): part 1 alone beside a side picture
    // (Img|Text, D-Day), else as many as the kind has, from part 0.
    QList<int> partsInUse() const;
    // The part typing goes to at first: the first part in use.
    int firstPart() const { return partsInUse().constFirst(); }

    // The most pages a text may have on this board.
    int pageLimit() const { return TextLayout::maxPages(m_moduleWidth); }

    // An emptied part: no text, this font, this character format for what is
    // typed next, a black background.
    static QFont emptyPartFont();
    static QTextCharFormat emptyPartFormat();
    static QColor emptyPartBackground() { return Qt::black; }

    // A new empty text of the kind (out of the D-Day form): black
    // backgrounds, no side picture but the black one of the proposed side's
    // width an Img|Text starts with. The rule says what the kind allows and
    // proposes: one page, its side size, no shift.
    TextLayout::KindRule startKind(int kind);
    // The record a text without one is read with: one part over the board.
    _STTextForm recordlessLayout() const;
    // The side size a count-and-size change keeps: a whole-board text (not
    // the D-Day form) is never narrower than the board.
    int sideFor(int requested) const;

    // Background colour of part 0 to 2.
    QColor background(int part) const { return m_back[std::size_t(qBound(0, part, 2))]; }
    void setBackground(int part, const QColor &colour) { m_back[std::size_t(qBound(0, part, 2))] = colour; }
    const std::array<QColor, 3> &backgrounds() const { return m_back; }

    // The side picture (Img|Text, D-Day); its width makes the D-Day side size.
    const QImage &sidePicture() const { return m_side; }
    void setSidePicture(const QImage &picture) { m_side = picture; }
    // A black side picture of that many modules (an Img|Text whose picture is missing).
    void setBlackSidePicture(int modules);
    // The side size in modules that the layout uses: the D-Day picture's, or the one given.
    int sideInUse(int side) const { return m_dday ? m_side.width() / TextLayout::ModulePx : side; }

    // The editor's values: pages, side size, shift and image name.
    struct Values {
        int pages = 1;
        int side = 6;
        int colPos = 0;
        int rowPos = 0;
        QString imageName;
    };
    // The layout record the values make, as a save writes it.
    _STTextForm record(const Values &values) const;
    // The parts laid out on the board for the values.
    TextLayout::EditGeometry geometry(const Values &values) const;
    // The preview before anything is rendered: each part's background over
    // its width (part widths from the geometry).
    QImage blankPreview(const TextLayout::EditGeometry &geometry) const;
    // A save warns that an Img|Text's image name does not fit its record.
    bool imageNameTooLong(const QString &name) const;

    // The files a save of the text at lagPath writes, in this order: the part
    // files the record uses (part 0 always), the layout record, the bitmap.
    // The part files of an earlier save that the record no longer uses leave
    // the set (saveLeaves). The D-Day form writes its record, its one part and
    // its bitmap beside ddayPath.
    QList<FileContent> saveFiles(const QString &lagPath, const _STTextForm &record,
                                 const std::array<QByteArray, 3> &partTexts, const QByteArray &bitmap) const;
    QStringList saveLeaves(const QString &lagPath, const _STTextForm &record) const;
    QList<FileContent> ddaySaveFiles(const QString &ddayPath, const _STTextForm &record, const QByteArray &partText,
                                     const QByteArray &bitmap) const;

private:
    int m_moduleWidth;
    int m_moduleHeight;
    int m_kind = fkNormal;
    bool m_dday = false;
    std::array<QColor, 3> m_back{QColor(Qt::black), QColor(Qt::black), QColor(Qt::black)};
    QImage m_side;
};
