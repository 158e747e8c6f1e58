/*
 * Holds the production block MRData and the colour table ColorData in memory and moves them
 * between their files in the context's Sys directory and the sign. Fixed-width Field slots in the
 * block are read and written through code-page conversion. sendFigures writes three of those
 * fields, sends the block as PartCount numbered parts and rewrites the file. Both colour sends
 * copy the first ColorSendBytes of a table into the protocol's shared ColorFrame before sending
 * it, so fillColorFrame must run before sendColorFrame. Each send runs through the protocol runner
 * under a Command hold, and the runner's default result Ok is returned when the hold is refused.
 */
#include "control/productiondata.h"

#include "common/backupsave.h"
#include "common/reporter.h"
#include "common/setup.h"
#include "control/controltexts.h"
#include "control/feedfiles.h"
#include "control/targetsign.h"
#include "language/flanguage.h"
#include "platform/codepage.h"
#include "platform/readablefile.h"
#include "signlink/signlist.h"
#include "signlink/signprotocol.h"

#include <QFile>
#include <QFileInfo>

ProductionData::ProductionData(const FeedContext &context)
    : m_ctx(context)
{
}

QString ProductionData::field(const QByteArray &block, Field f)
{
    // A block too short for the whole field gives an empty text instead of a read past its end.
    // For example, a 130-byte block with Quantity (126 + 22 = 148) gives an empty text.
    if (block.size() < f.offset + f.width)
        return QString();
    return CodePage::readField(block.constData() + f.offset, f.width);
}

void ProductionData::setField(QByteArray &block, Field f, const QString &text)
{
    // A short block is first padded with zero bytes up to the field's end, so replace stays inside
    // the block.
    if (block.size() < f.offset + f.width)
        block.append(f.offset + f.width - block.size(), '\0');
    block.replace(f.offset, f.width, CodePage::fixedField(text, f.width));
}

QByteArray ProductionData::partData(const QByteArray &block, int n)
{
    QByteArray data;
    // Worked example: n = 2 gives the byte 2, then block bytes 216..323 (PartBytes is 540 / 5 =
    // 108). That is 109 bytes in all, the 1 + PartBytes length that sendFigures passes.
    data.append(char(n));
    QByteArray part = block.mid(n * PartBytes, PartBytes);
    // When the block is short, its last part is short too; zero padding keeps every part PartBytes
    // long.
    part.append(PartBytes - part.size(), '\0');
    data += part;
    return data;
}

QString ProductionData::blockPath() const
{
    return m_ctx.sysDir + QLatin1Char('/') + m_ctx.setup.DataFile;
}

QString ProductionData::colorPath() const
{
    return m_ctx.sysDir + QStringLiteral("/TextColor.dat");
}

ProductionData::FileResult ProductionData::loadBlock()
{
    QByteArray bytes;
    const QString path = blockPath();
    // A directory, or any path that is not a regular file, counts as Missing and leaves MRData as
    // it was.
    if (QFileInfo(path).isDir())
        return FileResult::Missing;
    if (!QFileInfo(path).isFile())
        return FileResult::Missing;
    // The whole file is at most one block; a longer one is read only that far.
    if (!readHead(path, BlockSize, bytes))
        return FileResult::Unreadable;
    MRData = bytes;
    // A short file is padded with zeros, so MRData stays BlockSize bytes and every Field lies
    // inside it.
    MRData.append(BlockSize - MRData.size(), '\0');
    return FileResult::Ok;
}

ProductionData::FileResult ProductionData::sendFigures(const QString &quantity, const QString &perHour,
                                                       const QString &workRate)
{
    SignProtocol &protocol = m_ctx.protocol;
    // Another command holds the link: nothing is sent or written (the status
    // bar says why), the dialog keeps the figures.
    return protocol.runner().run(SignProtocol::HoldKind::Command, FileResult::Ok, [&] {
        // The fields are set inside the hold, so a refused send leaves MRData unchanged.
        setField(MRData, Quantity, quantity);
        setField(MRData, PerHour, perHour);
        setField(MRData, WorkRate, workRate);
        protocol.setCancelFlag(false);
        // The block is what the sign shows the figures from: it goes in five
        // numbered parts as information data (none when the sign cannot be reached,
        // so no wait for answers to frames never written).
        const bool reached = connectConfiguredSign(m_ctx);
        for (int n = 0; n < PartCount && reached; ++n) {
            protocol.WaitReply(10);
            protocol.SendDataWait(SignTarget::configuredSign(m_ctx.setup), partData(MRData, n), 1 + PartBytes,
                                  Frames::CMD_INFO_DATA, false);
        }
        // The file is written even when the sign was not reached, so the new figures are kept on
        // disk either way.
        if (!replaceWithBackup(blockPath(), MRData, &lastError))
            return FileResult::Unwritable;
        return FileResult::Ok;
    });
}

