#pragma once

#include "common/sourcetimer.h"

#include <QObject>
#include <QString>

#include <map>
#include <utility>

class Reporter;
class FLanguage;
class TimeSource;

// Keeps what peers make us log small, whatever they send: the first line of
// each kind from a peer is logged as it comes; more of the same within the
// minute are only counted, and once a minute each such kind gets one line
// with that count. A kind quiet for a whole minute is forgotten, so its next
// line is logged in full again.
class PeerLogLimiter : public QObject
{
    Q_OBJECT
public:
    static constexpr int PeriodMs = 60000;
    // Kinds remembered at once; lines of further kinds are only counted, all
    // together, until the minute's summary has made room.
    static constexpr int MaxKinds = 64;

    PeerLogLimiter(Reporter &reporter, const FLanguage &language, TimeSource &time, QObject *parent = nullptr);

    // Logs prefix and text for this peer (a line of its own kind), or counts it.
    void log(const QString &peer, const QString &prefix, const QString &text);

private:
    void summarize();

    struct Kind {
        int more = 0;
    };
    using Key = std::pair<QString, std::pair<QString, QString>>; // peer, (prefix, text)

    Reporter &m_reporter;
    const FLanguage &m_language;
    std::map<Key, Kind> m_kinds;
    int m_overflow = 0; // lines of kinds that found no room
    SourceTimer m_minute;
};
