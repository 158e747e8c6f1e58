// The main window's side of the schedule: the grid view on the session's
// schedule model, the panel's buttons on the list commands, the commands'
// seams (file dialogs, window, layout) and the sign selector.
#include "app/formmain.h"

#include "common/keyboardback.h"
#include "app/mainlayout.h"
#include "content/previewdriver.h"
#include "platform/codepage.h"
#include "schedule/schedulegrideditor.h"
#include "schedule/scheduletablemodel.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QToolButton>

void TFormMain::connectSchedule()
{
    Schedule &schedule = m_session->schedule();
    ScheduleCommands &commands = m_session->scheduleCommands();

    StringGrid->setModel(new ScheduleTableModel(schedule.Grid, StringGrid));
    // The view's current row is the grid's current row, both ways.
    connect(StringGrid->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &current) {
                if (current.isValid())
                    m_session->schedule().Grid.setCurrentRow(current.row() + 1);
            });
    connect(&schedule.Grid, &ScheduleGrid::currentRowChanged, this, &TFormMain::syncGridCurrentRow);
    connect(&schedule.Grid, &ScheduleGrid::reshaped, this, [this] {
        // Column 0 is as wide as its caption's bytes times the grid's font size.
        const QByteArray caption = CodePage::toCp949(m_session->language().text(Caption::FormMainGrid11));
        const QFontInfo font(StringGrid->font());
        const int size = font.pointSize() > 0 ? font.pointSize() : font.pixelSize() * 72 / 96;
        StringGrid->setColumnWidth(0, qMax(int(caption.size()) * size, 8));
        syncGridCurrentRow(m_session->schedule().Grid.currentRow());
        FormResize();
    });
    connect(&schedule.Grid, &ScheduleGrid::rowsInserted, this,
            [this] { syncGridCurrentRow(m_session->schedule().Grid.currentRow()); });

    connect(&schedule.Controls, &ScheduleControls::changed, this, &TFormMain::applyScheduleControls);

    const std::pair<QPushButton *, void (ScheduleCommands::*)()> buttons[] = {
        {BNew, &ScheduleCommands::BNewClick},       {BOpen, &ScheduleCommands::BOpenClick},
        {BSave, &ScheduleCommands::BSaveClick},     {BSaveAs, &ScheduleCommands::BSaveAsClick},
        {BClose, &ScheduleCommands::BCloseClick},   {BAdd, &ScheduleCommands::BAddClick},
        {BDelete, &ScheduleCommands::BDeleteClick}, {BUp, &ScheduleCommands::BUpClick},
        {BDown, &ScheduleCommands::BDownClick},     {BDupe, &ScheduleCommands::BDupeClick},
        {BModify, &ScheduleCommands::BModifyClick},
    };
    for (const auto &[button, command] : buttons)
        connect(button, &QPushButton::clicked, &commands, command);

    connect(SpeedButtonPlay, &QToolButton::toggled, this,
            [this](bool down) { m_session->schedule().Controls.PlayDown = down; });

    commands.seams.chooseFile = [this](const ModalSeam::FileRequest &r) { return chooseScheduleFile(r); };
    // Disabling the window takes the focus away: a save started from the
    // grid's keys leaves it on the grid.
    commands.seams.setWindowEnabled = [this](bool enabled) { m_focusWhileDisabled.setWindowEnabled(this, enabled); };
    commands.seams.layoutChanged = [this] { FormResize(); };
    commands.seams.resetPreviewStart = [this] {
        if (m_preview)
            m_preview->PreviewStartIndex = 0;
    };

    // The grid's shortcuts click the panel's buttons, so a key does what its
    // button could do now; while a transfer button is down they do nothing.
    m_gridEditor = new ScheduleGridEditor(
        StringGrid, schedule,
        [this](const QString &name) {
            if (auto *button = findChild<QAbstractButton *>(name))
                button->click();
        },
        this);
    m_gridEditor->keys().busy = [this] {
        return SpeedButtonSchTransfer->isChecked() || SpeedButtonFileTransfer->isChecked();
    };
    m_gridEditor->contentChoice().chooseFile = [this](const ModalSeam::FileRequest &r) {
        return chooseScheduleFile(r);
    };
    commands.seams.dropCellEditor = [this] { m_gridEditor->dropCellEditor(); };

    m_session->signSelector().boardSizeChanged = [this] {
        layOutBoardPanels();
        FormResize();
    };
    connect(cbSign, &QComboBox::activated, this, &TFormMain::cbSignClick);
    cbSign->installEventFilter(this);
}

