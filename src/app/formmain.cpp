#include "app/formmain.h"

#include "app/formmainpreviewpanels.h"
#include "app/noticebutton.h"
#include "app/statusclock.h"
#include "content/previewdriver.h"

#include "common/accessiblenamer.h"
#include "common/othernamehints.h"
#include "common/comboentrykeeper.h"
#include "common/keyboardreach.h"
#include "common/buttonaccessible.h"
#include "common/formabout.h"
#include "common/formlog.h"
#include "app/formmainsignlisthost.h"
#include "common/formmessage.h"
#include "app/mainlayout.h"
#include "app/menucommands.h"
#include "common/stparam.h"
#include "control/formcontrol.h"
#include "control/formentset.h"
#include "control/formenv.h"
#include "control/formmessageinfo.h"
#include "control/formonofftime.h"
#include "control/formgolfdatatime.h"
#include "control/formmrinput.h"
#include "control/formplcset.h"
#include "control/formweatherset.h"
#include "control/formsignseting.h"
#include "control/signcontrol.h"
#include "control/transfercommands.h"
#include "schedule/formtransfer.h"
#include "schedule/schedulecells.h"
#include "signlink/formcomport.h"
#include "signlink/formuserset.h"
#include "signlink/signlistfile.h"
#include "signlink/signlink.h"
#include "common/modalseam.h"
#include "common/unsavedwork.h"
#include "language/systemerrortext.h"
#include "platform/clock.h"
#include "platform/programfolder.h"
#include "platform/shownname.h"
#include "platform/shutdowndeadline.h"
#include "platform/shutdownsignals.h"
#include "platform/version.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QPushButton>
#include <QSessionManager>
#include <QSplitter>
#include <QTableView>
#include <QTcpServer>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <utility>


TFormMain::TFormMain(const QString &exeDir, QWidget *parent)
    : QMainWindow(parent)
    , m_session(std::make_unique<Session>(exeDir, *this))
{
    // Before any button exists: a screen reader's toggle clicks the button.
    ButtonAccessible::install();
    buildDesign();
    nameControls();

    NowTimer = new QTimer(this);
    NowTimer->setObjectName(QStringLiteral("NowTimer"));
    NowTimer->setInterval(1000);
    connect(NowTimer, &QTimer::timeout, this, &TFormMain::NowTimerTimer);

    StringGrid->hide();
    SpeedButtonPreview->setEnabled(false);
    SpeedButtonPreview->setChecked(false);
    m_signListHost = std::make_unique<FormMainSignListHost>(*m_session, *this, *cbSign);

    // Service keys act in every window of the program, modal dialogs included.
    qApp->installEventFilter(this);
    // Screen readers: every window names its controls when it is shown.
    qApp->installEventFilter(new AccessibleNamer(this));
    qApp->installEventFilter(new KeyboardReach(this));
    // Drop-downs keep their current entry on the one their text names.
    qApp->installEventFilter(new ComboEntryKeeper(this));
    connect(BitBtnPClose, &QPushButton::clicked, this, &TFormMain::BitBtnPCloseClick);
    for (const SignLink *link : std::initializer_list<const SignLink *>{&m_session->links().ComPort1(),
                                                                        &m_session->links().ClientSocket1()}) {
        connect(link, &SignLink::disconnected, this, &TFormMain::linkWentDown);
        connect(link, &SignLink::errorOccurred, this, &TFormMain::linkWentDown);
    }
    m_control = std::make_unique<SignControl>(controlContext());
    m_control->setBusyHook([this](bool busy) { BitBtnSound->setEnabled(!busy); });
    connect(&m_session->protocol(), &SignProtocol::linkHeldChanged, this, &TFormMain::holdCommandControls);
    connectControlButtons();
    connectSchedule();
    connectPreview();
    connectTransfer();
    connectContentEditors();
    connectEditors();
}

TFormMain::~TFormMain()
{
    // The session's log goes with the window; a deadline that outlives it ends the process without it.
    if (m_shutdownDeadline)
        m_shutdownDeadline->setLastWords(nullptr);
    // The sign-list window works on the session's list: it goes first.
    delete m_signListWindow;
    // The grid's view, model and editors read the session's schedule, which
    // dies before the window's children do.
    m_gridEditor = nullptr;
    delete StringGrid;
    StringGrid = nullptr;
    qApp->removeEventFilter(this);
}

QString TFormMain::statusText(int panel) const
{
    return (panel >= 0 && panel < 4) ? StatusPanels[panel]->text() : QString();
}

void TFormMain::showStatus(const QString &text, int panel)
{
    // One line: a line break that reached it raw (in a name, in a peer's
    // words) is shown escaped, never as a break, and so is a mark that would
    // turn the words round. The clock is the locale's own date and time,
    // whose marks (right-to-left dates) belong to it.
    if (panel == 3)
        StatusClockPanel->setText(text);
    else if (panel >= 0 && panel < 3)
        StatusPanels[panel]->setText(withoutControls(text));
}

