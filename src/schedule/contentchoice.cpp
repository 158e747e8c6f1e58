/*
 * Turns the kind chosen in an item cell into a filled row of the schedule grid. Message and
 * information kinds are written straight away by ChooseContentFile; text, image and frame kinds go
 * to chooseFile_, which asks the chooseFile callback with a request built by request(), classes
 * the chosen file by extension, checks its folder, name encoding and stored width, and then writes
 * a picture or frame row itself or hands a text to chooseText. chooseText reads the text's .rbc
 * layout, checks the schedule's page limit and every rich-text part, renders a missing .bzp
 * bitmap, and writes the row. Every row goes through writeRow, which also marks the schedule
 * unsaved.
 */
#include "schedule/contentchoice.h"

#include "common/setup.h"
#include "language/flanguage.h"
#include "platform/codepage.h"
#include "platform/filenames.h"
#include "platform/programfolder.h"
#include "platform/readablefile.h"
#include "schedule/effects.h"
#include "schedule/rtfreader.h"
#include "schedule/schedule.h"
#include "schedule/schedulecells.h"
#include "schedule/sttextform.h"
#include "schedule/textimage.h"

#include <QFile>
#include <QFileInfo>
#include <QTextDocument>

using namespace ScheduleCells;

ContentChoice::ContentChoice(Schedule &schedule)
    : m_schedule(schedule)
{
}

ContentChoice::FileClass ContentChoice::classOf(const QString &fileName)
{
    // Only the extension counts: any extension other than these three, or none at all, makes the
    // file a Text, so "notes.txt" would be treated like a ".lag".
    const QString ext = lowerExtension(fileName);
    if (ext == QLatin1String(".bmp") || ext == QLatin1String(".jpg"))
        return FileClass::Picture;
    if (ext == QLatin1String(".lmx"))
        return FileClass::Frame;
    return FileClass::Text;
}

QString ContentChoice::folderOf(FileClass fileClass) const
{
    const ScheduleFolders &f = m_schedule.Folders;
    switch (fileClass) {
    case FileClass::Picture: return f.ImageDir;
    case FileClass::Frame: return f.MovieDir;
    case FileClass::Text: break;
    }
    // Text falls out of the switch to the text folder. The folder is relative; request and
    // inFolder join it to ExeDir.
    return f.TextDir;
}

ModalSeam::FileRequest ContentChoice::request(Dialog dialog) const
{
    const ScheduleFolders &f = m_schedule.Folders;
    ModalSeam::FileRequest r;
    r.save = false;
    // Only the title depends on the language; the filters stay in English.
    r.title = m_schedule.language().isKorean() ? KoreanTitle : Title;
    switch (dialog) {
    case Dialog::Text:
        // The text dialog also offers images and frames; what follows depends on the class of the
        // picked file, not on the dialog that found it.
        r.folder = ProgramFolder::findCaseInsensitive(f.ExeDir + f.TextDir);
        r.filter = QStringLiteral("Text File (*.lag);;Image File (*.Bmp *.Jpg);;Ani File (*.lmx);;"
                                  "All files (*.lag *.lmx *.Bmp)");
        break;
    case Dialog::Image:
        r.folder = ProgramFolder::findCaseInsensitive(f.ExeDir + f.ImageDir);
        r.filter = QStringLiteral("Image File (*.Bmp *.Jpg);;All files (*.Bmp *.jpg)");
        break;
    case Dialog::Frame:
        r.folder = ProgramFolder::findCaseInsensitive(f.ExeDir + f.MovieDir);
        r.filter = QStringLiteral("Frame File (*.lmx);;All files (*.lmx)");
        break;
    }
    return r;
}

bool ContentChoice::inFolder(const QString &path, const QString &folder) const
{
    // The real folders are compared: no sub-folder, no other folder that
    // merely spells the same in other letters, no link that leads elsewhere.
    const QString wanted = QFileInfo(ProgramFolder::findCaseInsensitive(m_schedule.Folders.ExeDir + folder))
                               .canonicalFilePath();
    // The folder that actually holds the file, resolved in the same way, so "a/../Text/x.lag" and
    // a link into the folder both compare by their real location.
    const QString actual = QFileInfo(QFileInfo(path).absolutePath()).canonicalFilePath();
    // canonicalFilePath is empty for a folder that does not exist, so a missing class folder
    // refuses every file instead of matching an empty path.
    return !wanted.isEmpty() && wanted == actual;
}

