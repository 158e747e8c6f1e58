#pragma once

#include "common/logwriter.h"
#include "common/setup.h"
#include "common/stparam.h"
#include "common/workingfolders.h"
#include "control/datafilefeed.h"
#include "control/dataserverfeed.h"
#include "control/infoblock.h"
#include "control/linkgate.h"
#include "control/productiondata.h"
#include "control/weatherfeed.h"
#include "language/flanguage.h"
#include "schedule/schedule.h"
#include "schedule/schedulecommands.h"
#include "schedule/signselector.h"
#include "signlink/signlinks.h"
#include "signlink/signlist.h"
#include "signlink/signprotocol.h"

#include <QDateTime>
#include <QStringList>
#include <QTcpServer>

#include <optional>

class Reporter;
struct SignLinkTarget;

// The run's state, apart from any window: the settings, the caption record, the
// parameter block, the log, the protocol layer and its links, the sign list,
// the working folders and the data server's listening port. The main window
// owns one session and shows it; dialogs get the parts they need.
class Session
{
public:
    // Makes exeDir the current folder and creates the working folders there.
    // The reporter (the main window) shows what the model layer reports.
    Session(const QString &exeDir, Reporter &reporter);
    ~Session();
    Session(const Session &) = delete;
    Session &operator=(const Session &) = delete;

    const WorkingFolders &folders() const { return m_folders; }
    _STSetup &setup() { return m_setup; }
    const _STSetup &setup() const { return m_setup; }
    FLanguage &language() { return m_language; }
    const FLanguage &language() const { return m_language; }
    _STParam &param() { return m_param; }
    LogWriter &log() { return m_log; }
    SignProtocol &protocol() { return m_protocol; }
    SignLinks &links() { return m_links; }
    SignList &signList() { return m_signList; }
    QTcpServer &dataServer() { return m_dataServer; }
    Reporter &reporter() { return m_reporter; }
    // The information blocks last applied (six places, the ticked ones first).
    std::array<_STInfoBlock, 6> &InfoBlocks() { return m_infoBlocks; }
    // The open schedule (grid, records, flags), its list commands and the sign selector.
    Schedule &schedule() { return m_schedule; }
    ScheduleCommands &scheduleCommands() { return m_scheduleCommands; }
    SignSelector &signSelector() { return m_signSelector; }

    // The data feeds: weather by FTP, the data server's records, the polled
    // data file, production data and the colour table. They take the link in
    // turn through the gate, after any command or transfer that holds it.
    LinkGate &feedGate() { return m_feedGate; }
    WeatherFeed &weatherFeed() { return m_weatherFeed; }
    DataServerFeed &dataServerFeed() { return m_dataServerFeed; }
    DataFileFeed &dataFileFeed() { return m_dataFileFeed; }
    ProductionData &productionData() { return m_productionData; }
    // A transfer holds the sign link from true to false; the feeds wait meanwhile.
    void setTransferRunning(bool running);
    bool transferRunning() const { return m_transferRunning; }

    // The program's four-part version ("1.0.0.1"), as its parts.
    const QStringList &FileVersion() const { return m_fileVersion; }

    // Settings file: <ExeDir>lumor.ini, or that name in another letter case.
    QString settingsPath() const;
    // Reads the settings (defaults for what is missing) and passes them on to the protocol layer.
    void LoadSetup();
    // Writes the settings; on failure the old file stays whole and *error says why.
    bool SaveSetup(QString *error);
    // Refreshes what the protocol layer reads from the settings.
    void syncProtocolOptions();
    // Fills the caption record for a language code (and the schedule's kind,
    // effect and direction names from it and the settings).
    void LoadLanguage(const QString &langCode);
    // Rewrites SD_Memory/PARAM000.LMX from the settings; a failure is logged
    // and shown on the status bar, and the start goes on.
    void refreshParamFile();
    // The end of start-up: logs each working folder that is no folder
    // (SD_Memory a file, a FIFO, a link to nothing, ...), then shows the
    // start's first problem as a notice, with how many more the log window has.
    void reportStartupProblems();
    void PurgeLogFiles();
    void AddLogLine(const QString &prefix, const QString &text, const QColor &color = Qt::black);

    // Links: the configured sign's link (single-sign mode), one sign of the list,
    // the listening port, and closing them all at exit.
    bool connectConfiguredSign();
    bool connectSignTarget(const SignLinkTarget &target);
    bool openDataServerPort();
    void closeLinks();
    // One second of the idle close: the TCP link closes once ComCloseTotal seconds pass without a frame.
    void idleCloseTick();

private:
    // A start-up problem: logged now, and shown where the user looks at the
    // end of the start (reportStartupProblems).
    void reportAtStart(const NoticeItem &problem);
    struct FileStamp {
        QDateTime modified;
        qint64 size = -1;
        bool operator==(const FileStamp &) const = default;
    };
    // The settings as the file holds them, after a load that found it complete
    // or after a save; empty when that is not known.
    struct SetupOnDisk {
        _STSetup setup;
        FileStamp stamp;
    };
    static FileStamp fileStamp(const QString &path);

    WorkingFolders m_folders;
    Reporter &m_reporter;
    QStringList m_fileVersion;
    QList<FileProblem> m_unrepaired; // what the start-up repair did or left alone, for the log
    QList<FileProblem> m_refusedJournals; // what the start-up did with saves cut short that the user must hear of, told once on the status bar
    QList<NoticeItem> m_startNotices; // what the start could not do, logged already, until the start's notice
    bool m_startReported = false; // the start's notice is out: a lost log is told on its own
    NoticeItem m_lossAtStart;     // the log lost lines before the start's notice, which tells it first
    _STSetup m_setup;
    std::optional<SetupOnDisk> m_setupOnDisk;
    FLanguage m_language;
    _STParam m_param;
    LogWriter m_log;
    SignProtocol m_protocol;
    SignLinks m_links;
    SignList m_signList;
    Schedule m_schedule;
    ScheduleCommands m_scheduleCommands;
    SignSelector m_signSelector;
    QTcpServer m_dataServer;
    std::array<_STInfoBlock, 6> m_infoBlocks{};
    bool m_transferRunning = false;
    LinkGate m_feedGate;
    FeedContext m_feedContext;
    WeatherFeed m_weatherFeed;
    DataServerFeed m_dataServerFeed;
    DataFileFeed m_dataFileFeed;
    ProductionData m_productionData;
};