void TFormMain::showNotice(const Notice &notice)
{
    // A notice not yet clicked away may say what nothing else on the screen
    // does (a set left part old, part new): it stays first, and what comes
    // after it is counted in it, as the log window has it.
    m_notice = m_notice.followedBy(notice, m_session->language());
    // One line, as every panel: what reached it raw is shown escaped.
    const Notice shown{withoutControls(m_notice.words), withoutControls(m_notice.more),
                       withoutControls(m_notice.moreShort), withoutControls(m_notice.path), m_notice.others};
    StatusNotice->setNotice(shown, m_session->language().either("Click to dismiss this notice.",
                                                                "누르면 이 알림을 닫습니다."));
}

void TFormMain::dismissNotice()
{
    m_notice = Notice{};
    StatusNotice->setNotice(m_notice, QString());
}

int TFormMain::showMessageBox(const MessageBoxRequest &request)
{
    if (m_holdBoxes) {
        // Only one-button notices come here; their answer is not read.
        m_startupNotices.append(request);
        return MbClosed;
    }
    // Every box the window raises, its own and the model layer's, is titled in the language in use.
    return ::ShowMessageBox(QApplication::activeModalWidget() ? QApplication::activeModalWidget() : this, request,
                            m_session->language().text(Caption::MessageCaption));
}

int TFormMain::ShowMessageBox(const QString &text, const QString &button1, const QString &button2,
                              const QString &button3, int chars, int lines, int buttons, const QColor &color)
{
    MessageBoxRequest r;
    r.text = text;
    r.button1 = button1;
    r.button2 = button2;
    r.button3 = button3;
    r.chars = chars;
    r.lines = lines;
    r.buttons = buttons;
    r.color = color;
    return showMessageBox(r);
}

void TFormMain::addLogLine(const QString &prefix, const QString &text)
{
    AddLogLine(prefix, text, Qt::black);
}

QString TFormMain::gridCell(int column, int row) const
{
    // Row 0 is the heading row; data rows start at 1.
    return m_session->schedule().Grid.text(column, row);
}

void TFormMain::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    FormResize();
}

void TFormMain::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    // Panels get their real sizes only once the window is laid out.
    QTimer::singleShot(0, this, &TFormMain::FormResize);
    if (!m_shownOnce) {
        m_shownOnce = true;
        QTimer::singleShot(0, this, &TFormMain::afterFirstShow);
    }
}

void TFormMain::afterFirstShow()
{
    const QList<MessageBoxRequest> notices = std::exchange(m_startupNotices, {});
    for (const MessageBoxRequest &notice : notices)
        showMessageBox(notice);
}

void TFormMain::linkWentDown()
{
    // "... connected." must not outlive the link it speaks of.
    const QString connected = m_session->language().message(45);
    if (!connected.isEmpty() && statusText(1).endsWith(connected))
        showStatus(QString(), 1);
}

bool TFormMain::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress && watched->isWidgetType()) {
        // A key press the focus widget ignores travels up to its parents and
        // reaches this filter again as the same event: act on its first arrival.
        // The event and its key mark it; the mark ends with the next pass of
        // the event loop.
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (event != m_shortcutEvent || key != m_shortcutKey) {
            m_shortcutEvent = event;
            m_shortcutKey = key;
            QTimer::singleShot(0, this, [this] { m_shortcutEvent = nullptr; });
            ApplicationEvents1ShortCut(key);
        }
    } else if (watched == Label2 && event->type() == QEvent::MouseButtonRelease) {
        Label2Click();
    } else if (watched == pnKindName && event->type() == QEvent::Resize) {
        // The schedule area's width changes without the window changing
        // size (a splitter, a scroll bar): the heading strip follows the grid.
        FormResize();
    }
    // The sign selector is refilled each time it is about to drop down.
    if (watched == cbSign && (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::KeyPress))
        cbSignDropDown();
    return QMainWindow::eventFilter(watched, event);
}

void TFormMain::Label2Click()
{
    NEnt->setVisible(!NEnt->isVisible());
}

void TFormMain::BitBtnPCloseClick()
{
    close();
}

void TFormMain::closeEvent(QCloseEvent *event)
{
    // A transfer runs inside a button's click: the window stays until it ends.
    if (!m_shutDownDone && !askCancelTransfer()) {
        event->ignore();
        return;
    }
    if (m_shutDownDone || FormCloseQuery())
        event->accept();
    else
        event->ignore();
}

void TFormMain::NowTimerTimer()
{
    const QDateTime now = Clock::now();
    const QLocale locale;
    // At exactly midnight only the date shows, as the system's date-time text does.
    QString text = locale.toString(now.date(), QLocale::ShortFormat);
    if (now.time() != QTime(0, 0))
        text += QLatin1Char(' ') + locale.toString(now.time(), QLocale::LongFormat);
    showStatus(text, 3);

    m_session->idleCloseTick();
}

// ---------------------------------------------------------------------------
// Start-up

