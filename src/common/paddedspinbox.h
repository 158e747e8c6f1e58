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

    // With keepEmpty a field the user emptied stays empty when the focus
    // leaves it or Return is pressed (text() is then ""), so that its reader
    // refuses it rather than taking the value it had before. Off by default.
    void setKeepEmpty(bool on);
    // Shows no value until one is typed or stepped to (with keepEmpty).
    void clearText();

protected:
    QString textFromValue(int value) const override;
    StepEnabled stepEnabled() const override;

private:
    int m_digits;
    bool m_stepRange = false;
    int m_stepMin = 0;
    int m_stepMax = 0;
    bool m_keepEmpty = false;
    bool m_blank = false; // emptied: no value is shown for the one kept
};
