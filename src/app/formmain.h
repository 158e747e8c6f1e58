#pragma once

#include "app/menucommands.h"
#include "app/qttranslations.h"
#include "app/session.h"
#include "common/keptfocus.h"
#include "common/modalseam.h"
#include "common/reporter.h"

#include <memory>

#include <QHash>
#include <QMainWindow>
#include <QPointer>
#include <QStringList>

class NoticeButton;
class ShutdownDeadline;
class StatusClock;
class QAction;
class QComboBox;
class QFrame;
class QLabel;
class QMenu;
class QPushButton;
class QSplitter;
class QTableView;
class QTimer;
class QToolButton;
class QWidget;

class TFormComPort;
class TFormCDMAText;
class TFormFrame;
class TFormControl;
class TFormEntSet;
class TFormEnv;
class TFormMessageInfo;
class TFormLog;
class TFormOnOffTime;
class TFormPLCSet;
class TFormGolfDataTime;
class TFormMRInput;
class TFormWeatherSet;
class TFormSignSeting;
class SignControl;
class ScheduleGridEditor;
struct ControlContext;
class TFormAbout;
class TFormUserSet;
class FormMainSignListHost;
class SignListFile;
class FormMainPreviewPanels;
class PreviewDriver;
class SignDataTransfer;
class TFormTransfer;
class TransferCommands;
class PreviewTimeSource;

// The main window: shows the session it owns (settings, captions, log, links,
// sign list) and holds the controls, the start-up and shut-down sequence, the
// clock, the menus and the service keys.
class TFormMain : public QMainWindow, public Reporter
{
    Q_OBJECT
signals:
    // The unattended shut-down has run; the program entry ends the event loop.
    void shutDownDone();

public:
    explicit TFormMain(const QString &exeDir, QWidget *parent = nullptr);
    ~TFormMain() override;

    // The run's state that this window shows.
    Session &session() { return *m_session; }
    // The preview driver (preview mode and board view).
    PreviewDriver &preview() { return *m_preview; }
    // The block transfer and the two transfer buttons' requests.
    SignDataTransfer &transfer() { return *m_transfer; }
    void SpeedButtonSchTransferClick();
    void SpeedButtonFileTransferClick();
    // The preview windows' timers run on this source from now on (tests drive it).
    void setPreviewTimeSource(PreviewTimeSource &source);

    // Application-wide set-up the program entry makes before any window is
    // built: the designed forms name fonts of another system, mapped to one
    // that is installed here, and the style.
    static void prepareApplication();

    // Loads the sign list and fills the sign selector (the program entry does
    // it right after start-up). The sign-list window is not made here.
    void loadSignList();
    // A problem the program entry met before the window existed (after
    // FormCreate, so in the language in use): logged now, and shown in a box
    // once the window is up.
    void noticeAtStart(const QString &problem);
    // The sign-list window, made the first time something needs it; null
    // while the sign list has not been loaded.
    TFormUserSet *signListWindow();

    // Start-up sequence; the program entry calls it right after construction.
    void FormCreate();
    // Exit questions and shut-down; true when the window may close.
    bool FormCloseQuery();
    // SIGTERM, SIGHUP and SIGINT, and the end of the desktop session, run the
    // shut-down steps without a question (see shutDownUnattended). A deadline,
    // when given, is armed then, so that the process ends within seconds
    // whatever it is stuck in.
    void watchShutdownSignals(ShutdownDeadline *deadline = nullptr);
    // The shut-down steps with nobody to ask: every open dialog and question
    // is closed, the settings and (in multi-sign mode) the sign list are
    // saved, the links closed, the exit logged; an unsaved schedule and an
    // editor's unsaved changes stay unsaved and the log names them. Then the
    // window closes without a question and shutDownDone() follows.
    void shutDownUnattended(const QString &why);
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
    // F10: opens the first menu of the menu bar with its first item chosen,
    // so the arrow keys walk the menus from there.
    void openMenuBar();

