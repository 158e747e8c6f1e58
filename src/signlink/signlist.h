#pragma once

#include "platform/systemerror.h"
#include "signlink/stsignboard.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVector>
#include <array>
#include <optional>

class FLanguage;
class Reporter;

class SignListHost;
struct SignListSettings;

// The list of signs of multi-sign mode.
//
// Two layers are kept apart so that a command can never reach the wrong sign:
// the committed list (SignBoards and SignCount), which the rest of the program
// and the sign selector use, and the working rows that the sign-list window
// edits (its grid). Loading a file fills both; saving commits the rows as the
// new records and count in one step. Adding, deleting and editing change only
// the rows. A tick and a connection outcome are written through to the
// committed record the row came from, so they take effect at once.
class SignList
{
public:
    static constexpr int MaxSigns = 100;      // records; a file may bring this many
    static constexpr int MaxAddedSigns = 99;  // the add button stops here

    enum Column {
        ColNo = 0,
        ColSend,
        ColName,
        ColConnected,
        ColComIP,
        ColBaudPort,
        ColDDNS,
        ColSize,
        ColBoardNo,
        ColNotice,
        ColumnCount
    };

    static inline const QString ConnectText = QStringLiteral("Connect");
    static inline const QString DisConnectText = QStringLiteral("DisConnect");
    static inline const QString TrueText = QStringLiteral("TRUE");
    static inline const QString FalseText = QStringLiteral("FALSE");

    SignList();

    // ---- committed list ----
    int SignCount() const { return m_signCount; }
    const _STSignBoard &board(int index) const { return m_boards.at(index); }
    // Writable for the transfer commands (SchFileName); index < MaxSigns.
    _STSignBoard &board(int index) { return m_boards.at(index); }
    // BoardName of records 0..SignCount-1, the items of the sign selector.
    QStringList signNames() const;

    // ---- working rows (the grid) ----
    int rowCount() const { return int(m_rows.size()); }
    // Text of a grid cell of sign row `row` (0-based; grid row row + 1).
    QString cell(int row, int column) const;
    quint8 rowSend(int row) const { return m_rows.at(row).Send; }
    quint8 rowLinkKind(int row) const { return m_rows.at(row).LinkKind; }
    // The grid's current row (-1 with no rows).
    int current() const { return m_current; }
    void setCurrent(int row);

    // ---- files ----
    enum class LoadResult { Ok, Missing, Unreadable };
    // Replaces committed list and rows by the file's records. When the file
    // is no regular file or too large, *reason (when given) says so, in Korean
    // when asked.
    LoadResult load(const QString &fileName, QString *reason = nullptr, bool korean = false);
    // Records of a sign-list file: size / 168 rounded down, at most 100.
    static QVector<_STSignBoard> parseFile(const QByteArray &bytes);

    struct CellRef {
        int row = 0;
        int column = 0;
    };
    // First required cell that is empty or a single blank (board number and
    // check column may be empty).
    std::optional<CellRef> firstEmptyCell() const;
    // The records the rows stand for, as a save writes them.
    QVector<_STSignBoard> recordsFromRows() const;

    enum class SaveResult { Ok, EmptyCell, WriteFailed };
    // Writes the rows as records (atomically) and, on success only, commits
    // them as the records and count of the list. `error` gets the reason, and
    // `problem` what a write that failed met; the reason is in Korean when asked.
    SaveResult save(const QString &fileName, QString *error = nullptr, FileProblem *problem = nullptr,
                    bool korean = false);

    // One default sign in the rows. With no committed signs it also becomes
    // record 0 (the record single-sign mode works with); a committed list in
    // use is left alone.
    void makeDefaultTable();

    // ---- row commands ----
    // Appends a default row and makes it current; its index, or -1 when full.
    int addSign();
    // Removes a row; later rows move up and are renumbered. False if no such row.
    bool deleteSign(int row);
    void toggleSend(int row);
    void checkAll();

    // What the sign editor applies to a row.
    struct SignEdit {
        quint8 linkKind = lkSerial;
        QString name;
        QString comIP;
        QString baudPort;
        std::optional<QString> boardNo; // unset: cell kept
        bool ddns = false;
        QString sizeCell;               // "HH X WW"
        QString notice;
    };
    void applyEdit(int row, const SignEdit &edit);

    // ---- connection test ----
    // Outcome of a connection test of committed sign `index`, shown in its row.
    void setConnected(int index, bool connected);
    // The 8 data bytes of the test's brightness command.
    static QByteArray brightnessTestData(const SignListSettings &settings);
    // Tests every committed sign: connect, brightness command, mark the outcome.
    void runConnectionTest(SignListHost &host);

    // Signs of the rows whose replies cannot be told apart: two on one line
    // (one serial device, one TCP endpoint, however each is named) with one
    // address, as every TCP sign of the list has address 0. One line of text
    // for each such pair, naming both and where; none when the rule holds.
    QStringList signsAnsweringAlike(const FLanguage &language) const;
    // Tells the user of such signs once, in a box and the log; nothing when there are none.
    static void warnAnsweringAlike(const QStringList &pairs, Reporter &reporter, const FLanguage &language);

private:
    struct Row {
        std::array<QString, ColumnCount> cells;
        quint8 Send = 1;
        quint8 LinkKind = lkSerial;
        QString SchFileName;  // for rows not taken from a committed record
        int origin = -1;      // committed record this row stands for, or -1
    };

    static Row rowFromRecord(const _STSignBoard &record, int origin);
    int rowOfOrigin(int index) const;

    std::array<_STSignBoard, MaxSigns> m_boards;
    int m_signCount = 0;
    QVector<Row> m_rows;
    int m_current = -1;
};
