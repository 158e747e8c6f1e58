/*
 * Tests SignList, which keeps a table of editable rows beside a list of committed sign records
 * read from a file of 168-byte records. Loading fills both. Edits, additions and deletions change
 * only the rows, except send ticks, which reach the records at once. A successful save checks the
 * rows for empty required cells, writes them and only then commits them as the records that
 * SignCount and signNames report; a failed load leaves the list as it was and a failed save
 * commits nothing. The file also covers the brightness test data and the check for signs whose
 * replies cannot be told apart.
 */
#include "language/flanguage.h"
#include "signlink/signlist.h"
#include "signlink/signlisthost.h"
#include "support/testfiles.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// The fixtures live in tests/fixtures (next to this file's folder).
const QString Fixture = QStringLiteral(LUMOR_FIXTURES_DIR "/signlist/three.Ssf");

// Builds a valid sign numbered i with every required cell filled; the board number takes i modulo
// 100 padded to two digits, so sign 101 gets SignBoard01.
_STSignBoard numbered(int i)
{
    _STSignBoard b;
    b.BoardName = QStringLiteral("Sign%1").arg(i);
    b.ComIP = QStringLiteral("COM1");
    b.BaudPort = QStringLiteral("115200");
    b.BoardSize = QStringLiteral("0208");
    b.Notice = QStringLiteral("n");
    b.BoardNo = QStringLiteral("SignBoard%1").arg(i % 100, 2, 10, QLatin1Char('0'));
    return b;
}

// Concatenates signs 1 to count, so n records make exactly n * 168 bytes named Sign1 to Signn.
QByteArray records(int count)
{
    QByteArray bytes;
    for (int i = 1; i <= count; ++i)
        bytes += numbered(i).serialize();
    return bytes;
}

// The committed records, the count and the selector items must always agree.
void expectCommittedNames(const SignList &list, const QStringList &names)
{
    EXPECT_EQ(list.SignCount(), names.size());
    EXPECT_EQ(list.signNames(), names);
}

} // namespace

TEST(SignList, LoadsTheFixtureIntoRowsAndRecords)
{
    SignList list;
    // The fixture holds three records; the rows below are its contents as the table shows them.
    ASSERT_EQ(list.load(Fixture), SignList::LoadResult::Ok);
    expectCommittedNames(list, {QStringLiteral("정문 전광판"), QStringLiteral("Hall"), QStringLiteral("Parking")});
    ASSERT_EQ(list.rowCount(), 3);

    // Column order: number, an empty cell, name, connection text, port or address, baud or TCP
    // port, DDNS as TRUE or FALSE, size as "rr X cc", board number, notice.
    const QStringList row0{"1", "", "정문 전광판", "Connect", "COM1", "115200", "FALSE", "02 X 08", "SignBoard01", "정문 안내"};
    const QStringList row1{"2", "", "Hall", "DisConnect", "10.0.0.7", "5000", "TRUE", "03 X 12", "", "Lobby board"};
    const QStringList row2{"3", "", "Parking", "DisConnect", "COM3", "9600", "FALSE", "01 X 04", "SignBoard12", "Car park"};
    const QStringList expected[] = {row0, row1, row2};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < SignList::ColumnCount; ++c)
            EXPECT_EQ(list.cell(r, c), expected[r][c]) << "row " << r << " column " << c;

    // Loading ticks every sign, whatever the file says.
    for (int r = 0; r < 3; ++r) {
        EXPECT_EQ(list.rowSend(r), 1);
        EXPECT_EQ(list.board(r).Send, 1);
    }
    // LinkKind and SchFileName are not among the cells, so they are checked on the record.
    EXPECT_EQ(list.board(1).LinkKind, lkLan);
    EXPECT_EQ(list.board(0).SchFileName, QStringLiteral("gate.Sch"));
}

