#include "content/formtext.h"

#include "common/modalseam.h"
#include "common/reporter.h"
#include "common/setup.h"
#include "content/formseting.h"
#include "content/formtextposition.h"
#include "content/textfileset.h"
#include "language/flanguage.h"
#include "platform/atomicfile.h"
#include "platform/programfolder.h"
#include "schedule/stschitem.h"
#include "schedule/bitmapfile.h"
#include "schedule/picturefile.h"
#include "schedule/rtfcharset.h"
#include "schedule/rtfreader.h"
#include "schedule/textimage.h"

#include <QAction>
#include <QActionGroup>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontDialog>
#include <QFontInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

using TextLayout::SignColour;

namespace {

const QString DefaultFace = QStringLiteral("굴림체");
constexpr int DefaultPixels = 12;
const QColor Yellow(0xFF, 0xFF, 0x00);
constexpr SignColour ButtonColours[4] = {SignColour::Red, SignColour::Lime, SignColour::Yellow, SignColour::Black};

int buttonIndex(SignColour c)
{
    for (int i = 0; i < 4; ++i) {
        if (ButtonColours[i] == c)
            return i;
    }
    return 3;
}

} // namespace

TFormText::TFormText(QWidget *owner, const TextEditorContext &context)
    : QDialog(owner), m_context(context)
{
    setObjectName(QStringLiteral("FormText"));
    TFormTextImage::installFontSubstitutions();
    buildDesign();
    FormCreate();
    m_building = false;
}

TFormText::~TFormText() = default;

int TFormText::moduleWidth() const
{
    return qMax(1, int(m_context.setup.ModuleWidth));
}

int TFormText::moduleHeight() const
{
    return qMax(1, int(m_context.setup.ModuleHeight));
}

int TFormText::pageCount() const
{
    return UpDownCnt->value();
}

int TFormText::sideSize() const
{
    return UpDownSize->value();
}

// ---------------------------------------------------------------------------
// Design

