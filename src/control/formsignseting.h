#pragma once

#include "control/signcontrol.h"

#include <QDialog>

#include <functional>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QSpinBox;

// The program settings: board size (sent with 'J' and a reset, and taken over
// at once), display type, caption language and send-image mode. The two send
// buttons act at once; OK sets only the language code and the send-image mode.
class TFormSignSeting : public QDialog
{
    Q_OBJECT
public:
    // boardResized lays the main window's board panels out again after a size change.
    TFormSignSeting(QWidget *owner, const ControlContext &context, std::function<void()> boardResized);

    void BtnSignSizeClick();
    void BtnDispTypeClick();
    void BitBtnOkClick();

private:
    void buildControls();
    void FormCreate();

    ControlContext m_ctx;
    SignControl m_control;
    std::function<void()> m_boardResized;

    QSpinBox *UpDownWidth = nullptr;
    QSpinBox *UpDownHeight = nullptr;
    QCheckBox *cbProgram = nullptr;
    QLabel *Label14 = nullptr;
    QComboBox *CBDisplay = nullptr;
    QPushButton *BtnSignSize = nullptr;
    QComboBox *cbLanguage = nullptr;
    QComboBox *cbDispType = nullptr;
    QPushButton *BtnDispType = nullptr;
    QLabel *Label6 = nullptr;
    QComboBox *CBDisplay2 = nullptr;
    QGroupBox *rgImageSetup = nullptr;
    QButtonGroup *m_imageModes = nullptr;
    QPushButton *BitBtnOk = nullptr;
    QPushButton *BitBtnCancel = nullptr;
};
