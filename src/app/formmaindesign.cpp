// The designed form of the main window: panels, controls, menu and status bar,
// and the layout code that keeps them sized when the window or a splitter moves.
#include "app/deferrediconstyle.h"
#include "app/fixedheightheader.h"
#include "app/formmain.h"
#include "app/mainlayout.h"
#include "app/noticebutton.h"
#include "app/statusclock.h"
#include "common/screenfit.h"
#include "platform/fontcoverage.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QSplitter>
#include <QStatusBar>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr int kHeadingHeight = 22;
// The height a right-hand column panel is designed with (it grows beyond it
// when the controls it shows need more).
constexpr const char *kDesignedHeight = "designedHeight";
const char *kSkyBlue = "#a6caf0";

QLabel *heading(const QString &text, int height, int pointPixels, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setAlignment(Qt::AlignCenter);
    label->setFixedHeight(height);
    // Palette and font rather than a style sheet: style sheets cost start-up time.
    QPalette pal = label->palette();
    pal.setColor(QPalette::Window, QColor(kSkyBlue));
    label->setPalette(pal);
    label->setAutoFillBackground(true);
    QFont f = label->font();
    f.setBold(true);
    f.setPixelSize(pointPixels);
    label->setFont(f);
    return label;
}

QWidget *panel(QWidget *parent)
{
    auto *w = new QWidget(parent);
    w->setAutoFillBackground(true);
    return w;
}

QPushButton *button(const QString &text, int w, int h, QWidget *parent)
{
    auto *b = new QPushButton(text, parent);
    b->setFixedSize(w, h);
    return b;
}

QToolButton *toggle(const QString &text, int w, int h, QWidget *parent)
{
    auto *b = new QToolButton(parent);
    b->setText(text);
    b->setCheckable(true);
    b->setFixedSize(w, h);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    return b;
}

// One panel of the right-hand column: fixed height, a heading strip on top and
// a column below it. Returns the column's layout; *title gets the heading.
QVBoxLayout *columnPanel(QWidget *panel, int height, const QString &text, int spacing, QLabel **title)
{
    panel->setProperty(kDesignedHeight, height);
    panel->setFixedHeight(height);
    auto *l = new QVBoxLayout(panel);
    l->setContentsMargins(0, 0, 0, spacing);
    l->setSpacing(spacing);
    *title = heading(text, kHeadingHeight, 13, panel);
    l->addWidget(*title);
    return l;
}

void addCentred(QBoxLayout *layout, std::initializer_list<QWidget *> widgets)
{
    for (QWidget *w : widgets)
        layout->addWidget(w, 0, Qt::AlignHCenter);
}

void paint(QWidget *w, const QColor &color)
{
    QPalette pal = w->palette();
    pal.setColor(QPalette::Window, color);
    w->setPalette(pal);
    w->setAutoFillBackground(true);
}

} // namespace

void TFormMain::prepareApplication()
{
    // The forms name the fonts of the system they were designed on.
    for (const char *designed : {"MS Sans Serif", "굴림", "굴림체", "돋움", "Gulim", "Dotum"})
        QFont::insertSubstitution(QString::fromUtf8(designed), QStringLiteral("NanumGothic"));
    FontCoverage::declareEnglish({QStringLiteral("NanumGothic")});
    QApplication::setStyle(new DeferredIconStyle);
    // Designed for a screen of 1024 x 768 at one pixel per point: on a smaller
    // or scaled screen every window starts no larger than the room there is.
    installWindowFit();
}

