/*
 * Edits the four lines of a CDMA text in four single-line QTextEdits and saves them as one set
 * through CdmaText::save. FileName is the name in the caption and FilePath the file last opened or
 * saved; when they differ, Save goes through Save As. m_limits, m_lengths and m_limiting hold each
 * line to a length: every change runs through limitLine, which loads and clears switch off.
 * ActiveLine, set by key release or focus, picks the line undo, cut, copy, paste and colour act
 * on, and reject asks to save unless the shutdown is unattended.
 */
#include "content/formcdmatext.h"
#include "language/filetexts.h"
#include "language/flanguage.h"
#include "platform/filesetcommit.h"

#include "common/formmessage.h"
#include "common/messageboxrequest.h"
#include "common/modalseam.h"
#include "common/savelog.h"
#include "common/setup.h"
#include "common/workingfolders.h"
#include "platform/programfolder.h"
#include "platform/shownname.h"
#include "content/editordialogs.h"
#include "content/form3color.h"

#include <QAction>
#include <QEvent>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QScopeGuard>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextEdit>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Object names of the four line editors, first line to fourth.
const char *const LineNames[4] = {"RichEdit", "RichEdit2", "RichEdit3", "RichEdit4"};
// The editor's own captions, in the language in use.
QString inLanguage(const _STSetup &setup, const char *english, const char *korean)
{
    return FLanguage::eitherFor(setup.LangCode, english, korean);
}

QString cdmaFilter(const _STSetup &setup)
{
    return inLanguage(setup, "CDMA files (*.cdm);;All files (*)", "CDMA 파일 (*.cdm);;All files (*)");
}

} // namespace

