/*
 * Edits the sign's power-on and power-off times and the weekdays they apply to. The constructor
 * builds the controls and sets a busy hook on m_control, which is built from the same context. It
 * then loads the setup: the power flag, seven day ticks from the week mask, and each stored
 * 24-hour time shown as AM/PM, hour and minute. A timer refreshes a red date and time display
 * until the dialog closes. OK passes the typed hour and minute texts, the AM/PM choices, the ticks
 * as a week mask and the sign index to ApplyOnOffTimes. Because OK checks nothing itself, any
 * refusal of a bad time happens there.
 */
#include "control/formonofftime.h"

#include "common/objectname.h"
#include "common/paddedspinbox.h"
#include "common/setup.h"
#include "control/controlpayloads.h"
#include "control/signbox.h"
#include "language/flanguage.h"
#include "platform/clock.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>

TFormOnOffTime::TFormOnOffTime(QWidget *owner, const ControlContext &context)
    : QDialog(owner)
    , m_ctx(context)
    , m_control(context)
{
    setObjectName(QStringLiteral("FormOnOffTime"));
    buildControls();
    // While m_control reports busy, the apply button is disabled; when it is no longer busy, the
    // button is enabled again.
    m_control.setBusyHook([this](bool busy) { BitBtnOk->setEnabled(!busy); });
    FormCreate();
}

