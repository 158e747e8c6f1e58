#pragma once

#include "common/logwriter.h"
#include "app/menucommands.h"
#include "common/reporter.h"
#include "common/setup.h"
#include "common/stparam.h"
#include "language/flanguage.h"
#include "signlink/signlinks.h"
#include "signlink/signlist.h"
#include "signlink/signprotocol.h"

#include <memory>

#include <QMainWindow>
#include <QPointer>
#include <QStringList>

class QAction;
class QComboBox;
class QFrame;
class QLabel;
class QMenu;
class QPushButton;
class QSplitter;
class QTableWidget;
class QTcpServer;
class QTimer;
class QToolButton;
class QWidget;

class TFormComPort;
class TFormControl;
class TFormOnOffTime;
class TFormWeatherSet;
class TFormGolfDataTime;
class TFormSignSeting;
class TFormMRInput;
class TFormLog;
class TFormEntSet;
class TFormMessageInfo;
class TFormEnv;
class TFormPLCSet;
class TFormAbout;
class TFormText;
class TFormMessage;
class TFormUserSet;
class FormMainSignListHost;
struct SignLinkTarget;

// The main window: owner of the program's data for the whole run. Its model
// state lives in objects it owns (settings, captions, log, links); the window
// itself holds the controls, the start-up and shut-down sequence, the clock,
// the menus and the service keys.
class TFormMain : public QMainWindow, public Reporter
{
    Q_OBJECT
public:
    explicit TFormMain(const QString &exeDir, QWidget *parent = nullptr);
    ~TFormMain() override;

    // Start-up sequence; the program entry calls it right after construction.
    void FormCreate();
    // Exit questions and shut-down; true when the window may close.
    bool FormCloseQuery();
    // One tick of the clock (every second).
    void NowTimerTimer();

    // Layout (recomputed on every resize and by other operations that change panels).
    void FormResize();
    void Splitter1Moved();
    void Splitter2Moved();
    void Splitter3Moved();
    void ShowBoardPanel();

    // Service keys; returns nothing and never consumes the key.
    void ApplicationEvents1ShortCut(int key);
    void Label2Click();
    void BitBtnPCloseClick();

    // Schedule operations the core relies on (the schedule editor fills them in).
    void BNewClick();
    void BCloseClick();
    void BSaveClick();
    bool ReadScheduleFile(const QString &fileName);

    // Menu commands.
    void NPortClick();
    void NDDayClick();
    void NFormSetClick();
    void NProgramSetingClick();
    void NWeatherSetClick();
    void NControlClick();
    void NPowerOnOffClick();
    void NEntClick();
    void NPLCSetClick();
    void NLogFileClick();
    void NScheduleClick() {}
    void NReceiveTimeClick();
    void NGolfDataClick();
    void NEnvClick();
    void NGolfColorClick();
    void NDBSetupClick() {}
    void NSchShowClick();
    void NMultiSetClick() {}
    void NSignMultiClick();
    void NAboutClick();

    // Settings store (reports a write error in the status bar and the log).
    void LoadSetup();
    bool SaveSetup();
    QString settingsPath() const;

    // Captions: loads the record for a language code and puts it on the window.
    void LoadLanguage(const QString &langCode);
    void ApplyLanguage();

    void PurgeLogFiles();

    // Reporter
    void showStatus(const QString &text, int panel = 1) override;
    void addLogLine(const QString &prefix, const QString &text) override;
    int showMessageBox(const MessageBoxRequest &request) override;

    int ShowMessageBox(const QString &text, const QString &button1, const QString &button2, const QString &button3,
                       int chars, int lines, int buttons, const QColor &color = Qt::black);
    void AddLogLine(const QString &prefix, const QString &text, const QColor &color = Qt::black);

    // Text of a status bar panel (0 to 3).
    QString statusText(int panel) const;
    // Text of a schedule grid cell, counted as the grid shows it (row 0 is the heading).
    QString gridCell(int column, int row) const;

