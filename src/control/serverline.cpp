/*
 * Decodes the data server's stream and builds what goes back to it. Splitter::feed cuts one
 * connection's bytes into line events. parse reads four '#'-delimited numbers from a line into
 * Readings, and weatherLine lays those out in a fixed 82-byte record with a code-page
 * wind-direction name. reply builds the fixed 66-byte answer from ten slot texts. A Splitter keeps
 * the opening bytes, the partial line and the CR state between calls, so each Splitter must be fed
 * one connection's bytes in order.
 */
#include "control/serverline.h"

#include "platform/codepage.h"

#include <cmath>

namespace ServerLine {

namespace {

// A number between two '#': a decimal number, 0 when it is none.
float number(QByteArrayView text)
{
    bool ok = false;
    const double v = QByteArray(text.data(), text.size()).trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(v))
        return 0;
    return float(v);
}

float finiteOrZero(double v)
{
    // A finite double can still overflow in the float conversion; that infinity becomes 0 as well.
    const float f = float(v);
    return std::isfinite(f) ? f : 0.0f;
}

void put(QByteArray &out, int offset, int width, const QByteArray &text)
{
    // The text is cut to the width and written over the blanks from offset. A short text leaves
    // blank padding after it, and a long one never reaches the next column.
    const QByteArray cut = text.left(width);
    out.replace(offset, cut.size(), cut);
}

} // namespace

Readings parse(QByteArrayView line)
{
    std::array<float, 4> n{};
    // Scanning starts at the first '#', so the prefix before it is skipped. Each number is the
    // text between one '#' and the next, and that closing '#' also opens the following number.
    qsizetype pos = line.indexOf('#');
    for (int j = 0; j < 4 && pos >= 0; ++j) {
        const qsizetype end = line.indexOf('#', pos + 1);
        if (end < 0)
            break; // unended: this number and the rest count as 0
        n[j] = number(line.sliced(pos + 1, end - pos - 1));
        pos = end;
    }
    Readings r;
    // Worked example: "A#5000#1000#9000#250#" gives n = 5000, 1000, 9000, 250. That makes reading1
    // = 0, reading2 = 10, wind = 90 and reading4 = 2.5.
    r.reading1 = finiteOrZero(double(n[0]) * 0.01 - 50);
    r.reading2 = finiteOrZero(double(n[1]) * 0.01);
    r.wind = finiteOrZero(double(n[2]) * 0.01);
    r.reading4 = finiteOrZero(double(n[3]) * 0.01);
    return r;
}

QString readingText(float value)
{
    // The float is widened to double before printing, so 0.1f shows as 0.100000001490116.
    return QString::number(double(value), 'g', 15);
}

int windIndex(float degrees)
{
    // Name k stands for k x 22.5 degrees; the thresholds lie half-way between.
    for (int k = 0; k < 15; ++k) {
        if (degrees < 11.25f + 22.5f * float(k))
            return k;
    }
    return 15;
}

QByteArray windName(int k)
{
    static const char *const names[16] = {"  북  ", "북북동", "  북동", "동북동", "  동  ", "동남동",
                                          "  남동", "남남동", "  남  ", "남남서", "  남서", "서남서",
                                          "  서  ", "서북서", "  북서", "북북서"};
    // An index outside 0..15 falls back to name 0.
    return CodePage::toCp949(QString::fromUtf8(names[k < 0 || k > 15 ? 0 : k]));
}

QByteArray weatherLine(const Readings &r)
{
    // Blanks fill every column that no field writes, including 47..60 between the wind name and
    // the last reading.
    QByteArray out(WeatherLineSize, ' ');
    put(out, 0, 20, readingText(r.reading1).toLatin1());
    put(out, 20, 21, readingText(r.reading2).toLatin1());
    put(out, 41, 6, windName(windIndex(r.wind)));
    put(out, 61, 21, readingText(r.reading4).toLatin1());
    return out;
}

