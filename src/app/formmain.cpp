#include "app/formmain.h"

#include "common/formabout.h"
#include "common/formlog.h"
#include "app/formmainsignlisthost.h"
#include "common/formmessage.h"
#include "app/mainlayout.h"
#include "app/menucommands.h"
#include "common/stparam.h"
#include "language/effectnames.h"
#include "signlink/formcomport.h"
#include "signlink/formuserset.h"
#include "signlink/linksettings.h"
#include "signlink/signlink.h"
#include "common/modalseam.h"
#include "platform/clock.h"
#include "platform/version.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QPushButton>
#include <QSplitter>
#include <QTableWidget>
#include <QTcpServer>
#include <QTimer>
#include <QToolButton>

TFormMain *FormMain = nullptr;

TFormMain::TFormMain(const QString &exeDir, QWidget *parent) : QMainWindow(parent), ExeDir(exeDir)
{
    FormMain = this;
    buildDesign();

    NowTimer = new QTimer(this);
    NowTimer->setInterval(1000);
    connect(NowTimer, &QTimer::timeout, this, &TFormMain::NowTimerTimer);
    GolfTimer = new QTimer(this);
    GolfTimer->setInterval(1000);
    BootTimer = new QTimer(this);
    BootTimer->setInterval(1000);
    TimeOutTimer = new QTimer(this);
    TimeOutTimer->setInterval(5000);
    ServerSocket1 = new QTcpServer(this);

    // Construction: the program folder becomes the current folder and the
    // working folders are made when missing.
    if (!ExeDir.endsWith(QLatin1Char('/')))
        ExeDir += QLatin1Char('/');
    QDir::setCurrent(ExeDir);
    makeFolders();
    Log.setLogFolder(ExeDir + LogDir + QLatin1Char('/'));
    Log.bindLogAutoSave(&Setup.LogAutoSave);
    DefaultSchName = QStringLiteral("Lumor.Sch");
    PanelViewWait = false;
    StringGrid->hide();
    SpeedButtonPreview->setEnabled(false);
    SpeedButtonPreview->setChecked(false);
    PreviewEnabled = false;
    PreviewRepeatNo = 1;
    Protocol.ComCloseCnt = 0;
    Protocol.setReporter(this);
    Protocol.setLanguage(&Language);
    m_signListHost = std::make_unique<FormMainSignListHost>(*this);
    DefaultSpeed = QStringLiteral("20");
    DefaultTime = QStringLiteral("2");

    // Service keys act in every window of the program, modal dialogs included.
    qApp->installEventFilter(this);
    connect(BitBtnPClose, &QPushButton::clicked, this, &TFormMain::BitBtnPCloseClick);
    connect(BNew, &QPushButton::clicked, this, &TFormMain::BNewClick);
    connect(BClose, &QPushButton::clicked, this, &TFormMain::BCloseClick);
    connect(BSave, &QPushButton::clicked, this, &TFormMain::BSaveClick);
}

TFormMain::~TFormMain()
{
    if (FormUserSet && FormUserSet->parent() == this) {
        delete FormUserSet;
        FormUserSet = nullptr;
    }
    qApp->removeEventFilter(this);
    if (FormMain == this)
        FormMain = nullptr;
}

void TFormMain::makeFolders()
{
    DataDir = QStringLiteral("Data/");
    TextDir = DataDir + QStringLiteral("Text");
    ImageDir = DataDir + QStringLiteral("Image");
    SchDir = DataDir + QStringLiteral("Sch");
    MovieDir = DataDir + QStringLiteral("Movie");
    SysDir = QStringLiteral("Sys");
    SkinDir = SysDir + QStringLiteral("/Skin");
    SDMemoryDir = QStringLiteral("SD_Memory");
    LogDir = QStringLiteral("Log");
    QDir root(ExeDir);
    for (const QString &dir : {QStringLiteral("Data"), TextDir, ImageDir, SchDir, MovieDir, SysDir, SkinDir,
                               SDMemoryDir, LogDir})
        root.mkdir(dir); // a failure shows later, where the folder is used
}

