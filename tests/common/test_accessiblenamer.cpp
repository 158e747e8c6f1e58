// What a screen reader hears of a control, read through the accessibility
// interfaces: a control's own text names it, its group only describes it, a
// symbol gets a spoken name, a drop-down is named by its label and never by
// its value, and repeated captions are told apart by their groups.
#include "common/accessiblenamer.h"
#include "common/buttonaccessible.h"
#include "common/checklistaccessible.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

QString spoken(QWidget *w, QAccessible::Text t = QAccessible::Name)
{
    QAccessibleInterface *face = QAccessible::queryAccessibleInterface(w);
    return face ? face->text(t) : QStringLiteral("<no interface>");
}

class AccessibleNamerTest : public ::testing::Test
{
protected:
    void SetUp() override { ButtonAccessible::install(); }
};

} // namespace

TEST_F(AccessibleNamerTest, ButtonsAreNamedByTheirOwnTextAndGroupsOnlyDescribe)
{
    QDialog window;
    auto *days = new QGroupBox(QStringLiteral("Day"), &window);
    auto *row = new QHBoxLayout(days);
    QList<QCheckBox *> boxes;
    for (const char *day : {"Mon", "Tue", "Sun"}) {
        boxes << new QCheckBox(QLatin1String(day), days);
        row->addWidget(boxes.last());
    }
    auto *apply = new QPushButton(QStringLiteral("&Apply"), days);
    row->addWidget(apply);
    // Symbols and letters: the tool tip is spoken; without one, the caption before it.
    auto *browse = new QPushButton(QStringLiteral("..."), &window);
    browse->setToolTip(QStringLiteral("Choose the file"));
    auto *bold = new QToolButton(&window);
    bold->setText(QStringLiteral("B"));
    bold->setToolTip(QStringLiteral("Bold"));
    bold->setCheckable(true);
    auto *layout = new QVBoxLayout(&window);
    layout->addWidget(days);
    layout->addWidget(browse);
    layout->addWidget(bold);

    AccessibleNamer::nameControls(&window);
    EXPECT_EQ(spoken(boxes[0]), QStringLiteral("Mon"));
    EXPECT_EQ(spoken(boxes[2]), QStringLiteral("Sun"));
    EXPECT_EQ(spoken(boxes[0], QAccessible::Description), QStringLiteral("Day"));
    EXPECT_EQ(spoken(apply), QStringLiteral("Apply"));
    EXPECT_EQ(spoken(browse), QStringLiteral("Choose the file"));
    EXPECT_EQ(spoken(bold), QStringLiteral("Bold"));

    // A toggle button reports its state whether it is on or off.
    QAccessibleInterface *face = QAccessible::queryAccessibleInterface(bold);
    EXPECT_EQ(face->role(), QAccessible::CheckBox);
    EXPECT_TRUE(face->state().checkable);
    EXPECT_FALSE(face->state().checked);
    face->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    EXPECT_TRUE(bold->isChecked());
    EXPECT_TRUE(face->state().checked);

    // A caption that changes is followed at the next naming.
    boxes[1]->setText(QStringLiteral("Di"));
    AccessibleNamer::nameControls(&window);
    EXPECT_EQ(spoken(boxes[1]), QStringLiteral("Di"));
}