    // The schedule's list commands (the panel's buttons run them).
    void BNewClick();
    void BCloseClick();
    void BSaveClick();

    // The sign selector: refilled when it drops down; a pick opens the sign's schedule.
    void cbSignDropDown();
    void cbSignClick(int index);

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
    void SendFormClick();
    void NDBSetupClick() {}
    void NSchShowClick();
    void NMultiSetClick() {}
    void NSignMultiClick();
    void NAboutClick();

    // Content editors: the text button, and the editor Modify opens on a row.
    void BitBtnTextClick();
    ItemEditResult editItem(ItemEditor editor, const QString &path);

    // Sign panel buttons: power, clock, reset and bell for the configured sign
    // or the one chosen in the sign selector.
    void BitBtnPowerLEDOnClick();
    void BitBtnPowerLEDOffClick();
    void BitBtnSyncLEDClick();
    void BResetClick();
    void BitBtnSoundClick();

    // Content editors and outside programs (formmaineditors.cpp).
    void BtnFrameClick();
    void BtnGrapicClick();
    void BitBtnCDMAClick();

    // Settings store (reports a write error in the status bar and the log).
    bool SaveSetup(QString *error = nullptr);

    // Captions: loads the record for a language code and puts it on the window.
    void LoadLanguage(const QString &langCode);
    void ApplyLanguage();

    // Whether the schedule in the grid equals its file.
    bool scheduleSaved() const { return m_session->schedule().SchSaved; }
    void setScheduleSaved(bool saved) { m_session->schedule().SchSaved = saved; }

    // Reporter
    void showStatus(const QString &text, int panel = 1) override;
    void showNotice(const Notice &notice) override;
    // The notice the status bar holds ("" when none), as given.
    QString noticeText() const { return m_notice.text(); }
    // The user clicked the notice away: the next one shows alone.
    void dismissNotice();
    void addLogLine(const QString &prefix, const QString &text) override;
    int showMessageBox(const MessageBoxRequest &request) override;

    int ShowMessageBox(const QString &text, const QString &button1, const QString &button2, const QString &button3,
                       int chars, int lines, int buttons, const QColor &color = Qt::black);
    void AddLogLine(const QString &prefix, const QString &text, const QColor &color = Qt::black);
    void PurgeLogFiles();

    // Text of a status bar panel (0 to 3).
    QString statusText(int panel) const;
    // Text of a schedule grid cell, counted as the grid shows it (row 0 is the heading).
    QString gridCell(int column, int row) const;

protected:
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
public:
    void setVisible(bool visible) override;
protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    std::unique_ptr<Session> m_session;

    // Dialogs while they are open.
    TFormComPort *ComPortForm = nullptr;
    TFormControl *ControlForm = nullptr;
    TFormEntSet *EntSetForm = nullptr;
    TFormEnv *EnvForm = nullptr;
    TFormMessageInfo *MessageInfoForm = nullptr;
    TFormOnOffTime *OnOffTimeForm = nullptr;
    TFormSignSeting *SignSetingForm = nullptr;
    TFormPLCSet *PLCSetForm = nullptr;
    TFormWeatherSet *WeatherSetForm = nullptr;
    TFormGolfDataTime *GolfDataTimeForm = nullptr;
    TFormMRInput *MRInputForm = nullptr;
    TFormLog *LogForm = nullptr;
    TFormAbout *AboutForm = nullptr;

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
    QTableView *StringGrid = nullptr;
    QWidget *PanelSchButton = nullptr;
    QLabel *Panel16 = nullptr;
    QWidget *PanelPreviewButton = nullptr;
    QLabel *StatusPanels[4] = {};
    StatusClock *StatusClockPanel = nullptr; // holds StatusPanels[3]
    NoticeButton *StatusNotice = nullptr;    // beside panel 1 while a notice is held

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

    QTimer *NowTimer = nullptr;


