/*
 * Sends the sign data that SignDataBuilder left in SD_Memory to one sign in three stages: every
 * ticked animation file, then the frame file behind a 7-byte header, then a schedule stream built
 * from the builder's entries and date windows. check() runs first and refuses the whole transfer
 * before any block goes out if the entry count, the frame file, an animation's head, its size or
 * the board size, or the block totals are wrong. Each stage pads its bytes to whole blocks and
 * sends every block through sendWithResends(). Every exit, including refusals, passes through
 * end(), which logs, sets the status, clears m_running and emits finished. cancel() sets m_cancel,
 * which sendWithResends() checks before each try and after each failed wait.
 */
#include "schedule/signdatatransfer.h"

#include "common/reporter.h"
#include "common/setup.h"
#include "language/flanguage.h"
#include "platform/programfolder.h"
#include "platform/readablefile.h"
#include "platform/trim.h"
#include "schedule/moviefilehead.h"
#include "schedule/schedule.h"
#include "schedule/signdatabuilder.h"
#include "schedule/stschitem.h"
#include "signlink/frames.h"
#include "signlink/signprotocol.h"

#include <QFile>
#include <QFileInfo>

#include <utility>

namespace {

// A block gets one try plus up to three resends: ResendCount is tested before it is raised, so the
// fourth failure ends the stage.
constexpr int MaxResends = 3;
// Blocks are numbered in 16 bits.
constexpr int MaxBlocks = 0xFFFF;

} // namespace

// One block as it goes out: the operation and its values.
struct SignDataTransfer::Send {
    // The sign every block of this transfer goes to.
    SignTarget to;
    Frames::Command command = Frames::CMD_DATA;
    // One q-byte slice of the padded file or stream.
    QByteArray block;
    // Animation blocks carry all animations' block total, this file's block count and the block
    // index; frame blocks carry only the index in word2; the other words stay zero.
    quint16 word1 = 0, word2 = 0, word3 = 0;
    // The animation's index among the sent ones, or the frame stage's one-byte frame count.
    quint8 byte4 = 0;
    int count = 0; // schedule blocks: bytes of the stream in this block
    // Selects SendScheduleBlockWait, which takes count and the block index as a byte, instead of
    // SendBlockWait.
    bool schedule = false;
};

// Both references are kept, not copied, so the schedule and the protocol must outlive the
// transfer.
SignDataTransfer::SignDataTransfer(Schedule &schedule, SignProtocol &protocol, QObject *parent)
    : QObject(parent)
    , m_schedule(schedule)
    , m_protocol(protocol)
{
}

// Ceiling division, with an odd count rounded up to even for 512-byte blocks: 1000 bytes at 512
// give 2, 1100 give 3 and then 4, while 1100 at 256 give 5. Zero or negative input gives 0.
int SignDataTransfer::blockCount(qint64 bytes, int q)
{
    if (bytes <= 0 || q <= 0)
        return 0;
    const qint64 n = (bytes + q - 1) / q;
    const qint64 even = (q == 512 && n % 2 != 0) ? n + 1 : n;
    return int(std::min<qint64>(even, INT_MAX));
}

// Byte 0 is 1, bytes 1-2 and again 3-4 hold the block count high byte first, and bytes 5-6 stay
// zero: 300 blocks give 01 01 2C 01 2C 00 00. Only the low 16 bits of the count survive.
QByteArray SignDataTransfer::frameHeader(int blocks)
{
    QByteArray h(7, '\0');
    h[0] = 1;
    h[1] = char((blocks >> 8) & 0xFF);
    h[2] = char(blocks & 0xFF);
    h[3] = h[1];
    h[4] = h[2];
    return h;
}

// Packs the last two decimal digits into one byte, tens in the high nibble: 59 gives 0x59, and 123
// loses its hundreds and gives 0x23.
quint8 SignDataTransfer::bcd(int value)
{
    return quint8((((value / 10) % 10) << 4) | (value % 10));
}

