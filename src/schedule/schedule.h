#pragma once

#include "platform/foundfile.h"
#include "schedule/schedulecontrols.h"
#include "schedule/schedulegrid.h"
#include "schedule/schedulenames.h"
#include "schedule/signdatabuilder.h"
#include "schedule/stschitem.h"

#include <QObject>
#include <QString>
#include <QVector>
#include <array>
#include <functional>
#include <optional>

class FLanguage;
class Reporter;
struct _STSetup;

// Where the schedule's content files live, relative to the program folder.
struct ScheduleFolders {
    QString ExeDir;                               // program folder, with a trailing '/'
    QString TextDir = QStringLiteral("Data/Text"); // texts .lag/.mid with .rbc and .bzp
    QString ImageDir = QStringLiteral("Data/Image");
    QString MovieDir = QStringLiteral("Data/Movie");
    QString SchDir = QStringLiteral("Data/Sch");

    // ExeDir + folder + '/' + name, found in any letter case when the exact
    // name is missing.
    QString path(const QString &folder, const QString &name) const;
    // The same file, or why it cannot be had (missing, or its folder cannot be read).
    FoundFile find(const QString &folder, const QString &name) const;
    // The CDMA text a row names: in the text folder, or in the program folder
    // where the CDMA editor saves by default; the text folder's path when it
    // is in neither.
    QString cdmaTextPath(const QString &name) const;
    FoundFile findCdmaText(const QString &name) const;
};

// The open schedule: the grid (its working store), the records as last loaded
// (SchItems), the saved/prompt flags and the operations that move a schedule
// between grid, file and records. The list commands (ScheduleCommands) and the
// sign selector work on it; the sign data build, the transfer and the preview
// read it.
class Schedule : public QObject
{
    Q_OBJECT
public:
    static constexpr int MaxItems = 256; // records SchItems holds
    inline static const QString DefaultSchName = QStringLiteral("Lumor.Sch");
    inline static const QString DefaultSpeed = QStringLiteral("20");
    inline static const QString DefaultTime = QStringLiteral("2");

    Schedule(_STSetup &setup, const FLanguage &language, Reporter &reporter, QObject *parent = nullptr);

    _STSetup &setup() const { return m_setup; }
    const FLanguage &language() const { return m_language; }
    Reporter &reporter() const { return m_reporter; }

    ScheduleGrid Grid;
    ScheduleControls Controls;
    ScheduleFolders Folders;
    ScheduleNames Names; // refreshed whenever a language is applied

    // The records of the schedule file as last loaded; entry r - 1 belongs to
    // grid row r between loads.
    std::array<_STSchItem, MaxItems> SchItems{};
    int SchItemCount = 0;
    // Records of the file last read that found no row (beyond 256, or beyond
    // the page limit): a save over that file would drop them.
    int DroppedRecords = 0;

    bool SchSaved = false;      // the grid equals its file
    bool NoSavePrompt = false;  // the next New or Close asks nothing
    QString CurSchName;         // path of the schedule in the grid

    // Renders the missing bitmap (.bzp) beside a text file (full path of the
    // .lag or .mid); the text renderer by default. Errors are its own.
    std::function<void(const QString &textPath)> renderTextBitmap;

    // The sign data of the last build (SD_Memory and the entries the
    // transfer sends).
    SignDataBuilder SignData{*this};

    // ---- names ----
    int FindNameIndex(const QString &name, int list) const { return Names.FindNameIndex(name, list); }

    // ---- grid set-up ----
    // The column layout of the settings with the current captions, and one
    // empty data row (New fills it).
    void setUpGrid();
    // Cells 1.. of a new row: item " ", main effect and direction 0, the side
    // zones not used (255), default speed and time, an empty date window.
    void fillDefaultRow(int row);
    // The texts and numbers of one record in a grid row (item column apart).
    void showRecord(int row, const _STSchItem &item);

    // ---- page limit ----
    // Pages the grid's rows take: a text row counts the pages of its layout
    // record (at least 1), every other row 1.
    int schedulePageCount() const;
    // True when one more row fits (page limit and the record array); else
    // reports the refusal, disables Add and returns false.
    bool canAddRow();
    // Adds a default row below the current one and makes it current; false
    // when the page limit refused it.
    bool AddScheduleRow();
    // Opens a numbered row below the current one (no cells but the number)
    // and makes it current. For Add and Duplicate after canAddRow().
    void insertRowBelowCurrent();

    // ---- files ----
    // One record per data row; nullopt when a cell does not convert
    // (*badText then holds its text).
    // clearedWindows: the rows whose date cell could not be read (their window is stored empty).
    std::optional<QVector<_STSchItem>> recordsFromGrid(QString *badText = nullptr,
                                                       QList<int> *clearedWindows = nullptr) const;
    // Asks before a save over the file last read drops records the grid does
    // not hold; true when the save may go on.
    bool confirmDroppingRecords();
    // Writes every data row: the rows are converted first, written to a
    // temporary file, the old file becomes the backup and the new one takes
    // its place. False (reported, old file intact) when a cell does not
    // convert or the file cannot be written.
    bool WriteScheduleFile(const QString &fileName);
    // Fills the grid (set up by New) from a file. False when the file cannot
    // be opened (grid untouched), a content file is missing or a record is
    // bad, or not every record could be shown.
    bool ReadScheduleFile(const QString &fileName);
    // Reads the file's records into SchItems (at most MaxItems); false, and
    // the records as they were, when the file cannot be had (which is told).
    bool LoadScheduleRecords(const QString &fileName);

    // Kind of a row by its item text, as the writer classifies it.
    int rowKind(const QString &itemText) const;

    // The save question and box helpers the commands share.
    // Shows a message box with one "Confirm" button; composed texts are
    // measured in bytes, caption texts in characters.
    int showBox(const QString &message, bool composed, int buttons = 1) const;
    void showStatus(const QString &text) const;
    QString caption(int message) const;
    // What the user is told about a content file that could not be had: its
    // folder cannot be read (naming the folder), or "name No file found.".
    QString notFoundText(const FoundFile &file, const QString &name) const;
    // The schedule heading, "[Schedule - NAME]", the name as shownName shows it.
    QString titleFor(const QString &fileName) const;

private:
    struct Layout {
        qint32 formCount = 0;
        qint32 partCount = 0;
        qint32 sideFormSize = 0;
    };
    // Bytes 10..12 of a text's layout record (.rbc); nullopt when unreadable.
    std::optional<Layout> textLayout(const QString &itemText) const;
    static std::optional<int> decimalCell(const ScheduleGrid::Cell &cell);
    bool fillItemCell(int row, const _STSchItem &item);
    void reportTooMany(const QString &fileName) const;
    static QString rowList(const QList<int> &rows);

    _STSetup &m_setup;
    const FLanguage &m_language;
    Reporter &m_reporter;
};