QString TFormMain::statusText(int panel) const
{
    return (panel >= 0 && panel < 4) ? StatusPanels[panel]->text() : QString();
}

void TFormMain::showStatus(const QString &text, int panel)
{
    if (panel >= 0 && panel < 4)
        StatusPanels[panel]->setText(text);
}

int TFormMain::showMessageBox(const MessageBoxRequest &request)
{
    return ::ShowMessageBox(QApplication::activeModalWidget() ? QApplication::activeModalWidget() : this, request);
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
    if (row == 0) {
        const QTableWidgetItem *h = StringGrid->horizontalHeaderItem(column);
        return h ? h->text() : QString();
    }
    const QTableWidgetItem *item = StringGrid->item(row - 1, column);
    return item ? item->text() : QString();
}

void TFormMain::setScheduleHeading(const QString &fileName)
{
    PanelSchName->setText(QStringLiteral("[") + Language.text(Caption::PanelName6) + QStringLiteral(" - ") + fileName
                          + QStringLiteral("]"));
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
    }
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
    if (FormCloseQuery())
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

    if (PanelViewWait)
        ++PanelViewCnt;
    if (PanelViewWait && PanelViewCnt > 2) {
        PanelView->setEnabled(true);
        PanelViewWait = false;
        PanelViewCnt = 0;
    }

    ++Protocol.ComCloseCnt;
    if (Protocol.ComCloseCnt > comCloseTotal()) {
        Protocol.ComCloseCnt = 0;
        closeSignSocket();
    }
}

// ---------------------------------------------------------------------------
// Start-up

void TFormMain::FormCreate()
{
    // Version: the build constant's four dot-separated parts.
    FileVersion = QString::fromLatin1(LUMOR_FILE_VERSION).split(QLatin1Char('.'), Qt::SkipEmptyParts).mid(0, 4);

    LoadSetup();
    LoadLanguage(Setup.LangCode);
    SaveSetup();

    if (!Setup.Multi)
        connectConfiguredSign();

    layOutBoardPanels();

    // Reopen the last schedule; any failure here just leaves the transfer buttons off.
    if (QFileInfo::exists(Setup.LastSchName)) {
        NoSavePrompt = true;
        BNewClick();
        CurSchName = Setup.LastSchName;
        SchSaved = ReadScheduleFile(CurSchName);
        setScheduleHeading(QFileInfo(CurSchName).fileName());
    } else {
        SpeedButtonSchTransfer->setEnabled(false);
        SpeedButtonFileTransfer->setEnabled(false);
    }
    PreviewStartIndex = 0;

    ShowBoardPanel();
    BootFirst = true;
    refreshParamFile();

    TimerCnt = 0;
    if (Setup.ReceiveAuto)
        GolfTimer->start();
    else
        GolfTimer->stop();

    // The preview area: at least the preview button, else the sign's full height.
    {
        const QList<int> sizes = Splitter2->sizes();
        const int current = sizes.value(0);
        const int h = SpeedButtonPreview->height() + PanelShowName->height() + 10;
        const int height = h > current ? h : Setup.ModuleHeight * MainLayout::kModulePixels + PanelShowName->height() + 10;
        Splitter2->setSizes({height, qMax(0, current + sizes.value(1) - height)});
    }

    PurgeLogFiles();
    AddLogLine(QString(), Language.text(Caption::LogMessage02));

    applyStartupVisibility();
    NowTimer->start();
    NowTimerTimer();
}

void TFormMain::LoadSetup()
{
    if (!::LoadSetup(Setup, settingsPath(), ExeDir))
        AddLogLine(QString(), QStringLiteral("Unable to read %1").arg(settingsPath()));
    syncProtocolOptions();
}

