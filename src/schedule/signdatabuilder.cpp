/*
 * Builds the sign's data set from the loaded schedule and writes it into the SD_Memory folder as
 * one committed file set. BuildSignData loads the records, reads the last parameter block to see
 * whether the board size changed, and walks the items. Texts and images become bit-plane frames,
 * messages become blank frames and animations become numbered movie files. It then adds the
 * schedule and parameter files and hands them all to commitFileSet. The fail helpers report a
 * failure by status line, box or both and return false, so callers can return their result
 * directly; notices gathers the names collected during a build.
 */
#include "schedule/signdatabuilder.h"

#include "common/reporter.h"
#include "common/savelog.h"
#include "common/setup.h"
#include "language/filetexts.h"
#include "language/flanguage.h"
#include "language/sizetexts.h"
#include "language/systemerrortext.h"
#include "platform/atomicfile.h"
#include "platform/filenames.h"
#include "platform/filesetcommit.h"
#include "platform/clock.h"
#include "platform/programfolder.h"
#include "platform/readablefile.h"
#include "platform/shownname.h"
#include "platform/systemerror.h"
#include "platform/trim.h"
#include "schedule/effectcode.h"
#include "schedule/moviefilehead.h"
#include "schedule/picturefile.h"
#include "schedule/schedule.h"
#include "schedule/stschitem.h"
#include "schedule/textimage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPainter>

#include <algorithm>
#include <cerrno>
#include <sys/stat.h>

namespace {

const QString SchedName = QLatin1String(FileSetNaming::ScheduleFile);
const QString ParamName = QLatin1String(FileSetNaming::ParamFile);

QString movieName(int number)
{
    return FileSetNaming::movieFile(number);
}

QByteArray schedFile(int count)
{
    // count entries of 16 bytes plus 2 more, all zero: 3 entries give 50 bytes, and a negative
    // count gives 2.
    return QByteArray(qMax(0, count) * 16 + 2, '\0');
}

} // namespace

SignDataBuilder::SignDataBuilder(Schedule &schedule) : m_schedule(schedule) {}

QString SignDataBuilder::sdMemoryDir() const
{
    // The lookup ignores case, so an existing folder spelled differently is used rather than a
    // second one being made.
    return ProgramFolder::findCaseInsensitive(m_schedule.Folders.ExeDir + QStringLiteral("SD_Memory"));
}

bool SignDataBuilder::fail(const QString &missingName, const QString &path)
{
    const QString what = ReadableFile::whatIsThere(path, m_schedule.language().isKorean());
    // When whatIsThere finds nothing to name, caption 6 is shown after the name instead.
    m_schedule.showBox(missingName + QLatin1Char(' ') + (what.isEmpty() ? m_schedule.caption(6) : what), true);
    return false;
}

bool SignDataBuilder::failStatus(const QString &name, int message, const QString &why)
{
    // LastFailure keeps the text for the caller; this path shows it on the status line only, with
    // no box.
    LastFailure = name + QLatin1Char(' ') + m_schedule.caption(message) + why;
    m_schedule.showStatus(LastFailure);
    return false;
}

bool SignDataBuilder::failCommit(const QString &why)
{
    // The words the sign data's failures have always had come first.
    LastFailure = FrameFileName + QLatin1Char(' ') + m_schedule.caption(32) + QLatin1Char(' ') + why;
    m_schedule.showStatus(LastFailure);
    m_schedule.showBox(LastFailure, true);
    return false;
}

QString SignDataBuilder::notAFolder(const QString &sd) const
{
    struct stat st;
    // stat follows links, so a link to a folder passes as a folder.
    if (::stat(QFile::encodeName(sd).constData(), &st) == 0 && S_ISDIR(st.st_mode))
        return QString();
    const QString name = QFileInfo(sd).fileName();
    struct stat own;
    // lstat examines the entry itself; when even that fails, the path cannot be reached, which
    // also means mkpath could not make it.
    if (::lstat(QFile::encodeName(sd).constData(), &own) != 0) {
        const int code = errno;
        return text("%1 is missing and cannot be made (%2).", "%1 폴더가 없고 만들 수도 없습니다 (%2).")
            .arg(name, systemErrorText(code, m_schedule.language()));
    }
    const bool link = S_ISLNK(own.st_mode);
    // This second stat tells a dangling link (lstat succeeds, stat fails) from a link to something
    // real.
    const bool target = ::stat(QFile::encodeName(sd).constData(), &st) == 0;
    QString what;
    if (link && !target)
        what = text("a link to nothing", "가리키는 곳이 없는 링크");
    else if (S_ISREG(st.st_mode))
        what = link ? text("a link to a file", "파일을 가리키는 링크") : text("a file", "파일");
    else if (S_ISFIFO(st.st_mode))
        what = text("a FIFO", "FIFO");
    else if (S_ISSOCK(st.st_mode))
        what = text("a socket", "소켓");
    else
        what = text("a device", "장치");
    return text("%1 is not a folder (%2).", "%1 폴더가 아닙니다 (%2).").arg(name, what);
}

