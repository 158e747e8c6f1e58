/*
 * A QSpinBox that zero-pads its text to a fixed digit count. It can also limit arrow stepping to a
 * sub-range that wraps around, and it can keep a field the user emptied showing empty until a
 * value is typed or stepped to.
 */
#include "common/paddedspinbox.h"

#include <QLineEdit>

#include <algorithm>

PaddedSpinBox::PaddedSpinBox(int minimum, int maximum, int digits, QWidget *parent)
    : QSpinBox(parent)
    , m_digits(digits)
{
    setRange(minimum, maximum);
    setWrapping(true);
}

QString PaddedSpinBox::textFromValue(int value) const
{
    // The spin box puts its value back on every correction: an emptied field
    // stays empty.
    if (m_blank)
        return QString();
    return QStringLiteral("%1").arg(value, m_digits, 10, QLatin1Char('0'));
}

void PaddedSpinBox::setStepRange(int minimum, int maximum)
{
    m_stepRange = true;
    m_stepMin = minimum;
    m_stepMax = std::max(minimum, maximum);
}

void PaddedSpinBox::stepBy(int steps)
{
    m_blank = false;
    if (!m_stepRange) {
        QSpinBox::stepBy(steps);
        return;
    }
    const int v = value();
    if (v < m_stepMin || v > m_stepMax) {
        // A typed value outside the steps: the arrows bring it back in.
        setValue(v < m_stepMin ? m_stepMin : m_stepMax);
        return;
    }
    const int span = m_stepMax - m_stepMin + 1;
    // The outer modulo keeps the offset non-negative. With a step range 1..12, value 1 and one
    // step down, span is 12, (0 - 1) % 12 is -1, (-1 + 12) % 12 is 11, giving 1 + 11 = 12.
    setValue(m_stepMin + ((v - m_stepMin + steps) % span + span) % span);
    selectAll();
}

void PaddedSpinBox::setKeepEmpty(bool on)
{
    if (on == m_keepEmpty)
        return;
    m_keepEmpty = on;
    if (on)
        connect(lineEdit(), &QLineEdit::textEdited, this, [this](const QString &text) { m_blank = text.isEmpty(); });
}

void PaddedSpinBox::clearText()
{
    m_blank = m_keepEmpty;
    lineEdit()->clear();
}

QAbstractSpinBox::StepEnabled PaddedSpinBox::stepEnabled() const
{
    if (!m_stepRange)
        return QSpinBox::stepEnabled();
    // With a step range both arrows stay enabled at any value, because stepping wraps and an
    // out-of-range value is brought back in.
    return StepUpEnabled | StepDownEnabled;
}