void TFormMain::FormCreate()
{
    m_session->LoadSetup();
    LoadLanguage(m_session->setup().LangCode);
    applyDesignedSplit();
    QString setupError;
    if (!SaveSetup(&setupError)) {
        // The status bar is the link's next moment: the box keeps it in view.
        m_startupNotices.append(oneButtonNotice(setupError));
    }
    noticeUnwritableFolders();

    // A box about the link waits until the window is there to be seen: on an
    // empty screen it tells the user nothing.
    if (!m_session->setup().Multi) {
        m_holdBoxes = !isVisible();
        m_session->connectConfiguredSign();
        m_holdBoxes = false;
    }
    if (isVisible())
        QTimer::singleShot(0, this, &TFormMain::afterFirstShow);

    layOutBoardPanels();

    // Reopen the last schedule; without its file the transfer buttons stay off.
    m_session->scheduleCommands().openLastSchedule();
    m_preview->PreviewStartIndex = 0;

    ShowBoardPanel();
    BootFirst = true;
    m_session->refreshParamFile();
    // Last: the status bar keeps the cause of what failed before it.
    m_session->reportStartupProblems();

    TimerCnt = 0;

    // The preview area: at least the preview button, else the sign's full height.
    {
        const QList<int> sizes = Splitter2->sizes();
        const int current = sizes.value(0);
        const int h = SpeedButtonPreview->height() + PanelShowName->height() + 10;
        const int height = h > current ? h : m_session->setup().ModuleHeight * MainLayout::kModulePixels + PanelShowName->height() + 10;
        Splitter2->setSizes({height, qMax(0, current + sizes.value(1) - height)});
    }

    PurgeLogFiles();
    AddLogLine(QString(), m_session->language().text(Caption::LogMessage02));

    applyStartupVisibility();
    NowTimer->start();
    NowTimerTimer();
}


void TFormMain::loadSignList()
{
    m_signListFile = std::make_unique<SignListFile>(m_session->signList(), *m_signListHost);
    m_signListFile->loadAtStartUp();
    // In multi-sign mode a list that is gone or unreadable must not pass for
    // the one-sign default table with nothing but a status text.
    const QString problem = m_signListFile->loadProblem();
    if (m_session->setup().Multi && !problem.isEmpty()) {
        const MessageBoxRequest notice = oneButtonNotice(problem);
        AddLogLine(QString(), problem);
        if (m_shownOnce)
            showMessageBox(notice);
        else
            m_startupNotices.append(notice);
    }
}

void TFormMain::noticeAtStart(const QString &problem)
{
    AddLogLine(QString(), problem);
    if (m_shownOnce)
        showMessageBox(oneButtonNotice(problem));
    else
        m_startupNotices.append(oneButtonNotice(problem));
}

TFormUserSet *TFormMain::signListWindow()
{
    // Building the window's grid costs start-up time, and it is seldom opened.
    if (!m_signListWindow && m_signListFile)
        m_signListWindow = new TFormUserSet(*m_signListFile, this);
    return m_signListWindow;
}

void TFormMain::noticeUnwritableFolders()
{
    // An unchanged settings file is not written again, so a read-only program
    // folder would go unnoticed until the first save or the lost log.
    const WorkingFolders &folders = m_session->folders();
    QString problem;
    int error = 0;
    const FLanguage &language = m_session->language();
    if (!ProgramFolder::canWriteIn(folders.ExeDir, &error))
        problem = language
                      .either("Lumor cannot write in its folder %1 (%2): settings, schedules and sign data will not "
                              "be saved.",
                              "Lumor가 프로그램 폴더 %1에 쓸 수 없습니다 (%2). 설정, 스케줄과 전광판 데이터가 저장되지 "
                              "않습니다.")
                      .arg(shownName(QDir::toNativeSeparators(folders.ExeDir)), systemErrorText(error, language));
    else if (!ProgramFolder::canWriteIn(folders.path(folders.LogDir), &error))
        problem = language.either("Lumor cannot write its log in %1 (%2).", "Lumor가 %1에 로그를 쓸 수 없습니다 (%2).")
                      .arg(shownName(QDir::toNativeSeparators(folders.path(folders.LogDir))),
                           systemErrorText(error, language));
    if (!problem.isEmpty())
        m_startupNotices.append(oneButtonNotice(problem));
}

MessageBoxRequest TFormMain::oneButtonNotice(const QString &text) const
{
    return oneButtonBox(text, m_session->language().messageButton(4));
}

bool TFormMain::SaveSetup(QString *errorOut)
{
    QString error;
    if (m_session->SaveSetup(&error))
        return true;
    if (errorOut)
        *errorOut = error;
    // The old file stays whole; say so where the user looks.
    showStatus(error);
    AddLogLine(QString(), error);
    return false;
}


void TFormMain::ShowBoardPanel()
{
    PanelBoardMain->show();
    Splitter2->handle(1)->show();
    FormResize();
}

