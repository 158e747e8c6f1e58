// Schedule files: any bytes are read into the grid and into the record array
// without harm, the grid converts back to records, and what a record makes of
// its bytes is written and read back unchanged.
#include "common/reporter.h"
#include "common/setup.h"
#include "language/flanguage.h"
#include "schedule/schedule.h"
#include "schedule/stschitem.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>

namespace {

// Reporter that drops status and log lines and answers every message box with the first button, so
// no input waits on a person.
class QuietReporter : public Reporter
{
public:
    void showStatus(const QString &, int) override {}
    void addLogLine(const QString &, const QString &) override {}
    int showMessageBox(const MessageBoxRequest &) override { return MbFirst; }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // These are built once per fuzzing process, and the one schedule object is reused for every
    // input.
    static QTemporaryDir home;
    static const QString exeDir = home.path() + QLatin1Char('/');
    static const bool folders = QDir().mkpath(exeDir + QStringLiteral("Data/Sch"));
    static QuietReporter reporter;
    static FLanguage language;
    static _STSetup setup;
    // The built-in language is loaded before the Schedule that takes it is made. Text bitmaps are
    // rendered by a function that does nothing.
    static Schedule *schedule = [] {
        language.loadBuiltIn(false, QStringLiteral("1.0.0.1"));
        setup.FormWidth = 3;
        setup.ScheduleTime = true;
        setup.LimitSchCnt = 300;
        auto *s = new Schedule(setup, language, reporter);
        s->Folders.ExeDir = exeDir;
        s->Names = ScheduleNames::from({}, language);
        s->renderTextBitmap = [](const QString &) {};
        return s;
    }();
    (void)folders;

    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    // Every whole record-sized slice of the input must serialize to Size bytes and read back to
    // the same bytes. A tail shorter than one record is skipped.
    for (qsizetype at = 0; at + _STSchItem::Size <= bytes.size(); at += _STSchItem::Size) {
        const QByteArray once = _STSchItem::parse(QByteArrayView(bytes).sliced(at, _STSchItem::Size)).serialize();
        if (once.size() != _STSchItem::Size || _STSchItem::parse(once).serialize() != once)
            std::abort();
    }

    const QString file = exeDir + QStringLiteral("Data/Sch/Fuzz.Sch");
    {
        QFile f(file);
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
            return 0;
    }
    // The grid is set up and row 1 filled with defaults before each read, since the schedule
    // carries state from earlier inputs.
    schedule->setUpGrid();
    schedule->fillDefaultRow(1);
    schedule->ReadScheduleFile(file);
    // However the file looks, the grid never holds more than MaxItems data rows.
    if (schedule->Grid.dataRowCount() > Schedule::MaxItems)
        std::abort();
    // The grid is turned back into records, then the file is read as a record array, whose count
    // must lie between 0 and MaxItems.
    schedule->recordsFromGrid();
    schedule->LoadScheduleRecords(file);
    if (schedule->SchItemCount < 0 || schedule->SchItemCount > Schedule::MaxItems)
        std::abort();
    return 0;
}
