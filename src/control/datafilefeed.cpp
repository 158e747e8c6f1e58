#include "control/datafilefeed.h"

#include "common/reporter.h"
#include "common/setup.h"
#include "control/envdisplay.h"
#include "control/feedfiles.h"
#include "platform/filestamp.h"
#include "control/linkgate.h"
#include "control/targetsign.h"
#include "language/flanguage.h"
#include "platform/readablefile.h"
#include "platform/trim.h"
#include "signlink/signlist.h"
#include "signlink/signprotocol.h"

#include <QFileInfo>
#include <QPointer>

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
    connect(&m_watchTimer, &SourceTimer::timeout, this, [this] {
        watch();
        if (m_settleStartedMs)
            settleCheck();
    });
}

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
        m_timer.start();
        startWatching();
        return;
    }
    m_timer.stop();
    // Switched off (manual mode, a transfer begins): a poll waiting for the
    // file to hold still ends unsent; the count stays, so the poll comes again
    // at the first tick once the timer runs.
    dropSettle();
    m_watchTimer.stop();
    m_watch.reset();
}

void DataFileFeed::startWatching()
{
    if (m_watchTimer.isActive())
        return;
    m_watch.reset(); // what was seen before it stopped says nothing of the file now
    watch();
    m_watchTimer.start();
}

void DataFileFeed::watch()
{
    const std::optional<FileStamp> seen = fileStampOf(trimRight(m_ctx.setup.DataFile));
    if (!m_watch || m_watch->seen != seen)
        m_watch = Watch{seen, nowMs()};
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

DataFileFeed::LoadResult DataFileFeed::load(const std::optional<FileStamp> &settled,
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
    if (!before || fileStampOf(path) != before || (settled && before != settled)) {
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
    ++TimerCnt;
    if (TimerCnt < m_ctx.setup.ReceiveGolfTime)
        return;
    if (m_settleStartedMs) {
        // The last poll's change has not held still yet: this poll would find
        // the file changed too, so it joins that settle, which sends the file
        // as it is once it holds still.
        TimerCnt = 0;
        return;
    }
    if (m_ctx.gate.busy())
        return; // a transfer or another send holds the link: try at the next tick
    // Off while the poll is handled; the file is still watched, so the poll
    // knows how long it has held still.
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
    const std::optional<FileStamp> seen = fileStampOf(path);
    // DataTime counts whole seconds: a file written again within the second
    // it was sent in is told apart by its full stamp.
    const bool sentAsItIs = !m_sent || m_sent == seen;
    if (recordedOk && recorded == stamp.toULongLong() && sentAsItIs) {
        m_unsettled = false;
        pollDone();
        return;
    }
    // Changed: perhaps between two of its producer's writes. It goes once it
    // has held still; the link is free meanwhile. The poll ends here as far
    // as the count goes: the settle is no part of the polls' pace, so a
    // producer faster than the poll is sent at every poll.
    watch();
    m_settleStartedMs = nowMs();
    ++m_settleRun;
    TimerCnt = 0;
    m_timerOn = m_ctx.setup.ReceiveAuto;
    if (m_timerOn)
        m_timer.start();
    startWatching();
    // Held still long enough already (a renaming producer's new file, most
    // often): sent now, within this poll's hold of the link.
    if (heldStill())
        sendSettled();
}

void DataFileFeed::dropSettle()
{
    m_settleStartedMs.reset();
}

void DataFileFeed::settleCheck()
{
    if (!m_settleStartedMs)
        return;
    const QString path = trimRight(m_ctx.setup.DataFile);
    const QFileInfo info(path);
    if (path.isEmpty() || !info.isFile()) {
        // Gone, or a folder or FIFO now: as at a poll.
        dropSettle();
        refuseAbsent(path, info);
        return;
    }
    const bool still = heldStill();
    if (!still && nowMs() - *m_settleStartedMs < SettleWindowMs)
        return; // looked at again at the watch's next tick
    if (!still && !m_unsettled) {
        // It never held still: the next poll sends it as one read finds it,
        // so a file that is always being written still reaches the sign.
        m_unsettled = true;
        dropSettle();
        emit polled();
        return;
    }
    if (m_ctx.gate.busy())
        return; // another exchange holds the link: the file must still be as it is once it is free
    m_ctx.gate.run([this, self = QPointer<DataFileFeed>(this), run = m_settleRun] {
        if (self && m_settleStartedMs && run == m_settleRun)
            sendSettled();
    });
}

void DataFileFeed::sendSettled()
{
    const bool settled = heldStill();
    m_ctx.reporter.showStatus(QString());
    std::optional<FileStamp> read;
    LoadResult result = LoadResult::Changing;
    if (settled) {
        result = load(m_watch->seen, &read);
        if (result == LoadResult::Changing) {
            // Written again since it was looked at: it has to hold still again.
            watch();
            return;
        }
    } else {
        // Never still for two polls: a read during which it did not change.
        for (int attempt = 0; attempt < 3 && result == LoadResult::Changing; ++attempt)
            result = load(std::nullopt, &read);
        if (result == LoadResult::Changing)
            showChangedWhileRead();
    }
    dropSettle();
    if (result == LoadResult::Ok) {
        m_unsettled = false;
        // The time of the bytes read (whole milliseconds, rounded down as a file's time is).
        const qint64 ns = read->modifiedNs;
        m_ctx.setup.DataTime = FileTimeText(QDateTime::fromMSecsSinceEpoch(ns / 1000000 - (ns % 1000000 < 0)));
        m_sent = read;
        sendToSigns(sendBlock(), false, false);
    }
    emit polled();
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
