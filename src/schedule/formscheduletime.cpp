/*
 * A modal dialog for an item's weekday set and its start and stop month, day and 12-hour time.
 * LoadWindow turns the stored week mask and window through ScheduleTimeWindow::load into fields
 * and shows them; Fields reads the controls back into the same form. Each side's date button opens
 * a picker that can replace month and day. OK commits any typed text and closes only when
 * ScheduleTimeWindow::valid accepts the fields.
 */
#include "schedule/formscheduletime.h"

#include "common/formcalendar.h"
#include "common/objectname.h"
#include "common/paddedspinbox.h"
#include "common/setup.h"
#include "language/flanguage.h"
#include "platform/clock.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Two digits with a leading zero; stepping past an end wraps to the other, and
// a field left out of range falls back to its previous value.
PaddedSpinBox *twoDigitBox(int minimum, int maximum, QWidget *parent)
{
    // The third argument is the digit count, giving two-digit fields.
    auto *box = new PaddedSpinBox(minimum, maximum, 2, parent);
    box->setCorrectionMode(QAbstractSpinBox::CorrectToPreviousValue);
    return box;
}

} // namespace

TFormScheduleTime::TFormScheduleTime(QWidget *owner, const FLanguage &language)
    : QDialog(owner)
{
    setObjectName(QStringLiteral("FormScheduleTime"));
    buildControls(language);
}