void TFormMain::buildDesign()
{
    // The installed font the designed one stands for, named at once: a family
    // the font database lacks sends every size and weight through a search of
    // the system's fallback fonts before the substitute is tried.
    setFont(QFont(QFont::substitute(QStringLiteral("MS Sans Serif")), -1));
    QFont f = font();
    f.setPixelSize(11);
    // The font's own hints, as the system the forms were designed on drew
    // them. The Nanum faces carry hand-made hints; the auto-hinter the desktop
    // may ask for instead first analyses the whole Hangul face, which costs
    // about a tenth of the start-up time.
    f.setHintingPreference(QFont::PreferFullHinting);
    setFont(f);
    resize(883, 699);
    setMinimumWidth(MainLayout::kWindowMinWidth);

    // The splitters get their panels while these are still empty: a splitter
    // measures every control of the panels it holds whenever it takes another
    // one or changes its handles, and the texts the window shows are the
    // language's, put on by FormCreate, not these designed ones.
    Splitter1 = new QSplitter(Qt::Horizontal, this);
    Splitter1->setChildrenCollapsible(false);
    Splitter1->setHandleWidth(2);
    PanelSG = panel(Splitter1);
    // Right-hand column: data transfer, data editing and sign control. On a
    // screen too small for the window (a small or scaled screen) the window
    // scrolls up and down as a whole and the schedule area beside the column
    // scrolls sideways by itself: the column's commands stay in view.
    scrollSidewaysWhenCramped(PanelSG);
    PanelBitBtn = panel(Splitter1);
    PanelBitBtn->setMinimumWidth(MainLayout::kRightColumnMinWidth);
    auto *right = new QVBoxLayout(PanelBitBtn);
    right->setContentsMargins(0, 0, 0, 0);
    right->setSpacing(0);

    PanelEdit = panel(PanelBitBtn);
    {
        QVBoxLayout *l = columnPanel(PanelEdit, 94, QStringLiteral("데이터 전송"), 4, &Panel10);
        SpeedButtonSchTransfer = toggle(QStringLiteral("스케줄전송"), 100, 60, PanelEdit);
        QFont bold = SpeedButtonSchTransfer->font();
        bold.setPixelSize(12);
        bold.setBold(true);
        SpeedButtonSchTransfer->setFont(bold);
        SpeedButtonFileTransfer = toggle(QStringLiteral("애니파일 전송"), 94, 60, PanelEdit);
        SpeedButtonFileTransfer->hide();
        addCentred(l, {SpeedButtonSchTransfer, SpeedButtonFileTransfer});
        l->addStretch();
    }
    right->addWidget(PanelEdit);

    Panel3 = panel(PanelBitBtn);
    {
        QVBoxLayout *l = columnPanel(Panel3, 175, QStringLiteral("데이터 편집"), 3, &Panel4);
        BitBtnText = button(QStringLiteral("일반 문안 작성"), 100, 46, Panel3);
        BtnGrapic = button(QStringLiteral("그래픽작성"), 100, 46, Panel3);
        BtnFrame = button(QStringLiteral("변환기"), 100, 46, Panel3);
        BitBtnCDMA = button(QStringLiteral("CDMA 문안 작성"), 96, 50, Panel3);
        BitBtnCDMA->hide();
        addCentred(l, {BitBtnText, BtnGrapic, BtnFrame, BitBtnCDMA});
        l->addStretch();
    }
    right->addWidget(Panel3);

    PanelControl = panel(PanelBitBtn);
    {
        QVBoxLayout *l = columnPanel(PanelControl, 296, QStringLiteral("전광판"), 3, &Panel14);
        cbSign = new QComboBox(PanelControl);
        cbSign->setFixedSize(100, 24);
        BitBtnSyncLED = button(QStringLiteral("시간 동기화"), 100, 30, PanelControl);
        BitBtnPowerLEDOn = button(QStringLiteral("전원(On)"), 100, 30, PanelControl);
        BitBtnPowerLEDOff = button(QStringLiteral("전원(Off)"), 100, 30, PanelControl);
        SpeedButtonLEDScreen = toggle(QStringLiteral("화면 보기"), 100, 60, PanelControl);
        BitBtnPClose = button(QStringLiteral("프로그램 종료"), 100, 45, PanelControl);
        BReset = button(QStringLiteral("리   셋"), 96, 30, PanelControl);
        BReset->hide();
        Label1 = new QLabel(QStringLiteral("시간(초) :"), PanelControl);
        Label1->hide();
        cbSoundSec = new QComboBox(PanelControl);
        for (int sec = 0; sec <= 9; ++sec)
            cbSoundSec->addItem(QString::number(sec));
        cbSoundSec->setCurrentIndex(1);
        cbSoundSec->hide();
        cbSound = new QComboBox(PanelControl);
        cbSound->addItems({QStringLiteral("소리없음"), QStringLiteral("뻐꾸기"), QStringLiteral("싸이렌2"),
                           QStringLiteral("알   람"), QStringLiteral("초인종"), QStringLiteral("물방울"),
                           QStringLiteral("구급차"), QStringLiteral("싸이렌"), QStringLiteral("천둥소리")});
        cbSound->hide();
        BitBtnSound = button(QStringLiteral("벨켜기"), 96, 59, PanelControl);
        BitBtnSound->hide();
        addCentred(l, {cbSign, BitBtnSyncLED, BitBtnPowerLEDOn, BitBtnPowerLEDOff, SpeedButtonLEDScreen,
                       BitBtnPClose, BReset});
        l->addStretch();
        // The caption-less strip at the bottom: a click shows or hides a menu item.
        Label2 = new QLabel(PanelControl);
        Label2->setFixedHeight(25);
        l->addWidget(Label2);
    }
    right->addWidget(PanelControl);
    right->addStretch();

    // Centre: preview area above the schedule.
    auto *centre = new QVBoxLayout(PanelSG);
    centre->setContentsMargins(0, 0, 0, 0);
    centre->setSpacing(0);

    Splitter2 = new QSplitter(Qt::Vertical, PanelSG);
    Splitter2->setChildrenCollapsible(false);
    Splitter2->setHandleWidth(3);
    PanelPreView = panel(Splitter2);
    PanelSchedule = panel(Splitter2);

    {
        auto *l = new QHBoxLayout(PanelPreView);
        l->setContentsMargins(0, 0, 0, 0);
        Splitter3 = new QSplitter(Qt::Horizontal, PanelPreView);
        Splitter3->setChildrenCollapsible(false);
        Splitter3->setHandleWidth(2);
        PanelBoardMain = panel(Splitter3);
        PanelView = panel(Splitter3);
        l->addWidget(Splitter3);

        auto *bl = new QVBoxLayout(PanelBoardMain);
        bl->setContentsMargins(0, 0, 0, 0);
        bl->setSpacing(0);
        PanelShowName = heading(QStringLiteral("스케줄 내용 보기"), kHeadingHeight, 13, PanelBoardMain);
        bl->addWidget(PanelShowName);
        PBoardSide = new QFrame(PanelBoardMain);
        paint(PBoardSide, QColor(0, 0, 255));
        PanelPreMain = panel(PBoardSide);
        paint(PanelPreMain, Qt::black);
        PanelBoard = panel(PanelPreMain);
        paint(PanelBoard, Qt::black);
        PanelMidBoard = panel(PanelPreMain);
        paint(PanelMidBoard, Qt::black);
        PanelMidBoard->hide();
        PanelSmlBoard = panel(PanelPreMain);
        paint(PanelSmlBoard, Qt::black);
        PanelSmlBoard->hide();
        bl->addWidget(PBoardSide, 1, Qt::AlignCenter);
        PanelBoardMain->hide();

        PanelView->setMinimumWidth(114);
        auto *vl = new QVBoxLayout(PanelView);
        vl->setContentsMargins(0, 0, 0, 0);
        Panel5 = heading(QStringLiteral("데이터 보기"), kHeadingHeight, 13, PanelView);
        vl->addWidget(Panel5);
        SpeedButtonPreview = toggle(QStringLiteral("미리보기"), 94, 60, PanelView);
        SpeedButtonPreview->setChecked(true);
        vl->addWidget(SpeedButtonPreview, 1, Qt::AlignCenter);
        Splitter3->setStretchFactor(0, 1);
        Splitter3->setStretchFactor(1, 0);
    }

    paint(PanelSchedule, Qt::white);
    {
        auto *l = new QVBoxLayout(PanelSchedule);
        l->setContentsMargins(0, 0, 0, 0);
        l->setSpacing(0);
        PanelSchName = heading(QStringLiteral("스케줄"), 24, 19, PanelSchedule);
        // It names the open schedule's file: text, never markup.
        PanelSchName->setTextFormat(Qt::PlainText);
        l->addWidget(PanelSchName);

        pnKindName = panel(PanelSchedule);
        pnKindName->setFixedHeight(15);
        auto *kl = new QHBoxLayout(pnKindName);
        kl->setContentsMargins(0, 0, 0, 0);
        kl->setSpacing(0);
        pnNo = new QLabel(pnKindName);
        pnFileKind = new QLabel(QStringLiteral("파일종류"), pnKindName);
        pnLarge = new QLabel(QStringLiteral("대중파일"), pnKindName);
        pnSmall = new QLabel(QStringLiteral("소파일"), pnKindName);
        for (QLabel *p : {pnNo, pnFileKind, pnLarge, pnSmall}) {
            p->setAlignment(Qt::AlignCenter);
            p->setFrameShape(QFrame::Panel);
            kl->addWidget(p);
        }
        kl->addStretch();
        pnKindName->hide();
        l->addWidget(pnKindName);

        StringGrid = new QTableView(PanelSchedule);
        StringGrid->setHorizontalHeader(new FixedHeightHeader(20, StringGrid));
        StringGrid->verticalHeader()->hide();
        StringGrid->verticalHeader()->setDefaultSectionSize(15 + 4);
        StringGrid->setFrameShape(QFrame::NoFrame);
        // Tab leaves the grid (the arrow keys move between its cells).
        StringGrid->setTabKeyNavigation(false);
        StringGrid->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
        StringGrid->horizontalHeader()->setMinimumSectionSize(8);
        QFont gf = StringGrid->font();
        gf.setPixelSize(13);
        gf.setBold(true);
        StringGrid->setFont(gf);
        StringGrid->setSelectionMode(QAbstractItemView::SingleSelection);
        StringGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
        StringGrid->hide();
        l->addWidget(StringGrid, 1);
        l->addStretch(0);

        PanelSchButton = panel(PanelSchedule);
        PanelSchButton->setFixedHeight(101);
        PanelSchButton->setMinimumWidth(MainLayout::kEditPanelMinWidth);
        auto *sl = new QVBoxLayout(PanelSchButton);
        sl->setContentsMargins(0, 0, 0, 4);
        sl->setSpacing(4);
        Panel16 = heading(QStringLiteral("스케줄 편집"), kHeadingHeight, 13, PanelSchButton);
        sl->addWidget(Panel16);
        BNew = button(QStringLiteral("새스캐줄(&N)"), 110, 28, PanelSchButton);
        BOpen = button(QStringLiteral("읽기(&P)"), 110, 28, PanelSchButton);
        BUp = button(QStringLiteral("위로(&U)"), 110, 28, PanelSchButton);
        BAdd = button(QStringLiteral("추가(&A)"), 110, 28, PanelSchButton);
        BDelete = button(QStringLiteral("삭제(&R)"), 110, 28, PanelSchButton);
        BSave = button(QStringLiteral("저장(&S)"), 110, 28, PanelSchButton);
        BSaveAs = button(QStringLiteral("새로저장(&V)"), 110, 28, PanelSchButton);
        BDown = button(QStringLiteral("아래로(&W)"), 110, 28, PanelSchButton);
        BModify = button(QStringLiteral("수정(&M)"), 110, 28, PanelSchButton);
        BDupe = button(QStringLiteral("복사(&C)"), 110, 28, PanelSchButton);
        BClose = button(QStringLiteral("닫기(&D)"), 110, 28, PanelSchButton);
        BClose->hide();
        SendForm = button(QStringLiteral("폼전송"), 48, 22, PanelSchButton);
        SendForm->hide();
        // Two centred rows of five, 4 pixels apart; the hidden ones follow their rows.
        auto row = [&](std::initializer_list<QWidget *> widgets, int lastGap) {
            auto *rl = new QHBoxLayout;
            rl->setSpacing(4);
            rl->addStretch();
            int i = 0;
            for (QWidget *w : widgets) {
                if (i++ == static_cast<int>(widgets.size()) - 1)
                    rl->addSpacing(lastGap - 4);
                rl->addWidget(w);
            }
            rl->addStretch();
            sl->addLayout(rl);
        };
        row({BNew, BOpen, BUp, BAdd, BDelete, BClose}, 4);
        row({BSave, BSaveAs, BDown, BModify, BDupe, SendForm}, 2);
        l->addWidget(PanelSchButton);
    }
    Splitter2->setStretchFactor(0, 0);
    Splitter2->setStretchFactor(1, 1);
    Splitter2->handle(1)->hide();
    centre->addWidget(Splitter2, 1);

    PanelPreviewButton = panel(PanelSG);
    PanelPreviewButton->setFixedHeight(60);
    {
        auto *l = new QHBoxLayout(PanelPreviewButton);
        l->setContentsMargins(0, 0, 0, 0);
        l->setSpacing(0);
        SpeedButtonPlay = toggle(QStringLiteral("보기"), 45, 48, PanelPreviewButton);
        BitBtnFirst = button(QStringLiteral("처음"), 45, 48, PanelPreviewButton);
        BitBtnPrev = button(QStringLiteral("이전"), 45, 48, PanelPreviewButton);
        BitBtnNext = button(QStringLiteral("다음"), 45, 48, PanelPreviewButton);
        BitBtnLast = button(QStringLiteral("마지막"), 45, 48, PanelPreviewButton);
        SpeedButtonSlide = toggle(QStringLiteral("연속보기"), 54, 48, PanelPreviewButton);
        l->addStretch();
        for (QWidget *w : std::initializer_list<QWidget *>{SpeedButtonPlay, BitBtnFirst, BitBtnPrev, BitBtnNext,
                                                           BitBtnLast, SpeedButtonSlide})
            l->addWidget(w);
        l->addStretch();
    }
    PanelPreviewButton->hide();
    centre->addWidget(PanelPreviewButton);

    Splitter1->setStretchFactor(0, 1);
    Splitter1->setStretchFactor(1, 0);
    setCentralWidget(Splitter1);

    // Status bar: reply state, progress and outcomes, clock caption, clock.
    const int widths[4] = {60, 420, 60, 50};
    const QString texts[4] = {QStringLiteral("응답상태"), QString(), QStringLiteral("현재시간"), QString()};
    for (int i = 0; i < 3; ++i) {
        StatusPanels[i] = new QLabel(texts[i], this);
        StatusPanels[i]->setAlignment(Qt::AlignCenter);
        // What a panel shows is text, never markup: file names go into it.
        StatusPanels[i]->setTextFormat(Qt::PlainText);
        StatusPanels[i]->setFrameShape(QFrame::Panel);
        StatusPanels[i]->setFrameShadow(QFrame::Sunken);
        // The outcome panel takes what is left; the others are at least their designed width.
        StatusPanels[i]->setMinimumWidth(i == 1 ? widths[0] : widths[i]);
        statusBar()->addWidget(StatusPanels[i], i == 1 ? 1 : 0);
        if (i == 1) {
            // A notice the user must see stays beside the outcome panel,
            // which goes on showing the routine lines, until it is clicked away.
            StatusNotice = new NoticeButton(this);
            StatusNotice->setObjectName(QStringLiteral("StatusNotice"));
            StatusNotice->setFlat(true);
            StatusNotice->setFocusPolicy(Qt::NoFocus);
            // A notice begins with what it is about: what does not fit is cut at its end.
            StatusNotice->setStyleSheet(QStringLiteral("QPushButton { color: #b00000; text-align: left; border: none;"
                                                       " padding: 0px 4px; }"));
            StatusNotice->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
            StatusNotice->setMinimumWidth(widths[0]);
            StatusNotice->hide();
            connect(StatusNotice, &QPushButton::clicked, this, &TFormMain::dismissNotice);
            // While it is up it matters more than the routine line beside it.
            statusBar()->addWidget(StatusNotice, 2);
        }
    }
    // The clock's panel keeps its width while the time ticks on.
    StatusClockPanel = new StatusClock(widths[3], this);
    StatusPanels[3] = StatusClockPanel->label();
    statusBar()->addWidget(StatusClockPanel);
    statusBar()->setFixedHeight(21 + 4);
    statusBar()->setSizeGripEnabled(true);

    buildMenu();

    connect(Splitter1, &QSplitter::splitterMoved, this, [this] { Splitter1Moved(); });
    connect(Splitter2, &QSplitter::splitterMoved, this, [this] { Splitter2Moved(); });
    connect(Splitter3, &QSplitter::splitterMoved, this, [this] { Splitter3Moved(); });
}