void TFormMain::applyStartupVisibility()
{
    cbSign->setVisible(m_session->setup().Multi);
    NPort->setVisible(!m_session->setup().Multi);
    NMultiSet->menuAction()->setVisible(m_session->setup().Multi);

    if (m_session->setup().ReceiveData == 2 && !m_session->openDataServerPort()) {
        const QString text = m_session->language().text(Caption::Message03);
        ShowMessageBox(boxedText(text), m_session->language().text(Caption::MessageButton04),
                       QString(), QString(), int(text.size()) - 2, 3, 1);
    }
    NReceiveTime->setVisible(m_session->setup().ReceiveData >= 1);
    m_session->dataFileFeed().setTimerOn(m_session->setup().ReceiveAuto);
    SpeedButtonFileTransfer->setVisible(m_session->setup().AniFile);
    BtnFrame->setVisible(m_session->setup().Converter);
    setPanelHeight(Panel3, m_session->setup().Converter ? BtnFrame->height() + 132 : 128);
    SpeedButtonLEDScreen->setVisible(m_session->setup().BoardView);
    setPanelHeight(PanelControl, m_session->setup().BoardView ? SpeedButtonLEDScreen->height() + 230 : 226);
    fitPanelHeight(PanelEdit);
    NShow->menuAction()->setVisible(m_session->setup().ServerDataSetup);
    NSchedule->menuAction()->setVisible(false);
    NGolfData->setVisible(m_session->setup().InfoFileCount > 0);
}

QSize TFormMain::boardModules() const
{
    return QSize(m_session->setup().ModuleWidth, m_session->setup().ModuleHeight);
}

int TFormMain::formWidth() const
{
    return m_session->setup().FormWidth;
}

// ---------------------------------------------------------------------------
// Exit

bool TFormMain::FormCloseQuery()
{
    const Schedule &schedule = m_session->schedule();
    const QString first = gridCell(1, 1);
    const bool present = !first.isEmpty() && first != QStringLiteral(" ");
    const QString crlf = QStringLiteral("\r\n");
    const QString logExit = m_session->language().text(Caption::LogMessage01);

    if (present && !schedule.Controls.gridVisible())
        return true;

    if (present && !schedule.SchSaved) {
        const QString text = m_session->language().text(Caption::Message01);
        const int answer = ShowMessageBox(crlf + text + crlf, m_session->language().text(Caption::MessageButton01),
                                          m_session->language().text(Caption::MessageButton02),
                                          m_session->language().text(Caption::MessageButton03), int(text.size()) + 4, 3, 3);
        if (answer == MbFirst) {
            BSaveClick();
            if (!schedule.SchSaved)
                return false;
            shutDown(logExit, false);
            return true;
        }
        if (answer == MbSecond) {
            shutDown(BitBtnPClose->text(), false);
            return true;
        }
        return false;
    }

    const QString text = m_session->language().text(Caption::Message02);
    const int answer = ShowMessageBox(crlf + text + crlf, m_session->language().text(Caption::MessageButton01),
                                      m_session->language().text(Caption::MessageButton02), QString(), int(text.size()) - 2, 3, 2);
    if (answer != MbFirst)
        return false;
    shutDown(logExit, !present);
    return true;
}

void TFormMain::shutDown(const QString &logText, bool closeScheduleFirst)
{
    if (m_transferCommands)
        m_transferCommands->abandon();
    m_session->schedule().NoSavePrompt = true;
    NowTimer->stop();
    // What would log after the exit line ends first, or is counted before it.
    m_session->dataServerFeed().stopAtShutdown();
    m_session->closeLinks();
    if (m_session->setup().Multi)
        saveSignListAtExit();
    QString setupError;
    bool setupSaved = true;
    if (closeScheduleFirst) {
        BCloseClick();
        setupSaved = SaveSetup(&setupError);
    } else {
        setupSaved = SaveSetup(&setupError);
        BCloseClick();
    }
    // The last line: what winds down after it (a transfer's or a command's
    // own loop below this call) is not logged.
    m_session->log().closeLog(logText);
    // The settings of this run are lost: the user hears it before the window
    // goes (at an unattended shut-down the log keeps it).
    if (!setupSaved)
        showMessageBox(oneButtonNotice(setupError));
}

void TFormMain::watchShutdownSignals(ShutdownDeadline *deadline)
{
    m_shutdownDeadline = deadline;
    if (deadline) {
        // The end the deadline forces still logs why and the exit line, as
        // the last lines; the window takes them back before the log goes.
        deadline->setLastWords(m_session->log().lastWords());
    }
    auto *signals_ = new ShutdownSignals(this, deadline);
    connect(signals_, &ShutdownSignals::received, this,
            [this](int number) { shutDownUnattended(ShutdownSignals::name(number)); });
    // The desktop asks a program to save before the session ends; nobody is
    // there to answer a question then.
    connect(qApp, &QGuiApplication::commitDataRequest, this,
            [this](QSessionManager &) {
                shutDownUnattended(m_session->language().either("end of the desktop session", "데스크톱 세션 종료"));
            });
}