ContentChoice::Zone ContentChoice::notUsed() const
{
    const QString &t = m_schedule.Names.NoEffect;
    // Effect and direction both carry the no-effect text and NoZone.
    return {t, int(NoZone), t, int(NoZone)};
}

ContentChoice::Zone ContentChoice::noEffect() const
{
    const ScheduleNames &n = m_schedule.Names;
    // The named "none" entries, numbered 0, as opposed to notUsed's NoZone.
    return {Effects::effectText(EffectNone, n), EffectNone, Effects::dirText(DirNone, n), DirNone};
}

void ContentChoice::writeRow(int row, const QString &item, const Zone &main, const Zone &left, const Zone &right,
                             const QString &time)
{
    ScheduleGrid &g = m_schedule.Grid;
    // A role the grid has no column for is skipped, so a grid without side columns simply drops
    // those zones.
    auto put = [&](ColumnRole role, const QString &text, std::optional<int> number) {
        const int c = g.column(role);
        if (c >= 0)
            g.setCell(c, row, text, number);
    };
    put(ColumnRole::Item, item, std::nullopt);
    put(ColumnRole::MainEffect, main.effect, main.effectNumber);
    put(ColumnRole::MainDirect, main.direction, main.directionNumber);
    put(ColumnRole::LeftEffect, left.effect, left.effectNumber);
    put(ColumnRole::LeftDirect, left.direction, left.directionNumber);
    put(ColumnRole::RightEffect, right.effect, right.effectNumber);
    put(ColumnRole::RightDirect, right.direction, right.directionNumber);
    // The time cell keeps the text as given, with the number parseDecimal yields for it.
    put(ColumnRole::Time, time, parseDecimal(time));
    m_schedule.SchSaved = false;
}

ContentChoice::Outcome ContentChoice::ChooseContentFile(int kind, const QString &kindName, int row)
{
    const ScheduleNames &n = m_schedule.Names;
    if (isMessageKind(kind)) {
        // A message row takes the kind's name as its item, with no zone in use and time "0".
        writeRow(row, trimRight(kindName), notUsed(), notUsed(), notUsed(), QStringLiteral("0"));
        return Outcome::Written;
    }
    if (isInfoKind(kind)) {
        // Information pages come in from the left.
        const Zone shiftLeft{Effects::effectText(EffectShift, n), EffectShift, Effects::dirText(DirLeft, n), DirLeft};
        writeRow(row, trimRight(kindName), shiftLeft, notUsed(), notUsed(), QStringLiteral("0"));
        return Outcome::Written;
    }
    switch (kind) {
    case ftText: return chooseFile_(Dialog::Text, row);
    case ftImage: return chooseFile_(Dialog::Image, row);
    case ftFrame: return chooseFile_(Dialog::Frame, row);
    // Any other kind writes nothing and returns Ignored.
    default: return Outcome::Ignored;
    }
}

ContentChoice::Outcome ContentChoice::chooseFile_(Dialog dialog, int row)
{
    Schedule &s = m_schedule;
    // With no chooseFile callback set, the choice behaves as a cancelled dialog.
    const QString path = chooseFile ? chooseFile(request(dialog)) : QString();
    if (path.isEmpty())
        return Outcome::Cancelled;

    // The class decides what follows, whichever dialog found the file, and
    // the file must lie in its class's folder: that is where the schedule
    // looks for it again.
    const FileClass fileClass = classOf(path);
    const QString folder = folderOf(fileClass);
    if (!inFolder(path, folder)) {
        s.showBox(folder + QLatin1Char(' ') + s.caption(39), true);
        return Outcome::WrongFolder;
    }
    const QString name = trimRight(QFileInfo(path).fileName());
    // The name must survive a round trip through CP949: a character CP949 cannot hold comes back
    // different and the name is refused, as is anything isBareFileName rejects.
    const QByteArray stored = CodePage::toCp949(name);
    if (!isBareFileName(name) || CodePage::fromCp949(stored) != name) {
        const QString text = s.language().isKorean()
                                 ? QStringLiteral("스케줄에 쓸 수 없는 글자가 파일 이름에 있습니다.")
                                 : QStringLiteral("The file name has characters a schedule cannot store.");
        s.showBox(name + QLatin1Char(' ') + text, true);
        return Outcome::BadName;
    }
    // The width is counted in stored CP949 bytes, not characters: each Hangul syllable takes two
    // bytes, so ten syllables use 20 bytes.
    if (stored.size() > _STSchItem::FileNameWidth) {
        s.showBox(name + QLatin1Char(' ') + s.caption(52), true);
        return Outcome::BadName;
    }

    switch (fileClass) {
    case FileClass::Picture:
        // A picture plays in the main zone with no effect and the default time; a frame animation
        // leaves every zone unused with time "0".
        writeRow(row, name, noEffect(), notUsed(), notUsed(), Schedule::DefaultTime);
        return Outcome::Written;
    case FileClass::Frame:
        writeRow(row, name, notUsed(), notUsed(), notUsed(), QStringLiteral("0"));
        return Outcome::Written;
    case FileClass::Text: break;
    }
    return chooseText(path, row);
}