TFormCDMAText::TFormCDMAText(const _STSetup &setup, const WorkingFolders &folders, Reporter &reporter,
                             QWidget *owner)
    : QDialog(owner), m_setup(setup), m_folders(folders), m_reporter(reporter)
{
    setObjectName(QStringLiteral("FormCDMAText"));
    if (owner)
        setFont(owner->font());

    MainMenu = new QMenuBar(this);
    MainMenu->setObjectName(QStringLiteral("MainMenu"));
    ToolBar = new QToolBar(this);
    ToolBar->setObjectName(QStringLiteral("ToolBar"));
    // Creates a tool button, stores it in the member passed by reference and adds it to the tool
    // bar.
    auto tool = [this](QToolButton *&b, const char *name, const QString &text, const QString &hint) {
        b = new QToolButton(ToolBar);
        b->setObjectName(QString::fromLatin1(name));
        b->setText(text);
        b->setToolTip(hint);
        ToolBar->addWidget(b);
    };
    const auto T = [&setup](const char *english, const char *korean) { return inLanguage(setup, english, korean); };
    tool(ToolButtonOpen, "ToolButtonOpen", T("Open", "열기"), T("Open a file", "파일열기"));
    tool(ToolButtonSave, "ToolButtonSave", T("Save", "저장"), T("Save the text", "저장하기"));
    ToolBar->addSeparator();
    tool(ToolButtonUndo, "ToolButtonUndo", T("Undo", "취소"), T("Undo", "작업취소하기"));
    tool(ToolButtonCut, "ToolButtonCut", T("Cut", "잘라내기"), T("Cut", "잘라내기"));
    tool(ToolButtonCopy, "ToolButtonCopy", T("Copy", "복사"), T("Copy", "복사하기"));
    tool(ToolButtonPaste, "ToolButtonPaste", T("Paste", "붙여넣기"), T("Paste", "붙여넣기"));
    ToolBar->addSeparator();
    ToolBar->addWidget(new QLabel(T(" Colour ", " 글자 "), ToolBar));
    ShapeF = new QFrame(ToolBar);
    ShapeF->setObjectName(QStringLiteral("ShapeF"));
    ShapeF->setFixedSize(22, 18);
    ShapeF->setFrameShape(QFrame::Box);
    ShapeF->setAutoFillBackground(true);
    // A left-button release on this swatch opens the colour picker (see eventFilter).
    ShapeF->installEventFilter(this);
    ToolBar->addWidget(ShapeF);
    ToolBar->addSeparator();
    tool(ToolButtonApply, "ToolButtonApply", T("Apply", "적용"), T("Apply", "적용하기"));
    // Checkable: the check is what applied() reports after the dialog closes.
    ToolButtonApply->setCheckable(true);
    tool(ToolButtonExit, "ToolButtonExit", T("Close", "종료"), T("Close", "종료"));

    QMenu *file = MainMenu->addMenu(T("&File", "파일(&F)"));
    file->addAction(T("&New text", "새 문안(&N)"), QKeySequence(QStringLiteral("Ctrl+N")), this, &TFormCDMAText::NNewClick);
    file->addAction(T("&Open", "열기(&O)"), QKeySequence(QStringLiteral("Ctrl+O")), this, &TFormCDMAText::NOpenClick);
    file->addAction(T("&Save", "저장(&S)"), QKeySequence(QStringLiteral("Ctrl+S")), this, [this] { NSaveClick(); });
    file->addAction(T("Save &as...", "새 이름으로 저장(&A)..."), this, [this] { NSaveAsClick(); });
    file->addSeparator();
    file->addAction(T("E&xit", "종료(&X)"), this, &TFormCDMAText::NExitClick);
    QMenu *edit = MainMenu->addMenu(T("&Edit", "편집(&E)"));
    edit->addAction(T("&Undo", "취소(&U)"), QKeySequence(QStringLiteral("Ctrl+Z")), this, &TFormCDMAText::NUndoClick);
    edit->addSeparator();
    edit->addAction(T("Cu&t", "잘라내기(&T)"), QKeySequence(QStringLiteral("Ctrl+X")), this, &TFormCDMAText::NCutClick);
    edit->addAction(T("&Copy", "복사(&C)"), QKeySequence(QStringLiteral("Ctrl+C")), this, &TFormCDMAText::NCopyClick);
    edit->addAction(T("&Paste", "붙여넣기(&P)"), QKeySequence(QStringLiteral("Ctrl+V")), this, &TFormCDMAText::NPasteClick);
    QMenu *paragraph = MainMenu->addMenu(T("&Paragraph", "단락(&P)"));
    paragraph->addAction(T("Text &colour...", "글자색(&G)..."), this, &TFormCDMAText::NFColorClick);

    connect(ToolButtonOpen, &QToolButton::clicked, this, &TFormCDMAText::NOpenClick);
    connect(ToolButtonSave, &QToolButton::clicked, this, [this] { NSaveClick(); });
    connect(ToolButtonUndo, &QToolButton::clicked, this, &TFormCDMAText::NUndoClick);
    connect(ToolButtonCut, &QToolButton::clicked, this, &TFormCDMAText::NCutClick);
    connect(ToolButtonCopy, &QToolButton::clicked, this, &TFormCDMAText::NCopyClick);
    connect(ToolButtonPaste, &QToolButton::clicked, this, &TFormCDMAText::NPasteClick);
    connect(ToolButtonApply, &QToolButton::clicked, this, &TFormCDMAText::ToolButtonApplyClick);
    connect(ToolButtonExit, &QToolButton::clicked, this, &TFormCDMAText::NExitClick);

    Panel2 = new QWidget(this);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    Panel1 = new QFrame(Panel2);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setAutoFillBackground(true);
    QPalette yellow = Panel1->palette();
    yellow.setColor(QPalette::Window, QColor(255, 255, 0));
    Panel1->setPalette(yellow);
    for (int i = 0; i < 4; ++i) {
        auto *e = new QTextEdit(Panel1);
        e->setObjectName(QString::fromLatin1(LineNames[i]));
        e->setAccessibleName((FLanguage::usesKoreanTable(m_setup.LangCode) ? QStringLiteral("%1번째 줄")
                                                                            : QStringLiteral("Line %1"))
                                 .arg(i + 1));
        e->setFrameShape(QFrame::NoFrame);
        e->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        e->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // No wrapping and no scroll bars: each editor shows its text as one line.
        e->setLineWrapMode(QTextEdit::NoWrap);
        // Pasted or dropped rich text comes in as plain text.
        e->setAcceptRichText(false);
        e->document()->setDocumentMargin(0);
        e->installEventFilter(this);
        m_lines[size_t(i)] = e;
        // Every change of a line's text goes through limitLine with that line's index.
        connect(e->document(), &QTextDocument::contentsChanged, this, [this, i] { limitLine(i); });
    }
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setMenuBar(MainMenu);
    layout->addWidget(ToolBar);
    layout->addWidget(Panel2, 1);

    FilePath.clear();
    for (QTextEdit *e : m_lines)
        e->document()->setModified(false);
    SetLineSize(qMax(1, setup.ModuleWidth) * 16 + 2, 18);
    SetFileName(DefaultName);
    setShapeColour(CdmaText::LineColor);
    ActiveLine = 0;
    // A new editor is captioned without a name until one is given.
    setWindowTitle(inLanguage(m_setup, "Text editor", "문안 편집창"));
    // Apply stays hidden until showApplyButton(true).
    showApplyButton(false);
}