void TFormMain::syncProtocolOptions()
{
    ProtocolOptions o;
    o.ProtocolKind = Setup.ProtocolKind;
    o.PacketKind = Setup.PacketKind;
    o.Controler1 = Setup.Controler1;
    o.ComKind = Setup.ComKind;
    o.Multi = Setup.Multi;
    o.DelayRun = Setup.DelayRun;
    o.DelayTime = Setup.DelayTime;
    o.ModemNum = Setup.ModemNum;
    Protocol.setOptions(o);
}

void TFormMain::createSignListWindow()
{
    FormUserSet = new TFormUserSet(SignBoardsList, *m_signListHost, this);
}

bool TFormMain::SaveSetup()
{
    QString error;
    if (::SaveSetup(Setup, settingsPath(), &error))
        return true;
    // The old file stays whole; say so where the user looks.
    showStatus(error);
    AddLogLine(QString(), error);
    return false;
}

QString TFormMain::settingsPath() const
{
    return ExeDir + QStringLiteral("lumor.ini");
}

void TFormMain::refreshParamFile()
{
    const QString path = ExeDir + SDMemoryDir + QStringLiteral("/PARAM000.LMX");
    RefreshParamFile(path, Setup, Clock::now().date(), &Param); // failures are passed over
}

void TFormMain::ShowBoardPanel()
{
    PanelBoardMain->show();
    Splitter2->handle(1)->show();
    FormResize();
}

void TFormMain::applyStartupVisibility()
{
    cbSign->setVisible(Setup.Multi);
    NPort->setVisible(!Setup.Multi);
    NMultiSet->menuAction()->setVisible(Setup.Multi);

    if (Setup.ReceiveData == 2 && !openDataServerPort()) {
        const QString text = Language.text(Caption::Message03);
        ShowMessageBox(QStringLiteral("\r\n") + text + QStringLiteral("\r\n"), Language.text(Caption::MessageButton04),
                       QString(), QString(), int(text.size()) - 2, 3, 1);
    }
    NReceiveTime->setVisible(Setup.ReceiveData >= 1);
    SpeedButtonFileTransfer->setVisible(Setup.AniFile);
    BtnFrame->setVisible(Setup.Converter);
    Panel3->setFixedHeight(Setup.Converter ? BtnFrame->height() + 132 : 128);
    SpeedButtonLEDScreen->setVisible(Setup.BoardView);
    PanelControl->setFixedHeight(Setup.BoardView ? SpeedButtonLEDScreen->height() + 230 : 226);
    NShow->menuAction()->setVisible(Setup.ServerDataSetup);
    NSchedule->menuAction()->setVisible(false);
    NGolfData->setVisible(Setup.InfoFileCount > 0);
}

QSize TFormMain::boardModules() const
{
    return QSize(Setup.ModuleWidth, Setup.ModuleHeight);
}

int TFormMain::formWidth() const
{
    return Setup.FormWidth;
}

int TFormMain::comCloseTotal() const
{
    return Setup.ComCloseTotal;
}

// ---------------------------------------------------------------------------
// Exit

