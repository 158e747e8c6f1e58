// What a screen reader hears of the drop-downs, read over the real
// accessibility bus: Qt's bridge passes on less than QAccessible answers in
// the process, so the tree is read by a separate reader while the windows
// stay open. Runs inside tests/atspi/atspi_session.py (its own X display,
// session bus and accessibility bus), with LANG choosing the language (ctest
// runs it in both); elsewhere it is skipped.
#include "app/formmain.h"
#include "common/accessiblenamer.h"
#include "schedule/schedule.h"

#include <QAbstractItemView>
#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include "childcontrol.h"
#include "handmadeschedule.h"
#include "mainwindowfixture.h"
#include "whilemodal.h"
#include "support/testfiles.h"

#include <algorithm>
#include <functional>

namespace {

// The reader's output for the window titled `title`, once every name in
// `names` shows in it; an empty object (and a failure) when it never does.
// The event loop runs meanwhile: the program answers the reader's calls.
QJsonObject readOverBus(const QString &title, const QStringList &names)
{
    QProcess reader;
    reader.setProgram(qEnvironmentVariable("LUMOR_ATSPI_PYTHON"));
    reader.setArguments(QStringList{qEnvironmentVariable("LUMOR_ATSPI_TREE"),
                                    QString::number(QCoreApplication::applicationPid()), title}
                        + names);
    QEventLoop loop;
    QObject::connect(&reader, &QProcess::finished, &loop, &QEventLoop::quit);
    QObject::connect(&reader, &QProcess::errorOccurred, &loop, &QEventLoop::quit);
    // The reader gives up after 30 s on its own; this only guards a hung reader.
    QTimer::singleShot(90'000, &loop, [&reader] { reader.kill(); });
    reader.start();
    loop.exec();
    const QByteArray out = reader.readAllStandardOutput();
    if (reader.exitStatus() != QProcess::NormalExit || reader.exitCode() != 0) {
        ADD_FAILURE() << "reading \"" << title.toStdString() << "\" over the bus failed: "
                      << reader.readAllStandardError().toStdString();
        return {};
    }
    // LUMOR_ATSPI_DUMP=<folder> keeps what was read, one file per window.
    if (const QString dump = qEnvironmentVariable("LUMOR_ATSPI_DUMP"); !dump.isEmpty()) {
        QFile file(dump + QLatin1Char('/') + QString(title).replace(QLatin1Char('/'), QLatin1Char('_')) + QStringLiteral(".json"));
        if (file.open(QIODevice::WriteOnly))
            file.write(out);
    }
    return QJsonDocument::fromJson(out).object();
}

QList<QJsonObject> childrenOf(const QJsonObject &node)
{
    QList<QJsonObject> list;
    for (const QJsonValue &child : node.value(QLatin1String("children")).toArray())
        list.append(child.toObject());
    return list;
}

bool hasState(const QJsonObject &node, const char *state)
{
    return node.value(QLatin1String("states")).toArray().contains(QLatin1String(state));
}

// The first node (depth first) with this role and name.
std::optional<QJsonObject> findNode(const QJsonObject &node, const QString &role, const QString &name)
{
    if (node.value(QLatin1String("role")).toString() == role && node.value(QLatin1String("name")).toString() == name)
        return node;
    for (const QJsonObject &child : childrenOf(node)) {
        if (auto found = findNode(child, role, name))
            return found;
    }
    return std::nullopt;
}

// What a screen reader finds as a drop-down's chosen entry: the entries of
// its list marked selected, and the text it shows.
struct HeardEntry {
    QStringList selected;
    QString text;
};

HeardEntry heardEntry(const QJsonObject &combo)
{
    HeardEntry heard;
    heard.text = combo.value(QLatin1String("text")).toString();
    for (const QJsonObject &list : childrenOf(combo)) {
        if (list.value(QLatin1String("role")).toString() != QLatin1String("list"))
            continue;
        for (const QJsonObject &item : childrenOf(list)) {
            if (hasState(item, "selected"))
                heard.selected << item.value(QLatin1String("name")).toString();
        }
    }
    return heard;
}

QString describe(const HeardEntry &heard)
{
    return QStringLiteral("selected [%1], text \"%2\"").arg(heard.selected.join(QStringLiteral(", ")), heard.text);
}

// What a screen reader hears for a drop-down's entry: the entry's own name
// where it has one (a caption in one language, named in the other), else
// its text.
QString spokenEntry(const QComboBox *combo, const QString &shown)
{
    const int row = combo->findText(shown, Qt::MatchExactly);
    const QString named = row >= 0 ? combo->itemData(row, Qt::AccessibleTextRole).toString() : QString();
    return named.isEmpty() || combo->isEditable() ? shown : named;
}

// Every drop-down of the window that shows a chosen entry, read over the bus:
// its list has that entry selected and its text is that entry (an editable
// one: its text is what is typed, and the entry so named is selected). Returns how
// many were checked.
int expectEntriesHeard(QWidget &window, const QString &what)
{
    QList<QComboBox *> combos;
    QStringList names;
    for (QComboBox *combo : window.findChildren<QComboBox *>()) {
        if (!combo->isVisibleTo(&window) || combo->window() != &window || combo->currentIndex() < 0)
            continue;
        combos << combo;
        names << AccessibleNamer::spokenName(combo);
    }
    if (combos.isEmpty())
        return 0;
    const QJsonObject tree = readOverBus(AccessibleNamer::spokenName(&window), names);
    if (tree.isEmpty())
        return 0;
    for (qsizetype i = 0; i < combos.size(); ++i) {
        const std::optional<QJsonObject> node = findNode(tree, QStringLiteral("combo box"), names[i]);
        if (!node) {
            ADD_FAILURE() << what.toStdString() << ": no drop-down named \"" << names[i].toStdString() << "\"";
            continue;
        }
        const HeardEntry heard = heardEntry(*node);
        // What is typed into an editable one need not be an entry of its list:
        // then none is selected.
        const bool editable = combos[i]->isEditable();
        const QString shown = editable ? combos[i]->lineEdit()->text() : combos[i]->currentText();
        const QString entry = spokenEntry(combos[i], shown);
        const QStringList selected = combos[i]->findText(shown, Qt::MatchExactly) >= 0 ? QStringList{entry} : QStringList{};
        EXPECT_TRUE(heard.selected == selected && heard.text == entry)
            << what.toStdString() << ": \"" << names[i].toStdString() << "\" shows \"" << entry.toStdString()
            << "\", the bus gives " << describe(heard).toStdString();
    }
    return int(combos.size());
}

bool hasHangul(const QString &text)
{
    return std::any_of(text.begin(), text.end(), [](QChar c) {
        const char16_t u = c.unicode();
        return (u >= 0xAC00 && u <= 0xD7A3) || (u >= 0x3131 && u <= 0x318E) || (u >= 0x1100 && u <= 0x11FF);
    });
}

// The names and descriptions over the bus that have Korean in them, but for
// the user's own data: a drop-down's entries (sign names, font names), list
// and table entries (file names), what a text field holds.
void collectKorean(const QJsonObject &node, QStringList &found)
{
    const QString role = node.value(QLatin1String("role")).toString();
    for (const char *key : {"name", "description"}) {
        const QString text = node.value(QLatin1String(key)).toString();
        if (hasHangul(text))
            found << role + QStringLiteral(" \"") + text + QLatin1Char('"');
    }
    if (role == QLatin1String("combo box") || role == QLatin1String("list") || role == QLatin1String("table"))
        return;
    for (const QJsonObject &child : childrenOf(node))
        collectKorean(child, found);
}

// What a screen reader reads of the window in the language in use: in
// English no name with Korean in it but the user's data; in Korean the window
// is not read by an English title.
void expectReadInLanguage(QWidget &window, bool korean, const QString &what)
{
    const QString title = AccessibleNamer::spokenName(&window);
    const QJsonObject tree = readOverBus(title, {});
    if (tree.isEmpty())
        return;
    const QString heard = tree.value(QLatin1String("name")).toString();
    if (korean) {
        EXPECT_TRUE(heard.isEmpty() || hasHangul(heard)) << what.toStdString() << ": the window is read as \""
                                                         << heard.toStdString() << "\"";
        return;
    }
    QStringList found;
    collectKorean(tree, found);
    EXPECT_TRUE(found.isEmpty()) << what.toStdString() << ": " << found.join(QStringLiteral(", ")).toStdString();
}

bool onTheBus()
{
    return !qEnvironmentVariableIsEmpty("LUMOR_ATSPI_TREE") && QGuiApplication::platformName() == QLatin1String("xcb");
}

class AtspiBusTest : public MainWindowFixture, public ::testing::WithParamInterface<const char *>
{
protected:
    void SetUp() override
    {
        if (!onTheBus())
            GTEST_SKIP() << "runs inside tests/atspi/atspi_session.py (ctest -R AtspiBus)";
        MainWindowFixture::SetUp();
        // A list of signs, and a schedule that opens at start.
        QDir().mkpath(exeDir + QStringLiteral("Sys"));
        QFile::copy(QStringLiteral(LUMOR_FIXTURES_DIR "/signlist/three.Ssf"), exeDir + QStringLiteral("Sys/Lumor.Ssf"));
        writeAll(exeDir + QStringLiteral("Data/Image/pic.bmp"), "BM");
        writeAll(exeDir + QStringLiteral("Data/Sch/Week.Sch"), handMadeSchedule());
    }

    // multi: the sign selector shows (and a sign's own schedule opens). The
    // language is the one the program takes from LANG at start.
    TFormMain &start(bool multi)
    {
        writeAll(exeDir + QStringLiteral("lumor.ini"), QByteArray("[Main]\r\nFormWidth=2\r\nMulti=") + (multi ? "1" : "0")
                                                           + "\r\nLastSchName=" + exeDir.toUtf8() + "Data/Sch/Week.Sch\r\n");
        TFormMain &m = MainWindowFixture::start();
        if (multi)
            m.loadSignList();
        EXPECT_EQ(m.session().language().isKorean(), GetParam() == std::string("kor"))
            << "LANG=" << qgetenv("LANG").toStdString() << " does not start the program in " << GetParam();
        m.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&m));
        return m;
    }