void TFormCDMAText::SetLineSize(int W, int H)
{
    const int border = 2;
    MinClientWidth = qMax(ToolBar->sizeHint().width(), W);
    // Menu and tool bar heights plus 8 of borders, 72 for four 18-pixel lines, 6 between them and
    // 10 more: 96 pixels beyond the two bars.
    MinClientHeight = MainMenu->sizeHint().height() + ToolBar->sizeHint().height() + 4 * border + 4 * H + 3 * 2 + 10;
    // The panel holds the four lines with 2-pixel gaps and a 2-pixel border: 162 by 18 lines make
    // it 166 by 82.
    Panel1->setGeometry(0, 0, W + 2 * border, 4 * H + 3 * 2 + 2 * border);
    for (int i = 0; i < 4; ++i) {
        QTextEdit *e = m_lines[size_t(i)];
        // Laying a line out is no change to its text.
        const bool modified = e->document()->isModified();
        // The guard restores the flag when this pass of the loop ends, after every change below.
        const QScopeGuard keep([e, modified] { e->document()->setModified(modified); });
        e->setGeometry(border, border + i * (H + 2), W, H);
        QPalette p = e->palette();
        p.setColor(QPalette::Base, Qt::black);
        p.setColor(QPalette::Text, CdmaText::LineColor);
        e->setPalette(p);
        // Each line uses 굴림체 at 11 points, for the widget and for new text in its document alike.
        QFont font(QStringLiteral("굴림체"));
        font.setPointSize(11);
        e->setFont(font);
        e->document()->setDefaultFont(font);
        QTextCharFormat typed = e->currentCharFormat();
        typed.setForeground(CdmaText::LineColor);
        typed.setFontPointSize(11);
        // Text typed next takes the line colour at 11 points.
        e->setCurrentCharFormat(typed);
    }
    Panel2->setMinimumSize(Panel1->width() + 4, Panel1->height() + 4);
    // Panel1 sits 2 pixels from the top, centred across the lines' width.
    Panel1->move(qMax(0, (MinClientWidth - W) / 2), 2);
    setMinimumSize(qMax(MinClientWidth + 2 * border, Panel1->width() + 4), MinClientHeight);
    // The dialog opens at its smallest size.
    resize(minimumSize());
}

void TFormCDMAText::SetFileName(const QString &name)
{
    FileName = name;
    // Only the file part of the name shows in the caption.
    setWindowTitle(inLanguage(m_setup, "Text editor - ", "문안 편집 - ") + shownName(QFileInfo(name).fileName()));
}

void TFormCDMAText::showApplyButton(bool show)
{
    // A widget added to a tool bar is shown or hidden through its action, so the Apply button's
    // action is looked up.
    for (QAction *a : ToolBar->actions()) {
        if (ToolBar->widgetForAction(a) == ToolButtonApply)
            a->setVisible(show);
    }
}

bool TFormCDMAText::applied() const
{
    return ToolButtonApply->isChecked();
}

bool TFormCDMAText::anyModified() const
{
    for (const QTextEdit *e : m_lines) {
        if (e->document()->isModified())
            return true;
    }
    return false;
}

