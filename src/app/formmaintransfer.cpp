// The main window's side of a transfer: the two transfer buttons on their
// requests, the options and progress dialogs, and the window held while a
// transfer runs (every other command, the menu and the close wait for it).
#include "app/formmain.h"

#include "content/previewdriver.h"
#include "control/datafilefeed.h"
#include "control/transfercommands.h"
#include "schedule/formtransfer.h"
#include "schedule/formtransferoption.h"
#include "schedule/signdatatransfer.h"

#include <QComboBox>
#include <QMenuBar>
#include <QPushButton>
#include <QTableView>
#include <QToolButton>

void TFormMain::connectTransfer()
{
    Session &s = *m_session;
    m_transfer = std::make_unique<SignDataTransfer>(s.schedule(), s.protocol());
    m_transferCommands = std::make_unique<TransferCommands>(s.schedule(), s.scheduleCommands(), *m_transfer,
                                                            s.protocol(), s.links(), s.signList(), s.setup());

    connect(m_transfer.get(), &SignDataTransfer::started, this, [this] {
        delete TransferForm;
        TransferForm = new TFormTransfer(this, *m_transfer, m_session->language());
        TransferForm->move(geometry().center() - TransferForm->rect().center());
        TransferForm->show();
    });
    connect(m_transfer.get(), &SignDataTransfer::previewReset, this, [this] {
        if (m_preview)
            m_preview->PreviewIndex = 0;
    });

    TransferCommands::Seams &seams = m_transferCommands->seams;
    seams.chooseAnimations = [this](_STSchItem *records, int count) {
        TFormTransferOption form(this, m_session->language());
        form.SetRecords(records, count);
        // The file that goes out: after "No" at the save question, Lumor.Sch.
        form.setScheduleName(m_transfer->scheduleFile());
        return form.showModal();
    };
    seams.leaveBoardView = [this] {
        if (SpeedButtonLEDScreen->isChecked())
            SpeedButtonLEDScreen->click(); // released, and board view ends
    };
    seams.setBusy = [this](bool busy, bool keepTransferOff) { setTransferBusy(busy, keepTransferOff); };
    seams.closeProgress = [this] {
        if (TransferForm) {
            TransferForm->close();
            delete TransferForm;
        }
    };

    connect(SpeedButtonSchTransfer, &QToolButton::clicked, this, &TFormMain::SpeedButtonSchTransferClick);
    connect(SpeedButtonFileTransfer, &QToolButton::clicked, this, &TFormMain::SpeedButtonFileTransferClick);
}

void TFormMain::SpeedButtonSchTransferClick()
{
    if (SpeedButtonSchTransfer->isChecked())
        runTransfer(false);
}

void TFormMain::SpeedButtonFileTransferClick()
{
    if (SpeedButtonFileTransfer->isChecked())
        runTransfer(true);
}

void TFormMain::runTransfer(bool animations)
{
    QToolButton *own = animations ? SpeedButtonFileTransfer : SpeedButtonSchTransfer;
    if (m_transferCommands->running()) {
        own->setChecked(false);
        return;
    }
    m_transferCommands->run(animations ? TransferCommands::Kind::Animation : TransferCommands::Kind::Schedule,
                            cbSign->currentIndex());
    own->setChecked(false);
}

void TFormMain::setTransferBusy(bool busy, bool keepTransferOff)
{
    // The data feeds wait for the link while the transfer holds it.
    m_session->setTransferRunning(busy);
    // The data-file timer rests meanwhile and runs again as the settings say.
    m_session->dataFileFeed().setTimerOn(!busy && m_session->setup().ReceiveAuto);
    // Everything that could send, open or change what is being sent waits.
    for (QWidget *w : std::initializer_list<QWidget *>{menuBar(), PanelView, PanelEdit, PanelControl, PanelSchButton,
                       cbSign, StringGrid, BitBtnText, BtnGrapic,
                       BtnFrame, BitBtnCDMA})
        w->setEnabled(!busy);
    if (busy) {
        SpeedButtonPreview->setEnabled(false);
        SpeedButtonSchTransfer->setEnabled(false);
        SpeedButtonFileTransfer->setEnabled(false);
        return;
    }
    SpeedButtonPreview->setEnabled(true);
    SpeedButtonLEDScreen->setEnabled(true);
    SpeedButtonSchTransfer->setEnabled(!keepTransferOff);
    SpeedButtonFileTransfer->setEnabled(!keepTransferOff);
}

bool TFormMain::askCancelTransfer()
{
    if (!m_transferCommands || !m_transferCommands->running())
        return true;
    const bool korean = m_session->language().isKorean();
    const QString question = korean ? QStringLiteral("전송 중입니다. 전송을 취소하겠습니까?")
                                    : QStringLiteral("A transfer is running. Cancel it?");
    if (ShowMessageBox(boxedText(question),
                       m_session->language().messageButton(1), m_session->language().messageButton(2), QString(),
                       int(question.size()) + 4, 3, 2)
        == MbFirst)
        m_transfer->cancel();
    return false;
}