    // Runs open(), which shows a modal window; its drop-downs are read over
    // the bus, then it is closed.
    static int visitModal(const QString &what, const std::function<void()> &open)
    {
        int checked = 0;
        whileModal(open, [&](QDialog &dialog) {
            checked = expectEntriesHeard(dialog, what);
            dialog.reject();
        });
        return checked;
    }
    static bool korean() { return GetParam() == std::string("kor"); }
};

} // namespace

TEST_P(AtspiBusTest, EveryDropDownsChosenEntryReachesTheScreenReader)
{
    TFormMain &m = start(true);
    int checked = expectEntriesHeard(m, QStringLiteral("main window"));
    for (const char *item : {"NPort", "NProgramSeting", "NWeatherSet", "NControl", "NPowerOnOff", "NEnt", "NPLCSet",
                             "NEnv", "NGolfColor"}) {
        QAction *action = ctl<QAction>(m, item);
        ASSERT_NE(action, nullptr);
        checked += visitModal(QLatin1String(item), [&] { action->trigger(); });
    }
    checked += visitModal(QStringLiteral("text editor"), [&] { ctl<QAbstractButton>(m, "BitBtnText")->click(); });
    // The sign selector, the program language and display type, AM/PM, the
    // emergency text's boxes, "Form :" at least.
    EXPECT_GE(checked, 15);
}