ContentChoice::Outcome ContentChoice::chooseText(const QString &path, int row)
{
    Schedule &s = m_schedule;
    const QString name = trimRight(QFileInfo(path).fileName());

    // The layout record sits beside the text with the .rbc extension. Only a folder that cannot be
    // read stops the choice here.
    const FoundFile layoutFound = ProgramFolder::locate(withExtension(path, QStringLiteral(".rbc")));
    if (layoutFound.folderUnreadable()) {
        s.showBox(s.notFoundText(layoutFound, name), true);
        return Outcome::Unreadable;
    }
    ReadableFile layoutFile(layoutFound.path, ReadableFile::Kind::Record);
    const QByteArray rbc = layoutFile.read(_STTextForm::Size);
    // A missing .rbc is passed over: parse then gets whatever read returned. Any other refusal is
    // reported and stops the choice.
    if (layoutFile.failed() && layoutFile.refusal() != ReadableFile::Refusal::Missing) {
        s.showBox(layoutFile.message(s.language().isKorean()), true);
        return Outcome::Unreadable;
    }
    const _STTextForm layout = _STTextForm::parse(rbc);

    // The row counts with what it held before; the new text's own pages are
    // not added.
    if (s.schedulePageCount() >= s.setup().LimitSchCnt) {
        const QString text = s.caption(34) + QLatin1Char(' ') + QString::number(s.setup().LimitSchCnt)
                             + QLatin1Char(' ') + s.caption(35);
        // The same message goes to the status line and to a box. With LimitSchCnt 100, a schedule
        // already at 100 pages refuses the text.
        s.showStatus(text);
        s.showBox(text, true);
        return Outcome::PageLimit;
    }

    // Every part the layout names must read as rich text before the row
    // takes the text.
    QStringList parts;
    // An image-text form has no main text file to check. Example: PartCount 3 on any other form
    // checks the path, its .lag2 and its .lag3; on an image-text form only the .lag2 and .lag3.
    if (layout.FormKind != fkImgText)
        parts << path;
    if (layout.PartCount >= 2)
        parts << ProgramFolder::findWithExtension(path, QStringLiteral(".lag2"));
    if (layout.PartCount >= 3)
        parts << ProgramFolder::findWithExtension(path, QStringLiteral(".lag3"));
    // The first part that fails to read or parse stops everything, before any bitmap is rendered
    // or the row is touched.
    for (const QString &part : parts) {
        ReadableFile file(part, ReadableFile::Kind::RichText);
        QTextDocument document;
        const QByteArray bytes = file.readAll();
        if (file.failed() || !readRichText(bytes, &document)) {
            s.showBox(name + QLatin1Char(' ') + s.caption(31) + file.reasonSuffix(s.language().isKorean()), true);
            return Outcome::Unreadable;
        }
    }

    // A bitmap is rendered only when the .bzp is missing, by the first renderer available: this
    // object's callback, then the schedule's, then TFormTextImage at the module size from setup.
    if (!QFileInfo::exists(ProgramFolder::findWithExtension(path, QStringLiteral(".bzp")))) {
        if (renderTextBitmap)
            renderTextBitmap(path);
        else if (s.renderTextBitmap)
            s.renderTextBitmap(path);
        else
            TFormTextImage::renderTextFile(path, s.setup().ModuleWidth, s.setup().ModuleHeight, s.Folders.ExeDir,
                                           &s.reporter());
    }

    // A side zone plays when the text has a part for it.
    writeRow(row, name, noEffect(), layout.PartCount >= 2 ? noEffect() : notUsed(),
             layout.PartCount >= 3 ? noEffect() : notUsed(), Schedule::DefaultTime);
    // With PartCount 2 the row gets no effect in the main and left zones and leaves the right zone
    // unused.
    return Outcome::Written;
}