QString SignDataBuilder::commitFailure(const CommitResult &result) const
{
    // A temporary file or backup is told as the sign data file it was made for.
    const QString own = QFileInfo(result.path).fileName();
    // saveFileOwner maps a temporary or backup name to the sign data file it belongs to; an entry
    // in the way keeps its own name, since that is the file the user must remove.
    const QString name = result.inTheWay || saveFileOwner(own).isEmpty() ? own : saveFileOwner(own);
    if (result.inTheWay)
        return text("A leftover %1 is in the way; remove it or move it elsewhere, then try again.",
                    "남아 있는 %1 때문에 저장할 수 없습니다. 지우거나 다른 곳으로 옮긴 뒤 다시 하십시오.")
            .arg(name);
    if (result.problem.kind == FileProblem::Kind::RecordBusy)
        return text("%1: another program is saving the sign data files or completing their save, and holds their"
                    " record %2: end that program, or the one that is stopped, then build again.",
                    "%1: 다른 프로그램이 전광판 데이터 파일들을 저장하거나 그 저장을 마치는 중이며, 저장 기록 %2을(를)"
                    " 잡고 있습니다. 그 프로그램이나 멈춰 있는 프로그램을 끝낸 뒤 다시 만드십시오.")
            .arg(name, shownName(QFileInfo(result.problem.other).fileName()));
    // errno codes are grouped into reasons about the card; any other code, or none, falls to the
    // default case.
    switch (result.code) {
    case ENOSPC:
    case EDQUOT:
        return text("%1: the card is full.", "%1: 카드가 가득 찼습니다.").arg(name);
    case EIO:
    case ENOENT:
    case ENXIO:
    case ENODEV:
        return text("%1: the card was removed or cannot be read (%2).", "%1: 카드가 빠졌거나 읽을 수 없습니다 (%2).")
            .arg(name, systemErrorText(result.code, m_schedule.language()));
    case EROFS:
        return text("%1: the card is write-protected.", "%1: 카드가 쓰기 금지되어 있습니다.").arg(name);
    case EACCES:
    case EPERM:
        return text("%1: no permission to write there.", "%1: 쓸 권한이 없습니다.").arg(name);
    default: {
        // A sentence of its own: what the card holds follows it.
        QString why = result.code ? QStringLiteral("%1: %2").arg(name, systemErrorText(result.code, m_schedule.language()))
                                  : fileProblemText(result.problem, m_schedule.language());
        // The sentence ends in a period so the text about what the card holds can follow it in
        // failCommit.
        if (!why.endsWith(QLatin1Char('.')))
            why += QLatin1Char('.');
        return why;
    }
    }
}

bool SignDataBuilder::writeProtected(const CommitResult &result)
{
    // As commitFailure tells it.
    return !result.inTheWay && result.code == EROFS;
}

bool SignDataBuilder::failLookUp(const FoundFile &file, const QString &name)
{
    m_schedule.showBox(m_schedule.notFoundText(file, name), true);
    return false;
}

bool SignDataBuilder::failPicture(const PictureFile::Picture &picture, const QString &name, const QString &path)
{
    // A missing picture goes through fail so that what stands at the path, such as a dangling
    // link, is named.
    if (picture.refusal == ReadableFile::Refusal::Missing)
        return fail(name, path);
    m_schedule.showBox(picture.problemText(name, m_schedule.language().isKorean()), true);
    return false;
}

bool SignDataBuilder::failRefused(const ReadableFile &file)
{
    if (file.refusal() == ReadableFile::Refusal::Missing)
        return fail(QFileInfo(file.path()).fileName(), file.path());
    m_schedule.showBox(file.message(m_schedule.language().isKorean()), true);
    return false;
}

