/*
 * Builds, reads and refreshes the sign's parameter block on disk. serialize() and parse() move
 * each field to and from its Layout offset, and defaultParam() fills a fresh block from the
 * settings and today's date through toBcd() and bandHour(). RefreshParamFile() joins them: it
 * parses an existing file, or builds the defaults when the file is missing, then writes the block
 * back atomically.
 */
#include "common/stparam.h"

#include "common/setup.h"
#include "language/filetexts.h"
#include "platform/atomicfile.h"
#include "platform/readablefile.h"
#include "platform/hextext.h"
#include "platform/recordreader.h"
#include "platform/recordwriter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

QByteArray _STParam::serialize() const
{
    using L = Layout;
    // Each field goes to its Layout offset, and Layout's static_assert checks that the fields tile
    // all Size bytes, so the reserved fields carry every byte that has no name.
    RecordWriter w(Size);
    w.put(L::Address, Address)
        .put(L::Reserved1, Reserved1)
        .put(L::WeekMask, WeekMask)
        .put(L::StartHour, StartHour)
        .put(L::StartMinute, StartMinute)
        .put(L::EndHour, EndHour)
        .put(L::EndMinute, EndMinute)
        .put(L::DDayYear, DDayYear)
        .put(L::DDayMonth, DDayMonth)
        .put(L::DDayDay, DDayDay)
        .put(L::ModuleWidth, ModuleWidth)
        .put(L::ModuleHeight, ModuleHeight)
        .put(L::Reserved12, Reserved12)
        .put(L::Bright, Bright)
        .put(L::BrightTime, BrightTime)
        .put(L::BrightnessAuto, BrightnessAuto)
        .put(L::CDSMin, CDSMin)
        .put(L::CDSMax, CDSMax)
        .put(L::BrightLow, BrightLow)
        .put(L::BrightHigh, BrightHigh)
        .put(L::Reserved26, Reserved26)
        .put(L::ModuleHeight2, ModuleHeight2)
        .put(L::Reserved29, Reserved29);
    return w.bytes();
}

_STParam _STParam::parse(QByteArrayView bytes)
{
    using L = Layout;
    const RecordReader r(bytes);
    // Reserved fields are read too, so serialize() on the result gives back the bytes that were
    // read, which RefreshParamFile() needs for its write-back.
    _STParam p;
    p.Address = r.get(L::Address);
    p.Reserved1 = r.get(L::Reserved1);
    p.WeekMask = r.get(L::WeekMask);
    p.StartHour = r.get(L::StartHour);
    p.StartMinute = r.get(L::StartMinute);
    p.EndHour = r.get(L::EndHour);
    p.EndMinute = r.get(L::EndMinute);
    p.DDayYear = r.get(L::DDayYear);
    p.DDayMonth = r.get(L::DDayMonth);
    p.DDayDay = r.get(L::DDayDay);
    p.ModuleWidth = r.get(L::ModuleWidth);
    p.ModuleHeight = r.get(L::ModuleHeight);
    p.Reserved12 = r.get(L::Reserved12);
    p.Bright = r.get(L::Bright);
    p.BrightTime = r.get(L::BrightTime);
    p.BrightnessAuto = r.get(L::BrightnessAuto);
    p.CDSMin = r.get(L::CDSMin);
    p.CDSMax = r.get(L::CDSMax);
    p.BrightLow = r.get(L::BrightLow);
    p.BrightHigh = r.get(L::BrightHigh);
    p.Reserved26 = r.get(L::Reserved26);
    p.ModuleHeight2 = r.get(L::ModuleHeight2);
    p.Reserved29 = r.get(L::Reserved29);
    return p;
}

quint8 toBcd(int value)
{
    if (value < 0)
        return 0;
    // Only the last two decimal digits are encoded: 2024 gives 24, then 2*16 + 4 = 36, which is
    // 0x24; 7 gives 0x07.
    const int lastTwo = value % 100;
    return static_cast<quint8>((lastTwo / 10) * 16 + lastTwo % 10);
}