void TFormText::buildDesign()
{
    const FLanguage &lang = m_context.language;
    auto *top = new QVBoxLayout(this);
    top->setContentsMargins(0, 0, 0, 4);
    top->setSpacing(0);
    auto bar = [&](const char *name) {
        auto *b = new QToolBar(this);
        b->setObjectName(QLatin1String(name));
        b->setIconSize(QSize(16, 16));
        top->addWidget(b);
        return b;
    };
    auto action = [&](const QString &text, const char *name, QObject *owner) {
        auto *a = new QAction(text, owner);
        a->setObjectName(QLatin1String(name));
        return a;
    };

    // Menus.
    ToolBarMain = bar("ToolBarMain");
    auto *pmFile = new QMenu(this);
    pmFile->setObjectName(QStringLiteral("pmFile"));
    NNew = action(lang.text(Caption::FormTextMenuNew), "NNew", this);
    NNew->setShortcut(QKeySequence(QStringLiteral("Ctrl+N")));
    NOpen = action(lang.text(Caption::FormTextMenuOpen), "NOpen", this);
    NOpen->setShortcut(QKeySequence(QStringLiteral("Ctrl+O")));
    NSave = action(lang.text(Caption::FormTextMenuSave), "NSave", this);
    NSave->setShortcut(QKeySequence(QStringLiteral("Ctrl+S")));
    NSaveAs = action(lang.text(Caption::FormTextMenuSaveAs), "NSaveAs", this);
    NExit = action(lang.text(Caption::FormTextMenuExit), "NExit", this);
    pmFile->addActions({NNew, NOpen, NSave, NSaveAs});
    pmFile->addSeparator();
    pmFile->addAction(NExit);
    auto *pmEdit = new QMenu(this);
    pmEdit->setObjectName(QStringLiteral("pmEdit"));
    NUndo = action(lang.text(Caption::FormTextMenuUndo), "NUndo", this);
    NUndo->setShortcut(QKeySequence(QStringLiteral("Ctrl+Z")));
    NCut = action(lang.text(Caption::FormTextMenuCut), "NCut", this);
    NCut->setShortcut(QKeySequence(QStringLiteral("Ctrl+X")));
    NCopy = action(lang.text(Caption::FormTextMenuCopy), "NCopy", this);
    NCopy->setShortcut(QKeySequence(QStringLiteral("Ctrl+C")));
    NPaste = action(lang.text(Caption::FormTextMenuPaste), "NPaste", this);
    NPaste->setShortcut(QKeySequence(QStringLiteral("Ctrl+V")));
    NFind = action(QStringLiteral("찾기"), "NFind", this);
    NFind->setShortcut(QKeySequence(QStringLiteral("Ctrl+F")));
    pmEdit->addActions({NUndo, NCut, NCopy, NPaste});
    // Find has no menu entry, only its shortcut: an action hidden in a menu
    // would lose the shortcut as well.
    // The edit shortcuts act on the part, the others on the window.
    for (QAction *a : {NNew, NOpen, NSave, NFind})
        addAction(a);
    for (QAction *a : {NUndo, NCut, NCopy, NPaste})
        a->setShortcutContext(Qt::WidgetShortcut);

    auto *pmOption = new QMenu(this);
    pmOption->setObjectName(QStringLiteral("pmOption"));
    NSeting = action(QStringLiteral("폼셋팅"), "NSeting", this);
    NPosition = action(QStringLiteral("폼위치 셋팅"), "NPosition", this);
    NDDay = action(lang.text(Caption::MenuDDay), "NDDay", this);
    NDDay->setCheckable(true);
    const char *templateNames[3] = {"NLarge", "NMiddle", "NSmall"};
    const QString templateTexts[3] = {QStringLiteral("대형"), QStringLiteral("중형"), QStringLiteral("소형")};
    for (int i = 0; i < 3; ++i) {
        NTemplate[size_t(i)] = action(templateTexts[i], templateNames[i], this);
        NTemplate[size_t(i)]->setCheckable(true);
    }
    NTop = action(QStringLiteral("항상 위"), "NTop", this);
    NTop->setCheckable(true);
    NWordWrap = action(QStringLiteral("자동 줄바꿈"), "NWordWrap", this);
    NWordWrap->setCheckable(true);
    pmOption->addActions({NSeting, NPosition, NDDay, NTemplate[0], NTemplate[1], NTemplate[2], NTop, NWordWrap});

    auto menuButton = [&](const QString &text, const char *name, QMenu *menu) {
        auto *b = new QToolButton(ToolBarMain);
        b->setObjectName(QLatin1String(name));
        b->setText(text);
        b->setMenu(menu);
        b->setPopupMode(QToolButton::InstantPopup);
        b->setToolButtonStyle(Qt::ToolButtonTextOnly);
        ToolBarMain->addWidget(b);
        return b;
    };
    tbFile = menuButton(lang.text(Caption::FormTextMenuFile), "tbFile", pmFile);
    tbEdit = menuButton(lang.text(Caption::FormTextMenuEdit), "tbEdit", pmEdit);
    tbOption = menuButton(QStringLiteral("옵션"), "tbOption", pmOption);
    // The option menu is for the service staff: not on the bar.
    ToolBarMain->actions().last()->setVisible(false);

    // Standard commands and styles.
    ToolBar = bar("ToolBar");
    auto tool = [&](QToolBar *b, const QString &text, const QString &hint, const char *name) {
        QAction *a = b->addAction(text);
        a->setObjectName(QLatin1String(name));
        a->setToolTip(hint);
        return a;
    };
    tool(ToolBar, QStringLiteral("열기"), QStringLiteral("문안 열기"), "ToolButtonOpen");
    tool(ToolBar, QStringLiteral("저장"), QStringLiteral("문안 저장"), "ToolButtonSave");
    tool(ToolBar, QStringLiteral("취소"), QStringLiteral("되돌리기"), "ToolButtonUndo");
    tool(ToolBar, QStringLiteral("잘라"), QStringLiteral("잘라내기"), "ToolButtonCut");
    tool(ToolBar, QStringLiteral("복사"), QStringLiteral("복사"), "ToolButtonCopy");
    tool(ToolBar, QStringLiteral("붙여"), QStringLiteral("붙여넣기"), "ToolButtonPaste");
    ToolBar->addSeparator();
    ToolButtonBold = tool(ToolBar, QStringLiteral("B"), lang.either("Bold", "굵게"), "ToolButtonBold");
    ToolButtonItalic = tool(ToolBar, QStringLiteral("I"), lang.either("Italic", "기울임"), "ToolButtonItalic");
    ToolButtonUnderline = tool(ToolBar, QStringLiteral("U"), lang.either("Underline", "밑줄"), "ToolButtonUnderline");
    for (QAction *a : {ToolButtonBold, ToolButtonItalic, ToolButtonUnderline})
        a->setCheckable(true);
    {
        QFont f = font();
        f.setBold(true);
        ToolButtonBold->setFont(f);
        f.setBold(false);
        f.setItalic(true);
        ToolButtonItalic->setFont(f);
        f.setItalic(false);
        f.setUnderline(true);
        ToolButtonUnderline->setFont(f);
    }
    ToolBar->addSeparator();
    AlignLeft = tool(ToolBar, QStringLiteral("왼쪽"), QStringLiteral("왼쪽 맞춤"), "AlignLeft");
    AlignCenter = tool(ToolBar, QStringLiteral("가운데"), QStringLiteral("가운데 맞춤"), "AlignCenter");
    AlignRight = tool(ToolBar, QStringLiteral("오른쪽"), QStringLiteral("오른쪽 맞춤"), "AlignRight");
    auto *alignGroup = new QActionGroup(this);
    for (QAction *a : {AlignLeft, AlignCenter, AlignRight}) {
        a->setCheckable(true);
        alignGroup->addAction(a);
    }
    AlignLeft->setChecked(true);

    // Font and colours.
    ToolBar1 = bar("ToolBar1");
    FontName = new QComboBox(ToolBar1);
    FontName->setObjectName(QStringLiteral("FontName"));
    FontName->setEditable(true);
    FontName->setMinimumWidth(150);
    FontName->setInsertPolicy(QComboBox::NoInsert);
    ToolBar1->addWidget(FontName);
    FontSize = new QComboBox(ToolBar1);
    FontSize->setObjectName(QStringLiteral("FontSize"));
    FontSize->setEditable(true);
    FontSize->setInsertPolicy(QComboBox::NoInsert);
    for (int size : {8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36, 48, 72})
        FontSize->addItem(QString::number(size));
    FontSize->setMinimumWidth(56);
    ToolBar1->addWidget(FontSize);
    auto colourButton = [&](QToolBar *b, const QString &prefix, int i) {
        static const char *names[4] = {"Red", "Green", "Yellow", "Black"};
        auto *button = new QToolButton(b);
        button->setObjectName(prefix + QLatin1String(names[i]));
        const QColor c = TextLayout::colourOf(ButtonColours[i]);
        button->setFixedSize(20, 20);
        button->setStyleSheet(QStringLiteral("QToolButton { background: %1; color: %2; border: 1px solid gray; font-weight: bold; }")
                                  .arg(c.name(), i == 3 ? QStringLiteral("white") : QStringLiteral("black")));
        b->addWidget(button);
        return button;
    };
    ToolBar1->addSeparator();
    auto *fontLabel = new QLabel(QLatin1Char(' ') + lang.text(Caption::FormTextLabel1) + QLatin1Char(' '), ToolBar1);
    fontLabel->setObjectName(QStringLiteral("Label1"));
    ToolBar1->addWidget(fontLabel);
    for (int i = 0; i < 4; ++i)
        laF[size_t(i)] = colourButton(ToolBar1, QStringLiteral("laF"), i);
    auto *backLabel = new QLabel(QLatin1Char(' ') + lang.text(Caption::FormTextLabel2) + QLatin1Char(' '), ToolBar1);
    backLabel->setObjectName(QStringLiteral("Label2"));
    ToolBar1->addWidget(backLabel);
    for (int i = 0; i < 4; ++i)
        laB[size_t(i)] = colourButton(ToolBar1, QStringLiteral("laB"), i);
    // The font boxes and colour squares have no caption: tool tips say what they set.
    FontName->setToolTip(lang.either("Font", "글꼴"));
    FontSize->setToolTip(lang.either("Font size", "글자 크기"));
    const QString colours[4] = {lang.either("red", "빨강"), lang.either("green", "초록"), lang.either("yellow", "노랑"),
                                lang.either("black", "검정")};
    for (int i = 0; i < 4; ++i) {
        laF[size_t(i)]->setToolTip(lang.text(Caption::FormTextLabel1) + QLatin1Char(' ') + colours[i]);
        laB[size_t(i)]->setToolTip(lang.text(Caption::FormTextLabel2) + QLatin1Char(' ') + colours[i]);
    }

    // Position, preview, apply, exit.
    ToolBar2 = bar("ToolBar2");
    auto spin = [&](QToolBar *b, const QString &label, const char *labelName, const char *name, int lo, int hi) {
        auto *l = new QLabel(label, b);
        l->setObjectName(QLatin1String(labelName));
        b->addWidget(l);
        auto *s = new QSpinBox(b);
        s->setObjectName(QLatin1String(name));
        s->setRange(lo, hi);
        b->addWidget(s);
        return s;
    };
    UpDownX = spin(ToolBar2, lang.text(Caption::FormTextLabel3) + QLatin1Char(' '), "Label3", "UpDownX",
                   -TextLayout::MaxShift, TextLayout::MaxShift);
    UpDownY = spin(ToolBar2, QStringLiteral("  ") + lang.text(Caption::FormTextLabel4) + QLatin1Char(' '), "Label4",
                   "UpDownY", -TextLayout::MaxShift, TextLayout::MaxShift);
    ToolBar2->addSeparator();
    auto textButton = [&](QToolBar *b, const QString &text, const char *name) {
        auto *button = new QToolButton(b);
        button->setObjectName(QLatin1String(name));
        button->setText(text);
        button->setToolButtonStyle(Qt::ToolButtonTextOnly);
        b->addWidget(button);
        return button;
    };
    SBPreview = textButton(ToolBar2, lang.text(Caption::FormTextBtnSBPreview), "SBPreview");
    SBCheck = textButton(ToolBar2, lang.text(Caption::BtnApply), "SBCheck");
    SBCheck->setCheckable(true);
    SBExit = textButton(ToolBar2, lang.text(Caption::FormTextMenuExit), "SBExit");
    for (QAction *a : ToolBar2->actions()) {
        if (ToolBar2->widgetForAction(a) == SBCheck)
            a->setVisible(false);
    }

    // Layout kind, pages, side size.
    ToolBar3 = bar("ToolBar3");
    auto *kindLabel = new QLabel(lang.text(Caption::FormTextLabel5) + QLatin1Char(' '), ToolBar3);
    kindLabel->setObjectName(QStringLiteral("Label5"));
    ToolBar3->addWidget(kindLabel);
    cdFormKind = new QComboBox(ToolBar3);
    cdFormKind->setObjectName(QStringLiteral("cdFormKind"));
    ToolBar3->addWidget(cdFormKind);
    UpDownCnt = spin(ToolBar3, QStringLiteral("  ") + lang.text(Caption::FormTextLabel6) + QLatin1Char(' '), "Label6",
                     "UpDownCnt", 1, TextLayout::maxPages(moduleWidth()));
    UpDownSize = spin(ToolBar3, QStringLiteral("  ") + lang.text(Caption::FormTextLabel7) + QLatin1Char(' '),
                      "Label7", "UpDownSize", 1, moduleWidth());

    // Side picture of Img|Text.
    ToolBar4 = bar("ToolBar4");
    auto *imageLabel = new QLabel(lang.text(Caption::FormTextLabel8) + QLatin1Char(' '), ToolBar4);
    imageLabel->setObjectName(QStringLiteral("Label8"));
    ToolBar4->addWidget(imageLabel);
    Edit5 = new QLineEdit(ToolBar4);
    Edit5->setObjectName(QStringLiteral("Edit5"));
    Edit5->setReadOnly(true);
    Edit5->setMinimumWidth(200);
    ToolBar4->addWidget(Edit5);
    SpeedButtonPath = textButton(ToolBar4, QStringLiteral("..."), "SpeedButtonPath");
    SpeedButtonPath->setToolTip(lang.either("Choose the picture", "그림 선택"));

    // Every button of the tool bars is reached with Tab (Ctrl+Tab leaves a
    // part); Alt+F and Alt+E open the File and Edit menus.
    for (QToolBar *b : {ToolBarMain, ToolBar, ToolBar1, ToolBar2, ToolBar3, ToolBar4}) {
        for (QToolButton *button : b->findChildren<QToolButton *>()) {
            if (button->objectName() != QLatin1String("qt_toolbar_ext_button"))
                button->setFocusPolicy(Qt::TabFocus);
        }
    }
    tbFile->setShortcut(QKeySequence(Qt::ALT | Qt::Key_F));
    tbEdit->setShortcut(QKeySequence(Qt::ALT | Qt::Key_E));

    // The parts on the yellow panel, the preview below.
    Panel2 = new QScrollArea(this);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    Panel2->setFrameShape(QFrame::NoFrame);
    Panel2->setFocusPolicy(Qt::NoFocus); // Tab goes to the parts inside, not to the panel
    Panel2->setWidgetResizable(false);
    auto *canvas = new QWidget;
    canvas->setObjectName(QStringLiteral("PanelCanvas"));
    Panel2->setWidget(canvas);
    top->addWidget(Panel2, 1);
    Panel1 = new QFrame(canvas);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setAutoFillBackground(true);
    QPalette yellow = Panel1->palette();
    yellow.setColor(QPalette::Window, Yellow);
    Panel1->setPalette(yellow);
    static const char *partNames[3] = {"RichEdit", "RichEdit2", "RichEdit3"};
    PopupMenu = new QMenu(this);
    PopupMenu->setObjectName(QStringLiteral("PopupMenu"));
    for (int i = 0; i < 3; ++i) {
        auto *edit = new QTextEdit(Panel1);
        edit->setObjectName(QLatin1String(partNames[i]));
        edit->setAccessibleName(lang.either("Text part %1", "문안 %1").arg(i + 1));
        edit->setFrameShape(QFrame::NoFrame);
        edit->document()->setDocumentMargin(0);
        edit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        edit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        edit->setLineWrapMode(QTextEdit::WidgetWidth);
        edit->setContextMenuPolicy(Qt::CustomContextMenu);
        edit->installEventFilter(this);
        m_parts[size_t(i)] = edit;
        connect(edit, &QTextEdit::customContextMenuRequested, this, [this, edit](const QPoint &p) {
            ActivePart = int(std::find(m_parts.begin(), m_parts.end(), edit) - m_parts.begin());
            PopupMenu->exec(edit->mapToGlobal(p));
        });
        connect(edit, &QTextEdit::cursorPositionChanged, this, [this, i] { selectionChanged(i); });
        connect(edit, &QTextEdit::currentCharFormatChanged, this, [this, edit] { keepPartFont(edit); });
        connect(edit, &QTextEdit::selectionChanged, this, [this, i] { selectionChanged(i); });
    }
    DDayImage = new QLabel(Panel1);
    DDayImage->setObjectName(QStringLiteral("DDayImage"));
    DDayImage->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    DDayImage->hide();
    ImagePreview = new QLabel(canvas);
    ImagePreview->setObjectName(QStringLiteral("ImagePreview"));
    ImagePreview->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    // Context menu of the parts.
    auto *pEdit = PopupMenu->addMenu(QStringLiteral("편집"));
    QAction *PCut = pEdit->addAction(lang.text(Caption::FormTextMenuCut));
    PCut->setObjectName(QStringLiteral("PCut"));
    QAction *PCopy = pEdit->addAction(lang.text(Caption::FormTextMenuCopy));
    PCopy->setObjectName(QStringLiteral("PCopy"));
    QAction *PPaste = pEdit->addAction(lang.text(Caption::FormTextMenuPaste));
    PPaste->setObjectName(QStringLiteral("PPaste"));
    auto *pParagraph = PopupMenu->addMenu(QStringLiteral("문단"));
    QMenu *PFColor = pParagraph->addMenu(QStringLiteral("글자색"));
    PFColor->setObjectName(QStringLiteral("PFColor"));
    QMenu *PBColor = pParagraph->addMenu(QStringLiteral("배경색"));
    PBColor->setObjectName(QStringLiteral("PBColor"));
    static const QString colourNames[4] = {QStringLiteral("빨강"), QStringLiteral("초록"), QStringLiteral("노랑"),
                                           QStringLiteral("검정")};
    for (int i = 0; i < 4; ++i) {
        connect(PFColor->addAction(colourNames[i]), &QAction::triggered, this, [this, i] { laFontClick(ButtonColours[i]); });
        connect(PBColor->addAction(colourNames[i]), &QAction::triggered, this, [this, i] { laBackClick(ButtonColours[i]); });
    }
    QAction *PFont = pParagraph->addAction(QStringLiteral("글꼴..."));
    PFont->setObjectName(QStringLiteral("PFont"));

    // Wiring.
    connect(NNew, &QAction::triggered, this, &TFormText::NNewClick);
    connect(NOpen, &QAction::triggered, this, &TFormText::NOpenClick);
    connect(NSave, &QAction::triggered, this, [this] { NSaveClick(); });
    connect(NSaveAs, &QAction::triggered, this, [this] { NSaveAsClick(); });
    connect(NExit, &QAction::triggered, this, &TFormText::SBExitClick);
    connect(NUndo, &QAction::triggered, this, &TFormText::NUndoClick);
    connect(NCut, &QAction::triggered, this, &TFormText::NCutClick);
    connect(NCopy, &QAction::triggered, this, &TFormText::NCopyClick);
    connect(NPaste, &QAction::triggered, this, &TFormText::NPasteClick);
    connect(NFind, &QAction::triggered, this, &TFormText::NFindClick);
    connect(PCut, &QAction::triggered, this, &TFormText::NCutClick);
    connect(PCopy, &QAction::triggered, this, &TFormText::NCopyClick);
    connect(PPaste, &QAction::triggered, this, &TFormText::NPasteClick);
    connect(PFont, &QAction::triggered, this, &TFormText::NFontClick);
    connect(NSeting, &QAction::triggered, this, &TFormText::NSetingClick);
    connect(NPosition, &QAction::triggered, this, &TFormText::NPositionClick);
    connect(NDDay, &QAction::triggered, this, [this] {
        // The switch sets the mark itself.
        NDDay->setChecked(m_dday);
        NDDayClick();
    });
    for (int i = 0; i < 3; ++i)
        connect(NTemplate[size_t(i)], &QAction::triggered, this, [this, i] { NTemplateClick(i); });
    // The action's own check is the state: whatever changes it runs the command.
    connect(NTop, &QAction::toggled, this, &TFormText::NTopClick);
    connect(NWordWrap, &QAction::toggled, this, &TFormText::NWordWrapClick);
    connect(ToolBar->findChild<QAction *>(QStringLiteral("ToolButtonOpen")), &QAction::triggered, this,
            &TFormText::NOpenClick);
    connect(ToolBar->findChild<QAction *>(QStringLiteral("ToolButtonSave")), &QAction::triggered, this,
            [this] { NSaveClick(); });
    connect(ToolBar->findChild<QAction *>(QStringLiteral("ToolButtonUndo")), &QAction::triggered, this,
            &TFormText::NUndoClick);
    connect(ToolBar->findChild<QAction *>(QStringLiteral("ToolButtonCut")), &QAction::triggered, this,
            &TFormText::NCutClick);
    connect(ToolBar->findChild<QAction *>(QStringLiteral("ToolButtonCopy")), &QAction::triggered, this,
            &TFormText::NCopyClick);
    connect(ToolBar->findChild<QAction *>(QStringLiteral("ToolButtonPaste")), &QAction::triggered, this,
            &TFormText::NPasteClick);
    auto style = [this](QAction *a, std::function<void(QTextCharFormat &, bool)> apply) {
        connect(a, &QAction::toggled, this, [this, apply](bool on) {
            if (!m_updating)
                setCharFormat([&](QTextCharFormat &f) { apply(f, on); });
        });
    };
    style(ToolButtonBold, [](QTextCharFormat &f, bool on) { f.setFontWeight(on ? QFont::Bold : QFont::Normal); });
    style(ToolButtonItalic, [](QTextCharFormat &f, bool on) { f.setFontItalic(on); });
    style(ToolButtonUnderline, [](QTextCharFormat &f, bool on) { f.setFontUnderline(on); });
    connect(AlignLeft, &QAction::triggered, this, [this] { AlignClick(Qt::AlignLeft); });
    connect(AlignCenter, &QAction::triggered, this, [this] { AlignClick(Qt::AlignHCenter); });
    connect(AlignRight, &QAction::triggered, this, [this] { AlignClick(Qt::AlignRight); });
    connect(FontName, &QComboBox::textActivated, this, &TFormText::FontNameChange);
    connect(FontSize, &QComboBox::textActivated, this, [this] { FontSizeChange(); });
    connect(FontSize->lineEdit(), &QLineEdit::editingFinished, this, &TFormText::FontSizeChange);
    for (int i = 0; i < 4; ++i) {
        connect(laF[size_t(i)], &QToolButton::clicked, this, [this, i] { laFontClick(ButtonColours[i]); });
        connect(laB[size_t(i)], &QToolButton::clicked, this, [this, i] { laBackClick(ButtonColours[i]); });
    }
    auto shift = [this] {
        if (m_updating)
            return;
        Layout.ColPos = UpDownX->value();
        Layout.RowPos = UpDownY->value();
        m_layoutChanged = true;
        SBPreviewClick();
    };
    connect(UpDownX, &QSpinBox::valueChanged, this, shift);
    connect(UpDownY, &QSpinBox::valueChanged, this, shift);
    connect(SBPreview, &QToolButton::clicked, this, &TFormText::SBPreviewClick);
    connect(SBCheck, &QToolButton::clicked, this, &TFormText::SBCheckClick);
    connect(SBExit, &QToolButton::clicked, this, &TFormText::SBExitClick);
    connect(cdFormKind, &QComboBox::activated, this,
            [this](int index) { cdFormKindClick(cdFormKind->itemData(index).toInt()); });
    auto countAndSize = [this] {
        if (m_updating)
            return;
        m_layoutChanged = true;
        ApplyCountAndSize();
    };
    connect(UpDownCnt, &QSpinBox::valueChanged, this, countAndSize);
    connect(UpDownSize, &QSpinBox::valueChanged, this, countAndSize);
    connect(SpeedButtonPath, &QToolButton::clicked, this, &TFormText::SpeedButtonPathClick);
}

