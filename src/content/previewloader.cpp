#include "content/previewloader.h"

#include "common/filesearch.h"
#include "content/ledpicture.h"
#include "content/moviecontent.h"
#include "content/textpages.h"
#include "platform/filenames.h"
#include "platform/filestamp.h"
#include "platform/programfolder.h"
#include "platform/readablefile.h"
#include "schedule/moviefilehead.h"
#include "schedule/picturefile.h"
#include "schedule/stschitem.h"
#include "schedule/sttextform.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <functional>
#include <list>
#include <mutex>

namespace {

// The file of that name in the folder, found whatever the letter case of its
// name (a schedule may name PIC.BMP for pic.bmp).
FoundFile find(const QString &a, const QString &b)
{
    return ProgramFolder::locate(a.isEmpty() ? b : QDir(a).filePath(b));
}

QString join(const QString &a, const QString &b)
{
    return find(a, b).path;
}

QString folderPath(const PreviewFolders &folders, const QString &dir)
{
    return join(folders.exeDir, dir);
}

PreviewLoad failed(PreviewLoad::Problem problem, const QString &file)
{
    PreviewLoad load;
    load.problem = problem;
    load.file = file;
    return load;
}

// A file not read at all: missing, or no regular file or too large (reason
// says which). Nothing to open at path may still be something: a link to
// nothing is named as such.
PreviewLoad refusedFile(ReadableFile::Refusal refusal, const QString &file, const QString &reason,
                        const QString &path, bool korean)
{
    if (refusal == ReadableFile::Refusal::Missing) {
        const QString what = ReadableFile::whatIsThere(path, korean);
        if (what.isEmpty())
            return failed(PreviewLoad::Missing, file);
        PreviewLoad load = failed(PreviewLoad::Unreadable, file);
        load.reason = file + QLatin1Char(' ') + what;
        return load;
    }
    PreviewLoad load = failed(PreviewLoad::Unreadable, file);
    load.reason = reason;
    return load;
}

PreviewLoad refusedFile(const ReadableFile &opened, const QString &file, bool korean)
{
    return refusedFile(opened.refusal(), file, opened.message(korean), opened.path(), korean);
}

// A file not found: missing, or behind a folder that cannot be read (reason names the folder).
PreviewLoad notFound(const FoundFile &found, const QString &file, const PreviewLoadRequest &request,
                     const PreviewFolders &folders)
{
    if (!found.folderUnreadable())
        return failed(PreviewLoad::Missing, file);
    PreviewLoad load = failed(PreviewLoad::Unreadable, file);
    load.reason = found.folderText(request.korean, folders.exeDir);
    return load;
}

PreviewLoad refusedPicture(const QString &file, const PictureFile::Picture &picture, const QString &path, bool korean)
{
    if (picture.refusal != ReadableFile::Refusal::None)
        return refusedFile(picture.refusal, file, picture.errorText(korean), path, korean);
    return failed(picture.tooLarge ? PreviewLoad::TooLarge : PreviewLoad::Unreadable, file);
}

// The pictures the preview decoded or refused, the last used first: each
// item of a running schedule comes round again and again, and its file is
// decoded, and turned into LED colours, only when it changed. Bounded by the
// pixels it keeps.
class PictureCache
{
public:
    // How the picture is shown: the board, the scan order and what else the
    // shown picture depends on (a text's layout record); convert makes it.
    struct Shown {
        QSize board;
        bool direct = true;
        QByteArray extra;
        std::function<QImage(const QImage &)> convert;
        bool operator==(const Shown &o) const { return board == o.board && direct == o.direct && extra == o.extra; }
    };
    struct Result {
        PictureFile::Picture picture;
        QImage led;             // the picture as shown; null when it was refused
        bool firstRead = false; // the file was read now
    };

    Result get(const QString &path, QSize board, const Shown &shown)
    {
        const std::optional<FileStamp> stamp = fileStampOf(path);
        std::lock_guard lock(m_mutex);
        if (stamp) {
            for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
                if (it->path == path && it->board == board && it->stamp == *stamp) {
                    m_entries.splice(m_entries.begin(), m_entries, it);
                    Entry &e = m_entries.front();
                    if (e.picture.ok() && (e.led.isNull() || !(e.shown == keyOf(shown)))) {
                        e.shown = keyOf(shown);
                        e.led = shown.convert(e.picture.image);
                    }
                    return {e.picture, e.led, false};
                }
            }
        }
        Result result;
        result.firstRead = true;
        result.picture = PictureFile::load(path, board);
        if (result.picture.ok())
            result.led = shown.convert(result.picture.image);
        if (!stamp)
            return result;
        m_entries.remove_if([&](const Entry &e) { return e.path == path; });
        m_entries.push_front(Entry{path, board, *stamp, result.picture, keyOf(shown), result.led});
        qint64 pixels = 0;
        for (auto it = m_entries.begin(); it != m_entries.end();) {
            const qint64 kept = qint64(it->picture.image.width()) * it->picture.image.height()
                                + qint64(it->led.width()) * it->led.height();
            pixels += kept;
            // The newest one is always kept.
            if (it != m_entries.begin() && (pixels > PictureFile::MaxPixels || m_entries.size() > MaxEntries)) {
                pixels -= kept;
                it = m_entries.erase(it);
            } else {
                ++it;
            }
        }
        return result;
    }

