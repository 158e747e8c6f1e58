/*
 * Shows a modal dialog that lists the caller's _STSchItem records that are frames and already
 * marked to send, and lets the user tick which of them to send. OK writes each row's tick back
 * into that record's Send flag. The caller calls SetRecords (and setScheduleName) first, then
 * showModal. FormShow rebuilds the list on every showing, and RowRecord maps each list row to its
 * record index. The records are borrowed, not copied, so they must stay alive until showModal
 * returns. Every ending passes through finish, which stores ResultYes or ResultCancel for
 * showModal to return.
 */
#include "schedule/formtransferoption.h"

#include "common/checklistaccessible.h"
#include "language/flanguage.h"
#include "platform/trim.h"
#include "schedule/stschitem.h"

#include <QApplication>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QVBoxLayout>

TFormTransferOption::TFormTransferOption(QWidget *owner, const FLanguage &language)
    : QDialog(owner)
{
    setObjectName(QStringLiteral("TFormTransferOption"));
    // A close box but no other title buttons; it, Alt+F4 and Escape are Cancel.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setWindowTitle(language.text(Caption::FormTransferOptionCaption));
    // With no owner, the dialog keeps the application's default font.
    if (owner)
        setFont(owner->window()->font());
    setFixedSize(453, 191);

    auto *layout = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    Label1 = new QLabel(language.text(Caption::FormTransferOptionLabel1), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    LabelSchedule = new QLabel(this);
    LabelSchedule->setObjectName(QStringLiteral("LabelSchedule"));
    top->addWidget(Label1);
    // The stretch factor gives the schedule name all the width the caption leaves.
    top->addWidget(LabelSchedule, 1);
    layout->addLayout(top);

    CheckListBoxFile = new QListWidget(this);
    CheckListBoxFile->setObjectName(QStringLiteral("CheckListBoxFile"));
    // A screen reader's Toggle on an entry ticks it, as Space does.
    CheckListAccessible::markCheckList(CheckListBoxFile);
    layout->addWidget(CheckListBoxFile, 1);

    auto *bottom = new QHBoxLayout;
    RadioButtonSelectAll = new QRadioButton(language.text(Caption::FormTransferOptionrbSelectAll), this);
    RadioButtonSelectAll->setObjectName(QStringLiteral("RadioButtonSelectAll"));
    RadioButtonUnselectAll = new QRadioButton(language.text(Caption::FormTransferOptionrbUnselectAll), this);
    RadioButtonUnselectAll->setObjectName(QStringLiteral("RadioButtonUnselectAll"));
    BitBtnOk = new QPushButton(language.text(Caption::FormServerDataTimeBtnSend), this);
    BitBtnOk->setObjectName(QStringLiteral("BitBtnOk"));
    // OK stays disabled until FormShow has listed at least one row.
    BitBtnOk->setEnabled(false);
    BCancel = new QPushButton(language.text(Caption::BtnCancel), this);
    BCancel->setObjectName(QStringLiteral("BCancel"));
    bottom->addWidget(RadioButtonSelectAll);
    bottom->addWidget(RadioButtonUnselectAll);
    bottom->addStretch();
    bottom->addWidget(BitBtnOk);
    bottom->addWidget(BCancel);
    layout->addLayout(bottom);

    // The row is looked up from the changed item; the handler itself does nothing, since ticks are
    // read only on OK.
    connect(CheckListBoxFile, &QListWidget::itemChanged, this,
            [this](QListWidgetItem *item) { CheckListBoxFileClickCheck(CheckListBoxFile->row(item)); });
    connect(RadioButtonSelectAll, &QRadioButton::clicked, this, &TFormTransferOption::RadioButtonSelectAllClick);
    connect(RadioButtonUnselectAll, &QRadioButton::clicked, this, &TFormTransferOption::RadioButtonUnselectAllClick);
    connect(BitBtnOk, &QPushButton::clicked, this, &TFormTransferOption::BitBtnOkClick);
    connect(BCancel, &QPushButton::clicked, this, &TFormTransferOption::BCancelClick);
}

void TFormTransferOption::SetRecords(_STSchItem *records, int count)
{
    Records = records;
    // A null array means no records whatever the count, and a negative count becomes 0.
    RecordCount = records ? std::max(0, count) : 0;
    RowRecord.clear();
    if (RecordCount > 0)
        RowRecord.reserve(RecordCount);
}

void TFormTransferOption::setScheduleName(const QString &path)
{
    // Only the last path component is shown: "/data/day.sch" shows "day.sch".
    LabelSchedule->setText(QFileInfo(path).fileName());
}

int TFormTransferOption::showModal()
{
    // Reset before exec so a result left over from an earlier showing cannot be returned; finish
    // overwrites it.
    m_result = ResultCancel;
    // exec's own return value is ignored: m_result carries 6 or 2, not Accepted or Rejected.
    exec();
    return m_result;
}

void TFormTransferOption::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    FormShow();
}

void TFormTransferOption::FormShow()
{
    // Signals are blocked so that clearing the list and adding unticked items fires no
    // itemChanged.
    CheckListBoxFile->blockSignals(true);
    CheckListBoxFile->clear();
    RowRecord.clear();
    for (int j = 0; j < RecordCount; ++j) {
        const _STSchItem &r = Records[j];
        // For example, with four records where only records 1 and 3 are frames with Send set, the
        // list gets two rows and RowRecord becomes {1, 3}.
        if (r.FileType != ftFrame || r.Send == 0)
            continue;
        auto *item = new QListWidgetItem(trimRight(r.FileName), CheckListBoxFile);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
        RowRecord.append(j);
    }
    CheckListBoxFile->blockSignals(false);
    if (RowRecord.isEmpty()) {
        // Nothing to choose from: the dialog ends at once.
        QTimer::singleShot(0, this, [this] { finish(ResultCancel); });
        return;
    }
    BitBtnOk->setEnabled(true);
}

void TFormTransferOption::CheckListBoxFileClickCheck(int)
{
    // The ticks are read when OK is pressed.
}

void TFormTransferOption::RadioButtonSelectAllClick()
{
    // Ticks every row on screen only; the records change only when OK is pressed.
    for (int i = 0; i < CheckListBoxFile->count(); ++i)
        CheckListBoxFile->item(i)->setCheckState(Qt::Checked);
}

void TFormTransferOption::RadioButtonUnselectAllClick()
{
    for (int i = 0; i < CheckListBoxFile->count(); ++i)
        CheckListBoxFile->item(i)->setCheckState(Qt::Unchecked);
}

void TFormTransferOption::BitBtnOkClick()
{
    // Both the row count and RowRecord bound the loop, and each index is checked against
    // RecordCount before Records is written.
    for (int i = 0; i < CheckListBoxFile->count() && i < RowRecord.size(); ++i) {
        const int j = RowRecord.at(i);
        if (j >= 0 && j < RecordCount)
            Records[j].Send = CheckListBoxFile->item(i)->checkState() == Qt::Checked ? 1 : 0;
    }
    finish(ResultYes);
}

void TFormTransferOption::BCancelClick()
{
    finish(ResultCancel);
}

void TFormTransferOption::finish(int result)
{
    m_result = result;
    // ResultYes maps to Accepted and anything else to Rejected, so exec returns as well.
    done(result == ResultYes ? QDialog::Accepted : QDialog::Rejected);
}

// Goes through finish rather than QDialog::reject, so m_result is set to ResultCancel as for the
// Cancel button.
void TFormTransferOption::reject()
{
    // Escape and the close box (QDialog's closeEvent) come here.
    BCancelClick();
}
