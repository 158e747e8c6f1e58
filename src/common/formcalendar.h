#pragma once

#include "common/setup.h"

#include <QDialog>
#include <QFont>

class QDateTimeEdit;

// Borderless popup with one date-or-time picker. The caller fills it with
// SetDateTime, places it, shows it modally and reads it back with GetDateTime;
// Tag is 1 when the user confirmed with Enter.
class TFormCalendar : public QDialog
{
    Q_OBJECT
public:
    // mainFont: the main window's font, which the popup and its picker take.
    explicit TFormCalendar(QWidget *owner = nullptr, const QFont &mainFont = QFont());

    void SetDateTime(const _STDateTime &record, bool timeMode);
    _STDateTime &GetDateTime(_STDateTime &record) const;

    // The value the popup falls back to when the record is not a valid date and time.
    static QDateTime invalidFallback();
    // Whether month, day (in the given year), hour and minute form a valid date and time.
    static bool isValidRecord(const _STDateTime &record, int year);

    int Tag = 0;
    QDateTimeEdit *DateTimePicker = nullptr;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void FormShow();
    bool m_timeMode = false;
};
