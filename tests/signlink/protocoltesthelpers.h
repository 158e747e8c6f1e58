/*
 * Test doubles for the sign-link protocol tests. hex() turns spaced hex text into bytes.
 * RecordingReporter keeps every status, log line and message box that the code under test reports.
 * CaptureLink stands in for a real link: it keeps each write and lets a test push incoming bytes
 * with receive().
 */
#pragma once

#include "common/reporter.h"
#include "signlink/signlink.h"

#include <QByteArray>
#include <QList>
#include <QStringList>

// Hex text ("10 02 05") to bytes; blanks are skipped.
inline QByteArray hex(const char *text)
{
    return QByteArray::fromHex(QByteArray(text));
}

// Remembers everything the protocol layer reports.
class RecordingReporter : public Reporter
{
public:
    // Each status is kept as "panel:text", so panel 1 with "Ready" is stored as "1:Ready".
    void showStatus(const QString &text, int panel) override { statuses.append(QStringLiteral("%1:%2").arg(panel).arg(text)); }
    void addLogLine(const QString &prefix, const QString &text) override { logs.append(prefix + text); }
    int showMessageBox(const MessageBoxRequest &request) override
    {
        boxes.append(request);
        // Every box is answered with its first button and nothing is shown.
        return MbFirst;
    }
    void clear()
    {
        statuses.clear();
        logs.clear();
        boxes.clear();
    }
    QStringList statuses;
    QStringList logs;
    QList<MessageBoxRequest> boxes;
};

// A link that keeps what is written; open and connected by default.
class CaptureLink : public SignLink
{
public:
    bool isOpen() const override { return up; }
    bool isConnected() const override { return up; }
    bool open() override
    {
        ++opens;
        return up;
    }
    bool write(const QByteArray &bytes) override
    {
        if (!up)
            return false;
        writes.append(bytes);
        return true;
    }
    void close() override
    {
        // Only counts the call; up is left as it is, so the link still reads as open afterwards.
        ++closes;
    }
    void receive(const QByteArray &bytes) { emit bytesReceived(bytes); }

    // Clearing up makes the link closed and disconnected at once; open() then fails and writes are
    // refused without being recorded.
    bool up = true;
    int opens = 0;
    int closes = 0;
    QList<QByteArray> writes;
};