void TFormText::FormCreate()
{
    const FLanguage &lang = m_context.language;
    // The layout list: its items name their kinds; which exist depends on the settings.
    cdFormKind->addItem(lang.text(Caption::FormTextFormItem1), int(fkNormal));
    if (m_context.setup.ShowImageText)
        cdFormKind->addItem(lang.text(Caption::FormTextFormItem2), int(fkImgText));
    if (m_context.setup.FormWidth > 1)
        cdFormKind->addItem(lang.text(Caption::FormTextFormItem3), int(fkTextText));
    if (m_context.setup.FormWidth > 2)
        cdFormKind->addItem(lang.text(Caption::FormTextFormItem4), int(fkTextTextText));

    // The font list: the Korean faces the text files name first, then the
    // faces of this system, each with the character set it writes in.
    QStringList faces = {QStringLiteral("굴림"), QStringLiteral("굴림체"), QStringLiteral("돋움"),
                         QStringLiteral("돋움체"), QStringLiteral("바탕"),  QStringLiteral("바탕체"),
                         QStringLiteral("궁서"), QStringLiteral("궁서체")};
    QStringList system = QFontDatabase::families();
    system.sort(Qt::CaseInsensitive);
    for (const QString &f : std::as_const(system)) {
        if (!faces.contains(f))
            faces << f;
    }
    for (const QString &f : std::as_const(faces))
        FontName->addItem(f, TextLayout::charsetOfFont(f));

    setFont(parentWidget() ? parentWidget()->font() : font());
    SetFileName(DefaultName);
    FilePath.clear();
    for (int i = 0; i < 3; ++i)
        showBackground(i, Qt::black);
    markFontButton(SignColour::Yellow);
    markBackButton(SignColour::Black);
    NWordWrap->setChecked(true);
    switchLayout(fkNormal);
    ActivePart = 0;
    selectionChanged(0);
}

