#pragma once

#include "common/modalseam.h"

#include <QDialog>

#include <functional>

class DataFileFeed;
class FLanguage;
class QLineEdit;
class QPushButton;
class QRadioButton;
struct _STSetup;

// The data time dialog: the polling period of the data file, automatic or
// manual polling, the data file itself and a send by hand.
class TFormGolfDataTime : public QDialog
{
    Q_OBJECT
public:
    TFormGolfDataTime(QWidget *owner, _STSetup &setup, const FLanguage &language, DataFileFeed &feed,
                      const QString &sysDir);

    void rgAutoClick();
    void BitBtnOkClick();
    void BtnSendClick();
    void SpeedButtonPathClick();

    // Asks for the data file (the main window's file dialog; tests answer it).
    std::function<QString(const ModalSeam::FileRequest &)> chooseFile;

private:
    void buildControls();
    void FormCreate();

    _STSetup &m_setup;
    const FLanguage &m_language;
    DataFileFeed &m_feed;
    QString m_sysDir;
    QLineEdit *Edit1 = nullptr;
    QRadioButton *rgAutoManual = nullptr;
    QRadioButton *rgAutoAuto = nullptr;
    QPushButton *BtnSend = nullptr;
    QLineEdit *LabeledEditPath = nullptr;
    QPushButton *SpeedButtonPath = nullptr;
    QPushButton *BitBtnOk = nullptr;
    QPushButton *BitBtnCancel = nullptr;
};