bool SignDataBuilder::bitmapFits(const QImage &bitmap, const _STTextForm &layout, int width, int height)
{
    // Each module is 16 pixels high; the expected width comes from sheetOf for this layout and may
    // differ from the board's own width.
    return bitmap.height() == 16 * height && bitmap.width() == TFormTextImage::sheetOf(layout, width).width;
}

QImage SignDataBuilder::textPage(const QImage &bitmap, const _STTextForm &layout, int page, int width, int height)
{
    const TFormTextImage::Sheet sheet = TFormTextImage::sheetOf(layout, width);
    const int heightPx = 16 * height;
    // The frame is the board's size in pixels; the black fill covers anything neither drawImage
    // call reaches.
    QImage frame(16 * width, heightPx, QImage::Format_RGB32);
    frame.fill(Qt::black);
    QPainter painter(&frame);
    // A source width of 0 would draw the whole bitmap.
    if (sheet.sideWidth > 0)
        painter.drawImage(0, 0, bitmap, 0, 0, sheet.sideWidth, heightPx);
    // The page part is placed right after the side part: with a sideWidth of 32, the page taken
    // from pageX(page) lands at x = 32.
    painter.drawImage(sheet.sideWidth, 0, bitmap, sheet.pageX(page), 0, sheet.pageWidth, heightPx);
    return frame;
}

QString SignDataBuilder::text(const char *english, const char *korean) const
{
    // Both texts are UTF-8 literals, and one is chosen on each call.
    return m_schedule.language().isKorean() ? QString::fromUtf8(korean) : QString::fromUtf8(english);
}

QString SignDataBuilder::notices() const
{
    const _STSetup &setup = m_schedule.setup();
    const QString board = SizeTexts::modules(m_schedule.language().isKorean(), setup.ModuleWidth, setup.ModuleHeight);
    const QString comma = QStringLiteral(", ");
    QStringList parts;
    // Each non-empty list adds one sentence; with nothing collected, the result is an empty
    // string.
    if (!m_redrawn.isEmpty())
        parts << text("Texts drawn again for the board of %1: %2.", "%1 전광판에 맞게 다시 그린 문구: %2.")
                     .arg(board, m_redrawn.join(comma));
    if (!m_damaged.isEmpty())
        parts << text("Damaged pictures, their missing part black: %1.", "손상된 그림(없는 부분은 검게 보임): %1.")
                     .arg(m_damaged.join(comma));
    if (!m_unfit.isEmpty())
        parts << text("Animations larger than the board of %1, not sent: %2.",
                      "%1 전광판보다 커서 보내지 않는 애니: %2.")
                     .arg(board, m_unfit.join(comma));
    return parts.join(QLatin1Char(' '));
}