void TFormMain::shutDownUnattended(const QString &why)
{
    if (m_shutDownDone)
        return;
    m_shutDownDone = true;
    if (m_shutdownDeadline)
        m_shutdownDeadline->arm(ShutdownSignals::DefaultGrace, why);
    // From here on every question is answered at once, so nothing waits for a person.
    ModalSeam::beginUnattendedShutdown();
    AddLogLine(QString(), m_session->language().either("Shut down by %1", "종료합니다 (%1)").arg(why));
    const QString first = gridCell(1, 1);
    const bool present = !first.isEmpty() && first != QStringLiteral(" ");
    if (present && !m_session->schedule().SchSaved)
        AddLogLine(QString(), m_session->language().either("The changed schedule was not saved: ",
                                                           "바뀐 스케줄을 저장하지 않았습니다: ")
                                  + QFileInfo(m_session->schedule().CurSchName).fileName());
    closeOpenDialogs();
    shutDown(m_session->language().text(Caption::LogMessage01), !present);
    close();
    emit shutDownDone();
}

void TFormMain::closeOpenDialogs()
{
    // Editors with unsaved changes are named first: closing them leaves the changes unsaved.
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (QWidget *window : windows) {
        const auto *work = dynamic_cast<const UnsavedWork *>(window);
        if (work && window->isVisible() && !work->unsavedWork().isEmpty())
            AddLogLine(QString(), m_session->language().either("Not saved, left as it was: ",
                                                               "저장하지 않고 그대로 두었습니다: ")
                                      + work->unsavedWork());
    }
    // Dialogs that wait for the user give up, innermost first; their callers
    // find the links closed. Each is asked once: one that refuses is hidden.
    QList<QPointer<QDialog>> seen;
    while (auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget())) {
        if (seen.contains(dialog)) {
            dialog->done(QDialog::Rejected);
            dialog->hide();
            if (QApplication::activeModalWidget() == dialog)
                break;
            continue;
        }
        seen << dialog;
        dialog->reject();
    }
}

// ---------------------------------------------------------------------------
// Service keys

void TFormMain::ApplicationEvents1ShortCut(int key)
{
    switch (key) {
    case Qt::Key_F1:
    case Qt::Key_F2:
        if (ComPortForm)
            showCdmaControls(key == Qt::Key_F1);
        break;
    case Qt::Key_F3:
        BReset->show();
        fitPanelHeight(PanelControl);
        break;
    case Qt::Key_F4:
        BReset->hide();
        fitPanelHeight(PanelControl);
        break;
    case Qt::Key_F6:
        SendForm->show();
        break;
    case Qt::Key_F7:
        SendForm->hide();
        break;
    case Qt::Key_F9:
        NPLCSet->setVisible(!NPLCSet->isVisible());
        break;
    case Qt::Key_F11:
        NProgramSeting->setVisible(!NProgramSeting->isVisible());
        break;
    case Qt::Key_F12:
        NEnt->setVisible(!NEnt->isVisible());
        break;
    case Qt::Key_F10:
        openMenuBar();
        break;
    default:
        break;
    }
}

void TFormMain::openMenuBar()
{
    // Only the main window has a menu bar; a dialog over it keeps the keys.
    QWidget *active = QApplication::activeWindow();
    if (QApplication::activeModalWidget() || QApplication::activePopupWidget() || (active && active != this))
        return;
    KeyboardReach::openMenus(this);
}

// ---------------------------------------------------------------------------
// Captions

void TFormMain::LoadLanguage(const QString &langCode)
{
    m_session->LoadLanguage(langCode);
    m_qtTranslations.use(m_session->language().isKorean());
    AccessibleNamer::readCaptionsIn(m_session->language().isKorean());
    ApplyLanguage();
}

