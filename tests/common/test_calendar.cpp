/*
 * Checks TFormCalendar, the popup that edits a _STDateTime record either as a date or as a time.
 * SetDateTime loads a record and checks it, and GetDateTime writes the picker's value back. exec
 * runs the popup modally, and Tag then tells whether it was confirmed. The fixture pins the clock,
 * since the year comes from it rather than from the record. It also catches message boxes through
 * ModalSeam, so an invalid record can be seen without a real box.
 */
#include "common/formcalendar.h"
#include "common/modalseam.h"
#include "platform/clock.h"

#include <QApplication>
#include <QDateTimeEdit>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

_STDateTime record(int month, int day, int hour, int minute)
{
    _STDateTime r;
    r.Year = 1990; // ignored on the way in
    r.Month = quint16(month);
    r.Day = quint16(day);
    r.Hour = quint16(hour);
    r.Minute = quint16(minute);
    // Out of range on purpose, so a test can tell whether GetDateTime writes the weekday.
    r.WeekDay = 99;
    return r;
}

class CalendarTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ModalSeam::reset();
        Clock::setOverride([this] { return now; });
        // Records each message text instead of showing a box.
        ModalSeam::setMessageAnswerer([this](const MessageBoxRequest &r) {
            messages << r.text;
            return 6;
        });
    }
    void TearDown() override
    {
        Clock::reset();
        ModalSeam::reset();
    }

    QDateTime now = QDateTime(QDate(2024, 6, 10), QTime(8, 30));
    QStringList messages;
};

TEST_F(CalendarTest, ValidityOfTheRecord)
{
    const struct {
        int year, month, day, hour, minute;
        bool valid;
    } rows[] = {
        {2024, 2, 29, 0, 0, true},   // leap year
        {2023, 2, 29, 0, 0, false},  // other year
        {2024, 2, 30, 0, 0, false},
        {2024, 4, 31, 0, 0, false},
        {2024, 12, 31, 23, 59, true},
        {2024, 1, 1, 24, 0, false},
        {2024, 1, 1, 0, 60, false},
        {2024, 0, 1, 0, 0, false},
        {2024, 13, 1, 0, 0, false},
        {2024, 1, 0, 0, 0, false},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(testing::Message() << r.year << "-" << r.month << "-" << r.day << " " << r.hour << ":" << r.minute);
        // Only the clock's year matters here: with 2024 the record 2/29 is valid, with 2023 it is
        // not.
        now = QDateTime(QDate(r.year, 6, 10), QTime(8, 30));
        messages.clear();
        TFormCalendar form;
        form.SetDateTime(record(r.month, r.day, r.hour, r.minute), false);
        EXPECT_EQ(messages.size(), r.valid ? 0 : 1);
        if (!r.valid) {
            EXPECT_EQ(messages.value(0), QStringLiteral("Invalid day, month, or year."));
            // An invalid record leaves the picker at 1899-12-30, not at the clock's date.
            EXPECT_EQ(form.DateTimePicker->date(), QDate(1899, 12, 30));
        } else {
            EXPECT_EQ(form.DateTimePicker->date(), QDate(r.year, r.month, r.day));
        }
    }
}

TEST_F(CalendarTest, DateModeOpensInTheCurrentYear)
{
    TFormCalendar form;
    // A fixed locale makes the picker's text the same on any system.
    form.DateTimePicker->setLocale(QLocale(QLocale::Korean, QLocale::SouthKorea));
    form.SetDateTime(record(3, 1, 0, 0), false);
    EXPECT_EQ(form.DateTimePicker->text(), QStringLiteral("3월 1일 금요일"));
    _STDateTime out = record(0, 0, 0, 0);
    form.GetDateTime(out);
    EXPECT_EQ(out.Year, 2024);
    EXPECT_EQ(out.Month, 3);
    EXPECT_EQ(out.Day, 1);
    EXPECT_EQ(out.WeekDay, 99); // not filled
}

TEST_F(CalendarTest, TimeModeShowsMarkerHourAndMinute)
{
    TFormCalendar form;
    form.DateTimePicker->setLocale(QLocale(QLocale::Korean, QLocale::SouthKorea));
    form.SetDateTime(record(1, 1, 15, 5), true);
    EXPECT_EQ(form.DateTimePicker->text(), QStringLiteral("오후 3시 5분"));
    _STDateTime out = record(0, 0, 0, 0);
    form.GetDateTime(out);
    EXPECT_EQ(out.Hour, 15);
    EXPECT_EQ(out.Minute, 5);
    EXPECT_TRUE(form.windowFlags() & Qt::FramelessWindowHint);
}

// Shows the popup modally and presses key on its picker once it is up.
int runWithKey(TFormCalendar &form, Qt::Key key, bool *closed)
{
    // Fires only once exec has started its event loop, so the key reaches the picker that is on
    // screen.
    QTimer::singleShot(0, [&form, key] { QTest::keyClick(form.DateTimePicker, key); });
    QTimer guard;
    guard.setSingleShot(true);
    bool timedOut = false;
    // If the key does not end the dialog, the guard closes it after ten seconds, so the test fails
    // instead of hanging.
    QObject::connect(&guard, &QTimer::timeout, [&] {
        timedOut = true;
        form.done(0);
    });
    guard.start(10000);
    form.exec();
    *closed = !timedOut;
    // Tag is 1 after Enter and 0 after Escape, as the test below expects.
    return form.Tag;
}

TEST_F(CalendarTest, EnterConfirmsAndEscapeCancels)
{
    bool closed = false;
    {
        TFormCalendar form;
        form.SetDateTime(record(5, 5, 10, 0), false);
        EXPECT_EQ(runWithKey(form, Qt::Key_Return, &closed), 1);
        EXPECT_TRUE(closed);
    }
    {
        TFormCalendar form;
        form.SetDateTime(record(5, 5, 10, 0), true);
        EXPECT_EQ(runWithKey(form, Qt::Key_Escape, &closed), 0);
        EXPECT_TRUE(closed);
    }
}

} // namespace