bool SignDataBuilder::buildText(const _STSchItem &item, QByteArray &frames, bool boardChanged)
{
    const _STSetup &setup = m_schedule.setup();
    const int w = setup.ModuleWidth;
    const int h = setup.ModuleHeight;
    const QString name = trimRight(item.FileName);
    // A name with folder parts is refused before any lookup is made.
    if (!isBareFileName(name))
        return fail(name);
    const FoundFile text = m_schedule.Folders.find(m_schedule.Folders.TextDir, name);
    const FoundFile bzp = ProgramFolder::locate(withExtension(text.path, QStringLiteral(".bzp")));
    // The error names the text file's lookup when its folder cannot be read, and the .bzp lookup
    // otherwise.
    if (!bzp.found())
        return failLookUp(text.folderUnreadable() ? text : bzp, name);
    const QString &textPath = text.path;
    const QString &bzpPath = bzp.path;

    // The layout is read again after a re-render, so that the size check and the page cuts use the
    // layout that belongs to the new bitmap.
    auto readLayout = [&](_STTextForm &layout) {
        const QString rbcPath = ProgramFolder::findCaseInsensitive(withExtension(bzpPath, QStringLiteral(".rbc")));
        ReadableFile rbc(rbcPath, ReadableFile::Kind::Record);
        const QByteArray record = rbc.read(_STTextForm::Size);
        if (rbc.failed())
            return failRefused(rbc);
        layout = _STTextForm::parse(record);
        return true;
    };
    _STTextForm layout;
    if (!readLayout(layout))
        return false;
    PictureFile::Picture read = PictureFile::load(bzpPath);
    // A bitmap of the right size may still not be what the renderer draws now:
    // made for the board of the last build, when that was another, or for a
    // picture-and-text layout by an older renderer, whose side part had the
    // picture's own width.
    auto outdated = [&] {
        if (boardChanged)
            return true;
        // Only a picture-and-text layout whose text file exists is compared against a fresh
        // rendering.
        if (layout.FormKind != fkImgText || !QFileInfo(textPath).isFile())
            return false;
        const QImage now = TFormTextImage::renderTextImage(textPath, w, h, m_schedule.Folders.ExeDir);
        // Both images are converted to one format, so a format difference alone does not count as
        // outdated.
        return !now.isNull() && now.convertToFormat(QImage::Format_RGB32) != read.image.convertToFormat(QImage::Format_RGB32);
    };
    // Outdated is tested only for a bitmap that loaded; one that did not load goes to failPicture
    // below.
    if (read.ok() && (!bitmapFits(read.image, layout, w, h) || outdated())) {
        // Made for another board: render it again from its parts.
        if (QFileInfo(textPath).isFile()
            && TFormTextImage::renderTextFile(textPath, w, h, m_schedule.Folders.ExeDir, &m_schedule.reporter())) {
            if (!readLayout(layout))
                return false;
            read = PictureFile::load(bzpPath);
            if (!m_redrawn.contains(name))
                m_redrawn << name;
        }
        // A bitmap still the wrong size after this step stops the build with caption 31.
        if (read.ok() && !bitmapFits(read.image, layout, w, h))
            return failStatus(QFileInfo(bzpPath).fileName(), 31);
    }
    if (!read.ok())
        return failPicture(read, QFileInfo(bzpPath).fileName(), bzpPath);
    const QImage &bitmap = read.image;

    // The page count is clamped: 0 gives one page, and a count above MaxTextPages is cut to it.
    const int pages = qBound(1, int(item.PageCount), MaxTextPages);
    for (int page = 0; page < pages; ++page) {
        // Each page is cut to the board's size, converted with the board's Reverse and Direct
        // settings, and appended as one frame.
        ImageToBitPlanes(textPage(bitmap, layout, page, w, h), w, h, setup.Reverse, setup.Direct, Planes);
        frames += Planes.frame(w, h);
    }
    return true;
}

bool SignDataBuilder::buildImage(const _STSchItem &item, QByteArray &frames)
{
    const _STSetup &setup = m_schedule.setup();
    const QString name = trimRight(item.FileName);
    if (!isBareFileName(name))
        return fail(name);
    const FoundFile file = m_schedule.Folders.find(m_schedule.Folders.ImageDir, name);
    if (!file.found())
        return failLookUp(file, name);
    const PictureFile::Picture picture =
        PictureFile::load(file.path, QSize(16 * setup.ModuleWidth, 16 * setup.ModuleHeight));
    if (!picture.ok())
        return failPicture(picture, name, file.path);
    // A damaged picture still builds; its name is listed once in notices.
    if (picture.damaged && !m_damaged.contains(name))
        m_damaged << name;
    ImageToBitPlanes(picture.image, setup.ModuleWidth, setup.ModuleHeight, setup.Reverse, setup.Direct, Planes);
    frames += Planes.frame(setup.ModuleWidth, setup.ModuleHeight);
    return true;
}

_STParam SignDataBuilder::paramBlock(const _STParam &existing) const
{
    const _STSetup &s = m_schedule.setup();
    const QDate today = Clock::now().date();
    _STParam p = defaultParam(s, today);
    p.Reserved1 = existing.Reserved1;
    // The D-Day year: the 3rd and 4th digits of the year read as hexadecimal
    // ("2007" gives 0x07); today's year when there are none.
    const QString year = QString::number(s.DDayYear).mid(2, 2);
    // Only a digit string counts as a year: a DDayYear of 7 gives an empty slice and falls back to
    // today, while 2025 gives "25", read as 0x25.
    bool ok = !year.isEmpty() && std::all_of(year.begin(), year.end(), [](QChar c) { return c.isDigit(); });
    const uint yearByte = ok ? year.toUInt(&ok, 16) : 0;
    p.DDayYear = ok ? quint8(yearByte) : toBcd(today.year() % 100);
    p.DDayMonth = toBcd(s.DDayMonth);
    p.DDayDay = toBcd(s.DDayDay);
    // These reserved bytes are cleared on every build, whatever defaultParam put there.
    p.Reserved12 = 0;
    p.Reserved26 = {0, 0};
    p.Reserved29 = {0, 0};
    return p;
}