// ---------------------------------------------------------------------------
// Layout

QList<int> TFormText::partsInUse() const
{
    if (m_dday || m_kind == fkImgText)
        return {1};
    if (m_kind == fkTextText)
        return {0, 1};
    if (m_kind == fkTextTextText)
        return {0, 1, 2};
    return {0};
}

void TFormText::startEmpty()
{
    SetFileName(DefaultName);
    for (int i = 0; i < 3; ++i) {
        QTextEdit *edit = m_parts[size_t(i)];
        const QSignalBlocker quiet(edit);
        edit->clear();
        edit->document()->setDefaultFont([] {
            QFont f(DefaultFace);
            f.setPixelSize(DefaultPixels);
            return f;
        }());
        edit->setCurrentCharFormat(TextFileSet::partFont());
        edit->document()->setModified(false);
        showBackground(i, Qt::black);
    }
    Layout = _STTextForm{};
    m_side = QImage();
    Edit5->clear();
    m_layoutChanged = false;
}

void TFormText::switchLayout(int kind)
{
    startEmpty();
    if (m_dday)
        leaveDDay();
    const TextLayout::KindRule rule = TextLayout::kindRule(kind, moduleWidth());
    m_kind = rule.kind;
    Layout.FormKind = quint8(m_kind);
    Layout.PartCount = quint8(rule.partCount);
    {
        const QSignalBlocker quiet(cdFormKind);
        const int index = cdFormKind->findData(m_kind);
        cdFormKind->setCurrentIndex(qMax(0, index));
    }
    {
        m_updating = true;
        UpDownSize->setMaximum(rule.sideMaximum);
        UpDownCnt->setValue(1);
        UpDownSize->setValue(rule.sideProposed);
        UpDownX->setValue(0);
        UpDownY->setValue(0);
        m_updating = false;
    }
    applyKindControls();
    if (m_kind == fkImgText) {
        // No picture yet: a black one of the side's width.
        m_side = QImage(rule.sideProposed * TextLayout::ModulePx, moduleHeight() * TextLayout::ModulePx,
                        QImage::Format_RGB32);
        m_side.fill(Qt::black);
    }
    ActivePart = m_kind == fkImgText ? 1 : 0;
    ApplyCountAndSize();
}

void TFormText::applyKindControls()
{
    const TextLayout::KindRule rule = TextLayout::kindRule(m_kind, moduleWidth());
    UpDownCnt->setEnabled(rule.pagesEnabled && !m_dday);
    UpDownSize->setEnabled(rule.sideEnabled && !m_dday);
    for (const char *name : {"Label6"})
        findChild<QLabel *>(QLatin1String(name))->setEnabled(UpDownCnt->isEnabled());
    findChild<QLabel *>(QStringLiteral("Label7"))->setEnabled(UpDownSize->isEnabled());
    ToolBar4->setVisible(rule.imageBar && !m_dday);
    ToolBar3->setVisible(!m_dday);
}

void TFormText::cdFormKindClick(int kind)
{
    if (!QuerySave()) {
        // The list keeps showing the kind the text has.
        const QSignalBlocker quiet(cdFormKind);
        cdFormKind->setCurrentIndex(qMax(0, cdFormKind->findData(m_kind)));
        return;
    }
    switchLayout(kind);
}

void TFormText::ApplyCountAndSize()
{
    if (m_kind == fkNormal && !m_dday && UpDownSize->value() < moduleWidth()) {
        m_updating = true;
        UpDownSize->setMaximum(moduleWidth());
        UpDownSize->setValue(moduleWidth());
        m_updating = false;
    }
    Layout.FormCount = quint8(UpDownCnt->value());
    Layout.SideFormSize = quint8(UpDownSize->value());
    SetEditLayout();
}