TEST_F(AccessibleNamerTest, DropDownsAreNamedByTheirLabelNeverByTheirValue)
{
    QDialog window;
    auto *grid = new QGridLayout(&window);
    auto *caption = new QLabel(QStringLiteral("Power on :"), &window);
    auto *amPm = new QComboBox(&window);
    amPm->addItems({QStringLiteral("AM"), QStringLiteral("PM")});
    grid->addWidget(caption, 0, 0);
    grid->addWidget(amPm, 0, 1);
    // Named by a label that is its buddy, with nothing else to go by.
    auto *buddied = new QComboBox(&window);
    buddied->addItem(QStringLiteral("Front"));
    auto *signLabel = new QLabel(QStringLiteral("&Sign"), &window);
    signLabel->setBuddy(buddied);
    grid->addWidget(buddied, 1, 1);
    grid->addWidget(signLabel, 2, 1);
    // A form's own name is kept.
    auto *size = new QComboBox(&window);
    size->setEditable(true);
    size->addItem(QStringLiteral("12"));
    size->setAccessibleName(QStringLiteral("Font size"));
    grid->addWidget(size, 3, 1);

    AccessibleNamer::nameControls(&window);
    EXPECT_EQ(spoken(amPm), QStringLiteral("Power on :"));
    EXPECT_EQ(spoken(amPm, QAccessible::Value), QStringLiteral("AM"));
    amPm->setCurrentIndex(1);
    EXPECT_EQ(spoken(amPm), QStringLiteral("Power on :"));
    EXPECT_EQ(spoken(amPm, QAccessible::Value), QStringLiteral("PM"));
    EXPECT_EQ(spoken(buddied), QStringLiteral("Sign"));
    EXPECT_EQ(spoken(size), QStringLiteral("Font size"));
    EXPECT_EQ(spoken(size->lineEdit()), QStringLiteral("Font size")) << "the field that takes the focus";
    EXPECT_EQ(spoken(size, QAccessible::Value), QStringLiteral("12"));

    QAccessibleInterface *face = QAccessible::queryAccessibleInterface(size);
    EXPECT_EQ(face->role(), QAccessible::ComboBox);
    ASSERT_EQ(face->childCount(), 2);
    EXPECT_EQ(face->child(0)->object(), static_cast<QObject *>(size->view()));
    EXPECT_EQ(face->indexOfChild(face->child(1)), 1);
}

// The AT-SPI bridge does not pass a value on: the chosen entry is also the
// drop-down's text and the selected entry of its list, whoever set it and
// however it was filled.
TEST_F(AccessibleNamerTest, ADropDownsEntryIsItsTextAndItsListsSelection)
{
    QComboBox combo;
    combo.addItems({QStringLiteral("AM"), QStringLiteral("PM")});
    QAccessibleInterface *face = QAccessible::queryAccessibleInterface(&combo);
    ASSERT_NE(face->textInterface(), nullptr);
    auto selectedEntries = [&] {
        QStringList names;
        QAccessibleInterface *list = face->child(0);
        for (int i = 0; list && i < list->childCount(); ++i) {
            if (list->child(i)->state().selected)
                names << list->child(i)->text(QAccessible::Name);
        }
        return names;
    };
    EXPECT_EQ(face->textInterface()->text(0, face->textInterface()->characterCount()), QStringLiteral("AM"));
    EXPECT_EQ(selectedEntries(), QStringList{QStringLiteral("AM")});
    combo.setCurrentIndex(1);
    EXPECT_EQ(face->textInterface()->text(0, -1), QStringLiteral("PM"));
    EXPECT_EQ(selectedEntries(), QStringList{QStringLiteral("PM")});
    combo.setCurrentIndex(-1);
    EXPECT_TRUE(selectedEntries().isEmpty());
    EXPECT_EQ(face->textInterface()->characterCount(), 0);
    // Filled without signals: the list is put right when it is asked for.
    {
        const QSignalBlocker quiet(&combo);
        combo.clear();
        combo.addItems({QStringLiteral("Front"), QStringLiteral("Back")});
        combo.setCurrentIndex(1);
    }
    ASSERT_NE(face->child(0), nullptr);
    EXPECT_EQ(combo.view()->selectionModel()->selectedIndexes(), QModelIndexList{combo.model()->index(1, 0)});

    // Editable: the entry the typed text names, or none.
    combo.setEditable(true);
    combo.setCurrentIndex(0);
    combo.setEditText(QStringLiteral("Back"));
    EXPECT_EQ(face->textInterface()->text(0, -1), QStringLiteral("Back"));
    EXPECT_EQ(combo.view()->selectionModel()->selectedIndexes(), QModelIndexList{combo.model()->index(1, 0)});
    combo.setEditText(QStringLiteral("Side"));
    EXPECT_TRUE(combo.view()->selectionModel()->selectedIndexes().isEmpty());
}

