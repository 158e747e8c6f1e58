/*
 * Builds the log viewer: a read-only, unwrapped text area above the auto-save check box, the
 * days-to-keep edit and three buttons. On creation it shows the caller's stored settings, has the
 * writer purge old log files, has today's file made when it is missing, and loads it. The check
 * box stores a valid days-to-keep value at once, and OK stores both settings into the caller's
 * variables. Save writes the shown text to a chosen file and closes the viewer; Open loads a
 * chosen file in place of the shown text.
 */
#include "common/formlog.h"

#include "language/filetexts.h"
#include "language/flanguage.h"

#include "common/formfilechooser.h"
#include "common/formmessage.h"
#include "common/logwriter.h"
#include "common/modalseam.h"
#include "platform/atomicfile.h"
#include "platform/clock.h"
#include "platform/codepage.h"
#include "platform/readablefile.h"

#include <QCheckBox>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QTextEdit>
#include <QVBoxLayout>

namespace {

const QString LogFilter = QStringLiteral("Log File (*.log);;All Files (*)");

QFont designFont()
{
    QFont f(QStringLiteral("MS Sans Serif"));
    f.setPixelSize(11);
    return f;
}

} // namespace

TFormLog::TFormLog(LogWriter &writer, bool &logAutoSave, int &logLife, const FLanguage &language, QWidget *owner)
    : QDialog(owner), m_writer(writer), m_logAutoSave(logAutoSave), m_logLife(logLife), m_language(language)
{
    setFont(designFont());
    setWindowTitle(language.text(Caption::FormLogCaption));
    // The designed window is 474 x 451 with its frame; this is its client area.
    // The log area gives way on a smaller screen, so the controls below it stay in view.
    resize(466, 424);

    RichEditLog = new QTextEdit(this);
    RichEditLog->setObjectName(QStringLiteral("RichEditLog"));
    RichEditLog->setReadOnly(true);
    RichEditLog->setAcceptRichText(false);
    RichEditLog->setLineWrapMode(QTextEdit::NoWrap);
    RichEditLog->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    RichEditLog->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    RichEditLog->setMinimumSize(120, 60);

    CheckBoxAutoSave = new QCheckBox(language.text(Caption::FormLogcbAutoSave), this);
    CheckBoxAutoSave->setChecked(true);

    Label1 = new QLabel(language.text(Caption::FormLogLabel1), this);
    Label1->setTextFormat(Qt::PlainText);

    EditLogLife = new QLineEdit(QStringLiteral("7"), this);
    // Three digits are enough for the accepted range, which goes up to 365.
    EditLogLife->setMaxLength(3);
    EditLogLife->setFixedSize(31, 21);

    Label2 = new QLabel(language.text(Caption::FormLogLabel2), this);
    Label2->setTextFormat(Qt::PlainText);
    // The edit has no label of its own, so its accessible name joins the two texts around it.
    EditLogLife->setAccessibleName(Label1->text() + QLatin1Char(' ') + Label2->text());

    auto makeButton = [this](const QString &text, QStyle::StandardPixmap icon) {
        auto *b = new QPushButton(text, this);
        b->setMinimumSize(90, 26);
        b->setIcon(style()->standardIcon(icon));
        // None of the buttons is auto-default, so Enter in the edit presses none of them.
        b->setAutoDefault(false);
        return b;
    };
    btnLogSave = makeButton(language.text(Caption::FormLogBtnLogSave), QStyle::SP_DialogSaveButton);
    btnLogOpen = makeButton(language.text(Caption::FormLogBtnLogOpen), QStyle::SP_DialogOpenButton);
    BitBtnOk = makeButton(language.text(Caption::BtnCon), QStyle::SP_DialogOkButton);

    auto *life = new QHBoxLayout;
    life->setContentsMargins(8, 0, 0, 0);
    life->addWidget(Label1);
    life->addWidget(EditLogLife);
    life->addWidget(Label2);
    life->addStretch();
    auto *keeping = new QVBoxLayout;
    keeping->addWidget(CheckBoxAutoSave);
    keeping->addLayout(life);
    auto *below = new QHBoxLayout;
    below->setContentsMargins(8, 4, 8, 8);
    below->addLayout(keeping);
    below->addStretch();
    for (QPushButton *b : {btnLogSave, btnLogOpen, BitBtnOk})
        below->addWidget(b, 0, Qt::AlignTop);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // Stretch 1 gives the text area all the spare height.
    layout->addWidget(RichEditLog, 1);
    layout->addLayout(below);

    connect(CheckBoxAutoSave, &QCheckBox::clicked, this, &TFormLog::CheckBoxAutoSaveClick);
    connect(BitBtnOk, &QPushButton::clicked, this, &TFormLog::BitBtnOkClick);
    connect(btnLogSave, &QPushButton::clicked, this, &TFormLog::btnLogSaveClick);
    connect(btnLogOpen, &QPushButton::clicked, this, &TFormLog::btnLogOpenClick);

    // Runs last, once every widget it fills exists and is connected.
    FormCreate();
}

