/*
 * Builds a modeless progress dialog over a SignDataTransfer it only refers to, and copies that
 * transfer's state into labels and two percent bars. The constructor lays out the widgets once. It
 * then connects the transfer's progressChanged signal to showProgress and calls showProgress once
 * without raising, so the labels hold current values before the dialog is ever shown. showProgress
 * reads the transfer's fields itself each time rather than taking them as arguments. Cancel,
 * Escape and the close box all reach reject, which cancels the transfer, retitles the window and
 * hides it.
 */
#include "schedule/formtransfer.h"

#include "language/flanguage.h"
#include "schedule/signdatatransfer.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

TFormTransfer::TFormTransfer(QWidget *owner, SignDataTransfer &transfer, const FLanguage &language)
    : QDialog(owner)
    , m_transfer(transfer)
    , m_language(language)
{
    setObjectName(QStringLiteral("TFormTransfer"));
    setModal(false);
    setFixedSize(481, 252);
    setWindowTitle(language.text(Caption::FormTransferCaption1));

    auto *layout = new QVBoxLayout(this);
    LabelSign = new QLabel(this);
    LabelSign->setObjectName(QStringLiteral("LabelSign"));
    // Starts hidden; showProgress shows it only while the transfer's SignLabel is non-empty.
    LabelSign->hide();
    LabelName = new QLabel(QStringLiteral("FrameFile Data"), this);
    LabelName->setObjectName(QStringLiteral("LabelName"));
    QFont bold = LabelName->font();
    bold.setBold(true);
    LabelName->setFont(bold);
    // The busy bar stands in for a file-copy animation: it moves for as long
    // as the dialog lives.
    AnimateTransfer = new QProgressBar(this);
    AnimateTransfer->setObjectName(QStringLiteral("AnimateTransfer"));
    // A range of 0 to 0 makes QProgressBar show a moving busy indicator instead of a value.
    AnimateTransfer->setRange(0, 0);
    AnimateTransfer->setTextVisible(false);
    AnimateTransfer->setMaximumHeight(12);
    layout->addWidget(LabelSign);
    layout->addWidget(LabelName);
    layout->addWidget(AnimateTransfer);

    auto *grid = new QGridLayout;
    // Each percent bar runs from 0 to 100 with its own text hidden, since the number is shown in
    // the label to its right.
    auto bar = [this](const char *name) {
        auto *b = new QProgressBar(this);
        b->setObjectName(QLatin1String(name));
        b->setRange(0, 100);
        b->setValue(0);
        b->setTextVisible(false);
        return b;
    };
    Label6 = new QLabel(language.text(Caption::FormTransferLabel1), this);
    Label6->setObjectName(QStringLiteral("Label6"));
    ProgressBar = bar("ProgressBar");
    LabelTotPercent = new QLabel(QStringLiteral("0%"), this);
    LabelTotPercent->setObjectName(QStringLiteral("LabelTotPercent"));
    Label1 = new QLabel(language.text(Caption::FormTransferLabel2), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    ProgressBar1 = bar("ProgressBar1");
    LabelTotalPacket = new QLabel(QStringLiteral("0%"), this);
    LabelTotalPacket->setObjectName(QStringLiteral("LabelTotalPacket"));
    // A fixed minimum width and right alignment keep the percent column steady as the text grows
    // from "0%" to "100%".
    for (QLabel *l : {LabelTotPercent, LabelTotalPacket}) {
        l->setMinimumWidth(40);
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    }
    // Captions span both columns; each bar sits in column 0 with its percent label beside it in
    // column 1.
    grid->addWidget(Label6, 0, 0, 1, 2);
    grid->addWidget(ProgressBar, 1, 0);
    grid->addWidget(LabelTotPercent, 1, 1);
    grid->addWidget(Label1, 2, 0, 1, 2);
    grid->addWidget(ProgressBar1, 3, 0);
    grid->addWidget(LabelTotalPacket, 3, 1);
    layout->addLayout(grid);
    // Bars are read out by their captions (the busy bar by what it shows).
    ProgressBar->setAccessibleName(Label6->text());
    ProgressBar1->setAccessibleName(Label1->text());
    AnimateTransfer->setAccessibleName(language.text(Caption::FormTransferCaption3));
    layout->addStretch();

    BCancel = new QPushButton(language.text(Caption::BtnCancel), this);
    BCancel->setObjectName(QStringLiteral("BCancel"));
    // Without auto-default, Enter does not press Cancel and so cannot stop the transfer by
    // accident.
    BCancel->setAutoDefault(false);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BCancel);
    layout->addLayout(buttons);
    connect(BCancel, &QPushButton::clicked, this, &TFormTransfer::BCancelClick);

    // m_transfer is a reference, so the transfer must outlive this dialog; the connection ends
    // when the dialog is destroyed.
    connect(&transfer, &SignDataTransfer::progressChanged, this, &TFormTransfer::showProgress);
    // Fills the labels from the transfer's current values without showing the dialog.
    showProgress(false);
}

void TFormTransfer::showProgress(bool raise)
{
    // Each percent is converted to int once, so the bar and its label always show the same number.
    const int total = int(m_transfer.TransferTotalPercent);
    const int file = int(m_transfer.TransferFilePercent);
    LabelSign->setVisible(!m_transfer.SignLabel.isEmpty());
    LabelSign->setText(m_language.text(Caption::FormSignInputLabel3) + QLatin1Char(' ') + m_transfer.SignLabel);
    LabelName->setText(m_transfer.LabelName);
    ProgressBar->setValue(total);
    LabelTotPercent->setText(QString::number(total) + QLatin1Char('%'));
    ProgressBar1->setValue(file);
    LabelTotalPacket->setText(QString::number(file) + QLatin1Char('%'));
    // After Cancel, a late progress signal still updates the labels but never brings the hidden
    // dialog back.
    if (raise && !m_transfer.cancelled()) {
        show();
        QDialog::raise();
    }
}

void TFormTransfer::BCancelClick()
{
    reject();
}

void TFormTransfer::showEvent(QShowEvent *event)
{
    // Every showing retitles the window to Caption3, replacing whatever title a previous reject
    // left.
    setWindowTitle(m_language.text(Caption::FormTransferCaption3));
    QDialog::showEvent(event);
}

void TFormTransfer::reject()
{
    m_transfer.cancel(); // nothing to do once the transfer has ended
    // The Caption2 title stays on the hidden dialog until the next showEvent.
    setWindowTitle(m_language.text(Caption::FormTransferCaption2));
    QDialog::reject();
}