TEST(SignList, FileSizesDecideTheRecordCount)
{
    // The record count is the file size divided by 168, rounded down and capped at 100: 340 bytes
    // give 2 with 4 bytes ignored and 101 records give 100; a file under 168 bytes is Unreadable.
    struct Case {
        const char *name;
        QByteArray bytes;
        SignList::LoadResult result;
        int count;
    } cases[] = {
        {"empty", QByteArray(), SignList::LoadResult::Unreadable, 0},
        {"shorter than a record", QByteArray(100, 'x'), SignList::LoadResult::Unreadable, 0},
        {"168", records(1), SignList::LoadResult::Ok, 1},
        {"336", records(2), SignList::LoadResult::Ok, 2},
        {"340", records(2) + QByteArray("\x01\x02\x03\x04", 4), SignList::LoadResult::Ok, 2},
        {"101 records", records(101), SignList::LoadResult::Ok, 100},
    };
    QTemporaryDir dir;
    for (const Case &c : cases) {
        const QString path = dir.filePath(QStringLiteral("list.Ssf"));
        writeAll(path, c.bytes);
        SignList list;
        // Each case starts from the three-sign fixture so a failed load can be shown to leave it
        // untouched.
        ASSERT_EQ(list.load(Fixture), SignList::LoadResult::Ok);
        EXPECT_EQ(list.load(path), c.result) << c.name;
        if (c.result == SignList::LoadResult::Ok) {
            EXPECT_EQ(list.SignCount(), c.count) << c.name;
            EXPECT_EQ(list.rowCount(), c.count) << c.name;
            // The last record must be the count-th sign; with 101 records written, record 99 is
            // Sign100 and Sign101 is dropped.
            EXPECT_EQ(list.board(c.count - 1).BoardName, QStringLiteral("Sign%1").arg(c.count)) << c.name;
        } else {
            // A failed load leaves the list as it was.
            EXPECT_EQ(list.SignCount(), 3) << c.name;
            EXPECT_EQ(list.cell(1, SignList::ColName), QStringLiteral("Hall")) << c.name;
        }
    }
    SignList list;
    // A path with no file gives Missing, told apart from a file that is too short.
    EXPECT_EQ(list.load(dir.filePath(QStringLiteral("missing.Ssf"))), SignList::LoadResult::Missing);
}

TEST(SignList, SaveWritesRowsBackByteForByte)
{
    QTemporaryDir dir;
    SignList list;
    ASSERT_EQ(list.load(Fixture), SignList::LoadResult::Ok);
    const QString path = dir.filePath(QStringLiteral("out.Ssf"));
    ASSERT_EQ(list.save(path), SignList::SaveResult::Ok);

    QByteArray expected = readAll(Fixture);
    expected[0] = 1; // loading ticked the first sign
    // Trailing blanks of the description are dropped when shown, so they are not saved.
    const qsizetype notice3 = 2 * 168 + 68;
    // notice3 is 2 * 168 + 68 = 404, the Notice of the third record; the three bytes after "Car
    // park" become zeros.
    expected.replace(notice3, 11, QByteArray("Car park\0\0\0", 11));
    EXPECT_EQ(readAll(path).toHex(' '), expected.toHex(' '));
}