_STSchData SignDataBuilder::entryOf(const _STSchItem &item, int moduleHeight)
{
    _STSchData e;
    const int kind = item.FileType;
    e.Speed = quint8(item.Speed);
    e.Time = quint8(item.Time);
    e.ModuleHeight = quint8(moduleHeight);
    if (kind == ftFrame) {
        // An animation keeps the low 4 bits of its movie number in Flags and bits 8..15 in
        // SubIndex: StartPage 3 gives Flags FlagAnimation | 3 and SubIndex 0. Its effects are not
        // used.
        const quint32 movie = quint32(item.StartPage);
        e.Flags = quint8(_STSchData::FlagAnimation | (movie & 0x0F));
        e.SubIndex = quint8((movie >> 8) & 0xFF);
        e.LeftEffectCode = 240;
        e.MainEffectCode = 0;
        e.ItemMark = _STSchData::MarkAnimation;
        return e;
    }
    e.MainEffectCode = EffectCode(item.MainEffect, item.MainDirect, EffectZone::Main);
    e.LeftEffectCode = EffectCode(item.LeftEffect, item.LeftDirect, EffectZone::Left);
    if (isMessageKind(kind)) {
        e.Flags = _STSchData::FlagMessage;
        e.SubIndex = quint8(kind - ftMessage1);
    } else if (isInfoKind(kind)) {
        e.Flags = _STSchData::FlagInfo;
        e.SubIndex = quint8(kind - ftInfo1);
    }
    // With PartCount 2 and SideFormSize 5, Layout is 0x40 + 10 = 0x4A; with PartCount 3 it is
    // 0xCA; other part counts leave Layout as constructed.
    if (item.PartCount == 2)
        e.Layout = quint8(0x40 + ((item.SideFormSize * 2) & 0x3F));
    else if (item.PartCount == 3)
        e.Layout = quint8(0xC0 + ((item.SideFormSize * 2) & 0x3F));
    // An information entry takes its information index as StartPage; every other kind takes the
    // item's own start page.
    e.StartPage = isInfoKind(kind) ? quint16(kind - ftInfo1) : quint16(item.StartPage);
    e.PageCount = quint8(item.PageCount);
    e.ItemMark = _STSchData::MarkItem;
    return e;
}

void SignDataBuilder::BuildSchData()
{
    const _STSetup &setup = m_schedule.setup();
    SchData.clear();
    SchWindows.clear();
    // Items past MaxItems are never read, and ftNone items are skipped, so the entries hold no
    // gaps.
    for (int i = 0; i < m_schedule.SchItemCount && i < Schedule::MaxItems; ++i) {
        const _STSchItem &item = m_schedule.SchItems[size_t(i)];
        if (item.FileType == ftNone)
            continue;
        SchData.append(entryOf(item, setup.ModuleHeight));
        _STSchWindow window;
        // Without ScheduleTime the window stays default-constructed; one window is still appended
        // per entry, keeping both lists the same length.
        if (setup.ScheduleTime) {
            window.WeekMask = item.WeekMask;
            window.OnMonth = item.OnMonth;
            window.OnDay = item.OnDay;
            window.OnHour = item.OnHour;
            window.OffMonth = item.OffMonth;
            window.OffDay = item.OffDay;
            window.OffHour = item.OffHour;
        }
        SchWindows.append(window);
    }
    SchDataCount = int(SchData.size());
}

bool SignDataBuilder::WriteSchedFile(const QString &folder, int count)
{
    // The whole schedule file is replaced at once: count entries, all zero.
    return writeFileAtomically(ProgramFolder::findCaseInsensitive(QDir(folder).filePath(SchedName)), schedFile(count));
}