CdmaText::Lines TFormCDMAText::documents() const
{
    // The editors' own documents: what is saved is what is shown.
    return {m_lines[0]->document(), m_lines[1]->document(), m_lines[2]->document(), m_lines[3]->document()};
}

void TFormCDMAText::setShapeColour(const QColor &colour)
{
    // A tool bar paints its own background under a palette: the swatch takes a style sheet.
    ShapeF->setStyleSheet(QStringLiteral("QFrame#ShapeF { background-color: %1; border: 1px solid black; }")
                              .arg(colour.name()));
    ShapeF->setProperty("colour", colour);
}

bool TFormCDMAText::LoadLine(int index, const QString &path, QString *error)
{
    // Read into a scratch document first, so a line that cannot be read leaves the editor as it
    // was.
    QTextDocument read;
    QString why;
    if (!CdmaText::loadLine(path, &read, &why)) {
        if (error)
            *error = why;
        return false;
    }
    QTextEdit *e = line(index);
    m_limiting = true; // a file's line is taken as it is
    e->document()->clear();
    QTextCursor cursor(e->document());
    // Inserting the fragment carries the read text's formatting, colours included.
    cursor.insertFragment(QTextDocumentFragment(&read));
    // characterCount counts the closing paragraph separator, hence minus one; the loaded length
    // becomes the base limitLine measures growth from.
    m_lengths[size_t(index)] = e->document()->characterCount() - 1;
    m_limiting = false;
    e->document()->setModified(false);
    // A load is neither a change nor a step undo can go back past.
    e->document()->clearUndoRedoStacks();
    return true;
}

// ---------------------------------------------------------------------------
// The lines

