#include "app/session.h"

#include "common/reporter.h"
#include "common/savelog.h"
#include "language/filetexts.h"
#include "platform/clock.h"
#include "platform/programfolder.h"
#include "platform/version.h"
#include "signlink/linksettings.h"
#include "signlink/signlisthost.h"

#include <QDir>

#include <utility>

Session::Session(const QString &exeDir, Reporter &reporter)
    : m_folders(exeDir)
    , m_reporter(reporter)
    , m_fileVersion(QString::fromLatin1(LUMOR_FILE_VERSION).split(QLatin1Char('.'), Qt::SkipEmptyParts).mid(0, 4))
    , m_links(m_protocol, reporter, m_language, m_setup)
    , m_schedule(m_setup, m_language, reporter)
    , m_scheduleCommands(m_schedule)
    , m_signSelector(m_schedule, m_scheduleCommands, m_signList)
    , m_feedGate(m_protocol)
    , m_feedContext{m_setup,     m_signList, m_links, m_protocol, reporter, m_language,
                    m_folders.path(m_folders.SysDir), m_feedGate}
    , m_weatherFeed(m_feedContext)
    , m_dataServerFeed(m_feedContext, m_dataServer)
    , m_dataFileFeed(m_feedContext)
    , m_productionData(m_feedContext)
{
    m_feedGate.setTransferCheck([this] { return m_transferRunning; });
    m_links.setSignList(&m_signList);
    m_schedule.Folders.ExeDir = m_folders.ExeDir;
    m_schedule.Folders.TextDir = m_folders.TextDir;
    m_schedule.Folders.ImageDir = m_folders.ImageDir;
    m_schedule.Folders.MovieDir = m_folders.MovieDir;
    m_schedule.Folders.SchDir = m_folders.SchDir;
    QDir::setCurrent(m_folders.ExeDir);
    m_folders.make();
    m_log.setLogFolder(m_folders.path(m_folders.LogDir) + QLatin1Char('/'));
    m_log.bindLogAutoSave(&m_setup.LogAutoSave);
    m_log.setLossNotice([this] {
        // Until the start's notice is out, a lost log waits to lead it: told
        // now, it would be told twice.
        if (m_startReported)
            m_reporter.showNotice(Notice::of({m_log.lossNotice()}, m_language));
        else
            m_lossAtStart = m_log.lossNotice();
    });
    // Saves a kill cut short are completed or rolled back before anything is
    // read; the program holds its instance lock, so no save runs now. What
    // could not be done is logged once the settings say how.
    QList<FileProblem> repaired;
    m_unrepaired = m_folders.completeInterruptedSaves(&repaired);
    // What the user must hear of at once: a record left alone, a set left
    // part old, part new, a record that could not be completed (with what
    // its set holds until the next start), and each file moved aside to
    // keep it.
    using K = FileProblem::Kind;
    for (const FileProblem &problem : std::as_const(m_unrepaired))
        if (problem.kind == K::NotObeyed || problem.kind == K::NotWhole || problem.kind == K::NotCompleted)
            m_refusedJournals << problem;
    for (const FileProblem &done : std::as_const(repaired))
        if (keptAside(done))
            m_refusedJournals << done;
    m_unrepaired << repaired;
    m_protocol.ComCloseCnt = 0;
    m_protocol.setReporter(&reporter);
    m_protocol.setLanguage(&m_language);
}

Session::~Session() = default;

QString Session::settingsPath() const
{
    return ProgramFolder::settingsFile(m_folders.ExeDir);
}

void Session::LoadSetup()
{
    bool upToDate = false;
    QString problem;
    if (!::LoadSetup(m_setup, settingsPath(), m_folders.ExeDir, QLocale::system(), &upToDate, &problem))
        AddLogLine(QString(), QStringLiteral("Unable to read %1: %2").arg(settingsPath(), problem));
    m_setupOnDisk.reset();
    if (upToDate)
        m_setupOnDisk = SetupOnDisk{m_setup, fileStamp(settingsPath())};
    // Paths stored by a program folder that has since moved find their files
    // where this one keeps them.
    m_setup.LastMultiFile = ProgramFolder::relocated(m_setup.LastMultiFile, m_folders.ExeDir, m_folders.SysDir);
    m_setup.LastSchName = ProgramFolder::relocated(m_setup.LastSchName, m_folders.ExeDir, m_folders.SchDir);
    syncProtocolOptions();
}

Session::FileStamp Session::fileStamp(const QString &path)
{
    const QFileInfo info(path);
    return {info.lastModified(), info.exists() ? info.size() : -1};
}

bool Session::SaveSetup(QString *error)
{
    // Composing the file costs start-up and exit time; when it holds exactly
    // these settings and nobody has touched it since, there is nothing to write.
    const QString path = settingsPath();
    if (m_setupOnDisk && m_setupOnDisk->setup == m_setup && m_setupOnDisk->stamp == fileStamp(path))
        return true;
    m_setupOnDisk.reset();
    if (!::SaveSetup(m_setup, path, error, &m_language))
        return false;
    m_setupOnDisk = SetupOnDisk{m_setup, fileStamp(path)};
    return true;
}

