#pragma once

#include "control/signcontrol.h"

#include <QDialog>

#include <array>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

// The PLC addresses: five start addresses and data lengths in hexadecimal,
// kept in the settings and sent with '1'. Apply leaves the dialog open.
class TFormPLCSet : public QDialog
{
    Q_OBJECT
public:
    TFormPLCSet(QWidget *owner, const ControlContext &context);

    void BitBtnOkClick();

private:
    void buildControls();
    void FormCreate();

    ControlContext m_ctx;
    SignControl m_control;

    std::array<QLineEdit *, 5> ePLCAddr{};
    std::array<QLineEdit *, 5> ePLCLen{};
    QLabel *Label8 = nullptr;
    QComboBox *CBDisplay = nullptr;
    QPushButton *BitBtnOk = nullptr;
    QPushButton *BitBtnCancel = nullptr;
};