void TFormScheduleTime::buildControls(const FLanguage &L)
{
    setWindowTitle(L.text(Caption::FormScheduleTimeCaption));
    auto *main = new QVBoxLayout(this);

    GroupBoxPowerTime = named(new QGroupBox(this), QStringLiteral("GroupBoxPowerTime"));
    auto *power = new QVBoxLayout(GroupBoxPowerTime);
    GroupBox1 = named(new QGroupBox(L.text(Caption::FormOnOffTimegbDate), GroupBoxPowerTime), QStringLiteral("GroupBox1"));
    auto *days = new QGridLayout(GroupBox1);
    // Seven day boxes in a grid four wide: d / 4 is the row, d % 4 the column, so d = 5 sits in
    // row 1, column 1. Their object names count from 1.
    for (int d = 0; d < 7; ++d) {
        CheckBox[size_t(d)] = named(new QCheckBox(L.numbered(CaptionFamily::FormOnOffTimecbDateItem, d + 1), GroupBox1),
                                    QStringLiteral("CheckBox%1").arg(d + 1));
        days->addWidget(CheckBox[size_t(d)], d / 4, d % 4);
    }
    power->addWidget(GroupBox1);

    // Builds one line of controls for the On or Off side, filling the given Side and label through
    // their references.
    auto side = [&](Caption caption, const QString &prefix, Side &s, QLabel *&label) {
        auto *line = new QHBoxLayout;
        label = new QLabel(L.text(caption), GroupBoxPowerTime);
        line->addWidget(label, 1);
        s.month = named(twoDigitBox(1, 12, GroupBoxPowerTime), QStringLiteral("MaskEdit%1Month").arg(prefix));
        // The day accepts 1..31 whatever the month; a day the month lacks is left to
        // ScheduleTimeWindow::valid.
        s.day = named(twoDigitBox(1, 31, GroupBoxPowerTime), QStringLiteral("MaskEdit%1Date").arg(prefix));
        s.date = named(new QToolButton(GroupBoxPowerTime), QStringLiteral("SpeedButtonPower%1Date").arg(prefix));
        s.date->setText(QStringLiteral("..."));
        s.date->setToolTip(L.text(caption) + QStringLiteral(": ") + L.either("choose the date", "날짜 선택"));
        s.amPm = named(new QComboBox(GroupBoxPowerTime), QStringLiteral("ComboBox%1AmPm").arg(prefix));
        s.amPm->addItems({QStringLiteral("AM"), QStringLiteral("PM")});
        s.hour = named(twoDigitBox(1, 12, GroupBoxPowerTime), QStringLiteral("MaskEdit%1Hour").arg(prefix));
        const std::pair<QWidget *, const char *> named_[] = {
            {s.month, " M"}, {s.day, " D"}, {s.amPm, " AM/PM"}, {s.hour, " H"}};
        // Each control gets the side's caption plus its unit as its screen-reader name.
        for (const auto &[control, unit] : named_)
            control->setAccessibleName(L.text(caption) + QLatin1String(unit));
        line->addWidget(s.month);
        line->addWidget(new QLabel(QStringLiteral("M"), GroupBoxPowerTime));
        line->addWidget(s.day);
        line->addWidget(new QLabel(QStringLiteral("D"), GroupBoxPowerTime));
        line->addWidget(s.date);
        line->addSpacing(8);
        line->addWidget(s.amPm);
        line->addWidget(s.hour);
        line->addWidget(new QLabel(QStringLiteral("H"), GroupBoxPowerTime));
        power->addLayout(line);
        // The click handler captures a copy taken after every pointer of the side is set, so it
        // holds the finished controls.
        const Side copy = s;
        connect(s.date, &QToolButton::clicked, this, [this, copy] { dateButtonClick(copy); });
    };
    side(Caption::FormOnOffTimeLabel3, QStringLiteral("On"), m_on, LabelPowerOn);
    side(Caption::FormOnOffTimeLabel4, QStringLiteral("Off"), m_off, LabelPoweOff);
    // The lambda does not name the labels, so their object names are set here.
    LabelPowerOn->setObjectName(QStringLiteral("LabelPowerOn"));
    LabelPoweOff->setObjectName(QStringLiteral("LabelPoweOff"));
    m_off.date->setObjectName(QStringLiteral("SpeedButtonPowerOffDate"));
    main->addWidget(GroupBoxPowerTime);

    auto *buttons = new QHBoxLayout;
    BitBtnOk = named(new QPushButton(L.text(Caption::BtnApply), this), QStringLiteral("BitBtnOk"));
    BitBtnCancel = named(new QPushButton(L.text(Caption::BtnCancel), this), QStringLiteral("BitBtnCancel"));
    // Enter triggers Apply; Cancel rejects without reading the fields.
    BitBtnOk->setDefault(true);
    buttons->addStretch(1);
    buttons->addWidget(BitBtnOk);
    buttons->addWidget(BitBtnCancel);
    main->addLayout(buttons);
    connect(BitBtnOk, &QPushButton::clicked, this, &TFormScheduleTime::BitBtnOkClick);
    connect(BitBtnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TFormScheduleTime::showSide(const Side &side, const ScheduleTimeWindow::Side &value)
{
    side.month->setValue(value.month);
    side.day->setValue(value.day);
    // Index 1 of the combo box is PM, matching readSide.
    side.amPm->setCurrentIndex(value.hour.pm ? 1 : 0);
    side.hour->setValue(value.hour.hour);
}

void TFormScheduleTime::LoadWindow(quint8 weekMask, quint32 start, quint32 end)
{
    // The current time goes to load so that a 0 field can show the current value.
    const ScheduleTimeWindow::Fields f = ScheduleTimeWindow::load(weekMask, start, end, Clock::now());
    for (int d = 0; d < 7; ++d)
        CheckBox[size_t(d)]->setChecked(f.days[size_t(d)]);
    showSide(m_on, f.on);
    showSide(m_off, f.off);
}

ScheduleTimeWindow::Side TFormScheduleTime::readSide(const Side &side) const
{
    // A Side read back in the order month, day, then the hour as PM flag and 12-hour value.
    return {side.month->value(), side.day->value(), {side.amPm->currentIndex() == 1, side.hour->value()}};
}

ScheduleTimeWindow::Fields TFormScheduleTime::Fields() const
{
    ScheduleTimeWindow::Fields f;
    for (int d = 0; d < 7; ++d)
        f.days[size_t(d)] = CheckBox[size_t(d)]->isChecked();
    f.on = readSide(m_on);
    f.off = readSide(m_off);
    return f;
}

void TFormScheduleTime::dateButtonClick(const Side &side)
{
    _STDateTime record;
    record.Month = quint16(side.month->value());
    record.Day = quint16(side.day->value());
    // The picker gets the hour converted by fromTwelveHour from the side's current fields.
    record.Hour = quint16(ScheduleTimeWindow::fromTwelveHour(readSide(side).hour));
    // The picker opens at the button's top-left corner in screen coordinates.
    const QPoint at = side.date->mapToGlobal(QPoint(0, 0));
    bool picked = false;
    if (pickDate) {
        picked = pickDate(record, at);
    } else {
        TFormCalendar calendar(this, font());
        calendar.setWindowTitle(side.date->toolTip()); // the picker's name for a screen reader
        calendar.SetDateTime(record, false);
        calendar.move(at);
        calendar.exec();
        // The calendar's Tag of 1 marks a confirmed date.
        picked = calendar.Tag == 1;
        if (picked)
            calendar.GetDateTime(record);
    }
    // A calendar left without a choice changes nothing.
    if (!picked)
        return;
    // Only month and day are taken back; the hour fields keep what they held.
    side.month->setValue(record.Month);
    side.day->setValue(record.Day);
}

void TFormScheduleTime::BitBtnOkClick()
{
    // The fields only hold what the sign can take; a half-typed field falls
    // back to its last value when it loses the focus.
    for (const Side *s : {&m_on, &m_off})
        for (QSpinBox *box : {s->month, s->day, s->hour})
            box->interpretText();
    // Fields that fail the check leave the dialog open with no message.
    if (ScheduleTimeWindow::valid(Fields()))
        accept();
}