    // Dialogs while they are open.
    TFormComPort *ComPortForm = nullptr;
    TFormControl *ControlForm = nullptr;
    TFormOnOffTime *OnOffTimeForm = nullptr;
    TFormWeatherSet *WeatherSetForm = nullptr;
    TFormGolfDataTime *GolfDataTimeForm = nullptr;
    TFormSignSeting *SignSetingForm = nullptr;
    TFormMRInput *MRInputForm = nullptr;
    TFormLog *LogForm = nullptr;
    TFormEntSet *EntSetForm = nullptr;
    TFormMessageInfo *MessageInfoForm = nullptr;
    TFormEnv *EnvForm = nullptr;
    TFormPLCSet *PLCSetForm = nullptr;
    TFormAbout *AboutForm = nullptr;
    TFormText *TextForm = nullptr;
    TFormMessage *MessageForm = nullptr;

    bool NoSavePrompt = false;
    bool PanelViewWait = false;
    qint32 PanelViewCnt = 0;
    QString DefaultSchName;
    QString DefaultSpeed;
    QString DefaultTime;

    // Folders, relative to ExeDir (which is the current folder).
    QString ExeDir;
    QString TextDir;
    QString ImageDir;
    QString DataDir;
    QString MovieDir;
    QString SchDir;
    QString SysDir;
    QString SDMemoryDir;
    QString CDMADir;
    QString LogDir;
    QString SkinDir;

    _STSetup Setup;
    FLanguage Language;
    _STParam Param;
    LogWriter Log;
    SignProtocol Protocol;    // frames, send-and-wait, reply parsing
    SignLinks Links{Protocol, *this, Language, Setup}; // ComPort1, ClientSocket1, ComPort2
    SignList SignBoardsList;  // the signs of multi-sign mode (owned for the sign-list window)

    // Creates the sign-list window (the program entry does it right after start-up).
    void createSignListWindow();
    // Refreshes what the protocol layer reads from the settings.
    void syncProtocolOptions();
    // Opens the link to one sign of the sign list (no report of its own).
    bool connectSignTarget(const SignLinkTarget &target);

    QStringList FileTypeNames; // 25
    QStringList EffectNames;   // 9
    QStringList DirNames;      // 23
    QStringList FileVersion;   // up to 4 parts

    // Schedule state the core touches.
    bool SchSaved = false;
    bool PreviewEnabled = false;
    qint32 PreviewStartIndex = 0;
    qint32 PreviewRepeatNo = 0;
    QString CurSchName;
    bool BootFirst = false;
    qint32 TimerCnt = 0;

    // Controls (named as the designed form names them).
    QWidget *PanelBitBtn = nullptr;
    QWidget *PanelEdit = nullptr;
    QLabel *Panel10 = nullptr;
    QWidget *Panel3 = nullptr;
    QLabel *Panel4 = nullptr;
    QWidget *PanelControl = nullptr;
    QLabel *Panel14 = nullptr;
    QSplitter *Splitter1 = nullptr;
    QWidget *PanelSG = nullptr;
    QSplitter *Splitter2 = nullptr;
    QWidget *PanelPreView = nullptr;
    QSplitter *Splitter3 = nullptr;
    QWidget *PanelBoardMain = nullptr;
    QLabel *PanelShowName = nullptr;
    QFrame *PBoardSide = nullptr;
    QWidget *PanelPreMain = nullptr;
    QWidget *PanelBoard = nullptr;
    QWidget *PanelMidBoard = nullptr;
    QWidget *PanelSmlBoard = nullptr;
    QWidget *PanelView = nullptr;
    QLabel *Panel5 = nullptr;
    QWidget *PanelSchedule = nullptr;
    QLabel *PanelSchName = nullptr;
    QWidget *pnKindName = nullptr;
    QLabel *pnNo = nullptr;
    QLabel *pnFileKind = nullptr;
    QLabel *pnLarge = nullptr;
    QLabel *pnSmall = nullptr;
    QTableWidget *StringGrid = nullptr;
    QWidget *PanelSchButton = nullptr;
    QLabel *Panel16 = nullptr;
    QWidget *PanelPreviewButton = nullptr;
    QLabel *StatusPanels[4] = {};