void TFormMain::buildMenu()
{
    QMenuBar *bar = menuBar();
    auto item = [this](QMenu *menu, void (TFormMain::*handler)()) {
        QAction *a = menu->addAction(QString());
        connect(a, &QAction::triggered, this, [this, handler] { (this->*handler)(); });
        return a;
    };
    NOption = bar->addMenu(QString());
    NPort = item(NOption, &TFormMain::NPortClick);
    NDDay = item(NOption, &TFormMain::NDDayClick);
    NFormSet = item(NOption, &TFormMain::NFormSetClick);
    NProgramSeting = item(NOption, &TFormMain::NProgramSetingClick);
    NWeatherSet = item(NOption, &TFormMain::NWeatherSetClick);
    NControl = item(NOption, &TFormMain::NControlClick);
    NPowerOnOff = item(NOption, &TFormMain::NPowerOnOffClick);
    NEnt = item(NOption, &TFormMain::NEntClick);
    NPLCSet = item(NOption, &TFormMain::NPLCSetClick);
    for (QAction *hidden : {NDDay, NFormSet, NProgramSeting, NWeatherSet, NEnt})
        hidden->setVisible(false);

    NShow = bar->addMenu(QString());
    NLogFile = item(NShow, &TFormMain::NLogFileClick);

    NSchedule = bar->addMenu(QString());
    NReceiveTime = item(NSchedule, &TFormMain::NReceiveTimeClick);
    NGolfData = item(NSchedule, &TFormMain::NGolfDataClick);
    NEnv = item(NSchedule, &TFormMain::NEnvClick);
    NGolfColor = item(NSchedule, &TFormMain::NGolfColorClick);
    NDBSetup = item(NSchedule, &TFormMain::NDBSetupClick);
    NSchShow = item(NSchedule, &TFormMain::NSchShowClick);
    for (QAction *hidden : {NGolfData, NEnv, NGolfColor, NDBSetup, NSchShow})
        hidden->setVisible(false);

    NMultiSet = bar->addMenu(QString());
    NSignMulti = item(NMultiSet, &TFormMain::NSignMultiClick);

    NHelp = bar->addMenu(QString());
    NAbout = item(NHelp, &TFormMain::NAboutClick);
}