void TFormLog::FormCreate()
{
    // Showing the stored values must not store anything.
    CheckBoxAutoSave->setChecked(m_logAutoSave);
    EditLogLife->setText(QString::number(m_logLife));

    // Old files are purged using the stored days-to-keep before today's file is looked up.
    m_writer.purgeLogFiles(m_logLife);

    const QDate today = Clock::now().date();
    const QString dayFile = m_writer.dayFilePath(today);
    // Today's file is made only when it is missing, so an existing file is loaded as it is.
    if (!QFile::exists(dayFile))
        m_writer.createDayFileFromList(today);
    loadFile(dayFile);
}

bool TFormLog::loadFile(const QString &path, QString *error)
{
    ReadableFile file(path, ReadableFile::Kind::Log);
    const QByteArray bytes = file.readAll();
    // On failure the shown text stays as it was, and the reason is given in Korean when the
    // language is Korean.
    if (file.failed()) {
        if (error)
            *error = file.reason(m_language.isKorean());
        return false;
    }
    QString text = CodePage::decodeText(bytes);
    // CRLF is folded to LF for showing; saving turns LF back into CRLF.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    RichEditLog->setPlainText(text);
    return true;
}

int TFormLog::editedLogLife() const
{
    bool ok = false;
    // The text is trimmed, so " 14 " reads as 14; any text that is not a whole number gives -1.
    const int value = EditLogLife->text().trimmed().toInt(&ok);
    return ok ? value : -1;
}

void TFormLog::CheckBoxAutoSaveClick()
{
    const int value = editedLogLife();
    // Only 1 to 365 is stored here; 0, 400 or "abc" shows message 51 and selects the text for
    // retyping. The check box's own state is stored only by OK.
    if (value >= 1 && value <= 365) {
        m_logLife = value;
        return;
    }
    ShowMessageBox(this, oneButtonBox(m_language.message(51), m_language.messageButton(4)),
                   m_language.text(Caption::MessageCaption));
    EditLogLife->setFocus();
    EditLogLife->selectAll();
}

void TFormLog::BitBtnOkClick()
{
    m_logAutoSave = CheckBoxAutoSave->isChecked();
    // Both values are written into the caller's variables just before the dialog accepts.
    m_logLife = editedLogLife();
    accept();
}

void TFormLog::btnLogSaveClick()
{
    ModalSeam::FileRequest request;
    request.save = true;
    request.title = m_language.either("Log File Save", "로그 파일 저장");
    request.folder = m_writer.logFolder();
    request.filter = LogFilter;
    // The suggested name is today's date in yyyyMMdd form followed by ".log".
    request.suggestedName = Clock::now().date().toString(QStringLiteral("yyyyMMdd")) + QLatin1String(".log");

    const QString chosen = ChooseFileName(this, request, QStringLiteral("log"));
    if (!chosen.isEmpty()) {
        QString text = RichEditLog->toPlainText();
        // A final line break is added when it is missing, then every LF becomes CRLF, so "a\nb" is
        // written as "a\r\nb\r\n".
        if (!text.isEmpty() && !text.endsWith(QLatin1Char('\n')))
            text += QLatin1Char('\n');
        text.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
        FileProblem failed;
        // The text is written as UTF-8, and a failure is reported with the path before the viewer
        // closes.
        if (!writeFileAtomically(chosen, text.toUtf8(), failed))
            reportFileError(chosen, writeProblemText(failed, m_language));
    }
    // The save button closes the viewer whether or not a file was chosen.
    accept();
}

void TFormLog::btnLogOpenClick()
{
    ModalSeam::FileRequest request;
    request.title = m_language.either("Log File Open", "로그 파일 열기");
    request.folder = m_writer.logFolder();
    request.filter = LogFilter;

    const QString chosen = ChooseFileName(this, request, QStringLiteral("log"));
    // A cancelled dialog leaves the shown log as it was.
    if (chosen.isEmpty())
        return;
    QString error;
    // A file that cannot be read leaves the previous text shown and reports why.
    if (!loadFile(chosen, &error))
        reportFileError(chosen, error);
}

void TFormLog::reportFileError(const QString &path, const QString &error)
{
    // The path and the reason each get their own line between blank ones; the message box turns
    // the CRLF breaks into line breaks.
    const QString text = QLatin1String("\r\n") + path + QLatin1String("\r\n") + error + QLatin1String("\r\n");
    ShowMessageBox(this,
                   oneButtonBox(text, m_language.messageButton(4), int(std::max(path.size(), error.size())), 4),
                   m_language.text(Caption::MessageCaption));
}

