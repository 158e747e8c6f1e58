#pragma once

#include "schedule/scheduletimewindow.h"

#include <QDialog>
#include <array>
#include <functional>

class FLanguage;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QSpinBox;
class QToolButton;
struct _STDateTime;

// The date window of one schedule item: the weekdays it shows on, and the
// month, day and hour (12-hour form) it starts and stops showing. The caller
// fills it with LoadWindow, runs it modally and on OK reads Fields().
class TFormScheduleTime : public QDialog
{
    Q_OBJECT
public:
    TFormScheduleTime(QWidget *owner, const FLanguage &language);

    // Week mask (a set bit: that day not shown) and the start and end window
    // (month + day * 256 + hour * 65536; a 0 field shows the current value).
    void LoadWindow(quint8 weekMask, quint32 start, quint32 end);
    ScheduleTimeWindow::Fields Fields() const;

    // Runs the date picker on a record (date mode); true when the user
    // confirmed a date. Tests answer it; unset, the calendar opens under the
    // button.
    std::function<bool(_STDateTime &record, const QPoint &at)> pickDate;

private:
    struct Side {
        QSpinBox *month = nullptr;
        QSpinBox *day = nullptr;
        QSpinBox *hour = nullptr;
        QComboBox *amPm = nullptr;
        QToolButton *date = nullptr;
    };
    void buildControls(const FLanguage &language);
    void showSide(const Side &side, const ScheduleTimeWindow::Side &value);
    ScheduleTimeWindow::Side readSide(const Side &side) const;
    void dateButtonClick(const Side &side);
    void BitBtnOkClick();

    QGroupBox *GroupBoxPowerTime = nullptr;
    QGroupBox *GroupBox1 = nullptr;
    std::array<QCheckBox *, 7> CheckBox{};
    QLabel *LabelPowerOn = nullptr;
    QLabel *LabelPoweOff = nullptr;
    Side m_on;
    Side m_off;
    QPushButton *BitBtnOk = nullptr;
    QPushButton *BitBtnCancel = nullptr;
};