bool SignDataBuilder::BuildSignData(const QString &scheduleFileName)
{
    // Both are cleared first, so a text from an earlier build is never reported as this build's.
    LastFailure.clear();
    LeftOver.clear();
    // Reports a file that cannot be had; the records of another would be built.
    if (!m_schedule.LoadScheduleRecords(scheduleFileName))
        return false;

    const _STSetup &setup = m_schedule.setup();
    const int w = setup.ModuleWidth;
    const int h = setup.ModuleHeight;
    // The board size is checked before SD_Memory is touched.
    if (!fitsPlanes(w, h))
        return failStatus(FrameFileName, 32);

    // SD_Memory is the image of the sign's card and may be the card itself (a
    // link to it, or mounted there): the build's files are written into it as
    // one set, and whatever else it holds stays as it is.
    const QString sd = sdMemoryDir();
    // mkpath's result is not used; notAFolder reports what ended up at the path.
    QDir().mkpath(sd);
    if (const QString why = notAFolder(sd); !why.isEmpty())
        return failCommit(why);
    auto inSd = [&sd](const QString &name) { return sd + QLatin1Char('/') + name; };
    QList<FileContent> built;

    // The board of the last build, from its parameter block.
    const FoundFile paramFile = ProgramFolder::locate(sd + QLatin1Char('/') + ParamName);
    // An unreadable folder stops the build before anything is written.
    if (paramFile.folderUnreadable()) {
        m_schedule.showStatus(paramFile.folderText(m_schedule.language().isKorean(), m_schedule.Folders.ExeDir));
        return false;
    }
    const QString &paramPath = paramFile.path;
    _STParam existing;
    bool boardChanged = false;
    if (paramFile.found()) {
        ReadableFile in(paramPath, ReadableFile::Kind::Record);
        existing = _STParam::parse(in.read(_STParam::Size));
        // A parameter file that exists but cannot be read stops the build, with the reason
        // appended after caption 31.
        if (in.failed())
            return failStatus(ParamName, 31, in.reasonSuffix(m_schedule.language().isKorean()));
        // A stored size of 0 counts as unknown; only a known size that differs from the board's
        // marks it as changed.
        boardChanged = existing.ModuleWidth != 0 && existing.ModuleHeight != 0
                       && (existing.ModuleWidth != w || existing.ModuleHeight != h);
    }

    // The notice lists are reset on every build, so notices tells only of this build.
    m_redrawn.clear();
    m_damaged.clear();
    m_unfit.clear();
    QByteArray frames;
    int movies = 0;
    for (int i = 0; i < m_schedule.SchItemCount && i < Schedule::MaxItems; ++i) {
        const _STSchItem &item = m_schedule.SchItems[size_t(i)];
        const int kind = item.FileType;
        if (kind == ftText) {
            if (!buildText(item, frames, boardChanged))
                return false;
        } else if (kind == ftImage) {
            if (!buildImage(item, frames))
                return false;
        } else if (isMessageKind(kind)) {
            // A message item adds one frame from the cleared planes, so the frame file still holds
            // a frame for it.
            Planes.clear();
            frames += Planes.frame(w, h);
        } else if (kind == ftFrame) {
            const QString name = trimRight(item.FileName);
            if (!isBareFileName(name))
                return fail(name);
            const FoundFile movie = m_schedule.Folders.find(m_schedule.Folders.MovieDir, name);
            if (!movie.found())
                return failLookUp(movie, name);
            const QString &path = movie.path;
            // The entry carries movie numbers 0..15 only.
            if (movies >= MaxMovies || item.StartPage < 0 || item.StartPage >= MaxMovies) {
                m_schedule.showBox(name + QLatin1Char(' ') + m_schedule.caption(34), true);
                return false;
            }
            ReadableFile source(path, ReadableFile::Kind::Animation);
            const QByteArray bytes = source.readAll();
            if (source.failed()) {
                // Nothing to open may still be something: a link to nothing is named as such.
                const QString what = ReadableFile::whatIsThere(path, m_schedule.language().isKorean());
                return failStatus(name, 31,
                                  what.isEmpty() ? source.reasonSuffix(m_schedule.language().isKorean())
                                                 : QStringLiteral(" (") + what + QLatin1Char(')'));
            }
            // A sound animation with frames larger than the board (made for
            // another board) is not for this sign; the transfer tells of a
            // damaged one.
            const bool korean = m_schedule.language().isKorean();
            // A file that fails the first check is damaged, not oversize, and is still written;
            // only a sound file that fails the board-size check is set aside.
            if (MovieFileHead::problem(name, bytes, bytes.size(), korean).isEmpty()
                && !MovieFileHead::problem(name, bytes, bytes.size(), korean, QSize(w, h)).isEmpty()) {
                const std::optional<MovieFileHead> head = MovieFileHead::parse(bytes);
                m_unfit << QStringLiteral("%1 (%2)").arg(
                    name, SizeTexts::modules(m_schedule.language().isKorean(), head->width, head->height));
                // A set-aside animation takes no movie number, and the loop goes on so that every
                // unfit one is named.
                continue;
            }
            // Movie files are numbered by the order in which they are written: 0, 1, 2 and so on.
            built << FileContent{inSd(movieName(movies)), bytes};
            ++movies;
        }
        // Middle-board texts and information pages add no frames: the page
        // numbers of the schedule count the main board's frames only.
    }
    // Any unfit animation stops the whole build after all items are seen, before anything is
    // committed.
    if (!m_unfit.isEmpty()) {
        m_schedule.showBox(notices(), true);
        return false;
    }
    // The frame file first: the set's journal is named after it.
    built.prepend(FileContent{inSd(FrameFileName), frames});

    // The previous tables are kept because BuildSchData overwrites them; a failed commit puts them
    // back.
    const QVector<_STSchData> oldData = SchData;
    const QVector<_STSchWindow> oldWindows = SchWindows;
    const int oldCount = SchDataCount;
    BuildSchData();
    // The schedule file is sized only after BuildSchData has counted the entries; the set runs
    // frame file, schedule, parameters, then movies.
    built.insert(1, FileContent{inSd(SchedName), schedFile(SchDataCount)});
    // The block keeps its unnamed byte 1 as the file there has it.
    const _STParam param = paramBlock(existing);
    built.insert(2, FileContent{inSd(ParamName), param.serialize()});

    // Old or new as a set, after a kill too: movies of an earlier build
    // beyond this build's count, the information blocks and the user's own
    // files and folders are not part of it and stay.
    const CommitResult saved = commitFileSet(built);
    const FLanguage &language = m_schedule.language();
    // The save log is reported whether or not the commit succeeded.
    reportSaveLog(saved.log, m_schedule.reporter(), language, text("Sign data: ", "전광판 데이터: "));
    if (!saved) {
        SchData = oldData;
        SchWindows = oldWindows;
        SchDataCount = oldCount;
        m_schedule.reporter().addLogLine(QString(), text("Sign data not saved: ", "전광판 데이터를 저장하지 못했습니다: ")
                                                        + commitOutcomeText(saved, language));
        // A card left part old, part new until the journal is completed must
        // not be taken out now; the user is told so with the reason. A
        // write-protected one must come out to be made writable: nothing can
        // finish it before.
        const QString holds = !saved.unsettled       ? cardKeptText(language)
                              : writeProtected(saved) ? writeProtectedCardText(language, saved.holds)
                                                      : unsettledCardText(language, saved.holds);
        // failCommit shows the text on both the status line and in a box.
        return failCommit(commitFailure(saved) + QLatin1Char(' ') + holds);
    }
    // The new set is on the card: it is the one the transfer sends, even
    // where an old file of the last set could not be removed.
    LeftOver.clear();
    // SavedLeftOver still counts as a success; the note goes to the log and the status line, not
    // to a box.
    if (saved.outcome == CommitResult::Outcome::SavedLeftOver) {
        LeftOver = FrameFileName + QLatin1Char(' ')
                   + text("saved; an old file could not be removed (%1: %2); the next save removes it.",
                          "저장했지만 예전 파일을 지우지 못했습니다 (%1: %2). 다음 저장 때 지웁니다.")
                         .arg(QFileInfo(saved.path).fileName(), systemErrorText(saved.code, language));
        m_schedule.reporter().addLogLine(QString(), text("Sign data ", "전광판 데이터 ") + commitOutcomeText(saved, language));
        m_schedule.showStatus(LeftOver);
    }
    // Param and MovieCount change only after a successful commit.
    Param = param;
    MovieCount = movies;
    const QString told = notices();
    // The notices are shown in a box even on success, so a redrawn text or damaged picture is
    // always told.
    if (!told.isEmpty())
        m_schedule.showBox(told, true);
    return true;
}