void TFormText::SetEditLayout()
{
    TextLayout::EditInput in;
    in.moduleWidth = moduleWidth();
    in.moduleHeight = moduleHeight();
    in.kind = m_kind;
    in.pages = UpDownCnt->value();
    in.side = m_dday ? m_side.width() / TextLayout::ModulePx : UpDownSize->value();
    in.dday = m_dday;
    const TextLayout::EditGeometry g = TextLayout::editGeometry(in);
    m_geometry = g;

    {
        m_updating = true;
        UpDownX->setValue(qBound(-TextLayout::MaxShift, int(Layout.ColPos), TextLayout::MaxShift));
        UpDownY->setValue(qBound(-TextLayout::MaxShift, int(Layout.RowPos), TextLayout::MaxShift));
        m_updating = false;
    }
    for (int i = 0; i < 3; ++i) {
        QTextEdit *edit = m_parts[size_t(i)];
        edit->setGeometry(g.partX[size_t(i)], TextLayout::PanelBorder, g.partWidth[size_t(i)], g.partHeight);
        edit->setVisible(g.partShown[size_t(i)]);
    }
    if (g.sideShown && !m_side.isNull()) {
        const int shown = g.sideWidth;
        DDayImage->setPixmap(QPixmap::fromImage(m_side.copy(0, 0, shown, g.partHeight)));
        DDayImage->setGeometry(g.partX[0], TextLayout::PanelBorder, shown, g.partHeight);
        DDayImage->show();
    } else {
        DDayImage->hide();
    }
    Panel1->resize(g.panelWidth, g.panelHeight);
    const int canvasWidth = qMax(g.minClientWidth, g.panelWidth + 8);
    const int panelLeft = qMax(0, (canvasWidth - g.panelWidth) / 2);
    Panel1->move(panelLeft, 2);
    ImagePreview->setGeometry(panelLeft + 2, 2 + g.panelHeight + 5, g.previewWidth, g.previewHeight);
    Panel2->widget()->resize(canvasWidth, 2 + g.panelHeight + 5 + g.previewHeight + 6);

    // The preview starts as the parts' backgrounds.
    QImage blank(qMax(1, g.previewWidth), qMax(1, g.previewHeight), QImage::Format_RGB32);
    blank.fill(Qt::black);
    {
        QPainter p(&blank);
        const int s = g.partWidth[0];
        const int w = blank.width();
        const int h = blank.height();
        if (m_dday || m_kind == fkImgText) {
            p.fillRect(s, 0, w - s, h, m_back[1]);
        } else if (m_kind == fkTextText) {
            p.fillRect(0, 0, s, h, m_back[0]);
            p.fillRect(s, 0, w - s, h, m_back[1]);
        } else if (m_kind == fkTextTextText) {
            p.fillRect(0, 0, s, h, m_back[0]);
            p.fillRect(s, 0, w - 2 * s, h, m_back[1]);
            p.fillRect(w - s, 0, s, h, m_back[2]);
        } else {
            p.fillRect(0, 0, w, h, m_back[0]);
        }
    }
    showPreview(blank);

    setMinimumWidth(g.minClientWidth);
    const int barsHeight = ToolBarMain->sizeHint().height() + ToolBar->sizeHint().height()
                           + ToolBar1->sizeHint().height() + ToolBar2->sizeHint().height()
                           + (ToolBar3->isVisible() ? ToolBar3->sizeHint().height() : 0)
                           + (ToolBar4->isVisible() ? ToolBar4->sizeHint().height() : 0);
    setMinimumHeight(barsHeight + 2 * g.partHeight + 4 * TextLayout::PanelBorder + 10 + 30);
    if (width() < g.minClientWidth)
        resize(g.minClientWidth, height());
}

void TFormText::showPreview(const QImage &image)
{
    m_preview = image;
    ImagePreview->setPixmap(QPixmap::fromImage(image));
    ImagePreview->resize(image.size());
}

void TFormText::SetFileName(const QString &name)
{
    FileName = name;
    setWindowTitle(m_context.language.text(Caption::FormTextCaption) + QStringLiteral(" - ")
                   + QFileInfo(name).fileName());
}

void TFormText::showApplyButton()
{
    for (QAction *a : ToolBar2->actions()) {
        if (ToolBar2->widgetForAction(a) == SBCheck)
            a->setVisible(true);
    }
}

bool TFormText::applied() const
{
    return SBCheck->isChecked();
}

// ---------------------------------------------------------------------------
// Colours

void TFormText::showBackground(int part, const QColor &colour)
{
    m_back[size_t(part)] = colour;
    QTextEdit *edit = m_parts[size_t(part)];
    QPalette p = edit->palette();
    p.setColor(QPalette::Base, colour);
    p.setColor(QPalette::Window, colour);
    // Text that carries no colour of its own shows in the part's yellow, as it is saved.
    p.setColor(QPalette::Text, Yellow);
    edit->setPalette(p);
}

void TFormText::markFontButton(SignColour colour)
{
    for (int i = 0; i < 4; ++i)
        laF[size_t(i)]->setText(i == buttonIndex(colour) ? QStringLiteral("F") : QString());
}

void TFormText::markBackButton(SignColour colour)
{
    for (int i = 0; i < 4; ++i)
        laB[size_t(i)]->setText(i == buttonIndex(colour) ? QStringLiteral("B") : QString());
}

void TFormText::laFontClick(SignColour colour)
{
    markFontButton(colour);
    const QColor c = TextLayout::colourOf(colour);
    setCharFormat([&](QTextCharFormat &f) { f.setForeground(c); });
}

void TFormText::laBackClick(SignColour colour)
{
    markBackButton(colour);
    showBackground(qBound(0, ActivePart, 2), TextLayout::colourOf(colour));
    // The background is part of the text: it counts as a change.
    m_parts[size_t(qBound(0, ActivePart, 2))]->document()->setModified(true);
    if (!m_building)
        SetEditLayout();
}

// ---------------------------------------------------------------------------
// Formatting

QTextEdit *TFormText::activeEdit() const
{
    return ActivePart >= 0 && ActivePart <= 2 ? m_parts[size_t(ActivePart)] : nullptr;
}

void TFormText::setCharFormat(const std::function<void(QTextCharFormat &)> &change)
{
    QTextEdit *edit = activeEdit();
    if (!edit)
        return;
    QTextCharFormat f;
    change(f);
    edit->mergeCurrentCharFormat(f);
}

void TFormText::selectionChanged(int part)
{
    m_updating = true;
    ActivePart = part;
    QTextEdit *edit = m_parts[size_t(part)];
    const QTextCharFormat f = edit->currentCharFormat();
    ToolButtonBold->setChecked(f.fontWeight() >= QFont::DemiBold);
    ToolButtonItalic->setChecked(f.fontItalic());
    ToolButtonUnderline->setChecked(f.fontUnderline());
    double points = f.doubleProperty(TextFileSet::FilePointsProperty);
    if (points <= 0 && f.hasProperty(QTextFormat::FontPixelSize))
        points = f.intProperty(QTextFormat::FontPixelSize) * 72.0 / 96.0;
    if (points > 0)
        FontSize->setEditText(QString::number(qRound(points)));
    const QStringList families = f.fontFamilies().toStringList();
    if (!families.isEmpty())
        FontName->setEditText(families.first());
    const Qt::Alignment a = edit->alignment() & Qt::AlignHorizontal_Mask;
    (a & Qt::AlignRight ? AlignRight : a & Qt::AlignHCenter ? AlignCenter : AlignLeft)->setChecked(true);
    markBackButton(TextLayout::signColourOf(m_back[size_t(part)]));
    m_updating = false;
}

void TFormText::FontNameChange(const QString &family)
{
    if (m_updating)
        return;
    const int index = FontName->findText(family, Qt::MatchExactly);
    if (index < 0)
        return; // a typed name that is not a font here
    const int charset = FontName->itemData(index).toInt();
    setCharFormat([&](QTextCharFormat &f) {
        f.setProperty(RtfCharset::Property, charset);
        f.setFontFamilies({family});
    });
}

void TFormText::FontSizeChange()
{
    if (m_updating)
        return;
    const std::optional<int> size = TextLayout::fontSizeFromField(FontSize->currentText());
    if (!size)
        return;
    FontSize->setEditText(QString::number(*size));
    setCharFormat([&](QTextCharFormat &f) {
        f.setProperty(QTextFormat::FontPixelSize, TFormTextImage::pixelSize(*size));
        f.setProperty(TextFileSet::FilePointsProperty, double(*size));
    });
}

void TFormText::AlignClick(Qt::Alignment alignment)
{
    QTextEdit *edit = activeEdit();
    if (m_updating || !edit)
        return;
    edit->setAlignment(alignment);
}

void TFormText::NFontClick()
{
    QTextEdit *edit = activeEdit();
    if (!edit)
        return;
    // The dialog starts on the selection's font: its face as this system has
    // it, its size in the points the file keeps.
    const QTextCharFormat current = edit->currentCharFormat();
    QFont initial = current.font();
    const QStringList families = current.fontFamilies().toStringList();
    if (!families.isEmpty()) {
        // A face of the text files that this system has under another name.
        const QString shown = QFontDatabase::hasFamily(families.first()) ? families.first()
                                                                          : QFontInfo(QFont(families.first())).family();
        initial.setFamilies({shown});
    }
    double points = current.doubleProperty(TextFileSet::FilePointsProperty);
    if (points <= 0 && current.hasProperty(QTextFormat::FontPixelSize))
        points = current.intProperty(QTextFormat::FontPixelSize) * 72.0 / 96.0;
    if (points > 0)
        initial.setPointSizeF(points);
    bool ok = false;
    const QFont chosen = QFontDialog::getFont(&ok, initial, this);
    if (ok) {
        // Only what the user changed is written: an OK without a change
        // leaves the text as it was.
        QTextCharFormat f;
        if (chosen.family() != initial.family()) {
            f.setFontFamilies({chosen.family()});
            f.setProperty(RtfCharset::Property, TextLayout::charsetOfFont(chosen.family()));
        }
        if (chosen.bold() != initial.bold())
            f.setFontWeight(chosen.bold() ? QFont::Bold : QFont::Normal);
        if (chosen.italic() != initial.italic())
            f.setFontItalic(chosen.italic());
        if (chosen.underline() != initial.underline())
            f.setFontUnderline(chosen.underline());
        if (chosen.strikeOut() != initial.strikeOut())
            f.setFontStrikeOut(chosen.strikeOut());
        if (chosen.pointSizeF() > 0 && !qFuzzyCompare(chosen.pointSizeF(), initial.pointSizeF())) {
            f.setProperty(QTextFormat::FontPixelSize, TFormTextImage::pixelSize(chosen.pointSizeF()));
            f.setProperty(TextFileSet::FilePointsProperty, chosen.pointSizeF());
        }
        if (!f.isEmpty())
            edit->mergeCurrentCharFormat(f);
    }
    edit->setFocus();
}

