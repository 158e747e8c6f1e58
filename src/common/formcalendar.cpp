/*
 * Holds one date-or-time picker in a borderless dialog whose layout fits the picker exactly.
 * SetDateTime checks the record against the current year, and warns through the modal seam or a
 * message box when the record is not valid. It then sets the picker's value and display for date
 * or time. Showing sizes the picker from the value's text and gives it focus. Enter, caught on the
 * picker or the dialog, sets Tag to 1 and accepts; Escape rejects and leaves Tag as it was;
 * GetDateTime copies the picker's value back into the record.
 */
#include "common/formcalendar.h"

#include "common/modalseam.h"
#include "platform/clock.h"
#include "platform/codepage.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QDateTimeEdit>
#include <QKeyEvent>
#include <QMessageBox>
#include <QTextCharFormat>
#include <QVBoxLayout>

namespace {
const QString InvalidDateText = QStringLiteral("Invalid day, month, or year.");

int fontPoints(const QFont &font)
{
    if (font.pointSize() > 0)
        return font.pointSize();
    // Pixels are turned into points at 96 per inch, so 12 px gives 9; a font with neither size
    // gives 1.
    return std::max(1, font.pixelSize() * 72 / 96);
}
} // namespace

TFormCalendar::TFormCalendar(QWidget *owner, const QFont &mainFont)
    : QDialog(owner, Qt::Dialog | Qt::FramelessWindowHint)
{
    setFont(mainFont);

    DateTimePicker = new QDateTimeEdit(this);
    DateTimePicker->setObjectName(QStringLiteral("DateTimePicker"));
    DateTimePicker->setMinimumDate(QDate(1752, 9, 14));
    DateTimePicker->setDateTime(Clock::now());
    DateTimePicker->resize(100, 21);
    QPalette pal = DateTimePicker->palette();
    pal.setColor(QPalette::Base, pal.color(QPalette::ToolTipBase));
    DateTimePicker->setPalette(pal);
    // Filtered so the dialog sees Enter and Escape before the picker itself handles them.
    DateTimePicker->installEventFilter(this);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->addWidget(DateTimePicker);
}

QDateTime TFormCalendar::invalidFallback()
{
    return QDateTime(QDate(1899, 12, 30), QTime(0, 0));
}

bool TFormCalendar::isValidRecord(const _STDateTime &record, int year)
{
    // The year passed in decides the day, not the record's Year, so 29 February passes only in a
    // leap year.
    return QDate::isValid(year, record.Month, record.Day) && record.Hour <= 23 && record.Minute <= 59;
}

void TFormCalendar::SetDateTime(const _STDateTime &record, bool timeMode)
{
    // The record's own Year is ignored, and a valid record is placed in the current year.
    const int year = Clock::now().date().year();
    QDateTime value;
    if (isValidRecord(record, year)) {
        value = QDateTime(QDate(year, record.Month, record.Day), QTime(record.Hour, record.Minute));
    } else {
        value = invalidFallback();
        const MessageBoxRequest request =
            oneButtonBox(InvalidDateText, QStringLiteral("OK"), int(InvalidDateText.size()), 1);
        // A seam answer stands in for the box, so a test or an unattended run does not stop here;
        // the fallback value is shown either way.
        if (!ModalSeam::answerMessage(request)) {
            QMessageBox box(QMessageBox::Critical, QApplication::applicationName(), InvalidDateText, QMessageBox::Ok,
                            parentWidget());
            box.setTextFormat(Qt::PlainText);
            box.exec();
        }
    }

    m_timeMode = timeMode;
    if (timeMode) {
        DateTimePicker->setCalendarPopup(false);
        DateTimePicker->setTime(value.time());
        DateTimePicker->setDisplayFormat(QStringLiteral("AP h시 m분"));
        // Typing then starts on the hour.
        DateTimePicker->setCurrentSection(QDateTimeEdit::HourSection);
    } else {
        DateTimePicker->setDate(value.date());
        DateTimePicker->setDisplayFormat(QStringLiteral("M월 d일 dddd"));
        DateTimePicker->setCalendarPopup(true);
        // The popup calendar takes the same tooltip-coloured base as the picker and a sky-blue
        // header row.
        if (QCalendarWidget *calendar = DateTimePicker->calendarWidget()) {
            QPalette cp = calendar->palette();
            cp.setColor(QPalette::Base, cp.color(QPalette::ToolTipBase));
            calendar->setPalette(cp);
            QTextCharFormat header;
            header.setBackground(QColor(0xA6, 0xCA, 0xF0)); // sky blue
            calendar->setHeaderTextFormat(header);
        }
    }
}

_STDateTime &TFormCalendar::GetDateTime(_STDateTime &record) const
{
    const QDateTime value = DateTimePicker->dateTime();
    // Year is read from the picker's date rather than kept from the record; the same record is
    // returned so a caller can use the call in an expression.
    record.Year = quint16(value.date().year());
    record.Month = quint16(value.date().month());
    record.Day = quint16(value.date().day());
    record.Hour = quint16(value.time().hour());
    record.Minute = quint16(value.time().minute());
    return record;
}

void TFormCalendar::FormShow()
{
    // Width from the value written in the locale's own format, as the popup
    // always did; never narrower than the picker needs for its own text.
    const QLocale locale = DateTimePicker->locale();
    const QDateTime value = DateTimePicker->dateTime();
    const QString written = m_timeMode ? locale.toString(value.time(), QLocale::LongFormat)
                                       : locale.toString(value.date(), QLocale::ShortFormat);
    // The width counts CP949 bytes, so a Hangul syllable (two bytes) counts as two Latin letters.
    // For example, 10 bytes at 9 pt in date mode give 10 × 9 + 40 = 130 px.
    const int bytes = int(CodePage::toCp949(written).size());
    const int width = bytes * fontPoints(font()) + (m_timeMode ? 10 : 40);
    DateTimePicker->setFixedWidth(std::max(width, DateTimePicker->sizeHint().width()));
    // Because the layout is fixed to its contents, this resizes the dialog to the new picker
    // width.
    adjustSize();
}

void TFormCalendar::showEvent(QShowEvent *event)
{
    // Sized before the base show, so the dialog first appears at its final width.
    FormShow();
    QDialog::showEvent(event);
    DateTimePicker->setFocus(Qt::OtherFocusReason);
}

bool TFormCalendar::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == DateTimePicker && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Escape) {
            reject();
            return true;
        }
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // Only Enter sets Tag, so a caller can tell confirming from Escape or closing.
            Tag = 1;
            accept();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TFormCalendar::keyPressEvent(QKeyEvent *event)
{
    // Covers Enter when the key reaches the dialog rather than the picker.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        Tag = 1;
        accept();
        return;
    }
    QDialog::keyPressEvent(event); // Escape rejects
}
