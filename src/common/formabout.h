#pragma once

#include "platform/version.h"

#include <QDialog>
#include <QFont>
#include <QString>

class QLabel;
class QPushButton;

// The version as the About box shows it: first part, '.', second and third
// parts with nothing between them ("1.2.3.4" gives "1.23").
QString aboutVersionText(const QString &fileVersion);

// Texts of the About box; the defaults are the built-in Korean ones, with this
// build's version on the third line. The main window passes the loaded captions.
struct FormAboutTexts {
    QString FormAboutCaption = QStringLiteral("프로그램 정보 창");
    QString FormAboutLabel1 = QStringLiteral("Lumor");
    QString FormAboutLabel2 = QStringLiteral("전광판 운영 프로그램");
    QString FormAboutLabel3 = QStringLiteral("Program Ver ") + aboutVersionText(QStringLiteral(LUMOR_FILE_VERSION));
};

// The About box: product line, version and a link to the home page.
class TFormAbout : public QDialog
{
    Q_OBJECT
public:
    // homePage: the setting HomePage; mainFont: the main window's font.
    TFormAbout(const QString &homePage, const FormAboutTexts &texts = FormAboutTexts(), QWidget *owner = nullptr,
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
