#pragma once

#include <QSpinBox>

// A wrapping spin box that shows its value with leading zeros ("07", "0042").
class PaddedSpinBox : public QSpinBox
{
public:
    PaddedSpinBox(int minimum, int maximum, int digits, QWidget *parent = nullptr);

protected:
    QString textFromValue(int value) const override;

private:
    int m_digits;
};