namespace {

// A band's start hour: the text is hexadecimal (so "10" is 0x10); a text that
// is not a number gives the band's usual hour.
quint8 bandHour(const QString &text, quint8 fallback)
{
    // The cast keeps only the value's low byte; an empty optional, for text that does not parse,
    // gives the fallback.
    const std::optional<quint32> value = hexFieldValue(text);
    return value ? static_cast<quint8>(*value) : fallback;
}

} // namespace

_STParam defaultParam(const _STSetup &s, const QDate &today)
{
    _STParam p;
    p.Address = s.Controler1;
    p.WeekMask = s.OnOffWeekMask;
    // Hours and minutes are stored as BCD, so 13:05 becomes 0x13 and 0x05.
    p.StartHour = toBcd(s.StartTime.Hour);
    p.StartMinute = toBcd(s.StartTime.Minute);
    p.EndHour = toBcd(s.EndTime.Hour);
    p.EndMinute = toBcd(s.EndTime.Minute);
    // Only the year's last two digits are kept: 2025 becomes 25 and then 0x25.
    p.DDayYear = toBcd(today.year() % 100);
    p.DDayMonth = toBcd(today.month());
    p.DDayDay = toBcd(today.day());
    // These casts keep only the low byte of each setting, so values above 255 wrap; fields not set
    // here, the reserved ones included, stay zero.
    p.ModuleWidth = static_cast<quint8>(s.ModuleWidth);
    p.ModuleHeight = static_cast<quint8>(s.ModuleHeight);
    p.Bright[0] = static_cast<quint8>(s.BrightR1);
    p.Bright[1] = static_cast<quint8>(s.BrightR2);
    p.Bright[2] = static_cast<quint8>(s.BrightR3);
    p.Bright[3] = static_cast<quint8>(s.BrightR4);
    p.BrightTime[0] = bandHour(s.btTime1, 0x06);
    p.BrightTime[1] = bandHour(s.btTime2, 0x10);
    p.BrightTime[2] = bandHour(s.btTime3, 0x18);
    p.BrightTime[3] = bandHour(s.btTime4, 0x22);
    p.BrightnessAuto = s.BrightnessAuto ? 1 : 0;
    p.CDSMin = static_cast<quint8>(s.CDSMin);
    p.CDSMax = static_cast<quint8>(s.CDSMax);
    p.BrightLow = static_cast<quint8>(s.BrightLow);
    p.BrightHigh = static_cast<quint8>(s.BrightHigh);
    // The block holds the height a second time at its own offset, and both copies come from the
    // same setting.
    p.ModuleHeight2 = static_cast<quint8>(s.ModuleHeight);
    return p;
}

bool RefreshParamFile(const QString &path, const _STSetup &setup, const QDate &today, _STParam *param,
                      NoticeItem *problem, bool korean)
{
    const QString shown = QDir::toNativeSeparators(path);
    _STParam block;
    ReadableFile in(path, ReadableFile::Kind::Record);
    // Only a file reported missing gets the defaults; in every other state it is read, and a
    // failed read returns before anything is written.
    if (in.refusal() != ReadableFile::Refusal::Missing) {
        // A file we cannot read is left as it is rather than replaced by zeros.
        const QByteArray head = in.read(_STParam::Size);
        if (in.failed()) {
            if (problem)
                *problem = {(korean ? QStringLiteral("전광판 매개변수 파일은 %1") : QStringLiteral("The sign's parameter file %1"))
                                .arg(in.reason(korean)),
                            shown};
            return false;
        }
        // A file shorter than Size bytes parses with its missing bytes as zero, and the write
        // below stores exactly Size bytes.
        block = _STParam::parse(head);
    } else {
        block = defaultParam(setup, today);
    }
    // param is filled before the write, so it holds the block even when the write then fails.
    if (param)
        *param = block;

    FileProblem failed;
    if (writeFileAtomically(path, block.serialize(), failed))
        return true;
    if (problem) {
        QString why = fileNotSavedText(failed, builtInLanguage(korean), true);
        // The trailing full stop is dropped so the reason can end this longer sentence.
        if (why.endsWith(QLatin1Char('.')))
            why.chop(1);
        *problem = {(korean ? QStringLiteral("전광판 매개변수 파일에 쓸 수 없습니다: %1")
                            : QStringLiteral("The sign's parameter file cannot be written: %1"))
                        .arg(why),
                    shown};
    }
    return false;
}