void TFormMain::applyDesignedSplit()
{
    // Setting sizes makes the splitter measure every control under it: done
    // once the language's captions are on (FormCreate), or when the window
    // first shows without them.
    if (m_designedSplitSet)
        return;
    m_designedSplitSet = true;
    Splitter1->setSizes({883 - 112, 112});
}

void TFormMain::setVisible(bool visible)
{
    if (visible)
        applyDesignedSplit();
    // The day starts with a text to write, whether or not a schedule is ready
    // to transfer (an enabled Transfer would come first in the tab order).
    if (visible && !m_shownOnce && !focusWidget() && BitBtnText->isEnabled())
        BitBtnText->setFocus(Qt::OtherFocusReason);
    QMainWindow::setVisible(visible);
}

void TFormMain::setPanelHeight(QWidget *panel, int designed)
{
    panel->setProperty(kDesignedHeight, designed);
    fitPanelHeight(panel);
}

void TFormMain::fitPanelHeight(QWidget *panel)
{
    // The designed heights leave no room for the controls that settings and
    // service keys show (the animation transfer button, the reset button, the
    // sign selector): grow with them rather than lay one over the other.
    QLayout *layout = panel->layout();
    if (!layout)
        return;
    layout->invalidate();
    const int designed = panel->property(kDesignedHeight).toInt();
    panel->setFixedHeight(qMax(designed, layout->minimumSize().height()));
    // The column, and the window around it, grow now: the splitter the column
    // stands in would pass the change on only some turns of the event loop later.
    if (QLayout *column = PanelBitBtn->layout(); column && PanelBitBtn->isAncestorOf(panel)) {
        column->activate();
        Splitter1->updateGeometry();
        if (QLayout *window = this->layout())
            window->activate();
    }
}

