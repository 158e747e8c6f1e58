#include "control/datafilefeed.h"

#include "common/reporter.h"
#include "common/setup.h"
#include "control/envdisplay.h"
#include "control/feedfiles.h"
#include "platform/filestamp.h"
#include "control/linkgate.h"
#include "control/targetsign.h"
#include "language/flanguage.h"
#include "language/systemerrortext.h"
#include "platform/clock.h"
#include "platform/readablefile.h"
#include "platform/renamedinwatch.h"
#include "platform/trim.h"
#include "signlink/signlist.h"
#include "signlink/signprotocol.h"

#include <QFile>
#include <QFileInfo>
#include <QPointer>

#include <cerrno>

DataFileFeed::DataFileFeed(const FeedContext &context, QObject *parent)
    : QObject(parent)
    , m_ctx(context)
    , m_timer(context.protocol.timeSource())
    , m_limiter(context.reporter, context.language, context.protocol.timeSource())
    , m_watchTimer(context.protocol.timeSource())
{
    m_timer.setInterval(1000);
    connect(&m_timer, &SourceTimer::timeout, this, &DataFileFeed::GolfTimerTimer);
    m_watchTimer.setInterval(SettleCheckMs);
    connect(&m_watchTimer, &SourceTimer::timeout, this, &DataFileFeed::watch);
}

DataFileFeed::~DataFileFeed() = default;

QString DataFileFeed::text(const char *english, const char *korean) const
{
    return m_ctx.language.either(english, korean);
}

QString DataFileFeed::FileTimeText(const QDateTime &fileTime)
{
    return fileTime.toLocalTime().toString(QStringLiteral("yyyyMMddhhmmss"));
}

void DataFileFeed::setTimerOn(bool on)
{
    m_timerOn = on;
    if (on) {
        if (!m_timer.isActive())
            m_timer.start(); // a running beat keeps its pace
        if (!m_arrivals) {
            // Renames count from now on; a changed name re-arms it at the poll.
            m_arrivals = std::make_unique<RenamedInWatch>();
            m_arrivals->arm(trimRight(m_ctx.setup.DataFile));
        }
        return;
    }
    m_timer.stop();
    // Switched off (manual mode, a transfer begins): a wait for the file to
    // hold still ends unsent; the count stays, so the poll comes again at
    // the first tick once the timer runs.
    endWait();
    m_arrivals.reset();
}

void DataFileFeed::setDataFile(const QString &path)
{
    m_ctx.setup.DataFile = path;
    // The old name's watch and wait were about another file: a version of
    // the new one is whole only if renamed in from now on.
    endWait();
    if (m_arrivals)
        m_arrivals->arm(trimRight(path));
}

std::optional<FileStamp> DataFileFeed::lookAtArrivals(const QString &path)
{
    // Without a watch (the polling off) nothing is known of how the file came.
    m_arrival = m_arrivals ? m_arrivals->look(path)
                           : RenamedInWatch::Answer{false, RenamedInWatch::Unknown::Started, std::nullopt};
    // The notices tell again, or a new name is watched: what the log said of
    // them is over, and is said again when it comes back.
    if (m_arrival.unknown == RenamedInWatch::Unknown::None || m_arrival.unknown == RenamedInWatch::Unknown::Started)
        m_saidUnknown.clear();
    return fileStampOf(path);
}

QString DataFileFeed::noNoticesReason(int error) const
{
    // A watch refused for lack of room is the system's limit of watches
    // (shared by every program of this user), not a full disk.
    if (error == ENOSPC)
        return text("the system's limit of folder watches is reached: fs.inotify.max_user_watches",
                    "시스템의 폴더 감시 수 한도에 이르렀습니다: fs.inotify.max_user_watches");
    return systemErrorText(error, m_ctx.language);
}

