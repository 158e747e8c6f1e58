#pragma once

#include "platform/version.h"

#include <QDialog>
#include <QFont>
#include <QString>

class FLanguage;
class QLabel;
class QPushButton;

// The version as the About box shows it: first part, '.', second and third
// parts with nothing between them ("1.2.3.4" gives "1.23").
QString aboutVersionText(const QString &fileVersion);

// The About box: product line, version and a link to the home page.
class TFormAbout : public QDialog
{
    Q_OBJECT
public:
    // homePage: the setting HomePage; mainFont: the main window's font.
    TFormAbout(const QString &homePage, const FLanguage &language, QWidget *owner = nullptr,
               const QFont &mainFont = QFont());

    QLabel *Image1 = nullptr;
    QLabel *Label1 = nullptr;
    QLabel *Label2 = nullptr;
    QLabel *Label3 = nullptr;
    QLabel *Label4 = nullptr;
    QLabel *Label6 = nullptr;
    QPushButton *BSave = nullptr;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void Label4Click();
    QString m_homePage;
};