bool TFormMain::FormCloseQuery()
{
    const QString first = gridCell(1, 1);
    const bool present = StringGrid->rowCount() > 0 && !first.isEmpty() && first != QStringLiteral(" ");
    const QString crlf = QStringLiteral("\r\n");
    const QString logExit = Language.text(Caption::LogMessage01);

    if (present && StringGrid->isHidden())
        return true;

    if (present && !SchSaved) {
        const QString text = Language.text(Caption::Message01);
        const int answer = ShowMessageBox(crlf + text + crlf, Language.text(Caption::MessageButton01),
                                          Language.text(Caption::MessageButton02),
                                          Language.text(Caption::MessageButton03), int(text.size()) + 4, 3, 3);
        if (answer == MbFirst) {
            BSaveClick();
            if (!SchSaved)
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

    const QString text = Language.text(Caption::Message02);
    const int answer = ShowMessageBox(crlf + text + crlf, Language.text(Caption::MessageButton01),
                                      Language.text(Caption::MessageButton02), QString(), int(text.size()) - 2, 3, 2);
    if (answer != MbFirst)
        return false;
    shutDown(logExit, !present);
    return true;
}

void TFormMain::shutDown(const QString &logText, bool closeScheduleFirst)
{
    NoSavePrompt = true;
    NowTimer->stop();
    closeLinks();
    if (Setup.Multi)
        saveSignListAtExit();
    if (closeScheduleFirst) {
        BCloseClick();
        SaveSetup();
    } else {
        SaveSetup();
        BCloseClick();
    }
    AddLogLine(QString(), logText);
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
        break;
    case Qt::Key_F4:
        BReset->hide();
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
    default:
        break;
    }
}

// ---------------------------------------------------------------------------
// Captions

void TFormMain::LoadLanguage(const QString &langCode)
{
    Language.load(ExeDir, langCode, FileVersion.join(QLatin1Char('.')));
    ApplyLanguage();
}

void TFormMain::ApplyLanguage()
{
    const FLanguage &L = Language;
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
    setWindowTitle(L.windowTitle(FileVersion.join(QLatin1Char('.'))));

    FileTypeNames.clear();
    for (const QString &name : Setup.FileType)
        FileTypeNames.append(name);
    EffectNames = L.effectNames();
    DirNames = L.dirNames();

    NoSavePrompt = true;
    BNew->click();
}


// ---------------------------------------------------------------------------
// Schedule operations. The schedule editor replaces these with the real grid
// editing; until then the grid holds the new empty schedule.

void TFormMain::BNewClick()
{
    NoSavePrompt = true;
    BCloseClick();
    StringGrid->show();
    const QList<Caption> columns = EffectNaming::gridHeaderCaptions(Setup.FormWidth, Setup.ScheduleTime);
    StringGrid->clear();
    StringGrid->setColumnCount(int(columns.size()));
    StringGrid->setRowCount(1);
    for (int c = 0; c < columns.size(); ++c) {
        StringGrid->setHorizontalHeaderItem(c, new QTableWidgetItem(Language.text(columns[c])));
        // One default row: effect and direction 0 (the number stays with the
        // cell, the name is only shown), the default speed and display time.
        QString text;
        QVariant number;
        switch (columns[c]) {
        case Caption::FormMainGrid11: text = QStringLiteral("1"); break;
        case Caption::FormMainGrid2:
        case Caption::FormMainGrid4:
        case Caption::FormMainGrid6: text = EffectNames.value(0); number = 0; break;
        case Caption::FormMainGrid3:
        case Caption::FormMainGrid5:
        case Caption::FormMainGrid7: text = DirNames.value(0); number = 0; break;
        case Caption::FormMainGrid8: text = DefaultSpeed; break;
        case Caption::FormMainGrid9: text = DefaultTime; break;
        default: break;
        }
        auto *item = new QTableWidgetItem(text);
        if (number.isValid())
            item->setData(Qt::UserRole, number);
        StringGrid->setItem(0, c, item);
    }
    pnKindName->setVisible(true);
    CurSchName = ExeDir + SchDir + QLatin1Char('/') + DefaultSchName;
    setScheduleHeading(DefaultSchName);
    for (QWidget *w : std::initializer_list<QWidget *>{BOpen, BSave, BSaveAs, BUp, BDown, BAdd, BDelete, BModify,
                                                       BDupe, SpeedButtonSchTransfer})
        w->setEnabled(true);
    SchSaved = false;
    NoSavePrompt = false;
    FormResize();
}

void TFormMain::BCloseClick()
{
    StringGrid->clearContents();
    StringGrid->setRowCount(0);
    StringGrid->hide();
    pnKindName->hide();
    SpeedButtonSchTransfer->setEnabled(false);
    SpeedButtonFileTransfer->setEnabled(false);
    PanelSchName->setText(QStringLiteral("[") + Language.text(Caption::PanelName6) + QStringLiteral(" - None]"));
    NoSavePrompt = true;
}

void TFormMain::BSaveClick()
{
    // No schedule files yet: nothing is saved, so the schedule stays unsaved.
    showStatus(QString());
}

bool TFormMain::ReadScheduleFile(const QString &fileName)
{
    return QFileInfo(fileName).isReadable() && false;
}

// ---------------------------------------------------------------------------
// Links. The link layer takes these over; until then there is no link to open.

void TFormMain::connectConfiguredSign()
{
    // The outcome is reported by the link layer; start-up goes on without a link.
    Links.ConnectSign(Setup.ComKind ? 1 : 0, Setup.PortUse1, quint8(Setup.BaudRate1), quint8(Setup.DTR1),
                      quint8(Setup.RTS1), Setup.IPAddress, Setup.IPPort, Setup.DDNS, true, QString());
}

bool TFormMain::openDataServerPort()
{
    // Connections wait in the queue until the data services take records from them.
    if (Setup.ServerPort < 1 || Setup.ServerPort > 65535)
        return false;
    return ServerSocket1->listen(QHostAddress::Any, quint16(Setup.ServerPort));
}

void TFormMain::closeLinks()
{
    // The modem port stays open until the process ends.
    Links.ComPort1.close();
    Links.ClientSocket1.close();
    ServerSocket1->close();
}

void TFormMain::closeSignSocket()
{
    Links.ClientSocket1.close();
}

bool TFormMain::connectSignTarget(const SignLinkTarget &t)
{
    const QString address = t.linkKind == 0 ? t.portName : t.host;
    return Links.ConnectSign(t.linkKind, address, quint8(LinkSettings::BaudRateIndex(t.baudText)), quint8(t.dtr),
                             quint8(t.rts), address, t.tcpPort, t.ddns, false, t.logPrefix);
}

void TFormMain::saveSignListAtExit()
{
    if (!FormUserSet)
        return;
    // The list always ends up in the fixed file; the setting follows only when
    // it was written, so a failed save never points the next start at a stale list.
    const QString fixed = ExeDir + SysDir + QStringLiteral("/Lumor.Ssf");
    QString reason;
    if (FormUserSet->SaveSignFile(fixed, &reason))
        Setup.LastMultiFile = fixed;
    else
        AddLogLine(QString(), reason);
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
    Log.addLogLine(prefix, text, color);
}

void TFormMain::PurgeLogFiles()
{
    LogWriter::purgeLogFiles(ExeDir + LogDir + QLatin1Char('/'), Setup.LogLife);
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
               [this] { return new TFormComPort(this, Setup, Links, Protocol, Language, *this); });
    cbSign->setVisible(Setup.Multi);
    syncProtocolOptions(); // the dialog may have changed the link kind, the mode or the modem number
}

void TFormMain::NDDayClick() {}
void TFormMain::NFormSetClick() {}

void TFormMain::NProgramSetingClick()
{
    // The program settings dialog comes with the sign control; OK reloads the captions.
}

void TFormMain::NWeatherSetClick() {}
void TFormMain::NControlClick() {}
void TFormMain::NPowerOnOffClick() {}
void TFormMain::NEntClick() {}
void TFormMain::NPLCSetClick() {}

void TFormMain::NLogFileClick()
{
    openDialog(MenuCommand::LogFile, LogForm,
               [&] { return new TFormLog(Log, Setup.LogAutoSave, Setup.LogLife, Language, this); });
}

void TFormMain::NReceiveTimeClick() {}
void TFormMain::NGolfDataClick() {}
void TFormMain::NEnvClick() {}
void TFormMain::NGolfColorClick() {}

void TFormMain::NSchShowClick()
{
    NLogFileClick();
}

void TFormMain::NSignMultiClick()
{
    if (FormUserSet)
        FormUserSet->ShowFromMenu();
}

void TFormMain::NAboutClick()
{
    openDialog(MenuCommand::About, AboutForm, [&] { return new TFormAbout(Setup.HomePage, Language, this, font()); });
}