TEST(SignList, SaveRefusesAnEmptyRequiredCellAndTouchesNothing)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("keep.Ssf"));
    writeAll(path, QByteArray("old content"));

    // Each required column is tried with an empty string and with a lone space, which also counts
    // as empty.
    for (int column : {int(SignList::ColName), int(SignList::ColComIP), int(SignList::ColBaudPort), int(SignList::ColNotice)}) {
        for (const QString &blank : {QString(), QStringLiteral(" ")}) {
            SignList list;
            ASSERT_EQ(list.load(Fixture), SignList::LoadResult::Ok);
            // The new row is index 3; the ternary below blanks exactly the field of the column
            // under test.
            list.addSign();
            SignList::SignEdit e;
            e.name = QStringLiteral("New");
            e.comIP = QStringLiteral("COM2");
            e.baudPort = QStringLiteral("9600");
            e.sizeCell = QStringLiteral("02 X 08");
            e.notice = QStringLiteral("x");
            (column == SignList::ColName ? e.name : column == SignList::ColComIP ? e.comIP
                                              : column == SignList::ColBaudPort ? e.baudPort
                                                                                : e.notice) = blank;
            list.applyEdit(3, e);
            const auto empty = list.firstEmptyCell();
            ASSERT_TRUE(empty.has_value());
            EXPECT_EQ(empty->row, 3);
            EXPECT_EQ(empty->column, column);
            QString error;
            EXPECT_EQ(list.save(path, &error), SignList::SaveResult::EmptyCell);
            // Sign numbers in the message are one-based, so row 3 is sign 4; with true as the
            // fourth argument, save gives the Korean text.
            EXPECT_EQ(error, QStringLiteral("sign 4 has an empty cell in column %1").arg(column));
            EXPECT_EQ(list.save(path, &error, nullptr, true), SignList::SaveResult::EmptyCell);
            EXPECT_EQ(error, QStringLiteral("전광판 4의 %1열이 비어 있습니다").arg(column));
            // Neither refused save wrote the file or committed the added row.
            EXPECT_EQ(readAll(path), QByteArray("old content"));
            EXPECT_EQ(list.SignCount(), 3);
        }
    }

    // An empty board number is allowed.
    SignList list;
    ASSERT_EQ(list.load(Fixture), SignList::LoadResult::Ok);
    EXPECT_FALSE(list.firstEmptyCell().has_value()); // row 2 has no board number
    EXPECT_EQ(list.save(path), SignList::SaveResult::Ok);
}

TEST(SignList, UnwritableFileIsReportedAndNothingIsCommitted)
{
    SignList list;
    ASSERT_EQ(list.load(Fixture), SignList::LoadResult::Ok);
    // The deletion stays in the rows; a failed write must not commit it.
    list.deleteSign(0);
    QString error;
    EXPECT_EQ(list.save(QStringLiteral("/nonexistent-dir/x.Ssf"), &error), SignList::SaveResult::WriteFailed);
    EXPECT_FALSE(error.isEmpty());
    // All three records, the deleted first one included, are still committed.
    EXPECT_EQ(list.SignCount(), 3);
    EXPECT_EQ(list.board(0).BoardName, QStringLiteral("정문 전광판"));
}

TEST(SignList, DeleteRenumbersRowsAndCommitsOnlyOnSave)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("four.Ssf"));
    writeAll(path, records(4));
    SignList list;
    ASSERT_EQ(list.load(path), SignList::LoadResult::Ok);
    // Sets a field only the committed record holds; save must keep it with this sign even though
    // the sign's position changes.
    list.board(2).SchFileName = QStringLiteral("three.Sch"); // noted by a transfer

    ASSERT_TRUE(list.deleteSign(1));
    ASSERT_EQ(list.rowCount(), 3);
    // Rows after the deleted one move up and are renumbered, so Sign3 now shows number 2.
    EXPECT_EQ(list.cell(1, SignList::ColNo), QStringLiteral("2"));
    EXPECT_EQ(list.cell(1, SignList::ColName), QStringLiteral("Sign3"));
    EXPECT_EQ(list.cell(2, SignList::ColNo), QStringLiteral("3"));
    EXPECT_EQ(list.cell(2, SignList::ColName), QStringLiteral("Sign4"));

    // Until saved, record k is still the sign the selector's item k names.
    expectCommittedNames(list, {"Sign1", "Sign2", "Sign3", "Sign4"});
    EXPECT_EQ(list.board(1).BoardName, QStringLiteral("Sign2"));

    ASSERT_EQ(list.save(path), SignList::SaveResult::Ok);
    expectCommittedNames(list, {"Sign1", "Sign3", "Sign4"});
    // Sign3 now sits at index 1 and still carries three.Sch, so save kept the record with its sign
    // rather than at its old index 2.
    EXPECT_EQ(list.board(1).SchFileName, QStringLiteral("three.Sch"));
    // 3 * 168 = 504 bytes.
    EXPECT_EQ(readAll(path).size(), 3 * 168);

    // Deleting the last row only shortens the list.
    list.deleteSign(2);
    EXPECT_EQ(list.rowCount(), 2);
    EXPECT_EQ(list.cell(1, SignList::ColName), QStringLiteral("Sign3"));
    // Index 5 is past the two remaining rows, so nothing is deleted and false comes back.
    EXPECT_FALSE(list.deleteSign(5));
}