void TFormMain::FormResize()
{
    if (!SpeedButtonSlide || !StringGrid)
        return;
    SpeedButtonSlide->show();

    // The preview area never stays lower than the sign needs unless it was snapped small.
    const int moduleHeight = boardModules().height();
    const QList<int> sizes = Splitter2->sizes();
    if (!sizes.isEmpty() && sizes[0] < moduleHeight * MainLayout::kModulePixels + PanelShowName->height() + 10
        && !PanelBoardMain->isHidden()) {
        const int h = SpeedButtonPreview->height() + PanelShowName->height() + 10;
        if (sizes[0] < h)
            Splitter2->setSizes({h, qMax(0, sizes.value(1) + sizes[0] - h)});
    }

    const int columnCount = StringGrid->model() ? StringGrid->model()->columnCount() : 0;
    if (!StringGrid->isHidden() && columnCount > 1) {
        // No text is clipped where there is room: the date and the file
        // kind take from the columns that have more than their texts need.
        QVector<int> needed(columnCount, 0);
        for (int c = 1; c < columnCount; ++c)
            needed[c] = qMax(static_cast<QAbstractItemView *>(StringGrid)->sizeHintForColumn(c), StringGrid->horizontalHeader()->sectionSizeHint(c));
        const QVector<int> widths = MainLayout::fitColumnsToTexts(
            MainLayout::scheduleColumnWidths(StringGrid->viewport()->width(), StringGrid->columnWidth(0), columnCount,
                                             formWidth()),
            needed, StringGrid->viewport()->width());
        for (int c = 1; c < widths.size(); ++c)
            StringGrid->setColumnWidth(c, qMax(widths[c], 8));
    }
    QVector<int> current;
    for (int c = 0; c < columnCount; ++c)
        current.append(StringGrid->columnWidth(c));
    const MainLayout::KindHeading strip = MainLayout::kindHeadingWidths(current);
    // The strip never runs past its panel (the grid's columns already fill
    // it): the labels at its end give way rather than lie over each other.
    int room = pnKindName->width();
    const std::pair<QLabel *, int> labels[] = {
        {pnNo, strip.no}, {pnFileKind, strip.fileKind}, {pnLarge, strip.large}, {pnSmall, strip.small}};
    for (const auto &[label, width] : labels) {
        const int take = qBound(0, width, room);
        label->setFixedWidth(take);
        room -= take;
    }
    // Placed now: a resize of the strip alone (the schedule area's width
    // changing while the window keeps its size) is followed by no other
    // layout pass.
    pnKindName->layout()->activate();
}