void TFormMain::ApplyLanguage()
{
    const FLanguage &L = m_session->language();
    const std::pair<QAction *, Caption> menus[] = {
        {NOption->menuAction(), Caption::MenuOption}, {NPort, Caption::MenuPort},
        {NDDay, Caption::MenuDDay}, {NFormSet, Caption::MenuFormSet},
        {NProgramSeting, Caption::MenuProgramSeting}, {NWeatherSet, Caption::MenuWeatherSet},
        {NControl, Caption::MenuControl}, {NPowerOnOff, Caption::MenuPowerOnOff}, {NEnt, Caption::MenuEnt},
        {NShow->menuAction(), Caption::MenuShow}, {NSchedule->menuAction(), Caption::MenuSchedule},
        {NReceiveTime, Caption::MenuReceiveTime}, {NGolfData, Caption::MenuServerData}, {NEnv, Caption::MenuEnv},
        {NGolfColor, Caption::MenuServerDataColor}, {NDBSetup, Caption::MenuDBSetup},
        {NLogFile, Caption::MenuLogFile}, {NSchShow, Caption::MenuSchShow},
        {NMultiSet->menuAction(), Caption::MenuMultiSet}, {NSignMulti, Caption::MenuSignMulti},
        {NHelp->menuAction(), Caption::MenuHelp}, {NAbout, Caption::MenuAbout},
    };
    for (const auto &[action, caption] : menus)
        action->setText(L.text(caption));

    const std::pair<QAbstractButton *, Caption> buttons[] = {
        {SpeedButtonPreview, Caption::BtnSpeedButtonPreview},
        {SpeedButtonSchTransfer, Caption::BtnSpeedButtonSchTransfer},
        {SpeedButtonFileTransfer, Caption::BtnSpeedButtonFileTransfer}, {BitBtnText, Caption::BtnText},
        {BtnGrapic, Caption::BtnGrapic}, {BtnFrame, Caption::BtnConverter}, {BitBtnSyncLED, Caption::BtnSyncLED},
        {BitBtnPowerLEDOn, Caption::BtnPowerLEDOn}, {BitBtnPowerLEDOff, Caption::BtnPowerLEDOff},
        {SpeedButtonLEDScreen, Caption::BtnSpeedButtonLEDScreen}, {BitBtnPClose, Caption::BtnPClose},
        {BNew, Caption::BtnNew}, {BOpen, Caption::BtnOpen}, {BSave, Caption::BtnSave},
        {BSaveAs, Caption::BtnSaveAs}, {BUp, Caption::BtnUp}, {BDown, Caption::BtnDown}, {BAdd, Caption::BtnAdd},
        {BModify, Caption::BtnModify}, {BDelete, Caption::BtnDelete}, {BDupe, Caption::BtnDupe},
    };
    for (const auto &[button, caption] : buttons)
        button->setText(L.text(caption));

    const std::pair<QLabel *, Caption> headings[] = {
        {PanelShowName, Caption::PanelName1}, {Panel5, Caption::PanelName2}, {Panel10, Caption::PanelName3},
        {Panel4, Caption::PanelName4}, {Panel14, Caption::PanelName5}, {PanelSchName, Caption::PanelName6},
        {Panel16, Caption::PanelName7},
    };
    for (const auto &[label, caption] : headings)
        label->setText(L.text(caption));

    StatusPanels[0]->setText(L.text(Caption::StateBarLabel1));
    StatusPanels[2]->setText(L.text(Caption::StateBarLabel2));
    setWindowTitle(L.windowTitle(m_session->FileVersion().join(QLatin1Char('.'))));

    // Designed captions in one language; the caption table has the first.
    pnFileKind->setText(L.text(Caption::FormMainGrid1));
    NPLCSet->setText(L.either("PLC Setup", "PLC 설정"));
    nameItemsInLanguage(cbSound, L.isKorean());

    // Controls without a caption of their own are read out by these.
    cbSign->setAccessibleName(L.text(Caption::CBSignBoard));
    cbSoundSec->setAccessibleName(AccessibleNamer::inLanguage(Label1->text()));
    cbSound->setAccessibleName(AccessibleNamer::inLanguage(BitBtnSound->text()));
    AccessibleNamer::nameControls(this);

    m_session->schedule().NoSavePrompt = true;
    BNewClick();
}



// ---------------------------------------------------------------------------
// m_session->links(). The link layer takes these over; until then there is no link to open.


void TFormMain::saveSignListAtExit()
{
    if (!m_signListFile)
        return;
    // The list always ends up in the fixed file; the setting follows only when
    // it was written, so a failed save never points the next start at a stale list.
    const QString fixed = m_session->folders().path(m_session->folders().SysDir + QStringLiteral("/Lumor.Ssf"));
    QString reason;
    switch (m_signListFile->saveAtExit(fixed, &reason)) {
    case SignListFile::ExitSave::Saved:
        m_session->setup().LastMultiFile = fixed;
        break;
    case SignListFile::ExitSave::KeptSiteFile:
        // The default table only stands in for a list that did not load: the
        // list file on disk is the site's, and stays as it is.
        AddLogLine(QString(), m_session->language()
                                  .either("Sign list not saved: the list in use is the default table, %1 is left as it is",
                                          "전광판 목록을 저장하지 않았습니다: 쓰고 있는 목록은 기본 표이고 %1은(는) 그대로 둡니다")
                                  .arg(fixed));
        break;
    case SignListFile::ExitSave::Failed:
        AddLogLine(QString(), reason);
        break;
    }
}
void TFormMain::showCdmaControls(bool show)
{
    if (ComPortForm)
        ComPortForm->showCdmaControls(show);
}

// ---------------------------------------------------------------------------
// Log

void TFormMain::AddLogLine(const QString &prefix, const QString &text, const QColor &color)
{
    m_session->AddLogLine(prefix, text, color);
}

void TFormMain::PurgeLogFiles()
{
    m_session->PurgeLogFiles();
}

// ---------------------------------------------------------------------------
// Menu commands: each makes its dialog with the main window as owner, keeps it
// in its pointer while it is open, shows it modally and frees it.

namespace {
template <typename Form, typename Make>
int runDialog(Form *&slot, Make make)
{
    std::unique_ptr<Form> dialog(make());
    slot = dialog.get();
    const int result = dialog->exec();
    slot = nullptr;
    return result;
}
} // namespace