TEST(SignList, AddStopsAt99AndNumbersTheBoard)
{
    SignList list;
    // Gives one placeholder row but commits nothing, so SignCount stays 0.
    list.makeDefaultTable();
    EXPECT_EQ(list.SignCount(), 0);
    EXPECT_EQ(list.cell(0, SignList::ColName), QStringLiteral("Test Board1"));
    EXPECT_EQ(list.board(0).BoardSize, QStringLiteral("0208"));

    // addSign returns the new row's index and makes it current.
    EXPECT_EQ(list.addSign(), 1);
    EXPECT_EQ(list.current(), 1);
    // Board numbers follow the row: row 1 gets SignBoard02 and row 98 SignBoard99.
    EXPECT_EQ(list.cell(1, SignList::ColBoardNo), QStringLiteral("SignBoard02"));
    EXPECT_EQ(list.cell(1, SignList::ColName), QStringLiteral("TestBoard1"));
    // addSign returns a negative index once 99 rows exist, which ends the loop.
    while (list.addSign() >= 0) {
    }
    EXPECT_EQ(list.rowCount(), 99);
    EXPECT_EQ(list.cell(98, SignList::ColBoardNo), QStringLiteral("SignBoard99"));
    EXPECT_EQ(list.SignCount(), 0); // nothing committed until saved
}

TEST(SignList, DefaultTableLeavesACommittedListAlone)
{
    SignList list;
    ASSERT_EQ(list.load(Fixture), SignList::LoadResult::Ok);
    // Only the rows are replaced; the three committed records survive.
    list.makeDefaultTable();
    EXPECT_EQ(list.rowCount(), 1);
    expectCommittedNames(list, {QStringLiteral("정문 전광판"), QStringLiteral("Hall"), QStringLiteral("Parking")});
}

TEST(SignList, TicksReachTheCommittedRecordAtOnceLinkKindOnlyOnSave)
{
    QTemporaryDir dir;
    SignList list;
    ASSERT_EQ(list.load(Fixture), SignList::LoadResult::Ok);
    // Send ticks are the exception to commit-on-save: toggling row 2 clears Send in its record at
    // once.
    list.toggleSend(2);
    EXPECT_EQ(list.rowSend(2), 0);
    EXPECT_EQ(list.board(2).Send, 0);
    list.checkAll();
    EXPECT_EQ(list.board(2).Send, 1);

    SignList::SignEdit e;
    e.linkKind = lkLan;
    e.name = QStringLiteral("Parking");
    e.comIP = QStringLiteral("10.0.0.9");
    e.baudPort = QStringLiteral("5001");
    e.sizeCell = QStringLiteral("01 X 04");
    e.notice = QStringLiteral("Car park");
    // applyEdit changes the row's link kind and texts at once but leaves the record as loaded.
    list.applyEdit(2, e);
    EXPECT_EQ(list.rowLinkKind(2), lkLan);
    EXPECT_EQ(list.cell(2, SignList::ColBoardNo), QStringLiteral("SignBoard12")); // kept
    // The record still describes the sign as it was saved: serial on COM3.
    EXPECT_EQ(list.board(2).LinkKind, lkSerial);
    EXPECT_EQ(list.board(2).ComIP, QStringLiteral("COM3"));

    // Only after a successful save does the record take the new link kind and address.
    ASSERT_EQ(list.save(dir.filePath(QStringLiteral("x.Ssf"))), SignList::SaveResult::Ok);
    EXPECT_EQ(list.board(2).LinkKind, lkLan);
    EXPECT_EQ(list.board(2).ComIP, QStringLiteral("10.0.0.9"));
}