void TFormMain::Splitter1Moved()
{
    FormResize();
}

void TFormMain::Splitter2Moved()
{
    const QList<int> sizes = Splitter2->sizes();
    if (sizes.size() < 2)
        return;
    const int h = MainLayout::previewHeightAfterSplitter(sizes[0], SpeedButtonPreview->height(),
                                                         PanelShowName->height(), boardModules().height());
    Splitter2->setSizes({h, qMax(0, sizes[0] + sizes[1] - h)});
    FormResize();
}

void TFormMain::Splitter3Moved()
{
    FormResize();
    const QList<int> sizes = Splitter3->sizes();
    if (sizes.size() < 2)
        return;
    const int view = MainLayout::viewColumnWidthAfterSplitter(sizes[1], sizes[0], PanelPreView->width(),
                                                              boardModules().width());
    Splitter3->setSizes({qMax(0, sizes[0] + sizes[1] - view), view});
}

void TFormMain::layOutBoardPanels()
{
    const QSize modules = boardModules();
    const int px = MainLayout::kModulePixels;
    PanelPreMain->setFixedSize(modules.width() * px, modules.height() * px);
    PanelBoard->setGeometry(0, 0, modules.width() * px, modules.height() * px);
    // The middle and small boards have no size of their own.
    PanelMidBoard->setGeometry(0, 0, 0, 0);
    PanelSmlBoard->setGeometry(0, modules.height() * px, 0, 0);
    PBoardSide->setFixedSize(modules.width() * px + 5, modules.height() * px + 5);
    PanelPreMain->move(2, 2);
    PanelBoardMain->setMinimumHeight(PanelShowName->height() + PBoardSide->height());
    const int previewHeight = PanelShowName->height() + PBoardSide->height() + 8;
    const QList<int> sizes = Splitter2->sizes();
    const int total = sizes.size() == 2 ? sizes[0] + sizes[1] : height();
    Splitter2->setSizes({previewHeight, qMax(0, total - previewHeight)});
}

