#pragma once

#include <QSpinBox>

// A wrapping spin box that shows its value with leading zeros ("07", "0042").
class PaddedSpinBox : public QSpinBox
{
public:
    PaddedSpinBox(int minimum, int maximum, int digits, QWidget *parent = nullptr);

    // The arrows step (wrapping) within minimum..maximum, while the field
    // still takes any value of the box's range, so that a typed value is kept
    // as typed for its reader to accept or refuse.
    void setStepRange(int minimum, int maximum);

    void stepBy(int steps) override;

protected:
    QString textFromValue(int value) const override;
    StepEnabled stepEnabled() const override;

private:
    int m_digits;
    bool m_stepRange = false;
    int m_stepMin = 0;
    int m_stepMax = 0;
};