void Session::syncProtocolOptions()
{
    ProtocolOptions o;
    o.ProtocolKind = m_setup.ProtocolKind;
    o.PacketKind = m_setup.PacketKind;
    o.Controler1 = m_setup.Controler1;
    o.ComKind = m_setup.ComKind;
    o.ConfiguredLink = SignTarget::configuredSign(m_setup).link;
    o.Multi = m_setup.Multi;
    o.DelayRun = m_setup.DelayRun;
    o.DelayTime = m_setup.DelayTime;
    o.ModemNum = m_setup.ModemNum;
    m_protocol.setOptions(o);
}

void Session::LoadLanguage(const QString &langCode)
{
    m_language.load(m_folders.ExeDir, langCode, m_fileVersion.join(QLatin1Char('.')));
    m_log.setExitLine(m_language.text(Caption::LogMessage01));
    m_log.setKorean(m_language.isKorean());
    if (!m_language.loadProblem().isEmpty())
        AddLogLine(QString(), m_language.loadProblem());
    // What the start-up's repair of interrupted saves did, once the language is known.
    for (const FileProblem &problem : std::as_const(m_unrepaired))
        AddLogLine(QString(), fileProblemText(problem, m_language));
    m_unrepaired.clear();
    m_schedule.Names = ScheduleNames::from(QStringList(std::begin(m_setup.FileType), std::end(m_setup.FileType)),
                                           m_language);
}

void Session::refreshParamFile()
{
    const QString path = m_folders.path(m_folders.SDMemoryDir + QStringLiteral("/PARAM000.LMX"));
    NoticeItem problem;
    if (!RefreshParamFile(path, m_setup, Clock::now().date(), &m_param, &problem, m_language.isKorean()))
        reportAtStart(problem);
    // The week mask has no settings key: the block is where it survives a restart.
    m_setup.OnOffWeekMask = m_param.WeekMask & 0x7F;
}

void Session::reportStartupProblems()
{
    // Every problem of the start is in the log window; the notice shows the
    // first with how many more there are: that the log takes no lines (the
    // status bar has moved on since), each working folder that is no folder
    // (SD_Memory a file, a FIFO, a link to nothing, ...), what the start
    // could not do, and each record of a save it left alone with the files it
    // names (one this program did not write, or whose files have changed).
    QList<NoticeItem> notices;
    for (const NoticeItem &notFolder : m_folders.notFolders(m_language.isKorean())) {
        AddLogLine(QString(), notFolder.text());
        notices << notFolder;
    }
    notices << std::exchange(m_startNotices, {});
    for (const FileProblem &journal : std::as_const(m_refusedJournals))
        notices << NoticeItem{repairNoticeWords(journal, m_language), journal.shown().path};
    m_refusedJournals.clear();
    // After the lines above, any of which may be the first the log loses;
    // told in the language in use while the log still loses its lines.
    m_startReported = true;
    if (m_log.lostLines() > 0)
        m_lossAtStart = m_log.lossNotice();
    if (!m_lossAtStart.words.isEmpty())
        notices.prepend(std::exchange(m_lossAtStart, {}));
    if (!notices.isEmpty())
        m_reporter.showNotice(Notice::of(notices, m_language));
}

void Session::reportAtStart(const NoticeItem &problem)
{
    AddLogLine(QString(), problem.text());
    m_startNotices << problem;
}

void Session::PurgeLogFiles()
{
    m_log.purgeLogFiles(m_setup.LogLife);
}

void Session::AddLogLine(const QString &prefix, const QString &text, const QColor &color)
{
    m_log.addLogLine(prefix, text, color);
}

bool Session::connectConfiguredSign()
{
    // The link layer shows the outcome; start-up goes on without a link, and
    // the log keeps which address failed.
    const bool up = m_links.ConnectSign(SignLinkTarget::configuredSign(m_setup), true) == LinkOutcome::Connected;
    if (!up) {
        const QString where = m_setup.ComKind ? m_setup.IPAddress + QStringLiteral(" / ") + QString::number(m_setup.IPPort)
                                              : m_setup.PortUse1;
        AddLogLine(QString(), where + QLatin1Char(' ')
                                  + (m_setup.ComKind ? m_language.message(48) : m_language.message(46)));
    }
    return up;
}

bool Session::connectSignTarget(const SignLinkTarget &t)
{
    return m_links.ConnectSign(t, false) == LinkOutcome::Connected;
}

bool Session::openDataServerPort()
{
    return m_dataServerFeed.listen();
}

void Session::setTransferRunning(bool running)
{
    m_transferRunning = running;
    if (!running)
        m_feedGate.released();
}

void Session::closeLinks()
{
    // The modem port stays open until the process ends.
    m_links.closeSignLinks();
    m_dataServer.close();
}

void Session::idleCloseTick()
{
    ++m_protocol.ComCloseCnt;
    // A command or feed waiting on the connection keeps it.
    if (m_protocol.ComCloseCnt > m_setup.ComCloseTotal && !m_protocol.linkBusy()) {
        m_protocol.ComCloseCnt = 0;
        m_links.closeTcp();
    }
}