// ---------------------------------------------------------------------------
// Editing: the clipboard only when the user asks for it.

void TFormText::NCutClick()
{
    if (QTextEdit *edit = activeEdit())
        edit->cut();
}

void TFormText::NCopyClick()
{
    if (QTextEdit *edit = activeEdit())
        edit->copy();
}

void TFormText::NPasteClick()
{
    QTextEdit *edit = activeEdit();
    if (!edit)
        return;
    const int from = edit->textCursor().selectionStart();
    edit->paste();
    // Pasted text, plain or rich, comes in the part's font and in colours the sign shows.
    if (TextFileSet::fitToSign(edit->document(), from, edit->textCursor().position()))
        tellColoursChanged();
}

void TFormText::keepPartFont(QTextEdit *edit)
{
    // An emptied part forgets its font: the next character typed must not be
    // without one (it would be black, and saved in the automatic colour).
    if (edit->textCursor().hasSelection())
        return;
    const QTextCharFormat missing = TextFileSet::missingPartFont(edit->currentCharFormat());
    if (!missing.isEmpty())
        edit->mergeCurrentCharFormat(missing);
}

void TFormText::tellColoursChanged()
{
    const QString text = m_context.language.isKorean()
                             ? QStringLiteral("전광판이 표시할 수 없는 글자색이나 배경색은 전광판에 보이는 색(빨강, 초록, 노랑 또는 검정)으로 바꾸었습니다.")
                             : QStringLiteral("Text or background colours the sign cannot show were changed to the colours it shows (red, green, yellow or black).");
    errorBox(text);
}

void TFormText::NUndoClick()
{
    if (QTextEdit *edit = activeEdit())
        edit->undo();
}

void TFormText::NFindClick()
{
    if (!activeEdit())
        return;
    bool ok = false;
    const QString text = QInputDialog::getText(this, QStringLiteral("찾기"), QStringLiteral("찾을 내용:"),
                                               QLineEdit::Normal, QString(), &ok);
    if (ok && !text.isEmpty())
        findInActivePart(text);
}

bool TFormText::findInActivePart(const QString &text)
{
    QTextEdit *edit = activeEdit();
    if (!edit || text.isEmpty())
        return false;
    const QTextCursor current = edit->textCursor();
    const int start = current.hasSelection() ? current.selectionEnd() : 0;
    const QTextCursor found = edit->document()->find(text, start, QTextDocument::FindCaseSensitively);
    if (found.isNull())
        return false;
    edit->setFocus();
    edit->setTextCursor(found);
    return true;
}

void TFormText::NWordWrapClick()
{
    if (QTextEdit *edit = activeEdit())
        edit->setLineWrapMode(NWordWrap->isChecked() ? QTextEdit::WidgetWidth : QTextEdit::NoWrap);
}

void TFormText::NTopClick()
{
    const bool shown = isVisible();
    setWindowFlag(Qt::WindowStaysOnTopHint, NTop->isChecked());
    if (shown)
        show();
}

void TFormText::NTemplateClick(int which)
{
    // The middle and small board sizes are never set: every template lays
    // the text out on the configured board.
    NNewClick();
    const int points = which == 2 ? 11 : 9;
    QTextEdit *one = m_parts[0];
    QTextCursor all(one->document());
    all.select(QTextCursor::Document);
    QTextCharFormat f;
    f.setProperty(QTextFormat::FontPixelSize, TFormTextImage::pixelSize(points));
    f.setProperty(TextFileSet::FilePointsProperty, double(points));
    all.mergeCharFormat(f);
    one->mergeCurrentCharFormat(f);
    one->document()->setModified(false);
    FontSize->setEditText(QString::number(points));
    FontSize->setVisible(which != 2);
    for (int i = 0; i < 3; ++i)
        NTemplate[size_t(i)]->setChecked(i == which);
}

bool TFormText::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->matches(QKeySequence::Paste)) {
        for (int i = 0; i < 3; ++i) {
            if (watched == m_parts[size_t(i)]) {
                ActivePart = i;
                NPasteClick();
                return true;
            }
        }
    }
    if (event->type() == QEvent::FocusIn) {
        for (int i = 0; i < 3; ++i) {
            if (watched == m_parts[size_t(i)])
                selectionChanged(i);
        }
    }
    return QDialog::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------
// The save question and closing

bool TFormText::anyPartChanged() const
{
    if (m_layoutChanged)
        return true;
    for (int i : partsInUse()) {
        if (m_parts[size_t(i)]->document()->isModified())
            return true;
    }
    return false;
}

void TFormText::clearModified()
{
    for (QTextEdit *edit : m_parts)
        edit->document()->setModified(false);
    m_layoutChanged = false;
}

bool TFormText::QuerySave()
{
    if (!anyPartChanged())
        return true;
    const FLanguage &lang = m_context.language;
    MessageBoxRequest r;
    r.text = QStringLiteral("\r\n") + lang.message(1) + QStringLiteral("\r\n");
    r.button1 = lang.messageButton(1);
    r.button2 = lang.messageButton(2);
    r.button3 = lang.messageButton(3);
    r.chars = int(lang.message(1).size()) + 4;
    r.lines = 3;
    r.buttons = 3;
    const int answer = m_context.reporter.showMessageBox(r);
    if (answer == MbFirst) {
        // Only a save that worked lets the text go.
        if (NSaveClick())
            return true;
        SBCheck->setChecked(false);
        return false;
    }
    if (answer == MbSecond)
        return true;
    SBCheck->setChecked(false);
    return false;
}

QString TFormText::unsavedWork() const
{
    if (!anyPartChanged())
        return QString();
    return QStringLiteral("text ") + (FileName.isEmpty() ? QStringLiteral("(new)") : QFileInfo(FileName).fileName());
}

void TFormText::reject()
{
    // Nobody is there to answer at an unattended shut-down: the text stays as it is.
    if (ModalSeam::unattendedShutdown() || QuerySave())
        QDialog::reject();
}

void TFormText::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Typing goes to the part the commands act on.
    m_parts[size_t(qBound(0, ActivePart, 2))]->setFocus();
}

void TFormText::SBExitClick()
{
    SBCheck->setChecked(false);
    reject();
}

void TFormText::SBCheckClick()
{
    SBCheck->setChecked(true);
    if (QuerySave())
        QDialog::accept();
}

// ---------------------------------------------------------------------------
// Files

QString TFormText::chooseFile(bool save, const QString &title, const QString &folder, const QString &filter,
                              const QString &suggested)
{
    ModalSeam::FileRequest request;
    request.save = save;
    request.title = title;
    request.folder = folder;
    request.filter = filter;
    request.suggestedName = suggested;
    if (const std::optional<QString> answer = ModalSeam::answerFile(request))
        return *answer;
    if (save)
        return QFileDialog::getSaveFileName(this, title, folder + QLatin1Char('/') + suggested, filter, nullptr,
                                            QFileDialog::DontConfirmOverwrite);
    return QFileDialog::getOpenFileName(this, title, folder, filter);
}

void TFormText::errorBox(const QString &text)
{
    m_context.reporter.showMessageBox(oneButtonBox(text, m_context.language.messageButton(4)));
}

_STTextForm TFormText::currentRecord()
{
    TextLayout::RecordInput in;
    in.kind = m_kind;
    in.pages = UpDownCnt->value();
    in.side = m_dday ? m_side.width() / TextLayout::ModulePx : UpDownSize->value();
    in.colPos = UpDownX->value();
    in.rowPos = UpDownY->value();
    in.back = m_back;
    in.dday = m_dday;
    in.imageName = Edit5->text();
    return TextLayout::layoutRecord(in);
}