void TFormOnOffTime::buildControls()
{
    const FLanguage &L = m_ctx.language;
    setWindowTitle(L.text(Caption::FormOnOffTimeCaption));
    auto *main = new QVBoxLayout(this);

    auto *clock = named(new QGroupBox(this), QStringLiteral("GroupBox13"));
    auto *clockRow = new QHBoxLayout(clock);
    LabelDate = named(new QLabel(clock), QStringLiteral("LabelDate"));
    LabelTime = named(new QLabel(clock), QStringLiteral("LabelTime"));
    // The date and time values are drawn in red through their palettes.
    for (QLabel *value : {LabelDate, LabelTime}) {
        QPalette p = value->palette();
        p.setColor(QPalette::WindowText, Qt::red);
        value->setPalette(p);
    }
    clockRow->addWidget(new QLabel(L.text(Caption::FormOnOffTimeLabel1), clock));
    clockRow->addWidget(LabelDate, 1);
    clockRow->addWidget(new QLabel(L.text(Caption::FormOnOffTimeLabel2), clock));
    clockRow->addWidget(LabelTime, 1);
    main->addWidget(clock);

    GroupBoxPowerTime = named(new QGroupBox(this), QStringLiteral("GroupBoxPowerTime"));
    auto *power = new QVBoxLayout(GroupBoxPowerTime);
    GroupBox1 = named(new QGroupBox(L.text(Caption::FormOnOffTimegbDate), GroupBoxPowerTime), QStringLiteral("GroupBox1"));
    auto *days = new QGridLayout(GroupBox1);
    // Day boxes go four to a grid row. For example, day index 5 sits at row 1, column 1.
    for (int d = 0; d < 7; ++d) {
        CheckBox[d] = named(new QCheckBox(L.numbered(CaptionFamily::FormOnOffTimecbDateItem, d + 1), GroupBox1),
                            QStringLiteral("CheckBox%1").arg(d + 1));
        days->addWidget(CheckBox[d], d / 4, d % 4);
    }
    power->addWidget(GroupBox1);

    auto row = [&](Caption caption, const QString &prefix, QComboBox *&amPm, QSpinBox *&hour, QSpinBox *&minute) {
        auto *line = new QHBoxLayout;
        line->addWidget(new QLabel(L.text(caption), GroupBoxPowerTime), 1);
        amPm = named(new QComboBox(GroupBoxPowerTime), QStringLiteral("Combo%1AmPm").arg(prefix));
        amPm->addItems({QStringLiteral("AM"), QStringLiteral("PM")});
        // The fields take any two digits; OK refuses a value that is no time,
        // with a message, rather than the field dropping what was typed.
        auto *h = named(new PaddedSpinBox(0, 99, 2, GroupBoxPowerTime), QStringLiteral("MaskEdit%1Hour").arg(prefix));
        auto *m = named(new PaddedSpinBox(0, 99, 2, GroupBoxPowerTime), QStringLiteral("MaskEdit%1Minute").arg(prefix));
        // These step ranges are only initial values; showHour replaces the hour range through
        // stepRangeFor when the setup is loaded.
        h->setStepRange(1, 12);
        m->setStepRange(0, 59);
        // An emptied field is refused by OK, not quietly given its old value.
        h->setKeepEmpty(true);
        m->setKeepEmpty(true);
        h->setAccessibleName(L.text(caption) + QStringLiteral(" H"));
        m->setAccessibleName(L.text(caption) + QStringLiteral(" M"));
        hour = h;
        minute = m;
        line->addWidget(amPm);
        line->addWidget(hour);
        line->addWidget(new QLabel(QStringLiteral("H"), GroupBoxPowerTime));
        line->addWidget(minute);
        line->addWidget(new QLabel(QStringLiteral("M"), GroupBoxPowerTime));
        power->addLayout(line);
        QComboBox *a = amPm;
        // activated fires only on a user's choice, not on setCurrentIndex. This is why showHour
        // calls stepRangeFor itself. The box and its hour field are captured by value, so each row
        // adjusts only its own hour.
        connect(amPm, &QComboBox::activated, this, [this, a, h] { amPmChange(a, h); });
    };
    row(Caption::FormOnOffTimeLabel3, QStringLiteral("On"), ComboBoxOnAmPm, MaskEditOnHour, MaskEditOnMinute);
    row(Caption::FormOnOffTimeLabel4, QStringLiteral("Off"), ComboBoxOffAmPm, MaskEditOffHour, MaskEditOffMinute);
    ComboBoxOnAmPm->setObjectName(QStringLiteral("ComboBoxOnAmPm"));
    ComboBoxOffAmPm->setObjectName(QStringLiteral("ComboBoxOffAmPm"));
    main->addWidget(GroupBoxPowerTime);

    CheckBoxPowerTime = named(new QCheckBox(L.text(Caption::FormOnOffTimecbPowerTime), this),
                              QStringLiteral("CheckBoxPowerTime"));
    // Although hidden, the check box still carries the PowerBoot flag from the setup. That flag
    // decides whether the time groups are enabled, and it is sent on OK.
    CheckBoxPowerTime->hide();
    connect(CheckBoxPowerTime, &QCheckBox::clicked, this, &TFormOnOffTime::CheckBoxPowerTimeClick);

    auto *bottom = new QHBoxLayout;
    Label14 = named(new QLabel(L.text(Caption::CBSignBoard), this), QStringLiteral("Label14"));
    CBDisplay = named(new QComboBox(this), QStringLiteral("CBDisplay"));
    CBDisplay->setMinimumWidth(150);
    Label14->hide();
    // The sign label and chooser stay hidden unless FormCreate finds a multi-sign setup.
    CBDisplay->hide();
    BitBtnOk = named(new QPushButton(L.text(Caption::BtnApply), this), QStringLiteral("BitBtnOk"));
    BitBtnCancel = named(new QPushButton(L.text(Caption::BtnCancel), this), QStringLiteral("BitBtnCancel"));
    BitBtnOk->setAutoDefault(false);
    bottom->addWidget(Label14);
    bottom->addWidget(CBDisplay);
    bottom->addStretch(1);
    bottom->addWidget(BitBtnOk);
    bottom->addWidget(BitBtnCancel);
    main->addLayout(bottom);
    connect(BitBtnOk, &QPushButton::clicked, this, &TFormOnOffTime::BitBtnOkClick);
    connect(BitBtnCancel, &QPushButton::clicked, this, &QDialog::reject);

    Timer = new QTimer(this);
    // The first tick comes after 100 ms; TimerTimer then sets the interval to one second.
    Timer->setInterval(100);
    connect(Timer, &QTimer::timeout, this, &TFormOnOffTime::TimerTimer);
}

void TFormOnOffTime::FormCreate()
{
    Timer->start();
    LoadFromSetup(m_ctx.setup);
    if (m_ctx.setup.Multi) {
        Label14->show();
        CBDisplay->show();
        fillSignBox(CBDisplay, m_ctx.signs);
    }
    // Called directly so the date and time show at once, before the first tick.
    TimerTimer();
}

