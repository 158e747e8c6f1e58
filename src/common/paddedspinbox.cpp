#include "common/paddedspinbox.h"

PaddedSpinBox::PaddedSpinBox(int minimum, int maximum, int digits, QWidget *parent)
    : QSpinBox(parent)
    , m_digits(digits)
{
    setRange(minimum, maximum);
    setWrapping(true);
}

QString PaddedSpinBox::textFromValue(int value) const
{
    return QStringLiteral("%1").arg(value, m_digits, 10, QLatin1Char('0'));
}
