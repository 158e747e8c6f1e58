#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

#include <array>
#include <climits>

// The data server's records: "STX" and one more byte, then lines of a prefix
// and four numbers, each number ended by '#'.
namespace ServerLine {

inline constexpr int WeatherLineSize = 82;
inline constexpr int ReplySize = 66;
inline constexpr int SlotCount = 10;
// Longest line kept; a longer one is dropped whole.
inline constexpr int MaxLineBytes = 512;

struct Readings {
    float reading1 = -50; // first number x 0.01 - 50
    float reading2 = 0;   // second number x 0.01
    float wind = 0;       // third number x 0.01, degrees
    float reading4 = 0;   // fourth number x 0.01
};

// The four readings of a line; a number that is missing, unended or no
// decimal number counts as 0, and so do the numbers after an unended one.
Readings parse(QByteArrayView line);
// A reading as the sign shows it: up to 15 significant digits of the 32-bit value.
QString readingText(float value);
// Index 0..15 of the wind direction name (north 0, clockwise).
int windIndex(float degrees);
// The six bytes of name k (a two-character name centred in blanks).
QByteArray windName(int k);
// The 82-byte text line for the sign.
QByteArray weatherLine(const Readings &readings);
// The 66-byte answer: "STX!", then per slot its number "01".."10" and text,
// LF, zero bytes to 66 (a longer text is cut).
QByteArray reply(const std::array<QString, SlotCount> &slotTexts);

// The status text of a slot whose sign took the line, and of one that did not.
QString slotGood();
QString slotBad();

// Cuts one connection's bytes into lines: the connection opens with "STX" and
// one more byte; then CR, LF and CR LF each end a line. Empty lines are
// skipped; a line longer than MaxLineBytes is dropped. Nothing is kept but the
// line being read, so memory stays bounded whatever a peer sends.
class Splitter
{
public:
    struct Event {
        enum Kind { Line, BadStart, LongLine } kind = Line;
        QByteArray line;
    };

    // The events of these bytes; after BadStart the connection is over and
    // further bytes give nothing. It stops right after the maxLines-th line
    // (its reader has no room for more) and says in *consumed how many bytes
    // it took; the rest is for a later call.
    QList<Event> feed(QByteArrayView bytes, int maxLines = INT_MAX, qsizetype *consumed = nullptr);
    bool failed() const { return m_state == State::Failed; }
    // Part of a line (or of the opening) has been read and its end not yet.
    bool midLine() const;
    // Ends of the opening and of lines so far (kept, dropped or empty ones alike):
    // a reader timing each line sees one end and the next begin in one call.
    qint64 lineEnds() const { return m_lineEnds; }

private:
    enum class State { Header, Lines, Failed };
    State m_state = State::Header;
    QByteArray m_header;
    QByteArray m_line;
    bool m_dropping = false;
    bool m_lastWasCr = false;
    qint64 m_lineEnds = 0;
};

} // namespace ServerLine