// Layout: a zero byte, the page total high byte first, the low byte of the entry count, 13 bytes
// per entry, then, when windows are included, 7 bytes per entry. Three entries with windows make 4
// + 39 + 21 = 64 bytes.
QByteArray SignDataTransfer::scheduleStream(const QVector<_STSchData> &entries, const QVector<_STSchWindow> &windows,
                                            quint16 totalPages, bool withWindows, bool oneZone)
{
    QByteArray s;
    s += '\0';
    s += char(totalPages >> 8);
    s += char(totalPages & 0xFF);
    s += char(entries.size() & 0xFF);
    for (const _STSchData &e : entries) {
        QByteArray bytes = e.serialize().left(13);
        // With one zone, byte 6 of every entry goes out as 240 whatever the entry held.
        if (oneZone)
            bytes[6] = char(240);
        s += bytes;
    }
    if (withWindows) {
        for (int i = 0; i < entries.size(); ++i) {
            // Entries without a window of their own get a default window, so every entry still
            // adds 7 bytes.
            const _STSchWindow w = i < windows.size() ? windows.at(i) : _STSchWindow{};
            s += char(w.WeekMask);
            // The week mask goes out as it is; the six date and hour values go out in BCD.
            for (quint8 v : {w.OnMonth, w.OnDay, w.OnHour, w.OffMonth, w.OffDay, w.OffHour})
                s += char(bcd(v));
        }
    }
    return s;
}

QString SignDataTransfer::text(const char *english, const char *korean) const
{
    return m_schedule.language().either(english, korean);
}

// Animation numbers are shown from 1, so file 0 is "AniFile Data1"; the start stage has no name.
QString SignDataTransfer::stageName(Stage stage, int fileNumber) const
{
    switch (stage) {
    case Stage::Animation:
        return QStringLiteral("AniFile Data%1").arg(fileNumber + 1);
    case Stage::Frame:
        return QStringLiteral("FrameFile Data");
    case Stage::Schedule:
        return QStringLiteral("ScheduleFile Data");
    case Stage::Start:
        break;
    }
    return QString();
}

// The text that follows the schedule file's name in the end line.
QString SignDataTransfer::outcomeText(const Result &r) const
{
    switch (r.outcome) {
    case Outcome::Done: {
        // A complete transfer that left animations out says so: the sign has
        // their entries but not their files.
        QString done = m_moviesLeftOut > 0
                           ? text("transfer complete; %1 animation(s) not sent (not ticked in the Transfer Option window)",
                                  "전송 완료; 애니 %1개는 보내지 않았습니다 (전송 옵션 창에서 선택하지 않음)")
                                 .arg(m_moviesLeftOut)
                           : text("transfer complete", "전송 완료");
        // The build's old file that stayed on the card is still named where
        // the user looks, after the transfer's own line.
        if (!m_schedule.SignData.LeftOver.isEmpty())
            done += QStringLiteral("; ") + m_schedule.SignData.LeftOver;
        return done;
    }
    case Outcome::Cancelled:
        return text("transfer cancelled", "전송 취소");
    case Outcome::Failed:
        // The stage name uses m_fileNumber, so a failed animation names the file in progress, e.g.
        // "(AniFile Data2, block 7: reason)".
        return m_schedule.caption(43) + QStringLiteral(" (%1, block %2: %3)").arg(stageName(r.stage, m_fileNumber))
                                            .arg(r.block)
                                            .arg(r.reason);
    // The same caption that missing() puts in its box.
    case Outcome::MissingFile:
        return r.file + QLatin1Char(' ') + m_schedule.caption(6);
    // These reasons are already whole sentences that were shown in a box.
    case Outcome::Unreadable:
    case Outcome::Refused:
        return r.reason;
    }
    return QString();
}

