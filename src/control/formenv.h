#pragma once

#include "control/signcontrol.h"

#include <QDialog>

#include <memory>

class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QSpinBox;
class EnvWarningSender;

// The environment warning dialog: a yellow-dust or ozone warning issued or
// lifted, with the date and hour of the announcement, sent to one sign.
class TFormEnv : public QDialog
{
    Q_OBJECT
public:
    TFormEnv(QWidget *owner, const ControlContext &context);
    ~TFormEnv() override;

    void BitBtnOkClick();
    void SpeedButtonDateClick();

private:
    void buildDesign();
    void FormCreate();

    ControlContext m_context;
    std::unique_ptr<EnvWarningSender> m_sender;
    QComboBox *cbEnv = nullptr;
    QGroupBox *GroupBox1 = nullptr;
    // Each spin box shows its value padded ("2008", "03") and is what is sent.
    QSpinBox *UpDownYear = nullptr;
    QSpinBox *UpDownMonth = nullptr;
    QSpinBox *UpDownDate = nullptr;
    QSpinBox *UpDownHour = nullptr;
    QPushButton *SpeedButtonDate = nullptr;
    QLabel *Label1 = nullptr;
    QComboBox *ComboBox1 = nullptr;
    QPushButton *BitBtnOk = nullptr;
    QPushButton *BitBtnCancel = nullptr;
};