TEST(SignList, EditedTextNeverOverflowsItsField)
{
    SignList list;
    list.makeDefaultTable();
    SignList::SignEdit e;
    e.name = QString(11, QChar(0xD55C));                 // 22 bytes for a 20-byte field
    e.comIP = QStringLiteral("host.example.org.with.a.long.name");
    e.baudPort = QStringLiteral("12345678901");
    e.sizeCell = QStringLiteral("02 X 08");
    e.notice = QStringLiteral("n");
    // applyEdit cuts each text to its field width at a character boundary: the name to 10 Hangul
    // (20 bytes), the 33-character host to 30, the 11-digit port to 10.
    list.applyEdit(0, e);
    EXPECT_EQ(list.cell(0, SignList::ColName), QString(10, QChar(0xD55C)));
    EXPECT_EQ(list.cell(0, SignList::ColComIP).size(), 30);
    EXPECT_EQ(list.cell(0, SignList::ColBaudPort), QStringLiteral("1234567890"));
}

TEST(SignList, BrightnessTestData)
{
    SignListSettings s;
    // Worked bytes: 200 is C8; 5 is raised to 10, giving 0A; 300 is 0x12C and keeps its low byte
    // 2C; -1 is raised to 10. The hour "7 " becomes 07 and "13" becomes 0D.
    s.BrightR = {200, 5, 300, -1};
    s.btTime = {QStringLiteral("7 "), QStringLiteral("13"), QStringLiteral("x"), QString()};
    // Levels below 10 go out as 10; only the low byte is sent; hours are plain values.
    EXPECT_EQ(SignList::brightnessTestData(s), QByteArray::fromHex("C80A2C0A070D1218"));
}

// Where a reply cannot be told from another sign's: one line, one address,
// however the line is spelt. Each pair is named once.
TEST(SignList, SignsAnsweringAlikeOnOneLine)
{
    // A built-in English language gives the text of each reported pair.
    FLanguage english;
    english.loadBuiltIn(false, QString());
    const auto edit = [](quint8 kind, const char *name, const char *comIP, const char *baudPort, const char *boardNo) {
        SignList::SignEdit e;
        e.linkKind = kind;
        e.name = QString::fromLatin1(name);
        e.comIP = QString::fromLatin1(comIP);
        e.baudPort = QString::fromLatin1(baudPort);
        e.boardNo = QString::fromLatin1(boardNo);
        e.sizeCell = QStringLiteral("02 X 08");
        e.notice = QStringLiteral("n");
        return e;
    };
    const struct {
        const char *name;
        std::vector<SignList::SignEdit> signs;
        QStringList pairs;
    } rows[] = {
        {"serial, two addresses", {edit(lkSerial, "Hall", "COM1", "9600", "SignBoard03"),
                                   edit(lkSerial, "Lobby", "/dev/ttyS0", "9600", "SignBoard04")}, {}},
        {"serial, one address spelt two ways", {edit(lkSerial, "Hall", "com1", "9600", "SignBoard03"),
                                                edit(lkSerial, "Lobby", "/dev/./ttyS0", "9600", "SignBoard03")},
         {"Hall and Lobby: address 2 on /dev/ttyS0"}},
        {"serial, one address on two ports", {edit(lkSerial, "Hall", "COM1", "9600", "SignBoard03"),
                                              edit(lkSerial, "Lobby", "COM2", "9600", "SignBoard03")}, {}},
        {"TCP behind one endpoint", {edit(lkLan, "Hall", "localhost", "5000", "SignBoard01"),
                                     edit(lkLan, "Lobby", "127.0.0.1", "5000", "SignBoard01")},
         {"Hall and Lobby: localhost:5000"}},
        {"TCP, two endpoints", {edit(lkLan, "Hall", "127.0.0.1", "5000", "SignBoard01"),
                                edit(lkLan, "Lobby", "127.0.0.1", "5001", "SignBoard01")}, {}},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        SignList list;
        list.makeDefaultTable();
        // The first sign edits the default row and each later one is added first, so row i holds
        // sign i.
        for (int i = 0; i < int(row.signs.size()); ++i) {
            if (i > 0)
                list.addSign();
            list.applyEdit(i, row.signs[size_t(i)]);
        }
        // Compared as a whole list, so a pair reported twice or in both orders would fail.
        EXPECT_EQ(list.signsAnsweringAlike(english), row.pairs);
    }
}