void TFormOnOffTime::TimerTimer()
{
    Timer->setInterval(1000);
    const QDateTime now = Clock::now();
    LabelDate->setText(now.date().toString(QStringLiteral("MM/dd/yyyy ")));
    // The C locale keeps the AM/PM marker in English whatever the system locale is. For example,
    // 13:05 shows as "01:05 PM".
    LabelTime->setText(QLocale::c().toString(now.time(), QStringLiteral("hh:mm AP")));
}

void TFormOnOffTime::closeEvent(QCloseEvent *event)
{
    // The timer stops when the dialog is closed.
    Timer->stop();
    QDialog::closeEvent(event);
}

void TFormOnOffTime::CheckBoxPowerTimeClick()
{
    const bool on = CheckBoxPowerTime->isChecked();
    // The outer group, the day group and each day box are all switched together with the tick.
    GroupBoxPowerTime->setEnabled(on);
    GroupBox1->setEnabled(on);
    for (QCheckBox *day : CheckBox)
        day->setEnabled(on);
}

void TFormOnOffTime::showHour(int hour24, QComboBox *amPm, QSpinBox *hour)
{
    const TwelveHour t = toTwelveHour(hour24);
    amPm->setCurrentIndex(t.pm ? 1 : 0);
    // The arrows' range follows the choice.
    stepRangeFor(amPm, hour);
    hour->setValue(t.hour);
    // A stored hour that is no hour of the day shows as none: OK asks for one.
    if (hour24 < 0 || hour24 > 23)
        static_cast<PaddedSpinBox *>(hour)->clearText();
}

void TFormOnOffTime::LoadFromSetup(const _STSetup &s)
{
    CheckBoxPowerTime->setChecked(s.PowerBoot);
    // setChecked does not emit clicked, so the enabling that follows from the tick is applied by
    // this direct call.
    CheckBoxPowerTimeClick();
    for (int d = 0; d < 7; ++d)
        CheckBox[d]->setChecked(dayTicked(s.OnOffWeekMask, d));
    showHour(s.StartTime.Hour, ComboBoxOnAmPm, MaskEditOnHour);
    MaskEditOnMinute->setValue(s.StartTime.Minute);
    showHour(s.EndTime.Hour, ComboBoxOffAmPm, MaskEditOffHour);
    MaskEditOffMinute->setValue(s.EndTime.Minute);
}

void TFormOnOffTime::stepRangeFor(QComboBox *amPm, QSpinBox *hour)
{
    auto *box = static_cast<PaddedSpinBox *>(hour);
    // With AM (index 0) the arrows step from 0 to 11; with PM they step from 1 to 12.
    if (amPm->currentIndex() == 0)
        box->setStepRange(0, 11);
    else
        box->setStepRange(1, 12);
}

void TFormOnOffTime::amPmChange(QComboBox *amPm, QSpinBox *hour)
{
    // Only the arrows change: "12" stays 12 (midnight with AM, noon with PM),
    // and an hour that is no 12-hour hour is refused by OK with a message.
    stepRangeFor(amPm, hour);
}

void TFormOnOffTime::BitBtnOkClick()
{
    // The raw texts go out, not the spin box values, so an empty or out-of-range entry reaches
    // ApplyOnOffTimes exactly as typed.
    const OnOffRow on{MaskEditOnHour->text(), ComboBoxOnAmPm->currentIndex(), MaskEditOnMinute->text()};
    const OnOffRow off{MaskEditOffHour->text(), ComboBoxOffAmPm->currentIndex(), MaskEditOffMinute->text()};
    std::array<bool, 7> ticked{};
    for (int d = 0; d < 7; ++d)
        ticked[d] = CheckBox[d]->isChecked();
    // The sign index is -1 in a single-sign setup, where the hidden box is never filled.
    m_control.ApplyOnOffTimes(CBDisplay->currentIndex(), CheckBoxPowerTime->isChecked(), on, off,
                              weekMaskFromTicks(ticked));
}