    void buildDesign();           // the designed form: panels, controls, menu, status bar
    void buildMenu();
    void applyStartupVisibility();
    void shutDown(const QString &logText, bool closeScheduleFirst);
    // Schedule wiring: the grid view on the model, the buttons on the
    // commands, the commands' seams, the controls mirrored from the model.
    void connectSchedule();
    // The grid's keys, in-cell lists and date window dialog.
    ScheduleGridEditor *m_gridEditor = nullptr;
    KeptFocus m_focusWhileDisabled; // the keyboard's place while a save disables the window
    void applyScheduleControls();
    void syncGridCurrentRow(int row);
    QString chooseScheduleFile(const ModalSeam::FileRequest &request);
    int m_signIndexBefore = -1; // the sign shown before the selector dropped down
    template <typename Form, typename Make>
    int openDialog(MenuCommand command, Form *&slot, Make make);
    void saveSignListAtExit();
    // What the control commands and dialogs work on.
    ControlContext controlContext();
    void connectControlButtons();
    // A command holds the sign link (true) or has given it back.
    void holdCommandControls(bool held, bool quiet);
    void connectContentEditors();
    // The save question before the captions are loaded again; false on Cancel
    // or when the save failed.
    bool askSaveBeforeReload();
    void nameControls();
    QSize boardModules() const;         // sign size in modules
    int formWidth() const;              // zones shown in the schedule grid
    void showCdmaControls(bool show);

    std::unique_ptr<FormMainSignListHost> m_signListHost;
    std::unique_ptr<SignListFile> m_signListFile; // set once the list is loaded
    std::unique_ptr<SignControl> m_control; // the sign panel's commands
    // The LED preview: the board panels as its driver sees them, and the driver.
    std::unique_ptr<FormMainPreviewPanels> m_previewPanels;
    std::unique_ptr<PreviewDriver> m_preview;
    // Transfer: the engine, the button requests, the progress dialog while it lives.
    void connectTransfer();
    void runTransfer(bool animations);
    void setTransferBusy(bool busy, bool keepTransferOff);
    bool askCancelTransfer();
    std::unique_ptr<SignDataTransfer> m_transfer;
    std::unique_ptr<TransferCommands> m_transferCommands;
    QPointer<TFormTransfer> TransferForm;
    void connectPreview();
    QPointer<TFormUserSet> m_signListWindow;
    const QEvent *m_shortcutEvent = nullptr; // the key press the service keys last acted on
    int m_shortcutKey = 0;
    void layOutBoardPanels();
    // Controls named by the schedule's enabled states, looked up once.
    QHash<QString, QPointer<QObject>> m_controlsByName;
    // Right-hand column panels: the designed height, or more when what they show needs it.
    void setPanelHeight(QWidget *panel, int designed);
    void fitPanelHeight(QWidget *panel);
    // The designed split of the window between the centre and the right-hand column.
    void applyDesignedSplit();
    bool m_designedSplitSet = false;

    // Qt's own texts in the language in use.
    QtTranslations m_qtTranslations;

    bool m_shutDownDone = false; // the shut-down steps ran: the window closes without asking
    ShutdownDeadline *m_shutdownDeadline = nullptr;
    void closeOpenDialogs();
    void noticeUnwritableFolders();
    MessageBoxRequest oneButtonNotice(const QString &text) const;

    // Start-up reports (the settings file, the configured link) wait for the window.
    void afterFirstShow();
    QList<MessageBoxRequest> m_startupNotices;
    Notice m_notice; // what StatusNotice shows: the first notice not clicked away, counting the later ones
    bool m_holdBoxes = false;
    bool m_shownOnce = false;
    // Clears a link's "connected" status text once the link closes or fails.
    void linkWentDown();

    // Modify's content editors and the tool buttons (formmaineditors.cpp).
    void connectEditors();
    ItemEditResult editScheduleItem(ItemEditor editor, const QString &path);
    ItemEditResult editFrameList(const QString &path);
    ItemEditResult editCdmaText(const QString &path);
    TFormFrame *FrameForm = nullptr;       // the frame editor while Modify shows it
    TFormCDMAText *CDMATextForm = nullptr; // the CDMA editor while it is shown

};

