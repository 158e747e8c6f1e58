#pragma once

#include <QDialog>
#include <QString>

class LogWriter;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTextEdit;

// Texts of the log viewer; the defaults are the built-in Korean ones. The main
// window passes the loaded captions.
struct FormLogTexts {
    QString FormLogCaption = QStringLiteral("로그 보기 창");
    QString FormLogcbAutoSave = QStringLiteral("로그 데이터 자동 저장");
    QString FormLogLabel1 = QStringLiteral("보관 기간 :");
    QString FormLogLabel2 = QStringLiteral("일간...");
    QString FormLogBtnLogSave = QStringLiteral("로그저장");
    QString FormLogBtnLogOpen = QStringLiteral("로그열기");
    QString BtnCon = QStringLiteral("확  인");
    QString MessageCaption = QStringLiteral("메세지 창");
    QString Message51 = QStringLiteral("올바른 값을 입력하십시오.(1 ~ 365)");
    QString MessageButton04 = QStringLiteral("확인");
};

// The log viewer: shows the day's log file and edits the settings LogAutoSave
// and LogLife, which it writes straight into the caller's settings.
class TFormLog : public QDialog
{
    Q_OBJECT
public:
    TFormLog(LogWriter &writer, bool &logAutoSave, int &logLife, const FormLogTexts &texts = FormLogTexts(),
             QWidget *owner = nullptr);

    QTextEdit *RichEditLog = nullptr;
    QCheckBox *CheckBoxAutoSave = nullptr;
    QLabel *Label1 = nullptr;
    QLineEdit *EditLogLife = nullptr;
    QLabel *Label2 = nullptr;
    QPushButton *btnLogSave = nullptr;
    QPushButton *btnLogOpen = nullptr;
    QPushButton *BitBtnOk = nullptr;

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void FormCreate();
    void CheckBoxAutoSaveClick();
    void BitBtnOkClick();
    void btnLogSaveClick();
    void btnLogOpenClick();

    bool loadFile(const QString &path);
    void reportFileError(const QString &path, const QString &error);
    int editedLogLife() const;

    LogWriter &m_writer;
    bool &m_logAutoSave;
    int &m_logLife;
    FormLogTexts m_texts;
};