    void clear()
    {
        std::lock_guard lock(m_mutex);
        m_entries.clear();
    }

private:
    static constexpr size_t MaxEntries = 64;
    // What the shown picture was made for, without the maker (whose captures
    // live only as long as the call).
    static Shown keyOf(const Shown &shown) { return {shown.board, shown.direct, shown.extra, {}}; }
    struct Entry {
        QString path;
        QSize board;
        FileStamp stamp;
        PictureFile::Picture picture;
        Shown shown;
        QImage led;
    };
    std::mutex m_mutex;
    std::list<Entry> m_entries;
};

PictureCache &pictureCache()
{
    static PictureCache cache;
    return cache;
}

// A picture through the cache, with its shown form; a damaged one is marked
// in the load the first time only, so that the user is told once.
PictureCache::Result cachedPicture(const QString &path, QSize board, const PictureCache::Shown &shown,
                                   PreviewLoad &load)
{
    PictureCache::Result result = pictureCache().get(path, board, shown);
    load.damaged = result.firstRead && result.picture.ok() && result.picture.damaged;
    return result;
}

// A picture shown as it is, in LED colours on the board.
PictureCache::Shown asLedPicture(const PreviewLoadRequest &request)
{
    PictureCache::Shown shown;
    shown.board = request.board;
    shown.direct = request.direct;
    shown.convert = [board = request.board, direct = request.direct](const QImage &image) {
        return ledPicture(image, board, direct);
    };
    return shown;
}

// Initial state of an item of one zone.
PreviewEffectItem oneZone(PreviewEffectItem item)
{
    item.PartCount = 1;
    item.LineCount = 0;
    return item;
}

} // namespace