void DataFileFeed::sayNoticesUnknown(const QString &path)
{
    using Unknown = RenamedInWatch::Unknown;
    QString line;
    switch (m_arrival.unknown) {
    case Unknown::Lost:
        line = text("Data file's folder had more change notices since the last poll than the system keeps (many "
                    "files change in it): a new version found then is sent once it has held still for %1 s, "
                    "unless its change time is after its last write: %2",
                    "데이터 파일 폴더의 변경 알림이 시스템이 담는 양보다 많아 일부를 잃었습니다(폴더 안의 파일이 "
                    "자주 바뀜). 그동안의 새 버전은 %1초 동안 멈춘 뒤에 보냅니다(마지막 쓰기 뒤에 바뀐 경우는 "
                    "바로): %2");
        break;
    case Unknown::Replaced:
        line = text("Data file's folder was made, removed, renamed away, replaced or mounted on since the last "
                    "poll, and its change notices with it: a new version found then is sent once it has held "
                    "still for %1 s, unless its change time is after its last write; renames are seen again from "
                    "now on: %2",
                    "데이터 파일 폴더가 지난 확인 뒤에 새로 만들어졌거나 지워졌거나 옮겨졌거나 바뀌었거나 다른 "
                    "디스크가 연결되어 변경 알림을 잃었습니다. 그동안의 새 버전은 %1초 동안 멈춘 뒤에 "
                    "보냅니다(마지막 쓰기 뒤에 바뀐 경우는 바로). 지금부터 다시 이름 바꾸기를 봅니다: %2");
        break;
    case Unknown::Regained:
        line = text("Data file's folder can be watched again: it gives change notices from now on, so renames "
                    "are seen again; a new version found now is sent once it has held still for %1 s, unless its "
                    "change time is after its last write: %2",
                    "데이터 파일 폴더를 다시 감시할 수 있어 지금부터 변경 알림을 받고 이름 바꾸기를 다시 봅니다. "
                    "지금 찾은 새 버전은 %1초 동안 멈춘 뒤에 보냅니다(마지막 쓰기 뒤에 바뀐 경우는 바로): %2");
        break;
    case Unknown::NoNotices:
        line = text("Data file's folder gives no change notices (%3), so renames cannot be told here: each new "
                    "version is sent once it has held still for %1 s (one that never does is not sent), unless its "
                    "change time is after its last write: %2",
                    "데이터 파일 폴더가 변경 알림을 주지 않아(%3) 여기서는 이름 바꾸기를 알 수 없습니다. 새 버전은 "
                    "모두 %1초 동안 멈춘 뒤에 보냅니다(멈추지 않는 파일은 보내지 않고, 마지막 쓰기 뒤에 바뀐 "
                    "경우는 바로 보냄): %2")
                   .replace(QStringLiteral("%3"), noNoticesReason(m_arrivals ? m_arrivals->error() : 0));
        break;
    case Unknown::Remote:
        line = text("Data file's folder is on a network or FUSE file system, whose change notices miss the changes "
                    "made elsewhere, so renames cannot be told here: each new version is sent once it has held "
                    "still for %1 s (one that never does is not sent), unless its change time is after its last "
                    "write: %2",
                    "데이터 파일 폴더가 네트워크 또는 FUSE 파일 시스템에 있어 다른 곳에서 한 변경은 알림이 오지 "
                    "않으므로 여기서는 이름 바꾸기를 알 수 없습니다. 새 버전은 모두 %1초 동안 멈춘 뒤에 "
                    "보냅니다(멈추지 않는 파일은 보내지 않고, 마지막 쓰기 뒤에 바뀐 경우는 바로 보냄): %2");
        break;
    case Unknown::Relinked:
        line = text("Data file's name is a link that now leads to another file, so renames cannot be told here: "
                    "that file is sent once it has held still for %1 s (one that never does is not sent), unless "
                    "its change time is after its last write; a link swapped to each new version makes every "
                    "version wait so: %2",
                    "데이터 파일 이름이 다른 파일을 가리키는 링크로 바뀌어 여기서는 이름 바꾸기를 알 수 없습니다. "
                    "그 파일은 %1초 동안 멈춘 뒤에 보냅니다(멈추지 않는 파일은 보내지 않고, 마지막 쓰기 뒤에 "
                    "바뀐 경우는 바로 보냄). 새 버전마다 링크를 바꾸면 모든 버전이 이렇게 기다립니다: %2");
        break;
    default:
        return;
    }
    // Once an episode: when it begins, and again only once the notices have
    // told in between (or it is of another kind or name now).
    const QString key = QString::number(int(m_arrival.unknown)) + QLatin1Char('\n') + path;
    if (m_saidUnknown == key)
        return;
    m_saidUnknown = key;
    m_ctx.reporter.addLogLine(QString(), line.arg(SettleMs / 1000).arg(path));
}

DataFileFeed::LoadResult DataFileFeed::LoadDataFile()
{
    const LoadResult result = load(std::nullopt);
    if (result == LoadResult::Changing)
        showChangedWhileRead();
    return result;
}

void DataFileFeed::showChangedWhileRead()
{
    m_ctx.reporter.showStatus(text("Data file changed while it was read; it is read again at the next poll: ",
                                   "데이터 파일이 읽는 동안 바뀌어 다음 확인 때 다시 읽습니다: ")
                              + trimRight(m_ctx.setup.DataFile));
}

