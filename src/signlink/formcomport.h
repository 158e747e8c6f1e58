#pragma once

#include "signlink/signlinktarget.h"

#include <QDialog>
#include <QString>
#include <QStringList>

class FLanguage;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class Reporter;
class SignLinks;
struct _STSetup;

// The link settings dialog: the serial port of the configured sign, its TCP
// address and port (optionally a dynamic-DNS name), and a hidden group for
// the CDMA modem. Each group's apply button stores its settings and opens its
// link at once; OK stores the serial, mode and modem settings.
class TFormComPort : public QDialog
{
    Q_OBJECT
public:
    TFormComPort(QWidget *owner, _STSetup &setup, SignLinks &links, const FLanguage &language,
                 Reporter &reporter);

    // The service keys: F1 shows the CDMA group and its radio button, F2 hides them.
    void showCdmaControls(bool show);

    // Replaces the port lists by these names, sorted as text; the typed texts stay.
    void FillPortLists(const QStringList &portNames);
    // The serial ports of this computer.
    static QStringList systemPortNames();

    // Handlers (public so that the service keys and tests reach them).
    void rbLANClick();
    void cbDDNSClick() {}
    void BPortConClick();
    void BPortCloseClick();
    void BtnApplyClick();
    void BCDMAApplyClick();
    void BCDMACloseClick();
    void BSaveClick();

    // Rate text of the last serial apply.
    QString BaudText;

    QRadioButton *rbSerial = nullptr;
    QGroupBox *gbSerial = nullptr;
    QLabel *Label1 = nullptr;
    QComboBox *ComBox1 = nullptr;
    QLabel *Label2 = nullptr;
    QComboBox *BaudBox1 = nullptr;
    QLabel *Label3 = nullptr;
    QComboBox *cbDTR = nullptr;
    QLabel *Label4 = nullptr;
    QComboBox *cbRTS = nullptr;
    QPushButton *BPortClose = nullptr;
    QPushButton *BPortCon = nullptr;

    QRadioButton *rbLAN = nullptr;
    QGroupBox *gbLAN = nullptr;
    QLabel *Label5 = nullptr;
    QLineEdit *Edit3 = nullptr;
    QLabel *Label6 = nullptr;
    QLineEdit *Edit4 = nullptr;
    QCheckBox *cbDDNS = nullptr;
    QPushButton *BtnApply = nullptr;

    QGroupBox *rgOption = nullptr;
    QRadioButton *rgOptionSingle = nullptr;
    QRadioButton *rgOptionMulti = nullptr;

    QRadioButton *rbCDMA = nullptr;
    QGroupBox *GroupBox1 = nullptr;
    QLabel *Label7 = nullptr;
    QComboBox *CDMAComBox = nullptr;
    QLabel *Label8 = nullptr;
    QComboBox *CDMABaudBox = nullptr;
    QLabel *Label9 = nullptr;
    QLineEdit *eModemNum = nullptr;
    QLabel *Label10 = nullptr;
    QLineEdit *eSendNum = nullptr;
    QPushButton *BCDMAClose = nullptr;
    QPushButton *BCDMAApply = nullptr;

    QPushButton *BSave = nullptr;

private:
    void buildControls();
    void FormCreate();
    // Stores the serial group in the settings and gives the link it describes.
    SignLinkTarget ApplySerialSettings();
    void showBox(const QString &message);
    void showStatus(const QString &text);

    _STSetup &m_setup;
    SignLinks &m_links;
    const FLanguage &m_language;
    Reporter &m_reporter;
    QButtonGroup *m_linkKinds = nullptr;
};