TEST_F(AccessibleNamerTest, RepeatedCaptionsAreToldApartByTheirGroups)
{
    QDialog window;
    auto *layout = new QHBoxLayout(&window);
    QList<QSpinBox *> spins;
    QList<QPushButton *> buttons;
    for (const char *title : {"Serial", ""}) {
        auto *group = new QGroupBox(QLatin1String(title), &window);
        if (!*title)
            group->setAccessibleName(QStringLiteral("LAN"));
        auto *column = new QVBoxLayout(group);
        auto *grid = new QGridLayout;
        grid->addWidget(new QLabel(QStringLiteral("Board Name :"), group), 0, 0);
        spins << new QSpinBox(group);
        grid->addWidget(spins.last(), 0, 1);
        column->addLayout(grid);
        // A lone letter between two fields is no caption.
        auto *size = new QHBoxLayout;
        size->addWidget(new QLabel(QStringLiteral("Size :"), group));
        size->addWidget(new QSpinBox(group));
        size->addWidget(new QLabel(QStringLiteral("X"), group));
        spins << new QSpinBox(group);
        spins.last()->setToolTip(QStringLiteral("Rows"));
        size->addWidget(spins.last());
        column->addLayout(size);
        // Buttons with the same words on them.
        buttons << new QPushButton(QStringLiteral("&Apply"), group);
        column->addWidget(buttons.last());
        layout->addWidget(group);
    }
    auto *close = new QPushButton(QStringLiteral("Close"), &window);
    layout->addWidget(close);
    AccessibleNamer::nameControls(&window);
    EXPECT_EQ(spoken(spins[0]), QStringLiteral("Serial, Board Name :"));
    EXPECT_EQ(spoken(spins[2]), QStringLiteral("LAN, Board Name :"));
    EXPECT_EQ(spoken(spins[1]), QStringLiteral("Serial, Rows"));
    EXPECT_EQ(spoken(buttons[0]), QStringLiteral("Serial, Apply"));
    EXPECT_EQ(spoken(buttons[1]), QStringLiteral("LAN, Apply"));
    EXPECT_EQ(spoken(close), QStringLiteral("Close"));
    // Named again, the names do not grow; a changed caption is followed.
    buttons[1]->setText(QStringLiteral("Connect"));
    AccessibleNamer::nameControls(&window);
    EXPECT_EQ(spoken(spins[0]), QStringLiteral("Serial, Board Name :"));
    EXPECT_EQ(spoken(buttons[0]), QStringLiteral("Apply"));
    EXPECT_EQ(spoken(buttons[1]), QStringLiteral("Connect"));
}

// A tickable list marked after Qt made its own interface (as happens while a
// screen reader runs): the mark replaces it, Toggle ticks, and the entry a
// screen reader holds stays valid when its tick changes.
TEST_F(AccessibleNamerTest, ToggleOnATickableEntryTicksIt)
{
    QListWidget list;
    auto *item = new QListWidgetItem(QStringLiteral("A.lmx"), &list);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
    item->setCheckState(Qt::Unchecked);
    new QListWidgetItem(QStringLiteral("B.lmx"), &list);
    ASSERT_NE(QAccessible::queryAccessibleInterface(&list), nullptr); // Qt's own, made first
    CheckListAccessible::markCheckList(&list);

    QAccessibleInterface *face = QAccessible::queryAccessibleInterface(&list);
    ASSERT_NE(face, nullptr);
    EXPECT_EQ(face->role(), QAccessible::List);
    ASSERT_EQ(face->childCount(), 2);
    QAccessibleInterface *entry = face->child(0);
    EXPECT_EQ(entry->text(QAccessible::Name), QStringLiteral("A.lmx"));
    EXPECT_TRUE(entry->state().checkable);
    entry->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    EXPECT_EQ(item->checkState(), Qt::Checked);
    QAccessibleTableModelChangeEvent ticked(&list, QAccessibleTableModelChangeEvent::DataChanged);
    face->tableInterface()->modelChange(&ticked); // what the view says while a screen reader runs
    // The same entry, still valid, with its new state.
    EXPECT_EQ(face->child(0), entry);
    EXPECT_TRUE(entry->isValid());
    EXPECT_TRUE(entry->state().checked);
    // An entry without a tick is chosen by Toggle, as Qt does.
    QAccessibleInterface *plain = face->child(1);
    EXPECT_FALSE(plain->state().checkable);
    plain->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    EXPECT_TRUE(list.item(1)->isSelected());
    EXPECT_EQ(item->checkState(), Qt::Checked);
    // A row that goes renumbers the children.
    delete list.takeItem(0);
    QAccessibleTableModelChangeEvent removed(&list, QAccessibleTableModelChangeEvent::RowsRemoved);
    removed.setFirstRow(0);
    removed.setLastRow(0);
    face->tableInterface()->modelChange(&removed);
    ASSERT_EQ(face->childCount(), 1);
    EXPECT_EQ(face->child(0)->text(QAccessible::Name), QStringLiteral("B.lmx"));
}
