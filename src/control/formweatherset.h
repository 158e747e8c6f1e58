#pragma once

#include <QDialog>

class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class WeatherFeed;
struct _STSetup;

// The weather settings: the weather and environment regions of the tables,
// the FTP login (held for the run only; the password in a masked field) and
// manual or automatic fetching. Apply leaves the dialog open, OK applies and closes.
class TFormWeatherSet : public QDialog
{
    Q_OBJECT
public:
    TFormWeatherSet(QWidget *owner, _STSetup &setup, WeatherFeed &feed);

    void BitBtnOkClick(); // apply
    void BSaveClick();    // apply and close
    void rgAutoClick();
    void BtnSendClick();

private:
    void buildControls();
    void FormCreate();

    _STSetup &m_setup;
    WeatherFeed &m_feed;
    QComboBox *WeatherBox = nullptr;
    QComboBox *SidoEnvBox = nullptr;
    QComboBox *InChunEnvBox = nullptr;
    QLineEdit *edServerHost = nullptr;
    QLineEdit *edServerID = nullptr;
    QLineEdit *edServerPass = nullptr;
    QRadioButton *rgAutoManual = nullptr;
    QRadioButton *rgAutoAuto = nullptr;
    QPushButton *BtnSend = nullptr;
    QPushButton *BitBtnOk = nullptr;
    QPushButton *BSave = nullptr;
    QPushButton *BitBtnCancel = nullptr;
};
