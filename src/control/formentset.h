#pragma once

#include "control/signcontrol.h"

#include <QDialog>

#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class EmergencyTextSender;
struct EntSetInput;

// The emergency text dialog: one text with a colour digit per character and
// eleven display parameters, sent to the configured sign as an emergency text
// ('T') or as one of its numbered normal texts ('S').
class TFormEntSet : public QDialog
{
    Q_OBJECT
public:
    // sysFolder: the program folder's "Sys", where the user-font files lie.
    TFormEntSet(QWidget *owner, const ControlContext &context, const QString &sysFolder);
    ~TFormEntSet() override;

    void cbEntClick();
    void DataSendClick();
    void BitBtnOkClick();
    void bTimeCheckClick();
    void bFNDSendClick();
    void FormSendClick();

private:
    void buildDesign();
    void FormCreate();
    EntSetInput input() const;

    ControlContext m_context;
    QString m_sysFolder;
    std::unique_ptr<EmergencyTextSender> m_sender;

    QLabel *Label2 = nullptr;
    QLabel *Label3 = nullptr;
    QLabel *Label4 = nullptr;
    QLabel *Label11 = nullptr;
    QComboBox *cbYScreenPos = nullptr;
    QComboBox *cbDispEffect = nullptr;
    QComboBox *cbRepeatCnt = nullptr;
    QComboBox *cbFontSize = nullptr;
    QComboBox *cbDispKind = nullptr;
    QComboBox *cbLModuleCnt = nullptr;
    QComboBox *cbRModuleCnt = nullptr;
    QComboBox *cbLImageData = nullptr;
    QComboBox *cbRImageData = nullptr;
    QComboBox *cbLREffect = nullptr;
    QComboBox *cbMainEffect = nullptr;
    QComboBox *cbSpeed = nullptr;
    QComboBox *cbDelay = nullptr;
    QComboBox *cbModulePos = nullptr;
    QLineEdit *eData = nullptr;
    QLineEdit *eColor = nullptr;
    QLineEdit *eUserFont = nullptr;
    QLineEdit *eTimeCheck = nullptr;
    QLineEdit *eFNDData = nullptr;
    QCheckBox *cbEnt = nullptr;
    QCheckBox *cbBlockAdd = nullptr;
    QPushButton *DataSend = nullptr;
    QPushButton *BitBtnOk = nullptr;
    QPushButton *FormSend = nullptr;
    QPushButton *bTimeCheck = nullptr;
    QPushButton *bFNDSend = nullptr;
};