template <typename Form, typename Make>
int TFormMain::openDialog(MenuCommand command, Form *&slot, Make make)
{
    const int result = runDialog(slot, make);
    if (SavesSettingsAfter(command, result))
        SaveSetup();
    return result;
}

void TFormMain::NPortClick()
{
    openDialog(MenuCommand::Port, ComPortForm,
               [this] { return new TFormComPort(this, m_session->setup(), m_session->links(), m_session->language(), *this); });
    cbSign->setVisible(m_session->setup().Multi);
    m_session->syncProtocolOptions(); // the dialog may have changed the link kind, the mode or the modem number
}

void TFormMain::NFormSetClick()
{
    NGolfDataClick(); // the same information page dialog
}

void TFormMain::NProgramSetingClick()
{
    _STSetup &setup = m_session->setup();
    const QString langCode = setup.LangCode;
    const int result = openDialog(MenuCommand::ProgramSeting, SignSetingForm, [this] {
        return new TFormSignSeting(this, controlContext(), [this] {
            layOutBoardPanels();
            FormResize();
        });
    });
    if (result != QDialog::Accepted)
        return;
    // Loading the captions again redraws the schedule: unsaved rows are asked about first.
    if (!askSaveBeforeReload()) {
        setup.LangCode = langCode;
        return;
    }
    LoadLanguage(setup.LangCode);
}

void TFormMain::NWeatherSetClick()
{
    m_session->weatherFeed().LoadWeatherData();
    openDialog(MenuCommand::WeatherSet, WeatherSetForm,
               [this] { return new TFormWeatherSet(this, m_session->setup(), m_session->weatherFeed()); });
}

void TFormMain::NControlClick()
{
    openDialog(MenuCommand::Control, ControlForm, [this] { return new TFormControl(this, controlContext()); });
    m_session->syncProtocolOptions(); // the address change may have moved Controler1
}

void TFormMain::NPowerOnOffClick()
{
    openDialog(MenuCommand::PowerOnOff, OnOffTimeForm, [this] { return new TFormOnOffTime(this, controlContext()); });
}

void TFormMain::NEntClick()
{
    const WorkingFolders &f = m_session->folders();
    openDialog(MenuCommand::Ent, EntSetForm,
               [&] { return new TFormEntSet(this, controlContext(), f.path(f.SysDir)); });
}

void TFormMain::NPLCSetClick()
{
    openDialog(MenuCommand::PLCSet, PLCSetForm, [this] { return new TFormPLCSet(this, controlContext()); });
}

ControlContext TFormMain::controlContext()
{
    Session &s = *m_session;
    return ControlContext{s.setup(), s.signList(), s.links(), s.protocol(), *this, s.language(), s.param(),
                          s.folders().path(s.folders().SDMemoryDir + QStringLiteral("/PARAM000.LMX"))};
}

bool TFormMain::askSaveBeforeReload()
{
    Schedule &s = m_session->schedule();
    // Unsaved rows: the save question, as New asks it.
    if (!s.SchSaved)
        return m_session->scheduleCommands().AskSaveSchedule();
    // A saved schedule in the grid gives way to a new one all the same: the
    // user says so first, or keeps it (and the captions in use).
    if (!s.Controls.gridVisible() || ScheduleCells::isEmptyCell(s.Grid.text(s.Grid.column(ColumnRole::Item), 1)))
        return true;
    const FLanguage &l = m_session->language();
    const QString question = l.either("The open schedule %1 is closed and a new schedule is started. Go on?",
                                      "열려 있는 스케줄 %1을(를) 닫고 새 스케줄을 시작합니다. 계속하겠습니까?")
                                 .arg(QFileInfo(s.CurSchName).fileName());
    return ShowMessageBox(boxedText(question), l.messageButton(1), l.messageButton(2), QString(),
                          int(question.size()) - 2, 3, 2)
           == MbFirst;
}

// ---------------------------------------------------------------------------
// Sign panel buttons

void TFormMain::connectControlButtons()
{
    connect(BitBtnPowerLEDOn, &QPushButton::clicked, this, &TFormMain::BitBtnPowerLEDOnClick);
    connect(SendForm, &QPushButton::clicked, this, &TFormMain::SendFormClick);
    connect(BitBtnPowerLEDOff, &QPushButton::clicked, this, &TFormMain::BitBtnPowerLEDOffClick);
    connect(BitBtnSyncLED, &QPushButton::clicked, this, &TFormMain::BitBtnSyncLEDClick);
    connect(BReset, &QPushButton::clicked, this, &TFormMain::BResetClick);
    connect(BitBtnSound, &QPushButton::clicked, this, &TFormMain::BitBtnSoundClick);
}