QImage TFormText::renderText(bool noShift)
{
    const _STTextForm record = currentRecord();
    TFormTextImage renderer(moduleWidth(), moduleHeight(), m_context.folders.ExeDir, &m_context.reporter);
    renderer.setLayoutRecord(record, m_dday);
    // The parts go through the same rich text the files hold.
    if (!m_dday && record.FormKind != fkImgText)
        readRichText(TextFileSet::richTextOf(*m_parts[0]->document()), renderer.part(0));
    if (record.PartCount > 1)
        readRichText(TextFileSet::richTextOf(*m_parts[1]->document()), renderer.part(1));
    if (record.PartCount > 2)
        readRichText(TextFileSet::richTextOf(*m_parts[2]->document()), renderer.part(2));
    return renderer.renderBitmap(record, noShift);
}

void TFormText::caretToStart()
{
    QTextEdit *edit = m_parts[m_dday || m_kind == fkImgText ? 1 : 0];
    QTextCursor c = edit->textCursor();
    c.movePosition(QTextCursor::Start);
    edit->setTextCursor(c);
}

bool TFormText::writeText(const QString &lagPath)
{
    QString name = Edit5->text();
    if (!m_dday && m_kind == fkImgText && TextLayout::imageNameTooLong(name)) {
        const FLanguage &lang = m_context.language;
        const QString text = QStringLiteral("\r\n") + lang.message(52) + QStringLiteral("\r\n\r\n") + lang.message(53)
                             + QStringLiteral("\r\n");
        m_context.reporter.showMessageBox(oneButtonBox(text, lang.messageButton(4), int(lang.message(53).size()) - 2, 5));
    }
    const _STTextForm record = currentRecord();
    QList<FileContent> files;
    files << FileContent{lagPath, TextFileSet::richTextOf(*m_parts[0]->document())};
    if (record.PartCount > 1)
        files << FileContent{TextFileSet::partPath(lagPath, 1), TextFileSet::richTextOf(*m_parts[1]->document())};
    if (record.PartCount > 2)
        files << FileContent{TextFileSet::partPath(lagPath, 2), TextFileSet::richTextOf(*m_parts[2]->document())};
    files << FileContent{withExtension(lagPath, QStringLiteral(".rbc")), record.serialize()};
    files << FileContent{withExtension(lagPath, QStringLiteral(".bzp")),
                               encodeBmp24(renderText(false))};
    QString error;
    if (!commitFileSet(files, &error, TextFileSet::unusedParts(lagPath, record.PartCount))) {
        errorBox(error);
        return false;
    }
    Layout = record;
    caretToStart();
    return true;
}

bool TFormText::saveDDay()
{
    const QString path = m_context.folders.path(m_context.folders.DataDir + QStringLiteral("DDay.lag2"));
    const _STTextForm record = currentRecord();
    const QList<FileContent> files = {
        {withExtension(path, QStringLiteral(".rbc")), record.serialize()},
        {path, TextFileSet::richTextOf(*m_parts[1]->document())},
        {withExtension(path, QStringLiteral(".bzp")), encodeBmp24(renderText(false))},
    };
    QString error;
    if (!commitFileSet(files, &error)) {
        errorBox(error);
        return false;
    }
    Layout = record;
    caretToStart();
    return true;
}

bool TFormText::NSaveClick()
{
    if (m_dday) {
        if (!saveDDay())
            return false;
        clearModified();
        return true;
    }
    if (FileName != FilePath || FilePath.isEmpty())
        return NSaveAsClick();
    if (!writeText(FileName))
        return false;
    clearModified();
    return true;
}

bool TFormText::confirmOverwrite(const QString &path)
{
    if (!QFileInfo::exists(ProgramFolder::findCaseInsensitive(path)))
        return true;
    const FLanguage &lang = m_context.language;
    const QString question = lang.isKorean()
                                 ? QFileInfo(path).fileName() + QStringLiteral(" 문안이 이미 있습니다. 바꾸시겠습니까?")
                                 : QFileInfo(path).fileName() + QStringLiteral(" already exists. Replace it?");
    MessageBoxRequest r;
    r.text = QStringLiteral("\r\n") + question + QStringLiteral("\r\n");
    r.button1 = lang.messageButton(1);
    r.button2 = lang.messageButton(2);
    r.chars = int(question.size()) + 4;
    r.lines = 3;
    r.buttons = 2;
    return m_context.reporter.showMessageBox(r) == MbFirst;
}

bool TFormText::NSaveAsClick()
{
    if (m_dday) {
        if (!saveDDay())
            return false;
        clearModified();
        return true;
    }
    const WorkingFolders &f = m_context.folders;
    const QString suggested = QStringLiteral("%1x%2-").arg(m_context.setup.ModuleHeight).arg(m_context.setup.ModuleWidth);
    QString chosen = chooseFile(true, QStringLiteral("Text Data File Save"), f.path(f.TextDir),
                                QStringLiteral("Text File (*.lag);;All files (*.*) (*.lag)"), suggested);
    if (chosen.isEmpty())
        return false;
    if (QFileInfo(chosen).suffix().isEmpty())
        chosen += QStringLiteral(".lag");
    if (!confirmOverwrite(chosen))
        return false;
    if (!writeText(chosen))
        return false;
    SetFileName(chosen);
    FilePath = chosen;
    clearModified();
    return true;
}

void TFormText::NNewClick()
{
    if (!QuerySave())
        return;
    switchLayout(fkNormal);
}

void TFormText::NOpenClick()
{
    if (!QuerySave())
        return;
    const WorkingFolders &f = m_context.folders;
    const QString chosen =
        chooseFile(false, QStringLiteral("Select Text Data"), f.path(f.TextDir),
                   QStringLiteral("Text File (*.lag);;D-Day File (DDay.lag2);;All files (*.*) (*.lag)"), QString());
    if (chosen.isEmpty())
        return;
    const bool dday = QFileInfo(chosen).fileName().compare(QStringLiteral("DDay.lag2"), Qt::CaseInsensitive) == 0;
    if (!LoadTextFile(chosen, dday)) {
        errorBox(m_lastError);
        return;
    }
    m_parts[dday || m_kind == fkImgText ? 1 : 0]->setFocus();
}

void TFormText::loadSidePicture(const QString &path, bool cut)
{
    const int heightPx = moduleHeight() * TextLayout::ModulePx;
    const QImage pic = PictureFile::read(path, QSize(moduleWidth() * TextLayout::ModulePx, heightPx));
    if (pic.isNull()) {
        m_side = QImage();
        return;
    }
    const int width = cut ? qMin(pic.width(), (moduleWidth() - 1) * TextLayout::ModulePx) : pic.width();
    QImage placed(qMax(0, width), heightPx, QImage::Format_RGB32);
    placed.fill(Qt::black);
    QPainter p(&placed);
    p.drawImage(0, 0, pic.convertToFormat(QImage::Format_RGB32), 0, 0, width, qMin(pic.height(), heightPx));
    p.end();
    m_side = placed;
}

void TFormText::SpeedButtonPathClick()
{
    const WorkingFolders &f = m_context.folders;
    const QString chosen = chooseFile(false, QStringLiteral("Select Image File"), f.path(f.ImageDir),
                                      QStringLiteral("Image File (*.bmp);;All files (*.*) (*.bmp)"), QString());
    if (chosen.isEmpty())
        return;
    if (PictureFile::read(chosen).isNull()) {
        errorBox(chosen + QStringLiteral(": ") + (QFileInfo::exists(chosen) ? QStringLiteral("not a picture")
                                                                             : QStringLiteral("no such file")));
        return;
    }
    Edit5->setText(QFileInfo(chosen).fileName());
    loadSidePicture(chosen, true);
    m_parts[1]->document()->setModified(true);
    m_updating = true;
    UpDownSize->setValue(qMax(1, m_side.width() / TextLayout::ModulePx));
    m_updating = false;
    ApplyCountAndSize();
}

void TFormText::applyRecordControls(const _STTextForm &record)
{
    m_updating = true;
    UpDownCnt->setValue(qBound(1, int(record.FormCount), UpDownCnt->maximum()));
    if (!m_dday)
        UpDownSize->setValue(qBound(1, int(record.SideFormSize), UpDownSize->maximum()));
    UpDownX->setValue(qBound(-TextLayout::MaxShift, int(qint16(record.ColPos)), TextLayout::MaxShift));
    UpDownY->setValue(qBound(-TextLayout::MaxShift, int(qint16(record.RowPos)), TextLayout::MaxShift));
    m_updating = false;
    Layout.FormCount = quint8(UpDownCnt->value());
    Layout.SideFormSize = quint8(m_dday ? m_side.width() / TextLayout::ModulePx : UpDownSize->value());
    Layout.ColPos = UpDownX->value();
    Layout.RowPos = UpDownY->value();
}