DataFileFeed::LoadResult DataFileFeed::load(const std::optional<FileStamp> &expected,
                                            std::optional<FileStamp> *read)
{
    const QString path = trimRight(m_ctx.setup.DataFile);
    // What the file is now: a refusal is logged once for it, not at every poll.
    const QFileInfo info(path);
    const QString state = path + QLatin1Char('\n') + QString::number(info.size()) + QLatin1Char('\n')
                          + QString::number(info.lastModified().toMSecsSinceEpoch());
    const std::optional<FileStamp> before = fileStampOf(path);
    QByteArray bytes;
    switch (FeedFiles::readFile(path, MaxFileBytes, bytes)) {
    case FeedFiles::Read::Missing:
        m_refusedState.clear();
        m_ctx.reporter.showStatus(path + QLatin1Char(' ') + m_ctx.language.message(6));
        return LoadResult::Missing;
    case FeedFiles::Read::Unreadable:
        m_refusedState.clear();
        m_ctx.reporter.showStatus(path + m_ctx.language.message(31));
        return LoadResult::Unreadable;
    case FeedFiles::Read::TooLarge:
        m_ctx.reporter.showStatus(path + m_ctx.language.message(31));
        logRefusal(QStringLiteral("large\n") + state, text("Data file too large: ", "데이터 파일이 너무 큽니다: ") + path);
        return LoadResult::TooLarge;
    case FeedFiles::Read::NotRegular:
        refuseNotRegular(path);
        return LoadResult::NotRegular;
    case FeedFiles::Read::Ok:
        break;
    }
    if (m_afterRead)
        m_afterRead();
    if (!before || fileStampOf(path) != before || (expected && before != expected)) {
        // Written while we read: the bytes may be half old, half new.
        return LoadResult::Changing;
    }
    if (bytes.size() < _STMeasureRec::Size) {
        // The record is the file's last 80 bytes: a shorter file has none.
        const QString why = text("Data file shorter than one record (80 bytes): ",
                                 "데이터 파일이 80바이트보다 짧습니다: ")
                            + path;
        m_ctx.reporter.showStatus(why);
        logRefusal(QStringLiteral("short\n") + state, why);
        return LoadResult::TooShort;
    }
    m_refusedState.clear();
    if (read)
        *read = before;
    DataFileBuf = bytes;
    DataFileLen = int(bytes.size());
    m_ctx.protocol.DataFileLen = DataFileLen;
    FeedFiles::saveServerData(m_ctx, DataFileBuf);
    return LoadResult::Ok;
}

void DataFileFeed::refuseNotRegular(const QString &path)
{
    m_ctx.reporter.showStatus(path + m_ctx.language.message(31));
    // A FIFO's times change as it is written to: the path alone is its state.
    // The opener tells a folder from a FIFO, device or socket, without blocking.
    const bool folder = ReadableFile(path, ReadableFile::Kind::DataFile).refusal() == ReadableFile::Refusal::Folder;
    logRefusal(QStringLiteral("special\n") + path,
               (folder ? text("Data file is a folder, not read: ", "데이터 파일이 폴더라서 읽지 않았습니다: ")
                       : text("Data file is not a regular file (a FIFO, device or socket), not read: ",
                              "데이터 파일이 일반 파일이 아니라서 읽지 않았습니다: "))
                   + path);
}

void DataFileFeed::logRefusal(const QString &state, const QString &line)
{
    if (m_refusedState == state)
        return; // the timer looks every second: once is enough for the log
    m_refusedState = state;
    m_ctx.reporter.addLogLine(QString(), line);
}

QByteArray DataFileFeed::sendBlock() const
{
    const _STMeasureRec rec = _STMeasureRec::parse(QByteArrayView(DataFileBuf).last(_STMeasureRec::Size));
    return EnvDisplay::BuildEnvDisplay(rec, EnvDisplay::Limits::from(m_ctx.setup));
}