// Ignored when nothing is running. The protocol flag cuts short the wait in progress, and m_cancel
// stops the next try.
void SignDataTransfer::cancel()
{
    if (!m_running)
        return;
    m_cancel = true;
    m_protocol.setCancelFlag(true); // ends the wait in progress
}

void SignDataTransfer::showProgress(bool raise)
{
    emit progressChanged(raise);
}

// When something other than a readable file stands at path, the outcome is Unreadable and the box
// says what is there; otherwise the file counts as missing.
SignDataTransfer::Result SignDataTransfer::missing(const QString &name, Stage stage, const QString &path)
{
    Result r;
    const QString what = ReadableFile::whatIsThere(path, korean());
    if (!what.isEmpty()) {
        r.outcome = Outcome::Unreadable;
        r.stage = stage;
        r.file = name;
        r.reason = name + QLatin1Char(' ') + what;
        m_schedule.showBox(r.reason, false);
        return end(r);
    }
    m_schedule.showBox(name + QLatin1Char(' ') + m_schedule.caption(6), true);
    r.outcome = Outcome::MissingFile;
    r.stage = stage;
    r.file = name;
    return end(r);
}

// A folder that could be read means the file simply is not there; an unreadable folder is reported
// with the schedule's not-found text.
SignDataTransfer::Result SignDataTransfer::notFound(const FoundFile &file, const QString &name, Stage stage)
{
    if (!file.folderUnreadable())
        return missing(name, stage);
    Result r;
    r.outcome = Outcome::Unreadable;
    r.stage = stage;
    r.file = name;
    r.reason = m_schedule.notFoundText(file, name);
    m_schedule.showBox(r.reason, false);
    return end(r);
}

SignDataTransfer::Result SignDataTransfer::unreadable(const QString &name, const QString &why, Stage stage)
{
    Result r;
    r.outcome = Outcome::Unreadable;
    r.stage = stage;
    r.file = name;
    r.reason = text("%1 cannot be read: %2", "%1 파일을 읽을 수 없습니다: %2").arg(name, why);
    m_schedule.showBox(r.reason, false);
    return end(r);
}

// A refusal carries only its reason: no stage, block or file.
SignDataTransfer::Result SignDataTransfer::refused(const QString &why)
{
    Result r;
    r.outcome = Outcome::Refused;
    r.reason = why;
    m_schedule.showBox(why, false);
    return end(r);
}

SignDataTransfer::Result SignDataTransfer::tooManyFrames(const QString &name, qint64 frames)
{
    return refused(text("%1 has %2 frames; a sign takes at most %3.",
                        "%1 파일은 %2 프레임입니다. 전광판은 %3 프레임까지 받습니다.")
                       .arg(name)
                       .arg(frames)
                       .arg(MaxCount));
}

// Falls back to the setup's last schedule name; it only names the file in the end line.
QString SignDataTransfer::scheduleFile() const
{
    return m_scheduleFile.isEmpty() ? m_schedule.setup().LastSchName : m_scheduleFile;
}

// Every result goes through here. A complete one fills both bars and zeroes SchItemCount. Log and
// status come before the optional box, and m_running is cleared before finished is emitted, so a
// cancel from a listener is ignored.
SignDataTransfer::Result SignDataTransfer::end(Result r)
{
    if (r.complete()) {
        TransferTotalPercent = 100;
        TransferFilePercent = 100;
        LabelName = stageName(Stage::Schedule, 0);
        showProgress(true);
        // The records count as none until they are loaded again.
        m_schedule.SchItemCount = 0;
    }
    emit previewReset();
    const QString line = QFileInfo(scheduleFile()).fileName() + QLatin1Char(' ') + outcomeText(r);
    EndLine = line;
    m_schedule.reporter().addLogLine(m_prefix, line);
    m_schedule.showStatus(m_prefix + line);
    m_running = false;
    // The line is in the log before the box waits for the user.
    if (std::exchange(m_failureBox, false))
        m_schedule.reporter().showMessageBox(
            oneButtonBox(m_schedule.caption(43), m_schedule.language().messageButton(4)));
    emit finished(r);
    return r;
}

