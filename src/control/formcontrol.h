#pragma once

#include "common/keptfocus.h"
#include "control/signcontrol.h"

#include <QDialog>

#include <array>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSlider;
class QSpinBox;

// The sign control dialog: brightness of four time bands with the light-sensor
// control, the screen test, the sensor read and the hidden address change. OK
// puts the sign back to normal display; however the dialog closes, every sign
// that got the screen test is put back to normal display too.
class TFormControl : public QDialog
{
    Q_OBJECT
public:
    TFormControl(QWidget *owner, const ControlContext &context);

    // The reply parsers' light-sensor values: the sensor's value and the converted one.
    void showSensorValues(int cdsRead, int cds2Read);

    // Handlers.
    void BBrghjtConClick();
    void BClearConClick();
    void btnCDSReadClick();
    void btnChangeAddressClick();
    void BSaveClick();

    void done(int result) override;

private:
    void buildControls();
    void FormCreate();
    void setBusy(bool busy);
    // The band edit's key-up: its number (0 when it is no number) moves its bar.
    void eBrightKeyUp(QLineEdit *edit, QSlider *bar);
    // The band hour list: its text selects the item it names, else the band's default.
    void cbTimeClick(int band);

    ControlContext m_ctx;
    SignControl m_control;

    std::array<QComboBox *, 4> cbTime{};
    std::array<QSlider *, 4> TrackBarR{};
    std::array<QLineEdit *, 4> eBrightR{};
    std::array<QSlider *, 4> TrackBarG{};
    std::array<QLineEdit *, 4> eBrightG{};
    QGroupBox *GroupBox1 = nullptr;
    QGroupBox *gbCDSRange = nullptr;
    QGroupBox *gbBrightRange = nullptr;
    QGroupBox *gbBrightness = nullptr;
    QSpinBox *udCDSRangeMin = nullptr;
    QSpinBox *udCDSRangeMax = nullptr;
    QSpinBox *udBrightRangeLow = nullptr;
    QSpinBox *udBrightRangeHigh = nullptr;
    QRadioButton *rbBrightAuto = nullptr;
    QRadioButton *rbBrightMenual = nullptr;
    QPushButton *btnCDSRead = nullptr;
    QLabel *PanelCDSRead = nullptr;
    QLabel *PanelCDS2Read = nullptr;
    QLabel *Label17 = nullptr;
    QLineEdit *eEffectSpeed = nullptr;
    QLabel *Label14 = nullptr;
    QComboBox *CBDisplay = nullptr;
    QPushButton *BBrghjtCon = nullptr;
    QGroupBox *RGSC = nullptr;
    QButtonGroup *m_screenItems = nullptr;
    QCheckBox *cbReverse = nullptr;
    QLabel *Label32 = nullptr;
    QComboBox *ComboBox1 = nullptr;
    QPushButton *BClearCon = nullptr;
    QLabel *Label15 = nullptr;
    QLineEdit *Edit1 = nullptr;
    QLabel *Label16 = nullptr;
    QLineEdit *Edit2 = nullptr;
    QPushButton *btnChangeAddress = nullptr;
    QPushButton *BSave = nullptr;
    bool m_confirmed = false;
    KeptFocus m_keptFocus;
};
