#pragma once

#include <QDialog>

class FLanguage;

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class SignList;
class SignListHost;

// Editor of one sign of the sign list: works on the list's current row, writes
// the edited values back to that row on Apply, and moves between rows.
class TFormSignInput : public QDialog
{
    Q_OBJECT
public:
    TFormSignInput(SignList &list, SignListHost &host, QWidget *parent = nullptr);

    // Fills the controls from a row (0-based sign row).
    void ShowRow(int row);
    void FillPortList();

    QLabel *Label7 = nullptr;
    QRadioButton *rbSerial = nullptr;
    QRadioButton *rbLAN = nullptr;
    QRadioButton *rbCDMA = nullptr;
    // Serial
    QGroupBox *gbSerial = nullptr;
    QLabel *Label10 = nullptr;
    QSpinBox *UpDownSignNo = nullptr; // board number 1..99 (its edit box is Edit7)
    QLabel *Label13 = nullptr;
    QLineEdit *Edit10 = nullptr;
    QLabel *Label8 = nullptr;
    QComboBox *ComBox1 = nullptr;
    QLabel *Label9 = nullptr;
    QComboBox *BaudBox1 = nullptr;
    // LAN
    QGroupBox *gbLAN = nullptr;
    QLabel *Label1 = nullptr;
    QLineEdit *Edit1 = nullptr;
    QLabel *Label2 = nullptr;
    QLineEdit *Edit2 = nullptr;
    QLabel *Label3 = nullptr;
    QLineEdit *Edit3 = nullptr;
    QCheckBox *cbDDNS = nullptr;
    // CDMA (never shown)
    QGroupBox *GroupBox1 = nullptr;
    QLabel *Label11 = nullptr;
    QLineEdit *Edit8 = nullptr;
    QLabel *Label12 = nullptr;
    QLineEdit *Edit9 = nullptr;
    // Size and description
    QLabel *Label4 = nullptr;
    QLabel *lbHeight = nullptr;
    QSpinBox *Edit4 = nullptr; // height in modules
    QLabel *Label5 = nullptr;
    QLabel *lbWidth = nullptr;
    QSpinBox *Edit5 = nullptr; // width in modules
    QLabel *Label6 = nullptr;
    QLineEdit *Edit6 = nullptr;
    // Commands
    QPushButton *BFirst = nullptr;
    QPushButton *BRev = nullptr;
    QPushButton *BNext = nullptr;
    QPushButton *BLast = nullptr;
    QPushButton *BApply = nullptr;
    QPushButton *BCancel = nullptr;

signals:
    // The rows or the current row changed: the grid shows them again.
    void rowsChanged();

public slots:
    void BApplyClick();
    void BCancelClick();
    void BFirstClick();
    void BRevClick();
    void BNextClick();
    void BLastClick();
    void rbSerialClick();

private:
    void FormCreate();
    // False when the user chose to stay on the row shown.
    bool moveTo(int row);
    // Every field as shown, to tell whether the user changed the row.
    QString fieldsState() const;
    // Asks before edits that were not applied are left behind: true to go on.
    bool leaveShownRow();
    const FLanguage &language() const;
    QString m_shownState;

    SignList &m_list;
    SignListHost &m_host;
    QButtonGroup *m_kinds = nullptr;
};
