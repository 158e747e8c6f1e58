#pragma once

#include <QDialog>

class FLanguage;
class QLabel;
class QProgressBar;
class QPushButton;
class SignDataTransfer;

// The progress of a transfer: what is being sent, the total and the single
// file's share in percent, a busy bar while it runs, and Cancel. Modeless: the
// main window keeps running while it shows. Cancel, Escape and the close box
// all stop the transfer and hide the dialog.
class TFormTransfer : public QDialog
{
    Q_OBJECT
public:
    TFormTransfer(QWidget *owner, SignDataTransfer &transfer, const FLanguage &language);

    void BCancelClick();
    // Every way of closing the dialog ends here (the close box through
    // closeEvent, Escape directly): a running transfer is cancelled.
    void reject() override;
    // Takes the transfer's progress values; with raise the dialog shows again
    // and comes to the front.
    void showProgress(bool raise);

protected:
    void showEvent(QShowEvent *event) override;

private:
    SignDataTransfer &m_transfer;
    const FLanguage &m_language;

    QLabel *LabelSign = nullptr;
    QLabel *LabelName = nullptr;
    QLabel *Label6 = nullptr;
    QProgressBar *ProgressBar = nullptr;
    QLabel *LabelTotPercent = nullptr;
    QLabel *Label1 = nullptr;
    QProgressBar *ProgressBar1 = nullptr;
    QLabel *LabelTotalPacket = nullptr;
    QProgressBar *AnimateTransfer = nullptr;
    QPushButton *BCancel = nullptr;
};