// Returns true once the sign takes the block. On false, result holds the cancel or the failure
// with its stage and block.
bool SignDataTransfer::sendWithResends(const Send &s, Stage stage, int block, Result &result)
{
    ResendCount = 0;
    for (;;) {
        if (m_cancel) {
            result.outcome = Outcome::Cancelled;
            result.stage = stage;
            result.block = block;
            return false;
        }
        ++BlocksSent;
        const SignOutcome outcome =
            s.schedule ? m_protocol.SendScheduleBlockWait(s.to, s.command, s.block, s.count, quint8(block))
                       : m_protocol.SendBlockWait(s.to, s.command, s.block, s.word1, s.word2, s.word3, s.byte4);
        // A refused data block was not stored: it is a failed try like silence.
        m_lastWasNak = outcome.isRefused();
        if (outcome.isSent()) {
            ResendCount = 0;
            return true;
        }
        if (m_cancel) {
            result.outcome = Outcome::Cancelled;
            result.stage = stage;
            result.block = block;
            return false;
        }
        // Only the user cancels a transfer: a cancel set by anything else
        // ended this wait early, but the block is simply tried again.
        if (m_protocol.CancelFlag())
            m_protocol.setCancelFlag(false);
        // With three resends done, the protocol's own text for this outcome becomes the reason.
        if (ResendCount >= MaxResends) {
            result.outcome = Outcome::Failed;
            result.stage = stage;
            result.block = block;
            result.reason = outcome.text(m_schedule.language());
            // The schedule stage reports in multi-sign mode too; the others log only.
            m_failureBox = !m_multi || stage == Stage::Schedule;
            return false;
        }
        ++ResendCount;
        ++Resends;
        // The status shows the resend number out of 3.
        const QString retry = stage == Stage::Schedule ? QStringLiteral(" / 3 재전송중입니다.")
                                                        : QStringLiteral(" / 3 ") + m_schedule.caption(42);
        m_schedule.showStatus(QString::number(ResendCount) + retry);
        // The reply flag is cleared so the pause is not ended by an answer that came earlier.
        m_protocol.setReplyReceived(false);
        // A pause of up to 1, 2, 3 s that a late answer or the cancel cuts short.
        m_protocol.WaitReply(100 * ResendCount);
    }
}

// Uses the first 20 characters without trailing blanks: "North   " gives "North : ", and a blank
// name gives no prefix.
QString SignDataTransfer::signPrefix(const QString &signName)
{
    const QString name = trimRight(signName.left(20));
    return name.isEmpty() ? QString() : name + QStringLiteral(" : ");
}

// Resets the state both the check and the transfer use. SignLabel keeps the whole trimmed name,
// not the 20-character prefix.
void SignDataTransfer::begin(const QString &signName)
{
    m_multi = m_schedule.setup().Multi;
    m_prefix = signPrefix(signName);
    SignLabel = m_multi ? trimRight(signName) : QString();
    m_failureBox = false;
}

