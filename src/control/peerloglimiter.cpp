/*
 * Throttles log lines that peers cause. log() hands the first line of each (peer, prefix, text)
 * key straight to the reporter, then only counts repeats of that key in its Kind. The shared
 * minute timer calls summarize(), which writes one count line for each key that repeated and
 * forgets keys that did not. Once MaxKinds keys are held, lines with new keys go to one overflow
 * counter that the summary reports. The timer starts with the first new key and stops when no key
 * is left.
 */
#include "control/peerloglimiter.h"

#include "common/reporter.h"
#include "language/flanguage.h"

PeerLogLimiter::PeerLogLimiter(Reporter &reporter, const FLanguage &language, TimeSource &time, QObject *parent)
    : QObject(parent)
    , m_reporter(reporter)
    , m_language(language)
    , m_minute(time)
{
    m_minute.setInterval(PeriodMs);
    connect(&m_minute, &SourceTimer::timeout, this, &PeerLogLimiter::summarize);
}

void PeerLogLimiter::log(const QString &peer, const QString &prefix, const QString &text)
{
    // The peer is part of the key, so the same prefix and text from two peers are counted as two
    // kinds.
    Key key{peer, {prefix, text}};
    auto it = m_kinds.find(key);
    if (it != m_kinds.end()) {
        ++it->second.more;
        return;
    }
    // The map never grows past MaxKinds; a line with a new key that arrives when the map is full
    // is neither logged nor remembered.
    if (int(m_kinds.size()) >= MaxKinds) {
        // Many peers or kinds at once (texts name their peer): one count for them all.
        ++m_overflow;
        return;
    }
    m_kinds.emplace(key, Kind{});
    m_reporter.addLogLine(prefix, text);
    // An already running timer is left alone, so a later new kind does not push back the pending
    // summary.
    if (!m_minute.isActive())
        m_minute.start();
}

void PeerLogLimiter::summarize()
{
    for (auto it = m_kinds.begin(); it != m_kinds.end();) {
        const int more = it->second.more;
        // A key with no repeats is erased, so its next line is logged in full; a key with repeats
        // stays for another minute with its count reset to 0.
        if (more == 0) {
            it = m_kinds.erase(it);
            continue;
        }
        const QString count = m_language.isKorean()
                                  ? QStringLiteral(" (지난 1분 동안 %1번 더)").arg(more)
                                  : QStringLiteral(" (%1 more in the last minute)").arg(more);
        m_reporter.addLogLine(it->first.second.first, it->first.second.second + count);
        it->second.more = 0;
        ++it;
    }
    // The overflow line has an empty prefix, because the lines it counts may come from several
    // peers.
    if (m_overflow > 0) {
        m_reporter.addLogLine(QString(), m_language.isKorean()
                                             ? QStringLiteral("다른 접속에서 지난 1분 동안 기록하지 않은 줄: %1").arg(m_overflow)
                                             : QStringLiteral("%1 more log lines of further peers in the last minute")
                                                   .arg(m_overflow));
        m_overflow = 0;
    }
    if (m_kinds.empty())
        m_minute.stop();
}