void TFormMain::holdCommandControls(bool held, bool quiet)
{
    // A transfer holds the whole window itself; a feed's short job leaves the
    // window as it is (what is started meanwhile is refused with a status text).
    if (quiet || (m_transferCommands && m_transferCommands->running()))
        return;
    // What would start another command, or change the sign the running one
    // works on, waits until it ends. What is refused anyway (the transfer
    // buttons, board view) keeps its own state.
    const std::initializer_list<QWidget *> heldControls = {menuBar(), cbSign, BitBtnSyncLED, BitBtnPowerLEDOn,
                                                    BitBtnPowerLEDOff, BReset, BitBtnSound};
    // The button the keyboard is on keeps the focus: disabled, it would pass
    // the focus on (a screen reader announces the next control), and nothing
    // may take it back when the command ends, the user may have moved on. A
    // press on it meanwhile is refused like any command started while busy.
    QWidget *focus = QApplication::focusWidget();
    for (QWidget *w : heldControls)
        w->setEnabled(!held || (w == focus && qobject_cast<QAbstractButton *>(w)));
}

void TFormMain::BitBtnPowerLEDOnClick()
{
    m_control->PowerLEDOn(cbSign->currentIndex());
}

void TFormMain::BitBtnPowerLEDOffClick()
{
    m_control->PowerLEDOff(cbSign->currentIndex());
}

void TFormMain::BitBtnSyncLEDClick()
{
    m_control->SyncLED(cbSign->currentIndex());
}

void TFormMain::BResetClick()
{
    // The preview and board view start over once the sign is reset.
    struct Hooks : ResetPreviewHooks {
        TFormMain &w;
        explicit Hooks(TFormMain &window)
            : w(window)
        {
        }
        static void release(QAbstractButton *button)
        {
            if (button->isChecked())
                button->click(); // released, and its click handler runs
        }
        void endBoardView() override { release(w.SpeedButtonLEDScreen); }
        void stopPreview() override { release(w.SpeedButtonPreview); }
        void enableEditPanels() override
        {
            w.PanelEdit->setEnabled(true);
            w.PanelView->setEnabled(true);
        }
    } hooks(*this);
    m_control->Reset(cbSign->currentIndex(), hooks);
}

void TFormMain::BitBtnSoundClick()
{
    m_control->Sound(cbSound->currentIndex(), cbSoundSec->currentIndex(), [this] {
        TFormUserSet *window = signListWindow();
        if (!window)
            return false;
        for (QPushButton *b : {window->btnOpen, window->btnSave, window->btnAdd, window->btnModify, window->btnDelete})
            b->hide();
        if (window->exec() != QDialog::Accepted)
            return false;
        // The ticks made in the window choose the signs.
        SignList &list = m_session->signList();
        for (int i = 0; i < list.SignCount() && i < list.rowCount(); ++i)
            list.board(i).Send = list.rowSend(i);
        return true;
    });
}

void TFormMain::NLogFileClick()
{
    openDialog(MenuCommand::LogFile, LogForm,
               [&] { return new TFormLog(m_session->log(), m_session->setup().LogAutoSave, m_session->setup().LogLife, m_session->language(), this); });
}

void TFormMain::NReceiveTimeClick()
{
    openDialog(MenuCommand::ReceiveTime, GolfDataTimeForm, [this] {
        Session &s = *m_session;
        auto *form = new TFormGolfDataTime(this, s.setup(), s.language(), s.dataFileFeed(),
                                           s.folders().path(s.folders().SysDir));
        form->chooseFile = [this](const ModalSeam::FileRequest &r) { return chooseScheduleFile(r); };
        return form;
    });
}
void TFormMain::NGolfDataClick()
{
    const WorkingFolders &f = m_session->folders();
    openDialog(MenuCommand::GolfData, MessageInfoForm, [&] {
        return new TFormMessageInfo(this, controlContext(), m_session->InfoBlocks(),
                                    f.path(f.SDMemoryDir + QStringLiteral("/INFOR000.LMX")));
    });
}
void TFormMain::NEnvClick()
{
    openDialog(MenuCommand::Env, EnvForm, [this] { return new TFormEnv(this, controlContext()); });
}
void TFormMain::NGolfColorClick()
{
    openDialog(MenuCommand::GolfColor, MRInputForm, [this] {
        return new TFormMRInput(this, m_session->productionData(), *this, m_session->language());
    });
}

void TFormMain::SendFormClick()
{
    SendForm->setEnabled(false);
    ProductionData &data = m_session->productionData();
    if (data.SendFormClick() == ProductionData::FileResult::Unreadable) {
        const QString name = QFileInfo(data.colorPath()).fileName();
        const QString text = name + m_session->language().message(31);
        ShowMessageBox(boxedText(text),
                       m_session->language().messageButton(4), QString(), QString(), int(text.size()) - 4, 3, 1);
        return; // stays disabled
    }
    SendForm->setEnabled(true);
}

void TFormMain::NSchShowClick()
{
    NLogFileClick();
}

void TFormMain::NSignMultiClick()
{
    if (TFormUserSet *window = signListWindow())
        window->ShowFromMenu();
}

void TFormMain::NAboutClick()
{
    openDialog(MenuCommand::About, AboutForm, [&] { return new TFormAbout(m_session->setup().HomePage, m_session->language(), this, font()); });
}