void DataFileFeed::sendToSigns(const QByteArray &block, bool firstOnly, bool showFailure)
{
    SignProtocol &protocol = m_ctx.protocol;
    const int n = int(block.size());
    if (!m_ctx.setup.Multi) {
        const SignTarget configured = SignTarget::configuredSign(m_ctx.setup);
        const SignOutcome answered = showFailure ? protocol.SendInfoDataWait(configured, block, n)
                                                 : protocol.SendDataWait(configured, block, n, Frames::CMD_INFO_DATA,
                                                                         false);
        m_ctx.reporter.addLogLine(QString(), sendOutcomeLine(m_ctx, answered, m_ctx.language.logMessage(4),
                                                             m_ctx.language.logMessage(3)));
        return;
    }
    const int count = firstOnly ? qMin(1, m_ctx.signs.SignCount()) : m_ctx.signs.SignCount();
    for (int i = 0; i < count; ++i) {
        SignTarget t;
        QString unreachable;
        if (!reachListedSign(m_ctx, i, t, unreachable)) {
            // The hand send reports each time; the poll counts repeats.
            if (showFailure)
                m_ctx.reporter.addLogLine(t.logPrefix, unreachable);
            else
                m_limiter.log(QString(), t.logPrefix, unreachable);
            continue;
        }
        const SignOutcome answered = protocol.SendDataWait(t, block, n, Frames::CMD_INFO_DATA, false);
        m_ctx.reporter.addLogLine(t.logPrefix, sendOutcomeLine(m_ctx, answered, m_ctx.language.logMessage(4),
                                                               m_ctx.language.logMessage(3)));
    }
}

void DataFileFeed::GolfTimerTimer()
{
    // The folder's notices are read at this second's tick, never as they
    // come: a busy folder wakes nothing, and its queue does not overflow
    // between two polls.
    if (m_arrivals)
        m_arrivals->read();
    ++TimerCnt;
    if (TimerCnt < m_ctx.setup.ReceiveGolfTime)
        return;
    if (m_ctx.gate.busy())
        return; // a transfer or another send holds the link: try at the next tick
    // Off while the poll is handled; a wait for the file goes on meanwhile.
    m_timerOn = false;
    m_timer.stop();
    m_ctx.gate.run([this] { poll(); });
}

void DataFileFeed::pollDone()
{
    TimerCnt = 0;
    setTimerOn(m_ctx.setup.ReceiveAuto);
    emit polled();
}

void DataFileFeed::refuseAbsent(const QString &path, const QFileInfo &info)
{
    endWait();
    // A FIFO, device or socket is refused; either way the counter stays
    // and the next tick looks again.
    if (!path.isEmpty() && info.exists())
        refuseNotRegular(path);
    else
        m_ctx.reporter.showStatus(path + m_ctx.language.message(6));
    setTimerOn(true);
    emit polled();
}

void DataFileFeed::poll()
{
    m_ctx.protocol.setCancelFlag(false);
    const QString path = trimRight(m_ctx.setup.DataFile);
    const std::optional<FileStamp> seen = lookAtArrivals(path);
    const QFileInfo info(path);
    if (path.isEmpty() || !info.isFile()) {
        refuseAbsent(path, info);
        return;
    }
    const QString stamp = FileTimeText(info.lastModified());
    bool recordedOk = false;
    const qulonglong recorded = trimRight(m_ctx.setup.DataTime).toULongLong(&recordedOk);
    if (!recordedOk) {
        // Not a time we can compare with: this file counts as changed.
        m_ctx.reporter.addLogLine(QString(), text("Recorded data time is not a number: \"",
                                                  "기록된 데이터 시간이 숫자가 아닙니다: \"")
                                                 + m_ctx.setup.DataTime + QLatin1Char('"'));
    }
    // DataTime counts whole seconds: a file written again within the second
    // it was sent in is told apart by its full stamp.
    const bool sentAsItIs = !m_sent || m_sent == seen;
    if (recordedOk && recorded == stamp.toULongLong() && sentAsItIs) {
        endWait();
        pollDone();
        return;
    }
    if (cameWhole(seen) && sendWhole()) {
        endWait();
        pollDone();
        return;
    }
    // Written in place, or not known to have come whole: it goes once it has
    // held still. The polls keep their pace meanwhile, and one during the
    // wait joins it: the wait ends them all.
    sayNoticesUnknown(path);
    const bool waiting = m_wait.has_value();
    waitForStill(seen);
    if (waiting && heldStill())
        sendSettled(); // still since the watch last looked
    else if (waiting && nowMs() - m_wait->startedMs >= qMax(RestlessLogMs, m_ctx.setup.ReceiveGolfTime * 1000))
        sayRestless();
    TimerCnt = 0;
    m_timerOn = m_ctx.setup.ReceiveAuto;
    if (m_timerOn && !m_timer.isActive())
        m_timer.start();
}

bool DataFileFeed::cameWhole(const std::optional<FileStamp> &now)
{
    if (!now)
        return false;
    // The version a rename brought in, with no notice of its name after it,
    // and nothing has changed it since (a write through another name of the
    // file, in this folder or another, changes its stamp).
    if (m_arrival.renamedIn && m_arrival.version == now)
        return true;
    // The notices tell how it came: not renamed in, or written since.
    if (m_arrival.unknown == RenamedInWatch::Unknown::None)
        return false;
    // Where renames cannot be told: a rename sets the change time of the
    // file it moves, a write both its times, so another file than the last
    // one read whose change came after its last write was renamed in whole.
    // (A number of a removed file used again makes it look the same file: it waits.)
    const bool another = !m_sent || m_sent->device != now->device || m_sent->inode != now->inode;
    return another && now->changedNs > now->modifiedNs;
}