// Every control carries its designed name, so tests and the layout code find it by name.
void TFormMain::nameControls()
{
    const std::pair<QObject *, const char *> controls[] = {
        {PanelBitBtn, "PanelBitBtn"}, {PanelEdit, "PanelEdit"}, {Panel10, "Panel10"}, {Panel3, "Panel3"},
        {Panel4, "Panel4"}, {PanelControl, "PanelControl"}, {Panel14, "Panel14"}, {Splitter1, "Splitter1"},
        {PanelSG, "PanelSG"}, {Splitter2, "Splitter2"}, {PanelPreView, "PanelPreView"}, {Splitter3, "Splitter3"},
        {PanelBoardMain, "PanelBoardMain"}, {PanelShowName, "PanelShowName"}, {PBoardSide, "PBoardSide"},
        {PanelPreMain, "PanelPreMain"}, {PanelBoard, "PanelBoard"}, {PanelMidBoard, "PanelMidBoard"},
        {PanelSmlBoard, "PanelSmlBoard"}, {PanelView, "PanelView"}, {Panel5, "Panel5"},
        {PanelSchedule, "PanelSchedule"}, {PanelSchName, "PanelSchName"}, {pnKindName, "pnKindName"}, {pnNo, "pnNo"},
        {pnFileKind, "pnFileKind"}, {pnLarge, "pnLarge"}, {pnSmall, "pnSmall"}, {StringGrid, "StringGrid"},
        {PanelSchButton, "PanelSchButton"}, {Panel16, "Panel16"}, {PanelPreviewButton, "PanelPreviewButton"},
        {BNew, "BNew"}, {BOpen, "BOpen"}, {BUp, "BUp"}, {BAdd, "BAdd"}, {BDelete, "BDelete"}, {BSave, "BSave"},
        {BSaveAs, "BSaveAs"}, {BDown, "BDown"}, {BModify, "BModify"}, {BDupe, "BDupe"}, {BClose, "BClose"},
        {SendForm, "SendForm"}, {SpeedButtonPreview, "SpeedButtonPreview"}, {SpeedButtonPlay, "SpeedButtonPlay"},
        {BitBtnFirst, "BitBtnFirst"}, {BitBtnPrev, "BitBtnPrev"}, {BitBtnNext, "BitBtnNext"},
        {BitBtnLast, "BitBtnLast"}, {SpeedButtonSlide, "SpeedButtonSlide"},
        {SpeedButtonSchTransfer, "SpeedButtonSchTransfer"}, {SpeedButtonFileTransfer, "SpeedButtonFileTransfer"},
        {BitBtnText, "BitBtnText"}, {BtnGrapic, "BtnGrapic"}, {BtnFrame, "BtnFrame"}, {BitBtnCDMA, "BitBtnCDMA"},
        {cbSign, "cbSign"}, {BitBtnSyncLED, "BitBtnSyncLED"}, {BitBtnPowerLEDOn, "BitBtnPowerLEDOn"},
        {BitBtnPowerLEDOff, "BitBtnPowerLEDOff"}, {SpeedButtonLEDScreen, "SpeedButtonLEDScreen"},
        {BitBtnPClose, "BitBtnPClose"}, {Label2, "Label2"}, {Label1, "Label1"}, {cbSoundSec, "cbSoundSec"},
        {cbSound, "cbSound"}, {BitBtnSound, "BitBtnSound"}, {BReset, "BReset"}, {NOption, "NOption"},
        {NPort, "NPort"}, {NDDay, "NDDay"}, {NFormSet, "NFormSet"}, {NProgramSeting, "NProgramSeting"},
        {NWeatherSet, "NWeatherSet"}, {NControl, "NControl"}, {NPowerOnOff, "NPowerOnOff"}, {NEnt, "NEnt"},
        {NPLCSet, "NPLCSet"}, {NShow, "NShow"}, {NLogFile, "NLogFile"}, {NSchedule, "NSchedule"},
        {NReceiveTime, "NReceiveTime"}, {NGolfData, "NGolfData"}, {NEnv, "NEnv"}, {NGolfColor, "NGolfColor"},
        {NDBSetup, "NDBSetup"}, {NSchShow, "NSchShow"}, {NMultiSet, "NMultiSet"}, {NSignMulti, "NSignMulti"},
        {NHelp, "NHelp"}, {NAbout, "NAbout"},
    };
    for (const auto &[control, name] : controls)
        control->setObjectName(QLatin1String(name));
    for (int i = 0; i < 4; ++i)
        StatusPanels[i]->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
}