void TFormMain::syncGridCurrentRow(int row)
{
    QItemSelectionModel *selection = StringGrid->selectionModel();
    if (!selection || row < 1 || row - 1 >= StringGrid->model()->rowCount())
        return;
    if (selection->currentIndex().row() == row - 1)
        return;
    const int column = qMax(1, selection->currentIndex().column());
    selection->setCurrentIndex(StringGrid->model()->index(row - 1, column), QItemSelectionModel::ClearAndSelect);
}

void TFormMain::applyScheduleControls()
{
    const ScheduleControls &controls = m_session->schedule().Controls;
    for (auto it = controls.enabledStates().cbegin(); it != controls.enabledStates().cend(); ++it) {
        // Each change of the states comes here; a search of the whole window
        // per name each time was most of the start-up's work. The controls
        // live as long as the window, so each name is looked up once.
        auto found = m_controlsByName.find(it.key());
        if (found == m_controlsByName.end()) {
            QObject *control = findChild<QWidget *>(it.key());
            if (!control)
                control = findChild<QAction *>(it.key());
            found = m_controlsByName.insert(it.key(), control);
        }
        if (auto *w = qobject_cast<QWidget *>(found->data()))
            w->setEnabled(it.value());
        else if (auto *a = qobject_cast<QAction *>(found->data()))
            a->setEnabled(it.value());
    }
    PanelSchName->setText(controls.title());
    // The grid is named by the schedule it shows, also after another is opened.
    StringGrid->setAccessibleName(controls.title());
    if (StringGrid->isHidden() == controls.gridVisible()) {
        StringGrid->setVisible(controls.gridVisible());
        FormResize();
    }
    pnKindName->setVisible(controls.kindNameVisible());
}

QString TFormMain::chooseScheduleFile(const ModalSeam::FileRequest &request)
{
    if (const std::optional<QString> answer = ModalSeam::answerFile(request))
        return *answer;
    const KeyboardBack back;
    if (request.save)
        return QFileDialog::getSaveFileName(this, request.title, request.folder + QLatin1Char('/') + request.suggestedName,
                                            request.filter);
    return QFileDialog::getOpenFileName(this, request.title, request.folder, request.filter);
}

void TFormMain::BNewClick()
{
    m_session->scheduleCommands().BNewClick();
}

void TFormMain::BCloseClick()
{
    m_session->scheduleCommands().BCloseClick();
}

void TFormMain::BSaveClick()
{
    m_session->scheduleCommands().BSaveClick();
}

void TFormMain::cbSignDropDown()
{
    m_signIndexBefore = cbSign->currentIndex();
    const SignSelector::Items items = m_session->signSelector().cbSignDropDown(cbSign->currentText(),
                                                                               cbSign->currentIndex());
    const QString shown = cbSign->currentText();
    const QSignalBlocker quiet(cbSign);
    cbSign->clear();
    cbSign->addItems(items.names);
    cbSign->setCurrentIndex(items.selected);
    if (items.selected < 0 && cbSign->isEditable())
        cbSign->setEditText(shown);
}

void TFormMain::cbSignClick(int index)
{
    const SignSelector::Pick pick = m_session->signSelector().cbSignClick(index, cbSign->itemText(index));
    if (pick == SignSelector::Pick::Cancelled) {
        // The unsaved schedule stays, and so does the sign it belongs to.
        const QSignalBlocker quiet(cbSign);
        cbSign->setCurrentIndex(m_signIndexBefore);
        return;
    }
    m_signIndexBefore = index;
}