void ProductionData::fillColorFrame(const QByteArray &table)
{
    std::array<quint8, Frames::ColorFrameSize> &frame = m_ctx.protocol.ColorFrame;
    // The table goes into the frame from byte 8 on. Positions past the table's end get zero, so a
    // short table leaves none of an earlier send's bytes behind.
    for (int i = 0; i < ColorSendBytes; ++i)
        frame[8 + i] = i < table.size() ? quint8(table[i]) : 0;
}

bool ProductionData::readHead(const QString &path, int size, QByteArray &bytes)
{
    ReadableFile file(path, ReadableFile::Kind::Record);
    bytes = file.read(size);
    // lastError is set only here and by the backup writes, so it describes the most recent
    // failure.
    if (file.failed()) {
        lastError = file.message();
        return false;
    }
    return true;
}

void ProductionData::sendColorFrame(const SignTarget &to)
{
    const SignOutcome answered = m_ctx.protocol.SendRecordWait(to, Frames::CMD_INFO_SETUP, 0, 0, 1);
    const bool korean = m_ctx.language.isKorean();
    // The outcome chooses between the sent text and the not-sent text, so each target gets exactly
    // one log line under its own prefix.
    m_ctx.reporter.addLogLine(to.logPrefix, sendOutcomeLine(m_ctx, answered, ControlTexts::colourTableSent(korean),
                                                         ControlTexts::colourTableNotSent(korean)));
}

ProductionData::FileResult ProductionData::sendColorTable()
{
    // Refused: nothing is read, sent or written; the status bar says why.
    return m_ctx.protocol.runner().run(SignProtocol::HoldKind::Command, FileResult::Ok, [&] {
        m_ctx.protocol.setCancelFlag(false);
        const QString path = colorPath();
        // When TextColor.dat is absent, ColorData keeps what it held (600 zero bytes on a new
        // object); that is what gets sent and then written as the new file.
        if (QFileInfo(path).isFile()) {
            QByteArray bytes;
            if (!readHead(path, ColorDataSize, bytes))
                return FileResult::Unreadable;
            ColorData = bytes;
            // Padding to ColorDataSize keeps the rewritten file 600 bytes long even when the file
            // read was shorter.
            ColorData.append(ColorDataSize - ColorData.size(), '\0');
        }
        // The table just read goes out, not what an earlier send left in the frame.
        fillColorFrame(ColorData);
        // A sign that cannot be reached skips only the send; the table is still written back
        // below.
        if (connectConfiguredSign(m_ctx))
            sendColorFrame(SignTarget::configuredSign(m_ctx.setup));
        if (!replaceWithBackup(path, ColorData, &lastError))
            return FileResult::Unwritable;
        return FileResult::Ok;
    });
}

ProductionData::FileResult ProductionData::SendFormClick()
{
    // Refused: nothing is sent; the status bar says why.
    return m_ctx.protocol.runner().run(SignProtocol::HoldKind::Command, FileResult::Ok, [&] {
        // The table starts as 96 zero bytes, so a missing or short file sends zeros in the
        // remaining bytes. ColorData itself is neither changed nor written here.
        QByteArray table(ColorSendBytes, '\0');
        const QString path = colorPath();
        if (QFileInfo(path).isFile()) {
            QByteArray bytes;
            if (!readHead(path, ColorSendBytes, bytes))
                return FileResult::Unreadable;
            table.replace(0, bytes.size(), bytes);
        }
        fillColorFrame(table);
        // In single-sign mode the frame goes to the configured sign without a connect step first.
        if (!m_ctx.setup.Multi) {
            sendColorFrame(SignTarget::configuredSign(m_ctx.setup));
            return FileResult::Ok;
        }
        for (int i = 0; i < m_ctx.signs.SignCount(); ++i) {
            SignTarget t;
            QString unreachable;
            // A sign that cannot be reached is logged under its prefix and skipped, and the loop
            // goes on with the rest of the list.
            if (!reachListedSign(m_ctx, i, t, unreachable)) {
                m_ctx.reporter.addLogLine(t.logPrefix, unreachable);
                continue;
            }
            sendColorFrame(t);
        }
        return FileResult::Ok;
    });
}