// Fills plan and returns nothing when all is well. A refusal is returned after end() has already
// logged it and emitted finished.
std::optional<SignDataTransfer::Result> SignDataTransfer::check(Plan &plan)
{
    const _STSetup &setup = m_schedule.setup();
    const int q = Frames::blockSize(setup.PacketKind);
    // Each frame is width x height modules of 64 bytes, so 4 x 2 modules give 512 bytes. The
    // product is 64-bit and negative sizes count as zero.
    const qint64 frameBytes = qint64(std::max(0, setup.ModuleWidth)) * std::max(0, setup.ModuleHeight) * 64;
    const int count = std::min(m_schedule.SchItemCount, int(Schedule::MaxItems));
    auto record = [this](int r) -> const _STSchItem & { return m_schedule.SchItems[size_t(r)]; };

    int entries = 0;
    for (int r = 0; r < count; ++r)
        if (record(r).FileType != ftNone)
            ++entries;
    if (entries > MaxCount)
        return refused(text("The schedule has %1 items; a sign takes at most %2.",
                            "스케줄 항목이 %1개입니다. 전광판은 %2개까지 받습니다.")
                           .arg(entries)
                           .arg(MaxCount));
    const FoundFile frameFile =
        ProgramFolder::locate(m_schedule.SignData.sdMemoryDir() + QLatin1Char('/') + SignDataBuilder::FrameFileName);
    plan.framePath = frameFile.path;
    if (!QFileInfo(plan.framePath).isFile())
        return notFound(frameFile, SignDataBuilder::FrameFileName, Stage::Start);
    const qint64 frameFileSize = QFileInfo(plan.framePath).size();
    // The schedule's page count is what the frame file holds, page for page.
    plan.pages = frameBytes > 0 ? frameFileSize / frameBytes : 0;

    // Every animation to send exists, its head agrees with its size, and its
    // frames fit the sign's one-byte count.
    plan.movies.clear();
    plan.totalBlocks = 0;
    m_moviesLeftOut = 0;
    for (int r = 0; r < count; ++r) {
        // Unticked animations are only counted, for the note in the Done line.
        if (record(r).FileType == ftFrame && record(r).Send == 0)
            ++m_moviesLeftOut;
        if (record(r).FileType != ftFrame || record(r).Send == 0)
            continue;
        Plan::Movie m;
        m.record = r;
        m.name = trimRight(record(r).FileName);
        // Only a bare file name is looked up in the animation folder; any other name is not looked
        // up.
        const FoundFile found =
            isBareFileName(m.name) ? m_schedule.Folders.find(m_schedule.Folders.MovieDir, m.name) : FoundFile();
        if (found.folderUnreadable())
            return notFound(found, m.name, Stage::Start);
        m.path = found.path;
        ReadableFile file(m.path, ReadableFile::Kind::Animation);
        // Only the head is read here; the whole file is read again when it is sent.
        const QByteArray headBytes = file.read(MovieFileHead::Size);
        if (file.refusal() == ReadableFile::Refusal::Missing)
            return missing(m.name, Stage::Start, m.path);
        if (file.failed())
            return unreadable(m.name, file.reason(korean()), Stage::Start);
        const qint64 size = file.size();
        const std::optional<MovieFileHead> head = MovieFileHead::parse(headBytes);
        const QString bad = MovieFileHead::problem(m.name, headBytes, size, korean());
        if (!bad.isEmpty())
            return refused(bad);
        if (head->frames > MaxCount)
            return tooManyFrames(m.name, head->frames);
        // Made for another board: the sign would play it wrongly.
        const QString other = MovieFileHead::problem(m.name, headBytes, size, korean(), boardModules());
        if (!other.isEmpty())
            return refused(other);
        m.frames = head->frames;
        // Summed over every sent animation and sent as word1 of each animation block, which is why
        // it must fit 16 bits.
        plan.totalBlocks += (size + q - 1) / q;
        plan.movies.append(m);
    }
    // The 7 extra bytes are the frame header that goes in front of the frame file.
    if (plan.totalBlocks > MaxBlocks || blockCount(frameFileSize + 7, q) > MaxBlocks)
        return refused(text("The sign data is too large for one transfer.",
                            "전송할 데이터가 너무 큽니다."));
    return std::nullopt;
}

bool SignDataTransfer::korean() const
{
    return m_schedule.language().isKorean();
}

QSize SignDataTransfer::boardModules() const
{
    return QSize(m_schedule.setup().ModuleWidth, m_schedule.setup().ModuleHeight);
}

// Checks the data without sending anything; the plan is thrown away.
std::optional<SignDataTransfer::Result> SignDataTransfer::CheckSignData(const QString &signName)
{
    begin(signName);
    Plan plan;
    return check(plan);
}

