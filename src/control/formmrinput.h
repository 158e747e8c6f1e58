#pragma once

#include <QDialog>

class FLanguage;
class ProductionData;
class QLineEdit;
class QPushButton;
class Reporter;

// The production figures: quantity, figure per hour and work rate, stored in
// their block and sent to the sign; and the colour table send.
class TFormMRInput : public QDialog
{
    Q_OBJECT
public:
    TFormMRInput(QWidget *owner, ProductionData &data, Reporter &reporter, const FLanguage &language);

    void BDataSendClick();
    void BColorSendClick();

private:
    void buildControls();
    void FormCreate();
    void fileBox(const QString &path, const char *what);

    ProductionData &m_data;
    Reporter &m_reporter;
    const FLanguage &m_language;
    QLineEdit *Edit1 = nullptr;
    QLineEdit *Edit2 = nullptr;
    QLineEdit *Edit3 = nullptr;
    QPushButton *BColorSend = nullptr;
    QPushButton *BDataSend = nullptr;
    QPushButton *BCancel = nullptr;
};