bool DataFileFeed::sendWhole()
{
    m_ctx.reporter.showStatus(QString());
    std::optional<FileStamp> read;
    LoadResult result = LoadResult::Changing;
    for (int attempt = 0; attempt < 3; ++attempt) {
        result = load(std::nullopt, &read);
        // What the folder says now, after the read: a write through the name
        // meanwhile is a notice after the rename.
        lookAtArrivals(trimRight(m_ctx.setup.DataFile));
        if (result == LoadResult::Ok && !cameWhole(read))
            result = LoadResult::Changing; // written in place since it came
        if (result != LoadResult::Changing)
            break;
        // Renamed over again during the read: the next new file is whole too.
    }
    if (result == LoadResult::Changing) {
        showChangedWhileRead();
        return false;
    }
    if (result == LoadResult::Ok)
        sent(read);
    return true;
}

void DataFileFeed::waitForStill(const std::optional<FileStamp> &now)
{
    if (!m_wait) {
        m_wait = Wait{nowMs(), now, nowMs(), false, ++m_waits};
        m_watchTimer.start();
    } else if (m_wait->seen != now) {
        m_wait->seen = now;
        m_wait->sinceMs = nowMs();
    }
}

void DataFileFeed::endWait()
{
    m_wait.reset();
    m_watchTimer.stop();
}

void DataFileFeed::sayRestless()
{
    // Where renames cannot be told the log has said so, and that each
    // version must hold still: a renaming producer is no restless one.
    if (m_wait->said || !m_saidUnknown.isEmpty())
        return;
    m_wait->said = true;
    const QString since = Clock::now()
                              .addMSecs(m_wait->startedMs - nowMs())
                              .toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    m_ctx.reporter.addLogLine(
        QString(), text("Data file has not held still for %1 s since %2 and is not sent; the sign keeps the "
                        "last whole record: %3",
                        "데이터 파일이 %2부터 %1초 동안 멈춘 적이 없어 보내지 않습니다. 전광판은 마지막 온전한 "
                        "기록을 유지합니다: %3")
                       .arg(SettleMs / 1000)
                       .arg(since, trimRight(m_ctx.setup.DataFile)));
}

void DataFileFeed::watch()
{
    if (!m_wait)
        return;
    const QString path = trimRight(m_ctx.setup.DataFile);
    const QFileInfo info(path);
    if (path.isEmpty() || !info.isFile()) {
        // Gone, or a folder or FIFO now: as at a poll.
        refuseAbsent(path, info);
        return;
    }
    waitForStill(fileStampOf(path));
    if (!heldStill() || m_ctx.gate.busy())
        return; // looked at again at the next tick: once free, it must still be as it was
    m_ctx.gate.run([this, self = QPointer<DataFileFeed>(this), run = m_wait->run] {
        if (self && m_wait && m_wait->run == run && heldStill())
            sendSettled();
    });
}

void DataFileFeed::sendSettled()
{
    m_ctx.reporter.showStatus(QString());
    std::optional<FileStamp> read;
    const LoadResult result = load(m_wait->seen, &read);
    if (result == LoadResult::Changing) {
        // Written again since it was looked at: it has to hold still again.
        waitForStill(fileStampOf(trimRight(m_ctx.setup.DataFile)));
        return;
    }
    endWait();
    if (result == LoadResult::Ok)
        sent(read);
    emit polled();
}

void DataFileFeed::sent(const std::optional<FileStamp> &read)
{
    // The time of the bytes read (whole milliseconds, rounded down as a file's time is).
    const qint64 ns = read->modifiedNs;
    m_ctx.setup.DataTime = FileTimeText(QDateTime::fromMSecsSinceEpoch(ns / 1000000 - (ns % 1000000 < 0)));
    m_sent = read;
    sendToSigns(sendBlock(), false, false);
}

bool DataFileFeed::sendNow()
{
    if (m_ctx.gate.busy()) {
        m_ctx.reporter.showStatus(m_ctx.protocol.linkBusyText());
        return false;
    }
    bool sent = false;
    m_ctx.gate.run([this, &sent] {
        m_ctx.protocol.setCancelFlag(false);
        if (LoadDataFile() != LoadResult::Ok)
            return;
        sendToSigns(sendBlock(), true, true);
        sent = true;
    });
    return sent;
}
