// The designed form of the sign text editor: its bars, menus, colour buttons,
// layout fields, the yellow panel holding the parts, the preview below them,
// and the connections from the controls to the editor's commands.
#include "content/formtext.h"

#include "language/flanguage.h"

#include <QAction>
#include <QActionGroup>
#include <QComboBox>
#include <QFrame>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QScrollArea>
#include <QSpinBox>
#include <QTextEdit>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

using TextLayout::ButtonColours;
using TextLayout::SignColour;

void TFormText::buildDesign()
{
    const FLanguage &lang = m_context.language;
    auto *top = new QVBoxLayout(this);
    top->setContentsMargins(0, 0, 0, 4);
    top->setSpacing(0);
    // Makes a tool bar, names it and adds it to the top layout, so the order of the bar() calls
    // below is the order the bars stack in above the panel of parts.
    auto bar = [&](const char *name) {
        auto *b = new QToolBar(this);
        b->setObjectName(QLatin1String(name));
        b->setIconSize(QSize(16, 16));
        top->addWidget(b);
        return b;
    };
    // Every action made here has an object name; the tool bar's Open to Paste buttons are found
    // again by their names when they are wired.
    auto action = [&](const QString &text, const char *name, QObject *owner) {
        auto *a = new QAction(text, owner);
        a->setObjectName(QLatin1String(name));
        return a;
    };

    // Menus.
    ToolBarMain = bar("ToolBarMain");
    // The File menu has no bar entry of its own: it opens from tbFile, which is made further down
    // and shows it as an instant popup.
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
    NFind = action(lang.either("Find", "찾기"), "NFind", this);
    NFind->setShortcut(QKeySequence(QStringLiteral("Ctrl+F")));
    pmEdit->addActions({NUndo, NCut, NCopy, NPaste});
    // Find has no menu entry, only its shortcut: an action hidden in a menu
    // would lose the shortcut as well.
    // The edit shortcuts act on the part, the others on the window.
    for (QAction *a : {NNew, NOpen, NSave, NFind})
        addAction(a);
    for (QAction *a : {NUndo, NCut, NCopy, NPaste})
        a->setShortcutContext(Qt::WidgetShortcut);

    // The option menu's actions exist and can be triggered by code or by their own shortcuts, even
    // though the button that opens this menu is hidden below.
    auto *pmOption = new QMenu(this);
    pmOption->setObjectName(QStringLiteral("pmOption"));
    NSeting = action(lang.either("Form setup", "폼셋팅"), "NSeting", this);
    NPosition = action(lang.either("Form position", "폼위치 셋팅"), "NPosition", this);
    NDDay = action(lang.text(Caption::MenuDDay), "NDDay", this);
    // A checkable action flips its own check before triggered is emitted; the handler wired below
    // puts it back to the model's state.
    NDDay->setCheckable(true);
    // The names, the captions and the NTemplate slots share the index i, and that index is what
    // NTemplateClick receives. The three actions are not put into an action group here.
    const char *templateNames[3] = {"NLarge", "NMiddle", "NSmall"};
    const QString templateTexts[3] = {lang.either("Large", "대형"), lang.either("Middle", "중형"), lang.either("Small", "소형")};
    for (int i = 0; i < 3; ++i) {
        NTemplate[size_t(i)] = action(templateTexts[i], templateNames[i], this);
        NTemplate[size_t(i)]->setCheckable(true);
    }
    NTop = action(lang.either("Always on top", "항상 위"), "NTop", this);
    NTop->setCheckable(true);
    NWordWrap = action(lang.either("Word wrap", "자동 줄바꿈"), "NWordWrap", this);
    NWordWrap->setCheckable(true);
    pmOption->addActions({NSeting, NPosition, NDDay, NTemplate[0], NTemplate[1], NTemplate[2], NTop, NWordWrap});

    // InstantPopup opens the menu on a plain click, so the button acts as a menu title rather than
    // a command with a side arrow.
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
    // tbOption must be the last widget added to ToolBarMain. The line below hides the bar's last
    // action, which is the widget action that addWidget made for this button, and hiding that
    // action hides the button.
    tbOption = menuButton(lang.either("Options", "옵션"), "tbOption", pmOption);
    // The option menu is for the service staff: not on the bar.
    ToolBarMain->actions().last()->setVisible(false);

    // Standard commands and styles.
    ToolBar = bar("ToolBar");
    // QToolBar::addAction makes an action owned by the bar. The name given here is what findChild
    // looks up in the wiring at the end, so a changed name leaves that button unconnected.
    auto tool = [&](QToolBar *b, const QString &text, const QString &hint, const char *name) {
        QAction *a = b->addAction(text);
        a->setObjectName(QLatin1String(name));
        a->setToolTip(hint);
        return a;
    };
    // Captions of the program's own, in the language in use.
    tool(ToolBar, lang.either("Open", "열기"), lang.either("Open a text", "문안 열기"), "ToolButtonOpen");
    tool(ToolBar, lang.either("Save", "저장"), lang.either("Save the text", "문안 저장"), "ToolButtonSave");
    tool(ToolBar, lang.either("Undo", "취소"), lang.either("Undo", "되돌리기"), "ToolButtonUndo");
    tool(ToolBar, lang.either("Cut", "잘라"), lang.either("Cut", "잘라내기"), "ToolButtonCut");
    tool(ToolBar, lang.either("Copy", "복사"), lang.either("Copy", "복사"), "ToolButtonCopy");
    tool(ToolBar, lang.either("Paste", "붙여"), lang.either("Paste", "붙여넣기"), "ToolButtonPaste");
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
    AlignLeft = tool(ToolBar, lang.either("Left", "왼쪽"), lang.either("Align left", "왼쪽 맞춤"), "AlignLeft");
    AlignCenter = tool(ToolBar, lang.either("Centre", "가운데"), lang.either("Align centre", "가운데 맞춤"), "AlignCenter");
    AlignRight = tool(ToolBar, lang.either("Right", "오른쪽"), lang.either("Align right", "오른쪽 맞춤"), "AlignRight");
    // An action group is exclusive by default: checking one alignment unchecks the other two, so
    // exactly one shows as checked, starting with left.
    auto *alignGroup = new QActionGroup(this);
    for (QAction *a : {AlignLeft, AlignCenter, AlignRight}) {
        a->setCheckable(true);
        alignGroup->addAction(a);
    }
    AlignLeft->setChecked(true);

    // Font and colours.
    ToolBar1 = bar("ToolBar1");
    // The box is editable, but NoInsert keeps a typed name out of the list. The list of families
    // is not filled here.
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
    // Preset sizes only; because the box is editable, other sizes can be typed and are taken up
    // through the line edit's editingFinished.
    for (int size : {8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36, 48, 72})
        FontSize->addItem(QString::number(size));
    FontSize->setMinimumWidth(56);
    ToolBar1->addWidget(FontSize);
    // Index i picks both the object-name suffix and the colour from ButtonColours, so button i and
    // menu entry i set the same colour. For example, i = 1 with prefix laF gives "laFGreen". The
    // black square (i = 3) gets white text so that text stays readable on it.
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
    // Slots 0 to 3 of laF and laB follow ButtonColours' order, which is also the order of the tool
    // tips and of the context-menu colour entries.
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
    // Each square's tool tip is the row's caption plus the colour, for example the font caption
    // followed by " red".
    const QString colours[4] = {lang.either("red", "빨강"), lang.either("green", "초록"), lang.either("yellow", "노랑"),
                                lang.either("black", "검정")};
    for (int i = 0; i < 4; ++i) {
        laF[size_t(i)]->setToolTip(lang.text(Caption::FormTextLabel1) + QLatin1Char(' ') + colours[i]);
        laB[size_t(i)]->setToolTip(lang.text(Caption::FormTextLabel2) + QLatin1Char(' ') + colours[i]);
    }

    // Position, preview, apply, exit.
    ToolBar2 = bar("ToolBar2");
    // Puts a caption label before the spin box. The range is inclusive at both ends, and the box
    // starts at its lower bound until code sets a value.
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
    // The shift runs from -MaxShift to +MaxShift in both directions; a value set outside that
    // range is clamped by QSpinBox.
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
    // SBCheck is checkable, and its button is hidden right away. showApplyButton and applied() in
    // the header are how the modify operation shows it and reads its state.
    SBCheck = textButton(ToolBar2, lang.text(Caption::BtnApply), "SBCheck");
    SBCheck->setCheckable(true);
    SBExit = textButton(ToolBar2, lang.text(Caption::FormTextMenuExit), "SBExit");
    // textButton returns the button, not the bar's action for it. The loop therefore finds that
    // action through widgetForAction, because hiding the action is what hides a widget on a tool
    // bar.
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
    // The upper bounds come from m_model.pageLimit() and moduleWidth() once, at the time the
    // design is built.
    UpDownCnt = spin(ToolBar3, QStringLiteral("  ") + lang.text(Caption::FormTextLabel6) + QLatin1Char(' '), "Label6",
                     "UpDownCnt", 1, m_model.pageLimit());
    UpDownSize = spin(ToolBar3, QStringLiteral("  ") + lang.text(Caption::FormTextLabel7) + QLatin1Char(' '),
                      "Label7", "UpDownSize", 1, moduleWidth());

    // Side picture of Img|Text.
    ToolBar4 = bar("ToolBar4");
    auto *imageLabel = new QLabel(lang.text(Caption::FormTextLabel8) + QLatin1Char(' '), ToolBar4);
    imageLabel->setObjectName(QStringLiteral("Label8"));
    ToolBar4->addWidget(imageLabel);
    Edit5 = new QLineEdit(ToolBar4);
    Edit5->setObjectName(QStringLiteral("Edit5"));
    // The field is read-only, so the user cannot type a picture name; its text is set by code.
    Edit5->setReadOnly(true);
    Edit5->setMinimumWidth(200);
    // Named by its caption here: the bar shows only with Img|Text, often long
    // after the window was shown and its controls named.
    Edit5->setAccessibleName(QString(lang.text(Caption::FormTextLabel8)).remove(QLatin1Char(':')).trimmed());
    // The buddy lets the label's mnemonic, if its caption has one, move focus to the field.
    imageLabel->setBuddy(Edit5);
    ToolBar4->addWidget(Edit5);
    SpeedButtonPath = textButton(ToolBar4, QStringLiteral("..."), "SpeedButtonPath");
    SpeedButtonPath->setToolTip(lang.either("Choose the picture", "그림 선택"));

    // Every button of the tool bars is reached with Tab (Ctrl+Tab leaves a
    // part); Alt+F and Alt+E open the File and Edit menus.
    for (QToolBar *b : {ToolBarMain, ToolBar, ToolBar1, ToolBar2, ToolBar3, ToolBar4}) {
        // findChildren also returns the buttons Qt makes for actions added with addAction and the
        // bar's own extension button. That extension button is skipped by its Qt-given object
        // name, so it keeps its default focus policy.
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
    // With widgetResizable off, the canvas keeps whatever size it is given instead of following
    // the viewport, so a board larger than the window can be scrolled.
    Panel2->setWidgetResizable(false);
    auto *canvas = new QWidget;
    canvas->setObjectName(QStringLiteral("PanelCanvas"));
    Panel2->setWidget(canvas);
    // The stretch factor of 1 gives all the spare height to the scroll area; the bars keep their
    // natural height.
    top->addWidget(Panel2, 1);
    // The yellow only paints because autoFillBackground is on; without it the palette's Window
    // colour would be ignored and the canvas would show through.
    Panel1 = new QFrame(canvas);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setAutoFillBackground(true);
    QPalette yellow = Panel1->palette();
    yellow.setColor(QPalette::Window, TextLayout::colourOf(SignColour::Yellow));
    Panel1->setPalette(yellow);
    static const char *partNames[3] = {"RichEdit", "RichEdit2", "RichEdit3"};
    PopupMenu = new QMenu(this);
    PopupMenu->setObjectName(QStringLiteral("PopupMenu"));
    // All three parts are always created and parented to Panel1, and m_parts holds them at indices
    // 0 to 2, which part() clamps to.
    for (int i = 0; i < 3; ++i) {
        auto *edit = new QTextEdit(Panel1);
        edit->setObjectName(QLatin1String(partNames[i]));
        edit->setAccessibleName(lang.either("Text part %1", "문안 %1").arg(i + 1));
        edit->setFrameShape(QFrame::NoFrame);
        // With a zero document margin, text starts at the part's top-left corner, and with no
        // frame or scroll bars the whole widget area holds text.
        edit->document()->setDocumentMargin(0);
        edit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        edit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        edit->setLineWrapMode(QTextEdit::WidgetWidth);
        edit->setContextMenuPolicy(Qt::CustomContextMenu);
        // The dialog's eventFilter sees every event of each part before the part does.
        edit->installEventFilter(this);
        m_parts[size_t(i)] = edit;
        connect(edit, &QTextEdit::customContextMenuRequested, this, [this, edit](const QPoint &p) {
            // ActivePart is set to the clicked part, from its place in m_parts, before the menu
            // opens, so the menu's commands act on that part even if another part had the caret.
            ActivePart = int(std::find(m_parts.begin(), m_parts.end(), edit) - m_parts.begin());
            PopupMenu->exec(edit->mapToGlobal(p));
        });
        // Both caret moves and selection changes report the part's index i, captured by value, to
        // selectionChanged.
        connect(edit, &QTextEdit::cursorPositionChanged, this, [this, i] { selectionChanged(i); });
        connect(edit, &QTextEdit::currentCharFormatChanged, this, [this, edit] { keepPartFont(edit); });
        connect(edit, &QTextEdit::selectionChanged, this, [this, i] { selectionChanged(i); });
    }
    // The D-Day picture sits on the yellow panel next to the parts and starts hidden.
    DDayImage = new QLabel(Panel1);
    DDayImage->setObjectName(QStringLiteral("DDayImage"));
    DDayImage->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    DDayImage->hide();
    // The preview is a child of the canvas, not of Panel1, so it lies outside the yellow panel,
    // below the parts.
    ImagePreview = new QLabel(canvas);
    ImagePreview->setObjectName(QStringLiteral("ImagePreview"));
    ImagePreview->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    // Context menu of the parts.
    auto *pEdit = PopupMenu->addMenu(lang.either("Edit", "편집"));
    // The context menu's Cut, Copy and Paste are wired below to the same commands as the Edit menu
    // and the tool bar.
    QAction *PCut = pEdit->addAction(lang.text(Caption::FormTextMenuCut));
    PCut->setObjectName(QStringLiteral("PCut"));
    QAction *PCopy = pEdit->addAction(lang.text(Caption::FormTextMenuCopy));
    PCopy->setObjectName(QStringLiteral("PCopy"));
    QAction *PPaste = pEdit->addAction(lang.text(Caption::FormTextMenuPaste));
    PPaste->setObjectName(QStringLiteral("PPaste"));
    auto *pParagraph = PopupMenu->addMenu(lang.either("Paragraph", "문단"));
    QMenu *PFColor = pParagraph->addMenu(lang.either("Font colour", "글자색"));
    PFColor->setObjectName(QStringLiteral("PFColor"));
    QMenu *PBColor = pParagraph->addMenu(lang.either("Background colour", "배경색"));
    PBColor->setObjectName(QStringLiteral("PBColor"));
    const QString colourNames[4] = {lang.either("Red", "빨강"), lang.either("Green", "초록"),
                                    lang.either("Yellow", "노랑"), lang.either("Black", "검정")};
    // Entry i of each colour submenu passes ButtonColours[i], the same colour as square i on the
    // bar.
    for (int i = 0; i < 4; ++i) {
        connect(PFColor->addAction(colourNames[i]), &QAction::triggered, this, [this, i] { laFontClick(ButtonColours[i]); });
        connect(PBColor->addAction(colourNames[i]), &QAction::triggered, this, [this, i] { laBackClick(ButtonColours[i]); });
    }
    QAction *PFont = pParagraph->addAction(lang.either("Font...", "글꼴..."));
    PFont->setObjectName(QStringLiteral("PFont"));

    // Wiring.
    connect(NNew, &QAction::triggered, this, &TFormText::NNewClick);
    connect(NOpen, &QAction::triggered, this, &TFormText::NOpenClick);
    // The save command's answer, whether every file was written, is dropped when it runs from the
    // menu.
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
    // Qt has already flipped the check when triggered fires; this puts it back to the model's
    // state before NDDayClick runs. For example, with D-Day off, a click checks the action, this
    // line unchecks it, and NDDayClick then decides.
    connect(NDDay, &QAction::triggered, this, [this] {
        // The switch sets the mark itself.
        NDDay->setChecked(m_model.dday());
        NDDayClick();
    });
    for (int i = 0; i < 3; ++i)
        connect(NTemplate[size_t(i)], &QAction::triggered, this, [this, i] { NTemplateClick(i); });
    // The action's own check is the state: whatever changes it runs the command.
    connect(NTop, &QAction::toggled, this, &TFormText::NTopClick);
    // toggled also fires when code calls setChecked, unlike triggered; that is why these two use
    // it.
    connect(NWordWrap, &QAction::toggled, this, &TFormText::NWordWrapClick);
    // Found by the object names given through tool() above. If a name does not match, findChild
    // returns nullptr and the connect fails, leaving the button doing nothing.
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
    // toggled also fires when the check is set by code, for example to show the caret's format.
    // While m_updating is set, the new check is not written back into the text.
    auto style = [this](QAction *a, std::function<void(QTextCharFormat &, bool)> apply) {
        connect(a, &QAction::toggled, this, [this, apply](bool on) {
            if (!m_updating)
                setCharFormat([&](QTextCharFormat &f) { apply(f, on); });
        });
    };
    // Bold is set as a weight, so unchecking sets Normal rather than clearing the property.
    style(ToolButtonBold, [](QTextCharFormat &f, bool on) { f.setFontWeight(on ? QFont::Bold : QFont::Normal); });
    style(ToolButtonItalic, [](QTextCharFormat &f, bool on) { f.setFontItalic(on); });
    style(ToolButtonUnderline, [](QTextCharFormat &f, bool on) { f.setFontUnderline(on); });
    // Triggered, not toggled: the group unchecking the other two alignments does not call
    // AlignClick for them.
    connect(AlignLeft, &QAction::triggered, this, [this] { AlignClick(Qt::AlignLeft); });
    connect(AlignCenter, &QAction::triggered, this, [this] { AlignClick(Qt::AlignHCenter); });
    connect(AlignRight, &QAction::triggered, this, [this] { AlignClick(Qt::AlignRight); });
    // textActivated fires when a family is picked or Enter is pressed, not on each keystroke.
    connect(FontName, &QComboBox::textActivated, this, &TFormText::FontNameChange);
    connect(FontSize, &QComboBox::textActivated, this, [this] { FontSizeChange(); });
    connect(FontSize->lineEdit(), &QLineEdit::editingFinished, this, &TFormText::FontSizeChange);
    for (int i = 0; i < 4; ++i) {
        connect(laF[size_t(i)], &QToolButton::clicked, this, [this, i] { laFontClick(ButtonColours[i]); });
        connect(laB[size_t(i)], &QToolButton::clicked, this, [this, i] { laBackClick(ButtonColours[i]); });
    }
    // A shift is written into Layout at once, marked as an unsaved layout change and redrawn in
    // the preview. For example, moving X to 3 sets Layout.ColPos to 3 and renders again. While
    // m_updating is set, none of this happens, so loading values into the boxes is not taken as an
    // edit.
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
    // Only a user's choice emits activated. The item's data, not its row, is the kind passed on,
    // so the order of the list need not follow the kind numbers.
    connect(cdFormKind, &QComboBox::activated, this,
            [this](int index) { cdFormKindClick(cdFormKind->itemData(index).toInt()); });
    // Pages and side size share one handler: either change marks the layout changed and lays out
    // the parts again through ApplyCountAndSize, unless m_updating is set.
    auto countAndSize = [this] {
        if (m_updating)
            return;
        m_layoutChanged = true;
        ApplyCountAndSize();
    };
    connect(UpDownCnt, &QSpinBox::valueChanged, this, countAndSize);
    connect(UpDownSize, &QSpinBox::valueChanged, this, countAndSize);
    // The "..." button is the only way to set the side picture, because the name field beside it
    // is read-only.
    connect(SpeedButtonPath, &QToolButton::clicked, this, &TFormText::SpeedButtonPathClick);
}