    QPushButton *BNew = nullptr;
    QPushButton *BOpen = nullptr;
    QPushButton *BUp = nullptr;
    QPushButton *BAdd = nullptr;
    QPushButton *BDelete = nullptr;
    QPushButton *BSave = nullptr;
    QPushButton *BSaveAs = nullptr;
    QPushButton *BDown = nullptr;
    QPushButton *BModify = nullptr;
    QPushButton *BDupe = nullptr;
    QPushButton *BClose = nullptr;
    QPushButton *SendForm = nullptr;
    QToolButton *SpeedButtonPreview = nullptr;
    QToolButton *SpeedButtonPlay = nullptr;
    QPushButton *BitBtnFirst = nullptr;
    QPushButton *BitBtnPrev = nullptr;
    QPushButton *BitBtnNext = nullptr;
    QPushButton *BitBtnLast = nullptr;
    QToolButton *SpeedButtonSlide = nullptr;
    QToolButton *SpeedButtonSchTransfer = nullptr;
    QToolButton *SpeedButtonFileTransfer = nullptr;
    QPushButton *BitBtnText = nullptr;
    QPushButton *BtnGrapic = nullptr;
    QPushButton *BtnFrame = nullptr;
    QPushButton *BitBtnCDMA = nullptr;
    QComboBox *cbSign = nullptr;
    QPushButton *BitBtnSyncLED = nullptr;
    QPushButton *BitBtnPowerLEDOn = nullptr;
    QPushButton *BitBtnPowerLEDOff = nullptr;
    QToolButton *SpeedButtonLEDScreen = nullptr;
    QPushButton *BitBtnPClose = nullptr;
    QLabel *Label2 = nullptr;
    QLabel *Label1 = nullptr;
    QComboBox *cbSoundSec = nullptr;
    QComboBox *cbSound = nullptr;
    QPushButton *BitBtnSound = nullptr;
    QPushButton *BReset = nullptr;

    // Menu.
    QMenu *NOption = nullptr;
    QAction *NPort = nullptr;
    QAction *NDDay = nullptr;
    QAction *NFormSet = nullptr;
    QAction *NProgramSeting = nullptr;
    QAction *NWeatherSet = nullptr;
    QAction *NControl = nullptr;
    QAction *NPowerOnOff = nullptr;
    QAction *NEnt = nullptr;
    QAction *NPLCSet = nullptr;
    QMenu *NShow = nullptr;
    QAction *NLogFile = nullptr;
    QMenu *NSchedule = nullptr;
    QAction *NReceiveTime = nullptr;
    QAction *NGolfData = nullptr;
    QAction *NEnv = nullptr;
    QAction *NGolfColor = nullptr;
    QAction *NDBSetup = nullptr;
    QAction *NSchShow = nullptr;
    QMenu *NMultiSet = nullptr;
    QAction *NSignMulti = nullptr;
    QMenu *NHelp = nullptr;
    QAction *NAbout = nullptr;

    // The data server's listening port (its records are handled by the data services).
    QTcpServer *ServerSocket1 = nullptr;

    QTimer *NowTimer = nullptr;
    QTimer *GolfTimer = nullptr;
    QTimer *BootTimer = nullptr;
    QTimer *TimeOutTimer = nullptr;

protected:
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildDesign();           // the designed form: panels, controls, menu, status bar
    void buildMenu();
    void makeFolders();
    void applyStartupVisibility();
    void refreshParamFile();
    void shutDown(const QString &logText, bool closeScheduleFirst);
    void setScheduleHeading(const QString &fileName);
    template <typename Form, typename Make>
    int openDialog(MenuCommand command, Form *&slot, Make make);
    int comCloseTotal() const;
    // Link steps of start-up and shut-down.
    void connectConfiguredSign();
    bool openDataServerPort();
    void closeLinks();
    void closeSignSocket();
    void saveSignListAtExit();
    void showCdmaControls(bool show);

    std::unique_ptr<FormMainSignListHost> m_signListHost;
    const QEvent *m_shortcutEvent = nullptr; // the key press the service keys last acted on
    int m_shortcutKey = 0;
    QSize boardModules() const;         // sign size in modules
    int formWidth() const;              // zones shown in the schedule grid
    void layOutBoardPanels();

};

extern TFormMain *FormMain;
