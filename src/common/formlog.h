#pragma once

#include <QDialog>
#include <QString>

class FLanguage;
class LogWriter;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTextEdit;

// The log viewer: shows the day's log file and edits the settings LogAutoSave
// and LogLife, which it writes straight into the caller's settings.
class TFormLog : public QDialog
{
    Q_OBJECT
public:
    TFormLog(LogWriter &writer, bool &logAutoSave, int &logLife, const FLanguage &language, QWidget *owner = nullptr);

    QTextEdit *RichEditLog = nullptr;
    QCheckBox *CheckBoxAutoSave = nullptr;
    QLabel *Label1 = nullptr;
    QLineEdit *EditLogLife = nullptr;
    QLabel *Label2 = nullptr;
    QPushButton *btnLogSave = nullptr;
    QPushButton *btnLogOpen = nullptr;
    QPushButton *BitBtnOk = nullptr;

private:
    void FormCreate();
    void CheckBoxAutoSaveClick();
    void BitBtnOkClick();
    void btnLogSaveClick();
    void btnLogOpenClick();

    bool loadFile(const QString &path, QString *error = nullptr);
    void reportFileError(const QString &path, const QString &error);
    int editedLogLife() const;

    LogWriter &m_writer;
    bool &m_logAutoSave;
    int &m_logLife;
    const FLanguage &m_language;
};