SignDataTransfer::Result SignDataTransfer::TransferSignData(const SignTarget &to, const QString &signName)
{
    const _STSetup &setup = m_schedule.setup();
    // Set before any check, so cancel() works from the first step.
    m_running = true;
    m_cancel = false;
    begin(signName);
    m_fileNumber = 0;
    BlocksSent = 0;
    Resends = 0;
    ResendCount = 0;
    // Clears a cancel left on the protocol by earlier work.
    m_protocol.setCancelFlag(false);
    emit previewReset();

    const int q = Frames::blockSize(setup.PacketKind);
    const int frameBytes = std::max(0, setup.ModuleWidth) * std::max(0, setup.ModuleHeight) * 64;
    const int count = std::min(m_schedule.SchItemCount, int(Schedule::MaxItems));
    auto record = [this](int r) -> const _STSchItem & { return m_schedule.SchItems[size_t(r)]; };

    // Counts every animation record, ticked or not. The two extra units are the frame and schedule
    // stages.
    int animations = 0;
    for (int r = 0; r < count; ++r)
        if (record(r).FileType == ftFrame)
            ++animations;
    TransferUnits = animations + 2;
    TransferTotalPercent = 0;
    TransferFilePercent = 0;
    LabelName = stageName(Stage::Frame, 0);
    emit started();
    showProgress(true);

    // Everything is checked before the first block goes out.
    Plan plan;
    // Nothing has been sent when a refusal returns here.
    if (std::optional<Result> refusal = check(plan))
        return *refusal;
    const QString framePath = plan.framePath;
    const qint64 totalBlocks = plan.totalBlocks;

    Result result;
    // Animation stage.
    int k = 0;
    for (const Plan::Movie &movie : std::as_const(plan.movies)) {
        m_fileNumber = k;
        // Two animations give four units, so the second one starts at 25%.
        TransferTotalPercent = float(k * 100.0 / TransferUnits);
        LabelName = stageName(Stage::Animation, k);
        TransferFilePercent = 0;
        showProgress(true);
        QByteArray bytes;
        {
            ReadableFile file(movie.path, ReadableFile::Kind::Animation);
            bytes = file.readAll();
            if (file.refusal() == ReadableFile::Refusal::Missing)
                return missing(movie.name, Stage::Animation, movie.path);
            if (file.failed())
                return unreadable(movie.name, file.reason(korean()), Stage::Animation);
        }
        // The file changed since it was checked: what goes out must be what the head says.
        const QString bad = MovieFileHead::problem(movie.name, bytes, bytes.size(), korean(), boardModules());
        if (!bad.isEmpty())
            return refused(bad);
        if (MovieFileHead::parse(bytes)->frames != movie.frames)
            return refused(text("%1 changed while it was being sent.", "%1 파일이 전송 중에 바뀌었습니다.")
                               .arg(movie.name));
        // Padded with zeros to whole blocks: 1300 bytes at 512 give 3 blocks, rounded up to 4, so
        // 2048 bytes.
        const int fileBlocks = blockCount(bytes.size(), q);
        bytes.append(qsizetype(fileBlocks) * q - bytes.size(), '\0');
        for (int i = 0; i < fileBlocks; ++i) {
            Send s;
            s.to = to;
            s.command = Frames::CMD_NORMAL_MSG_DATA;
            s.block = bytes.mid(qsizetype(i) * q, q);
            // check() keeps this total at or below 65535, so the cast loses nothing.
            s.word1 = quint16(totalBlocks);
            s.word2 = quint16(fileBlocks);
            s.word3 = quint16(i);
            s.byte4 = quint8(k);
            if (!sendWithResends(s, Stage::Animation, i, result))
                return end(result);
            TransferFilePercent = (i + 1) * 100.0 / fileBlocks;
            showProgress(true);
        }
        ++k;
    }

    // Frame stage.
    {
        m_fileNumber = k;
        QByteArray content;
        {
            ReadableFile file(framePath, ReadableFile::Kind::Animation);
            content = file.readAll();
            if (file.failed())
                return unreadable(SignDataBuilder::FrameFileName, file.reason(korean()), Stage::Frame);
        }
        // The count includes the 7-byte header it is written into: 10240 bytes at 512 give
        // ceil(10247 / 512) = 21, rounded up to 22 blocks.
        const int c = blockCount(content.size() + 7, q);
        QByteArray bytes = frameHeader(c) + content;
        bytes.append(qsizetype(c) * q - bytes.size(), '\0');
        // The frame count is cut to one byte: 300 frames go out as 44.
        const quint8 frames = quint8(frameBytes > 0 ? content.size() / frameBytes : 0);
        // SendInforImage of 1 or more sends the frames with the emergency command.
        const Frames::Command command = setup.SendInforImage >= 1 ? Frames::CMD_EMERGENCY_MSG_DATA : Frames::CMD_DATA;
        for (int i = 0; i < c; ++i) {
            Send s;
            s.to = to;
            s.command = command;
            s.block = bytes.mid(qsizetype(i) * q, q);
            s.word2 = quint16(i);
            s.byte4 = frames;
            if (!sendWithResends(s, Stage::Frame, i, result))
                return end(result);
            TransferFilePercent = (i + 1) * 100.0 / c;
            LabelName = stageName(Stage::Frame, 0);
            showProgress(true);
        }
    }
    // A short pause that a reply or a cancel cuts short.
    m_protocol.WaitReply(10);
    if (m_cancel) {
        result.outcome = Outcome::Cancelled;
        result.stage = Stage::Frame;
        return end(result);
    }

    // Schedule stage.
    SignDataBuilder &data = m_schedule.SignData;
    // The entries are built again from the records as loaded now.
    data.BuildSchData();
    // With four units the schedule stage starts at 75%.
    TransferTotalPercent = float((TransferUnits - 1) * 100.0 / TransferUnits);
    TransferFilePercent = 0;
    LabelName = stageName(Stage::Schedule, 0);
    showProgress(true);

    // A copy, so the builder's entries keep the counts BuildSchData gave them.
    QVector<_STSchData> schData = data.SchData;
    for (const Plan::Movie &movie : std::as_const(plan.movies)) {
        // The entry of a sent animation carries the frame count of its head;
        // the entry of record r follows one per earlier record that has one.
        int entry = 0;
        // A record's entry is the number of earlier records that have a file: for records [text,
        // none, animation] the animation is entry 1.
        for (int r = 0; r < movie.record; ++r)
            if (record(r).FileType != ftNone)
                ++entry;
        if (entry < schData.size())
            schData[entry].PageCount = quint8(movie.frames);
    }
    const quint32 totalPages = quint32(plan.pages);
    const QByteArray stream = scheduleStream(schData, data.SchWindows, quint16(totalPages & 0xFFFF),
                                             setup.ScheduleTime, setup.FormWidth <= 1);
    const int length = int(stream.size());
    const int n = blockCount(length, q);
    QByteArray bytes = stream;
    bytes.append(qsizetype(n) * q - bytes.size(), '\0');
    for (int i = 0; i < n; ++i) {
        Send s;
        s.to = to;
        s.command = Frames::CMD_SCHEDULE;
        s.schedule = true;
        s.block = bytes.mid(qsizetype(i) * q, q);
        // The last block gives the number of real bytes: a 600-byte stream at 512 goes out as
        // counts 512 and 88.
        s.count = i == n - 1 ? (length % q == 0 ? q : length % q) : q;
        if (!sendWithResends(s, Stage::Schedule, i, result))
            return end(result);
        TransferFilePercent = (i + 1) * 100.0 / n;
        showProgress(true);
    }
    // Cleared so nothing from earlier tries remains; only the stage is set.
    result = {};
    result.stage = Stage::Schedule;
    return end(result);
}
