/*
 * Builds and runs the environment warning dialog. The constructor lays out the widgets and then
 * fills them from the context. The OK button hands the sign index, warning kind and announcement
 * date and hour to an EnvWarningSender that the dialog owns. The date fields start at the clock's
 * current date and hour. They can be changed by hand or through a calendar picker, which writes
 * back year, month and day only. The sign chooser is shown and filled only in a multi-sign setup.
 */
#include "control/formenv.h"

#include "common/accessiblenamer.h"

#include "common/formcalendar.h"
#include "common/paddedspinbox.h"
#include "common/setup.h"
#include "control/envwarning.h"
#include "control/signbox.h"
#include "control/signcontrol.h"
#include "language/flanguage.h"
#include "platform/clock.h"
#include "signlink/signlist.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

TFormEnv::TFormEnv(QWidget *owner, const ControlContext &context)
    : QDialog(owner)
    , m_context(context)
    , m_sender(std::make_unique<EnvWarningSender>(context))
{
    // buildDesign must run first, because FormCreate writes into the widgets it creates.
    buildDesign();
    FormCreate();
}

TFormEnv::~TFormEnv() = default;

void TFormEnv::buildDesign()
{
    setObjectName(QStringLiteral("FormEnv"));
    cbEnv = new QComboBox(this);
    cbEnv->setObjectName(QStringLiteral("cbEnv"));
    cbEnv->addItems(EnvWarning::kindNames());
    cbEnv->setCurrentIndex(0);

    GroupBox1 = new QGroupBox(QStringLiteral("발령 일시"), this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    // Each spin box belongs to the group box and gets its range and padding width. For example,
    // the month runs from 1 to 12 and is shown with two digits.
    const auto spin = [this](const char *name, int min, int max, int digits) {
        auto *s = new PaddedSpinBox(min, max, digits, GroupBox1);
        s->setObjectName(QLatin1String(name));
        return s;
    };
    UpDownYear = spin("UpDownYear", 1, 9999, 4);
    UpDownMonth = spin("UpDownMonth", 1, 12, 2);
    UpDownDate = spin("UpDownDate", 1, 31, 2);
    UpDownHour = spin("UpDownHour", 0, 23, 2);
    SpeedButtonDate = new QPushButton(QStringLiteral("..."), GroupBox1);
    SpeedButtonDate->setObjectName(QStringLiteral("SpeedButtonDate"));
    SpeedButtonDate->setAutoDefault(false);
    SpeedButtonDate->setToolTip(m_context.language.either("Choose the date", "날짜 선택"));
    auto *dates = new QHBoxLayout(GroupBox1);
    // Each spin box is followed by a label with its unit, and the same unit text, passed through
    // AccessibleNamer, becomes the box's accessible name.
    const std::pair<QSpinBox *, const char *> parts[] = {
        {UpDownYear, "년"}, {UpDownMonth, "월"}, {UpDownDate, "일"}, {UpDownHour, "시"}};
    for (const auto &[box, unit] : parts) {
        box->setAccessibleName(AccessibleNamer::inLanguage(QString::fromUtf8(unit)));
        dates->addWidget(box);
        dates->addWidget(new QLabel(QString::fromUtf8(unit), GroupBox1));
    }
    dates->addWidget(SpeedButtonDate);

    Label1 = new QLabel(m_context.language.text(Caption::CBSignBoard), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    ComboBox1 = new QComboBox(this);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    BitBtnOk = new QPushButton(QStringLiteral("전송"), this);
    BitBtnOk->setObjectName(QStringLiteral("BitBtnOk"));
    BitBtnOk->setAutoDefault(false);
    BitBtnCancel = new QPushButton(QStringLiteral("닫기"), this);
    BitBtnCancel->setObjectName(QStringLiteral("BitBtnCancel"));
    BitBtnCancel->setAutoDefault(false);

    auto *kind = new QHBoxLayout;
    kind->addWidget(new QLabel(QStringLiteral("주의보 종류"), this));
    kind->addWidget(cbEnv, 1);
    auto *sign = new QHBoxLayout;
    sign->addWidget(Label1);
    sign->addWidget(ComboBox1, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BitBtnOk);
    buttons->addWidget(BitBtnCancel);
    auto *top = new QVBoxLayout(this);
    top->addLayout(kind);
    top->addWidget(GroupBox1);
    top->addLayout(sign);
    top->addLayout(buttons);

    connect(BitBtnOk, &QPushButton::clicked, this, &TFormEnv::BitBtnOkClick);
    connect(BitBtnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(SpeedButtonDate, &QPushButton::clicked, this, &TFormEnv::SpeedButtonDateClick);
}

void TFormEnv::FormCreate()
{
    setWindowTitle(QStringLiteral("주의보 발령 설정 창"));
    const bool multi = m_context.setup.Multi;
    Label1->setVisible(multi);
    ComboBox1->setVisible(multi);
    // In a single-sign setup the hidden box is never filled, so its current index stays -1, and
    // that is what the send receives.
    if (multi)
        fillSignBox(ComboBox1, m_context.signs);
    // Only the date and the hour are taken from the clock; the announcement has no minutes.
    const QDateTime now = Clock::now();
    UpDownYear->setValue(now.date().year());
    UpDownMonth->setValue(now.date().month());
    UpDownDate->setValue(now.date().day());
    UpDownHour->setValue(now.time().hour());
}

void TFormEnv::BitBtnOkClick()
{
    // The button and the whole dialog stay disabled for the length of the send call, so no second
    // click or edit lands during it. Both are enabled again afterwards, whatever happened.
    BitBtnOk->setEnabled(false);
    setEnabled(false);
    m_sender->send(ComboBox1->currentIndex(), cbEnv->currentIndex(), UpDownYear->value(), UpDownMonth->value(),
                   UpDownDate->value(), UpDownHour->value());
    setEnabled(true);
    BitBtnOk->setEnabled(true);
}

void TFormEnv::SpeedButtonDateClick()
{
    // The record is seeded from the fields, so the picker opens on the date currently shown.
    _STDateTime record;
    record.Year = quint16(UpDownYear->value());
    record.Month = quint16(UpDownMonth->value());
    record.Day = quint16(UpDownDate->value());
    record.Hour = quint16(UpDownHour->value());
    TFormCalendar picker(this, font());
    picker.setWindowTitle(SpeedButtonDate->toolTip()); // the picker's name for a screen reader
    picker.SetDateTime(record, false);
    // The picker is placed just below the "..." button.
    picker.move(SpeedButtonDate->mapToGlobal(QPoint(0, SpeedButtonDate->height())));
    picker.exec();
    // Only a Tag of 1 takes the picked value; any other Tag leaves the fields untouched.
    if (picker.Tag != 1)
        return;
    // Only year, month and day are copied back; the hour field keeps what was typed.
    picker.GetDateTime(record);
    UpDownYear->setValue(record.Year);
    UpDownMonth->setValue(record.Month);
    UpDownDate->setValue(record.Day);
}