QByteArray reply(const std::array<QString, SlotCount> &slotTexts)
{
    // Worked example: slot 1 gets "01" and slot 10 gets "10". A two-character Korean text takes 4
    // bytes in CP949, so ten such slots make 4 + 10 x 6 + 1 = 65 bytes, followed by one zero.
    QByteArray out("STX!");
    for (int i = 0; i < SlotCount; ++i) {
        out += QByteArray::number(i + 1).rightJustified(2, '0');
        out += CodePage::toCp949(slotTexts[i]);
    }
    out += '\n';
    // Cutting before padding keeps the answer exactly ReplySize bytes long; an answer that is cut
    // loses its final LF.
    out = out.left(ReplySize);
    out.append(ReplySize - out.size(), '\0');
    return out;
}

QString slotGood()
{
    return QStringLiteral("정상");
}

QString slotBad()
{
    return QStringLiteral("불량");
}

QList<Splitter::Event> Splitter::feed(QByteArrayView bytes, int maxLines, qsizetype *consumed)
{
    QList<Event> events;
    qsizetype i = 0;
    int lines = 0;
    const auto done = [&] {
        if (consumed)
            *consumed = i;
        return events;
    };
    // A maxLines of 0 or less reads nothing, not even opening bytes, and reports 0 bytes consumed.
    if (m_state == State::Failed || maxLines <= 0)
        return done();
    if (m_state == State::Header) {
        // The opening may arrive split over several calls. m_header collects up to four bytes and
        // is checked against as much of "STX" as has arrived, so "S" followed by "TX!" passes,
        // while "SX" fails at once.
        while (i < bytes.size() && m_header.size() < 4)
            m_header += bytes[i++];
        if (!QByteArrayView(m_header).startsWith(QByteArrayView("STX").first(qMin<qsizetype>(3, m_header.size())))) {
            m_state = State::Failed;
            events.append(Event{Event::BadStart, {}});
            // Reporting every byte as consumed lets the caller drop them instead of feeding them
            // again.
            i = bytes.size(); // nothing more is read from this connection
            return done();
        }
        if (m_header.size() < 4)
            return done();
        m_state = State::Lines;
        // The opening's end counts as a line end, so lineEnds is 1 before any line has been read.
        ++m_lineEnds;
    }
    for (; i < bytes.size() && lines < maxLines; ++i) {
        const char c = bytes[i];
        // m_lastWasCr survives between calls, so a CR at the end of one chunk and an LF at the
        // start of the next still make a single line end.
        if (c == '\n' && m_lastWasCr) {
            m_lastWasCr = false; // the LF of a CR LF: that line has ended already
            continue;
        }
        m_lastWasCr = c == '\r';
        if (c == '\r' || c == '\n') {
            ++m_lineEnds;
            // The end of a dropped line only clears dropping and gives no event, so the next line
            // starts fresh.
            if (m_dropping) {
                m_dropping = false;
            } else if (!m_line.isEmpty()) {
                events.append(Event{Event::Line, m_line});
                // After the maxLines-th line, the continue still steps i past its terminator
                // before the loop stops, so consumed includes that CR or LF.
                ++lines;
            }
            m_line.clear();
            continue;
        }
        if (m_dropping)
            continue;
        // The check comes before the append, so a kept line has at most MaxLineBytes bytes. The
        // 513th byte gives a single LongLine event, and the rest up to the line end is ignored.
        if (m_line.size() >= MaxLineBytes) {
            m_dropping = true;
            m_line.clear();
            events.append(Event{Event::LongLine, {}});
            continue;
        }
        m_line += c;
    }
    return done();
}

bool Splitter::midLine() const
{
    switch (m_state) {
    case State::Header:
        // Opening bytes that arrived without the full four still count as mid-line, and so does a
        // line being dropped until its end arrives.
        return !m_header.isEmpty();
    case State::Lines:
        return !m_line.isEmpty() || m_dropping;
    case State::Failed:
        return false;
    }
    return false;
}

} // namespace ServerLine
