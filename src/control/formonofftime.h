#pragma once

#include "control/signcontrol.h"

#include <QDialog>

#include <array>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QSpinBox;
class QTimer;

// The power on/off times: the weekdays and the hour and minute of switching a
// sign on and off. Apply sends them and leaves the dialog open; the week mask
// and the parameter block change only when the sign has answered.
class TFormOnOffTime : public QDialog
{
    Q_OBJECT
public:
    TFormOnOffTime(QWidget *owner, const ControlContext &context);

    void LoadFromSetup(const _STSetup &setup);
    void BitBtnOkClick();
    void TimerTimer();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void buildControls();
    void FormCreate();
    void CheckBoxPowerTimeClick();
    // The AM/PM choice sets the hour's range: AM 0 to 11, PM 1 to 12.
    void amPmChange(QComboBox *amPm, QSpinBox *hour);
    // The hour arrows run 0 to 11 beside AM and 1 to 12 beside PM.
    void stepRangeFor(QComboBox *amPm, QSpinBox *hour);
    void showHour(int hour24, QComboBox *amPm, QSpinBox *hour);

    ControlContext m_ctx;
    SignControl m_control;

    QLabel *LabelDate = nullptr;
    QLabel *LabelTime = nullptr;
    QGroupBox *GroupBoxPowerTime = nullptr;
    QGroupBox *GroupBox1 = nullptr;
    std::array<QCheckBox *, 7> CheckBox{};
    QComboBox *ComboBoxOnAmPm = nullptr;
    QSpinBox *MaskEditOnHour = nullptr;
    QSpinBox *MaskEditOnMinute = nullptr;
    QComboBox *ComboBoxOffAmPm = nullptr;
    QSpinBox *MaskEditOffHour = nullptr;
    QSpinBox *MaskEditOffMinute = nullptr;
    QCheckBox *CheckBoxPowerTime = nullptr;
    QLabel *Label14 = nullptr;
    QComboBox *CBDisplay = nullptr;
    QPushButton *BitBtnOk = nullptr;
    QPushButton *BitBtnCancel = nullptr;
    QTimer *Timer = nullptr;
};