namespace PreviewLoader {

void forgetPictures()
{
    pictureCache().clear();
}

int holdTime(quint8 kind, int time)
{
    if (time <= 0)
        return 10;
    const int unit = kind <= PreviewKind::SmallText ? 1500 : 500;
    return time * unit;
}

PreviewLoad LoadText(const PreviewLoadRequest &request, const PreviewFolders &folders)
{
    const QString &name = request.fileName;
    const QString textFolder = folderPath(folders, folders.textDir);
    if (!isBareFileName(name))
        return failed(PreviewLoad::Missing, name);
    const FoundFile bzpFile = find(textFolder, withExtension(name, QStringLiteral(".bzp")));
    if (!bzpFile.found())
        return notFound(bzpFile, name, request, folders);
    const QString &bzp = bzpFile.path;

    const QString rbcName = withExtension(name, QStringLiteral(".rbc"));
    ReadableFile rbc(join(textFolder, rbcName), ReadableFile::Kind::Record);
    const QByteArray record = rbc.read(_STTextForm::Size);
    if (rbc.failed())
        return refusedFile(rbc, rbcName, request.korean);
    if (record.size() < _STTextForm::Size)
        return failed(PreviewLoad::Unreadable, rbcName);
    const _STTextForm layout = _STTextForm::parse(record);

    PreviewLoad load;
    // The first page as shown depends on the layout record as well.
    PictureCache::Shown shown;
    shown.board = request.board;
    shown.direct = request.direct;
    shown.extra = record;
    shown.convert = [&](const QImage &bitmap) {
        return ledPicture(TextPages(bitmap, bzp, layout, request.board, request.direct).pagePicture(0),
                          request.board, request.direct);
    };
    const PictureCache::Result read = cachedPicture(bzp, QSize(), shown, load);
    if (!read.picture.ok())
        return refusedPicture(QFileInfo(bzp).fileName(), read.picture, bzp, request.korean);
    load.item = request.item;
    // A scrolling small-board text is shown as its rendered bitmap.
    load.item.LineCount = 0;
    load.source = read.led;
    load.content = std::make_shared<TextPages>(read.picture.image, bzp, layout, request.board, request.direct);
    load.holdMs = holdTime(request.item.Kind, request.item.Time);
    return load;
}

PreviewLoad LoadImage(const PreviewLoadRequest &request, const PreviewFolders &folders)
{
    const QString &name = request.fileName;
    if (!isBareFileName(name))
        return failed(PreviewLoad::Missing, name);
    const FoundFile file = find(folderPath(folders, folders.imageDir), name);
    if (!file.found())
        return notFound(file, name, request, folders);
    const QString &path = file.path;
    PreviewLoad load;
    const PictureCache::Result picture = cachedPicture(path, request.board, asLedPicture(request), load);
    if (!picture.picture.ok())
        return refusedPicture(name, picture.picture, path, request.korean);
    load.item = oneZone(request.item);
    load.source = picture.led;
    load.holdMs = holdTime(request.item.Kind, request.item.Time);
    return load;
}

PreviewLoad LoadMovie(const PreviewLoadRequest &request, const PreviewFolders &folders)
{
    const QString &name = request.fileName;
    if (!isBareFileName(name))
        return failed(PreviewLoad::Missing, name);
    const FoundFile found = find(folderPath(folders, folders.movieDir), name);
    if (found.folderUnreadable())
        return notFound(found, name, request, folders);
    // Read only: the preview never changes an animation file.
    ReadableFile file(found.path, ReadableFile::Kind::Animation);
    const QByteArray bytes = file.readAll();
    if (file.failed())
        return refusedFile(file, name, request.korean);
    // A damaged file is told as the transfer tells it.
    const QString bad = MovieFileHead::problem(name, bytes, bytes.size(), request.korean);
    if (!bad.isEmpty()) {
        PreviewLoad load = failed(PreviewLoad::BadMovie, name);
        load.reason = bad;
        return load;
    }
    auto movie = std::make_shared<MovieContent>(bytes, request.direct);
    if (!movie->valid())
        return failed(PreviewLoad::Unreadable, name);
    PreviewLoad load;
    load.item = oneZone(request.item);
    load.source = QImage(request.board.expandedTo(QSize(0, 0)), QImage::Format_RGB32);
    load.source.fill(Qt::black);
    load.content = std::move(movie);
    load.holdMs = holdTime(request.item.Kind, request.item.Time);
    return load;
}

PreviewLoad LoadInfoPage(const PreviewLoadRequest &request, const PreviewFolders &folders)
{
    const quint8 kind = request.item.Kind;
    PreviewEffectItem item = oneZone(request.item);
    int stepInterval = 0;
    QString prefix;
    if (kind < 15) {
        prefix = QStringLiteral("message%1").arg(kind - 4);
    } else if (request.boardView && (request.boardStatus[1] & BoardShowsInfoPage)) {
        const int number = request.boardStatus[6];
        item.Time = request.boardStatus[9];
        if (number > 17) {
            item.Effect = EffectBlink;
            item.Direct = DirNone;
            stepInterval = 50;
            item.Time = 8;
        }
        prefix = QStringLiteral("info%1").arg(number);
    } else {
        prefix = QStringLiteral("infofile%1").arg(kind - 14);
    }

    const QString sys = folderPath(folders, folders.sysDir);
    FoundFile page;
    page.path = FindFirstFileByPrefix(sys, prefix);
    if (page.path.isEmpty() || page.path == QLatin1String("-1"))
        page = find(sys, kind < 15 ? QStringLiteral("Message1.bmp") : QStringLiteral("InfoFile1.bmp"));
    else
        page.state = FoundFile::State::Found;
    const QString &path = page.path;
    if (!page.found()) {
        PreviewLoad load = notFound(page, request.fileName, request, folders);
        load.endBoardView = request.boardView;
        return load;
    }
    PreviewLoad load;
    const PictureCache::Result picture = cachedPicture(path, request.board, asLedPicture(request), load);
    if (!picture.picture.ok())
        return refusedPicture(QFileInfo(path).fileName(), picture.picture, path, request.korean);
    load.item = item;
    load.source = picture.led;
    load.stepInterval = stepInterval;
    load.holdMs = holdTime(kind, item.Time);
    return load;
}

PreviewLoad load(const PreviewLoadRequest &request, const PreviewFolders &folders)
{
    const quint8 kind = request.item.Kind;
    if (kind <= PreviewKind::SmallText)
        return LoadText(request, folders);
    if (kind == PreviewKind::Image)
        return LoadImage(request, folders);
    if (kind == PreviewKind::Movie)
        return LoadMovie(request, folders);
    if (kind >= PreviewKind::FirstPage && kind <= PreviewKind::LastPage)
        return LoadInfoPage(request, folders);
    return failed(PreviewLoad::NothingToShow, request.fileName);
}

} // namespace PreviewLoader