TEST_P(AtspiBusTest, TheGridsListsShowWithTheCellsEntryMarked)
{
    TFormMain &m = start(false);
    QApplication::setActiveWindow(&m);
    auto *view = ctl<QTableView>(m, "StringGrid");
    const ScheduleGrid &grid = m.session().schedule().Grid;
    // The first row: pic.bmp, Blink, speed 30.
    for (ColumnRole role : {ColumnRole::Item, ColumnRole::MainEffect, ColumnRole::Speed}) {
        const int column = grid.column(role);
        view->setCurrentIndex(view->model()->index(0, column));
        view->setFocus();
        QTest::keyClick(view, Qt::Key_Return);
        auto *list = m.findChild<QComboBox *>(QStringLiteral("CellComboBox"));
        ASSERT_NE(list, nullptr) << int(role);
        ASSERT_TRUE(QTest::qWaitFor([list] { return list->view()->isVisible(); })) << int(role);
        const QString entry = spokenEntry(list, list->currentText());
        EXPECT_FALSE(entry.isEmpty()) << int(role) << ": the list opens with nothing marked";
        const QString name = AccessibleNamer::spokenName(list);
        const QJsonObject tree = readOverBus(AccessibleNamer::spokenName(&m), {name});
        const std::optional<QJsonObject> node = findNode(tree, QStringLiteral("combo box"), name);
        ASSERT_TRUE(node) << int(role) << ": no list named \"" << name.toStdString() << "\" on the bus";
        const HeardEntry heard = heardEntry(*node);
        EXPECT_TRUE(heard.selected == QStringList{entry} && heard.text == entry)
            << int(role) << ": the list shows \"" << entry.toStdString() << "\", the bus gives "
            << describe(heard).toStdString();
        QTest::keyClick(list->view(), Qt::Key_Escape);
        ASSERT_TRUE(QTest::qWaitFor([&m] { return !m.findChild<QComboBox *>(QStringLiteral("CellComboBox")); }));
    }
}

TEST_P(AtspiBusTest, EveryWindowIsReadInTheLanguageInUse)
{
    TFormMain &m = start(true);
    for (int key : {Qt::Key_F3, Qt::Key_F6})
        m.ApplicationEvents1ShortCut(key); // the reset and form-send buttons
    expectReadInLanguage(m, korean(), QStringLiteral("main window"));
    for (const char *item : {"NPort", "NProgramSeting", "NWeatherSet", "NControl", "NPowerOnOff", "NEnt", "NPLCSet",
                             "NEnv", "NGolfColor", "NReceiveTime", "NAbout"}) {
        QAction *action = ctl<QAction>(m, item);
        ASSERT_NE(action, nullptr);
        whileModal([&] { action->trigger(); }, [&](QDialog &dialog) {
            expectReadInLanguage(dialog, korean(), QLatin1String(item));
            dialog.reject();
        });
    }
    for (const char *button : {"BitBtnText", "BitBtnCDMA"}) {
        whileModal([&] { ctl<QAbstractButton>(m, button)->click(); }, [&](QDialog &dialog) {
            expectReadInLanguage(dialog, korean(), QLatin1String(button));
            dialog.reject();
        });
    }
}

INSTANTIATE_TEST_SUITE_P(BothLanguages, AtspiBusTest, ::testing::Values("kor", "eng"),
                         [](const auto &info) { return std::string(info.param); });