void TFormCDMAText::limitLine(int index)
{
    // The removal below changes the text again and re-enters through contentsChanged; the flag
    // ends that, and lets loads and clears through untouched.
    if (m_limiting)
        return;
    QTextEdit *e = line(index);
    const int length = e->document()->characterCount() - 1;
    const int before = m_lengths[size_t(index)];
    // Only growth past the limit is cut. Limit 40, 38 before, five pasted: 43, excess 43 − 40 = 3.
    // A line loaded at 45 that gets one more: excess 46 − 45 = 1, so it keeps 45 but cannot grow.
    if (length > m_limits[size_t(index)] && length > before) {
        // Typed or pasted past the line's limit: what does not fit goes.
        m_limiting = true;
        const int excess = length - qMax(m_limits[size_t(index)], before);
        QTextCursor cursor = e->textCursor();
        const int end = cursor.position();
        // The excess is taken from just before the cursor, the end of what was typed or pasted.
        cursor.setPosition(qMax(0, end - excess));
        cursor.setPosition(end, QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
        m_limiting = false;
    }
    // Recorded after any cut, as the base for the next change.
    m_lengths[size_t(index)] = e->document()->characterCount() - 1;
}

bool TFormCDMAText::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ShapeF && event->type() == QEvent::MouseButtonRelease
        && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        NFColorClick();
        return true;
    }
    for (int i = 0; i < 4; ++i) {
        if (watched != m_lines[size_t(i)])
            continue;
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            // One line each: no line breaks.
            if (key == Qt::Key_Return || key == Qt::Key_Enter)
                return true;
        } else if (event->type() == QEvent::KeyRelease || event->type() == QEvent::FocusIn) {
            // A key release or focus makes this line the one the edit commands act on.
            ActiveLine = i;
            if (event->type() == QEvent::KeyRelease) {
                // A line that fills the board takes 20 characters more at most, others 40.
                QString text = m_lines[size_t(i)]->toPlainText();
                while (!text.isEmpty() && text.back().isSpace())
                    text.chop(1);
                // Trailing spaces do not count. With ten modules cellsPerLine is 20: a trimmed
                // text of 20 characters or more sets the limit to 20, a shorter one to 40.
                m_limits[size_t(i)] = text.size() >= CdmaText::cellsPerLine(m_setup.ModuleWidth) ? 20 : 40;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------
// Files

bool TFormCDMAText::QuerySave()
{
    if (!anyModified())
        return true;
    // The box names only the file; Yes saves, No lets the text go unsaved and Cancel keeps it
    // open.
    const int answer = EditorDialogs::ask(this, inLanguage(m_setup, "Save the file", "파일 저장"), QFileInfo(FileName).fileName(),
                                          EditorDialogs::Buttons::YesNoCancel);
    if (answer == MbFirst)
        return NSaveClick(); // only a save that worked lets the text go
    return answer == MbSecond;
}

void TFormCDMAText::NNewClick()
{
    if (!QuerySave())
        return;
    SetFileName(DefaultName);
    // Clearing with the flag set keeps limitLine out; lengths restart at zero.
    m_limiting = true;
    for (int i = 0; i < 4; ++i) {
        m_lines[size_t(i)]->clear();
        m_lines[size_t(i)]->document()->setModified(false);
        m_lengths[size_t(i)] = 0;
        QTextCharFormat typed = m_lines[size_t(i)]->currentCharFormat();
        typed.setForeground(CdmaText::LineColor);
        // Typing in the cleared lines starts in the line colour again.
        m_lines[size_t(i)]->setCurrentCharFormat(typed);
    }
    m_limiting = false;
}

QString TFormCDMAText::dialogFolder() const
{
    // The folder of the text being edited (a schedule row's), else the program folder.
    if (!FilePath.isEmpty() && QFileInfo(FilePath).absoluteDir().exists())
        return QFileInfo(FilePath).absolutePath() + QLatin1Char('/');
    // With no text file, or its folder gone, the dialog opens in the program folder.
    return m_folders.ExeDir;
}

void TFormCDMAText::NOpenClick()
{
    if (!QuerySave())
        return;
    ModalSeam::FileRequest request;
    request.title = inLanguage(m_setup, "Open CDMA data", "CDMA 데이터 선택");
    request.folder = dialogFolder();
    request.filter = cdmaFilter(m_setup);
    const QStringList chosen = EditorDialogs::chooseFiles(this, request, QStringLiteral("cdm"));
    if (chosen.isEmpty())
        return;
    const QString path = chosen.constFirst();
    // Lines load in order and the first that fails stops the loop with a message: earlier lines
    // already hold the new text and later ones keep theirs.
    for (int i = 0; i < 4; ++i) {
        if (!LoadLine(i, CdmaText::linePath(path, i))) {
            EditorDialogs::inform(this, inLanguage(m_setup, "The file cannot be read.", "파일을 읽을 수 없습니다."));
            break;
        }
    }
    // The chosen file becomes the name and path after the loop in either case, so the next Save
    // writes to it.
    SetFileName(path);
    FilePath = path;
    m_lines[0]->setFocus();
}

bool TFormCDMAText::saveTo(const QString &path)
{
    CommitResult outcome;
    // Board sizes below one count as one module.
    const bool saved = CdmaText::save(documents(), path, qMax(1, m_setup.ModuleWidth), qMax(1, m_setup.ModuleHeight),
                                      m_folders.ExeDir, outcome);
    const FLanguage &language = builtInLanguage(FLanguage::usesKoreanTable(m_setup.LangCode));
    // The save log goes to the reporter whatever the outcome.
    reportSaveLog(outcome.log, m_reporter, language);
    const QString error = commitOutcomeText(outcome, language);
    // The program's own box, sized as the text editor's and the build's are:
    // a long text wraps in it.
    const QString button = language.messageButton(4);
    // A failed save shows a two-line box with the reason; a save that went in but left a message,
    // such as an old file not removed, shows it in a one-button box; a clean save shows nothing.
    if (!saved)
        ShowMessageBox(this, twoLineBox(inLanguage(m_setup, "Not saved", "저장 실패"), error, button),
                       language.text(Caption::MessageCaption));
    else if (!error.isEmpty())
        ShowMessageBox(this, oneButtonBox(error, button), language.text(Caption::MessageCaption));
    return saved;
}

bool TFormCDMAText::NSaveClick()
{
    // A name never opened or saved, such as the default name of a new text, goes through Save As.
    if (FileName != FilePath)
        return NSaveAsClick();
    if (!saveTo(FileName))
        return false;
    // Lines are marked unchanged only after the save went in.
    for (QTextEdit *e : m_lines)
        e->document()->setModified(false);
    return true;
}

bool TFormCDMAText::NSaveAsClick()
{
    ModalSeam::FileRequest request;
    request.save = true;
    request.title = inLanguage(m_setup, "Save CDMA data", "CDMA 데이터 저장");
    request.folder = dialogFolder();
    request.filter = cdmaFilter(m_setup);
    const QStringList chosen = EditorDialogs::chooseFiles(this, request, QStringLiteral("cdm"));
    if (chosen.isEmpty())
        return false;
    const QString path = chosen.constFirst();
    // The replace question comes only for another file than the one being edited and when a file
    // of that name in any letters exists; any answer but Yes saves nothing.
    if (path != FilePath && QFileInfo::exists(ProgramFolder::findCaseInsensitive(path))
        && EditorDialogs::ask(this, windowTitle(),
                              boxedText(QFileInfo(path).fileName()
                                        + inLanguage(m_setup, " exists already. Replace it?", " 파일이 이미 있습니다. 바꾸시겠습니까?")),
                              EditorDialogs::Buttons::YesNo)
               != MbFirst)
        return false;
    if (!saveTo(path))
        return false;
    SetFileName(path);
    FilePath = path;
    return true;
}

// ---------------------------------------------------------------------------
// Editing

void TFormCDMAText::NUndoClick()
{
    // Each edit command acts on the line last focused or typed in.
    line(ActiveLine)->undo();
}

void TFormCDMAText::NCutClick()
{
    line(ActiveLine)->cut();
}

void TFormCDMAText::NCopyClick()
{
    line(ActiveLine)->copy();
}

void TFormCDMAText::NPasteClick()
{
    line(ActiveLine)->paste();
}

void TFormCDMAText::NFColorClick()
{
    // The picker starts from the first line's typing colour, whichever line is active.
    const QColor current = m_lines[0]->currentCharFormat().foreground().color();
    std::optional<QColor> picked;
    // A set pickColor answers in place of the dialog.
    if (pickColor) {
        picked = pickColor(current);
    } else {
        TForm3Color picker(this);
        picker.SetColor(current);
        if (picker.exec() == QDialog::Accepted)
            picked = picker.GetColor();
    }
    if (!picked)
        return;
    // An ActiveLine outside 0 to 3 falls back to the first line.
    QTextEdit *e = line(ActiveLine >= 0 && ActiveLine <= 3 ? ActiveLine : 0);
    QTextCharFormat colour;
    colour.setForeground(*picked);
    // Merged into the current format: a selection takes the colour, and so does text typed next.
    e->mergeCurrentCharFormat(colour);
    setShapeColour(e->currentCharFormat().foreground().color());
    e->setFocus();
    // Marked changed even when nothing was selected, so closing asks to save.
    e->document()->setModified(true);
}

// ---------------------------------------------------------------------------
// Closing

void TFormCDMAText::ToolButtonApplyClick()
{
    // Checked before closing so applied() is true for whoever handles the close.
    ToolButtonApply->setChecked(true);
    reject();
    // The text stayed open: nothing was applied.
    if (isVisible())
        ToolButtonApply->setChecked(false);
}

void TFormCDMAText::NExitClick()
{
    // Closing goes through reject, so it asks about unsaved lines too.
    reject();
}

QString TFormCDMAText::unsavedWork() const
{
    // Empty when no line changed; otherwise the text's label with its file name, or the word for a
    // new text.
    if (!anyModified())
        return QString();
    return inLanguage(m_setup, "CDMA text ", "CDMA 문안 ")
           + (FileName.isEmpty() ? inLanguage(m_setup, "(new)", "(새 문안)") : QFileInfo(FileName).fileName());
}

void TFormCDMAText::reject()
{
    // Nobody is there to answer at an unattended shut-down: the text stays as it is.
    if (!ModalSeam::unattendedShutdown() && !QuerySave())
        return;
    // Reached after Yes with a save that went in, after No, or at an unattended shutdown.
    QDialog::reject();
}