bool TFormText::LoadTextFile(const QString &fileName, bool dDay)
{
    m_lastError.clear();
    const QString rbcPath = ProgramFolder::findCaseInsensitive(withExtension(fileName, QStringLiteral(".rbc")));
    auto readRecord = [&](_STTextForm &out) {
        QFile file(rbcPath);
        if (!file.open(QIODevice::ReadOnly))
            return false;
        const QByteArray bytes = file.read(_STTextForm::Size);
        if (file.error() != QFileDevice::NoError)
            return false;
        out = _STTextForm::parse(bytes);
        return true;
    };
    // A text without its record: say so, and give it a record of the text as
    // it is now shown, so the schedule and the sign data read the same layout.
    auto writeMissingRecord = [&] {
        m_context.reporter.showStatus(m_context.language.message(54), 1);
        QString error;
        if (!writeFileAtomically(rbcPath, currentRecord().serialize(), &error))
            m_context.reporter.showStatus(m_context.language.message(54) + QStringLiteral(" ") + error, 1);
    };
    // Every part file is read before the editor changes: a text that cannot be
    // opened leaves the editor, its caption and its file name as they were.
    std::array<QByteArray, 3> partBytes;
    auto readParts = [&](const QList<int> &parts) {
        for (int i : parts) {
            const QString path = ProgramFolder::findCaseInsensitive(TextFileSet::partPath(fileName, i));
            if (!TextFileSet::readPart(path, &partBytes[size_t(i)], &m_lastError))
                return false;
        }
        return true;
    };
    // Colours the sign cannot show are shown as it shows them, and the user hears of it.
    auto showParts = [&](const QList<int> &parts) {
        bool changed = false;
        for (int i : parts) {
            TextFileSet::showPart(partBytes[size_t(i)], m_parts[size_t(i)]->document());
            if (TextFileSet::fitToSign(m_parts[size_t(i)]->document()))
                changed = true;
        }
        return changed;
    };
    auto afterColours = [&](const QList<int> &parts, bool changed) {
        if (!changed)
            return;
        for (int i : parts)
            m_parts[size_t(i)]->document()->setModified(true);
        tellColoursChanged();
    };

    _STTextForm record;
    const bool recordRead = readRecord(record);
    if (dDay) {
        if (!readParts({1}))
            return false;
        if (m_dday)
            leaveDDay();
        enterDDay();
        FilePath = fileName;
        bool backChanged = false;
        if (recordRead) {
            showBackground(1, TextLayout::colourOf(TextLayout::signColourOf(record.BackColor2)));
            backChanged = !TextLayout::isSignColour(record.BackColor2);
            applyRecordControls(record);
        } else {
            showBackground(1, Qt::black);
        }
        SetFileName(FilePath);
        const bool changed = showParts({1});
        ActivePart = 1;
        markFontButton(SignColour::Yellow);
        clearModified();
        ApplyCountAndSize();
        if (!recordRead)
            writeMissingRecord();
        afterColours({1}, changed || backChanged);
        SBPreviewClick();
        return true;
    }

    if (!recordRead) {
        // What a text without a record most likely is: one part over the board.
        record = _STTextForm{};
        record.FormKind = fkNormal;
        record.FormCount = 1;
        record.PartCount = 1;
        record.SideFormSize = quint8(qBound(1, moduleWidth(), 255));
    }
    // A kind the list does not offer (or no kind at all) opens as the first item.
    int kind = record.FormKind;
    if (cdFormKind->findData(kind) < 0)
        kind = cdFormKind->itemData(0).toInt();
    const TextLayout::KindRule rule = TextLayout::kindRule(kind, moduleWidth());
    QList<int> parts;
    if (rule.kind == fkImgText) {
        parts = {1};
    } else {
        for (int i = 0; i < rule.partCount; ++i)
            parts << i;
    }
    if (!readParts(parts))
        return false;

    FilePath = fileName;
    switchLayout(kind);
    SetFileName(FilePath);
    const bool changed = showParts(parts);
    if (m_kind == fkImgText) {
        QString image = record.ImageName;
        while (image.endsWith(u' '))
            image.chop(1);
        Edit5->setText(image);
        m_side = QImage();
        if (isBareFileName(image)) {
            const WorkingFolders &f = m_context.folders;
            const QString path = ProgramFolder::findCaseInsensitive(f.path(f.ImageDir + QLatin1Char('/') + image));
            loadSidePicture(path, true);
        }
        if (m_side.isNull()) {
            m_side = QImage(qBound(1, int(record.SideFormSize), rule.sideMaximum) * TextLayout::ModulePx,
                            moduleHeight() * TextLayout::ModulePx, QImage::Format_RGB32);
            m_side.fill(Qt::black);
        }
    }
    const std::array<QColor, 3> backs = {record.BackColor1, record.BackColor2, record.BackColor3};
    // Backgrounds follow the same colour rule as the text.
    bool backChanged = false;
    for (int i = 0; i < 3; ++i) {
        showBackground(i, TextLayout::colourOf(TextLayout::signColourOf(backs[size_t(i)])));
        backChanged = backChanged || (recordRead && !TextLayout::isSignColour(backs[size_t(i)]));
    }
    applyRecordControls(record);
    Layout.FormKind = quint8(m_kind);
    Layout.PartCount = quint8(rule.partCount);
    Layout.ImageName = Edit5->text();
    Layout.BackColor1 = m_back[0];
    Layout.BackColor2 = m_back[1];
    Layout.BackColor3 = m_back[2];
    clearModified();
    ActivePart = m_kind == fkImgText ? 1 : 0;
    markFontButton(SignColour::Yellow);
    markBackButton(TextLayout::signColourOf(m_back[size_t(ActivePart)]));
    SetEditLayout();
    if (!recordRead)
        writeMissingRecord();
    afterColours(parts, changed || backChanged);
    SBPreviewClick();
    return true;
}

// ---------------------------------------------------------------------------
// D-Day form

void TFormText::enterDDay()
{
    m_dday = true;
    NDDay->setChecked(true);
    Layout.PartCount = 2;
    const WorkingFolders &f = m_context.folders;
    // A missing picture leaves the form without one: part 2 takes the board.
    loadSidePicture(ProgramFolder::findCaseInsensitive(f.path(f.SysDir + QStringLiteral("/DDay.bmp"))), false);
    Layout.SideFormSize = quint8(qBound(0, m_side.width() / TextLayout::ModulePx, 255));
    applyKindControls();
    ActivePart = 1;
    SetEditLayout();
    caretToStart();
}

void TFormText::leaveDDay()
{
    m_dday = false;
    NDDay->setChecked(false);
    m_side = QImage();
    applyKindControls();
}

void TFormText::NDDayClick()
{
    if (!m_dday) {
        enterDDay();
        return;
    }
    if (!QuerySave())
        return;
    leaveDDay();
    switchLayout(fkNormal);
}

// ---------------------------------------------------------------------------
// Preview and the two dialogs

void TFormText::SBPreviewClick()
{
    showPreview(renderText(false));
}

void TFormText::setPosition(int colPos, int rowPos)
{
    Layout.ColPos = colPos;
    Layout.RowPos = rowPos;
    m_updating = true;
    UpDownX->setValue(qBound(-TextLayout::MaxShift, colPos, TextLayout::MaxShift));
    UpDownY->setValue(qBound(-TextLayout::MaxShift, rowPos, TextLayout::MaxShift));
    m_updating = false;
    m_layoutChanged = true;
    SBPreviewClick();
}

void TFormText::NPositionClick()
{
    TFormTextPosition dialog(this, renderText(true), currentRecord(), moduleWidth(), moduleHeight(),
                             [this](int x, int y) { setPosition(x, y); });
    dialog.exec();
}

void TFormText::NSetingClick()
{
    _STTextForm record = currentRecord();
    TFormSeting dialog(this, moduleWidth(), record);
    if (dialog.exec() != QDialog::Accepted)
        return;
    const int kind = TextLayout::kindOfSetingIndex(dialog.kindIndex());
    if (!QuerySave())
        return;
    switchLayout(kind);
    m_updating = true;
    UpDownCnt->setValue(dialog.pageCount());
    UpDownSize->setValue(dialog.sideSize());
    m_updating = false;
    ApplyCountAndSize();
}
