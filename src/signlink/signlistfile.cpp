#include "signlink/signlistfile.h"

#include "common/messageboxrequest.h"
#include "language/filetexts.h"
#include "language/flanguage.h"
#include "platform/programfolder.h"
#include "platform/shownname.h"
#include "signlink/signlist.h"
#include "signlink/signlisthost.h"

#include <QDir>
#include <QFileInfo>

SignListFile::SignListFile(SignList &list, SignListHost &host) : m_list(list), m_host(host) {}

void SignListFile::loadAtStartUp()
{
    const SignListSettings settings = m_host.signListSettings();
    // The alike-signs warning is shown only when the last file really loaded, not for the default
    // table.
    if (loadLastOrDefault())
        warnAnsweringAlike();
    fillSelector(settings.LastSignBoardName);
}

void SignListFile::warnAnsweringAlike()
{
    if (m_host.signListSettings().Multi)
        SignList::warnAnsweringAlike(m_list.signsAnsweringAlike(m_host.language()), m_host, m_host.language());
}

void SignListFile::fillSelector(const QString &preferredName)
{
    const QStringList names = m_list.signNames();
    // A preferred name missing from the list selects the first sign; an empty list passes -1 to
    // the selector.
    int selected = names.indexOf(preferredName);
    if (selected < 0 && !names.isEmpty())
        selected = 0;
    m_host.fillSignSelector(names, selected);
}

bool SignListFile::loadList(const QString &fileName)
{
    const QString shortName = shownName(QFileInfo(fileName).fileName());
    QString reason;
    // Both failures are reported in the status bar. On an unreadable file, m_lastReason keeps the
    // reason in parentheses, or empty, for loadLastOrDefault to reuse.
    switch (m_list.load(fileName, &reason, m_host.language().isKorean())) {
    case SignList::LoadResult::Missing:
        m_host.showStatus(shortName + QLatin1Char(' ') + m_host.language().text(Caption::Message06), 1);
        return false;
    case SignList::LoadResult::Unreadable:
        m_lastReason = reason.isEmpty() ? QString() : QStringLiteral(" (") + reason + QLatin1Char(')');
        m_host.showStatus(shortName + QLatin1Char(' ') + m_host.language().text(Caption::Message31) + m_lastReason, 1);
        return false;
    case SignList::LoadResult::Ok:
        break;
    }
    return true;
}

bool SignListFile::load(const QString &fileName)
{
    if (!loadList(fileName))
        return false;
    warnAnsweringAlike();
    m_standIn = false;
    // The sign already selected stays selected when the new list still holds its name.
    fillSelector(m_host.selectedSignName());
    return true;
}

bool SignListFile::save(const QString &fileName, QString *reason)
{
    const FLanguage &language = m_host.language();
    QString error;
    FileProblem problem;
    switch (m_list.save(fileName, &error, &problem, language.isKorean())) {
    case SignList::SaveResult::EmptyCell: {
        const QString text = language.text(Caption::Message55);
        m_host.showMessageBox(oneButtonBox(text, language.text(Caption::MessageButton04)));
        // The box shows only the general message, while the returned reason also names the row and
        // column.
        if (reason)
            *reason = text + QStringLiteral(" (") + error + QLatin1Char(')');
        return false;
    }
    case SignList::SaveResult::WriteFailed: {
        const QString text = shownName(QFileInfo(fileName).fileName()) + QLatin1Char(' ') + language.text(Caption::Message32);
        const QString why = fileNotSavedText(problem, language, true);
        const QString line = text + QStringLiteral(" (") + why + QLatin1Char(')');
        // The status bar outlives any box: it says why, and what became of the file, too.
        m_host.showStatus(line, 1);
        if (reason) {
            *reason = line;
            return false;
        }
        // A save the user asked for: why, and what became of the old file,
        // where the user looks and in the log.
        m_host.addLogLine(QString(), line);
        m_host.showMessageBox(oneButtonBox(text + QStringLiteral("\r\n") + why, language.text(Caption::MessageButton04)));
        return false;
    }
    case SignList::SaveResult::Ok:
        break;
    }
    m_standIn = false;
    fillSelector(m_host.selectedSignName());
    return true;
}

void SignListFile::makeDefaultTable()
{
    m_list.makeDefaultTable();
}

bool SignListFile::loadLastOrDefault()
{
    const SignListSettings settings = m_host.signListSettings();
    const FoundFile found = ProgramFolder::locate(settings.LastMultiFile);
    const QString &file = found.path;
    // Both texts are cleared so they describe only this attempt; the function returns true only
    // when the last file really loaded.
    m_loadProblem.clear();
    m_lastReason.clear();
    if (found.folderUnreadable()) {
        // The list may well be there, the usual one too: not "missing".
        m_loadProblem = found.folderText(m_host.language().isKorean(), settings.programFolder);
        makeDefaultTable();
        m_standIn = true;
        return false;
    }
    // An existing but unreadable file fails inside loadList, which has already shown a status line
    // and set m_lastReason.
    if (!file.isEmpty() && QFileInfo::exists(file) && loadList(file)) {
        m_standIn = false;
        return true;
    }
    // The usual list of a first start does not exist yet: nothing to report.
    const QString usual = ProgramFolder::findCaseInsensitive(
        QDir(settings.programFolder).filePath(QStringLiteral("Sys/Lumor.Ssf")));
    const bool missing = file.isEmpty() || !QFileInfo::exists(file);
    // The only silent case is a missing file that is the usual list. Any other missing file gets
    // the Message06 text, and an unreadable one gets the Message31 text plus its reason.
    if (!file.isEmpty() && !(missing && QFileInfo(file).absoluteFilePath() == QFileInfo(usual).absoluteFilePath()))
        m_loadProblem = shownName(file) + QLatin1Char(' ')
                        + m_host.language().text(missing ? Caption::Message06 : Caption::Message31) + m_lastReason;
    makeDefaultTable();
    m_standIn = true;
    return false;
}

SignListFile::ExitSave SignListFile::saveAtExit(const QString &fixedFile, QString *reason)
{
    // A folder that cannot be read may hold the site's list, in any letter case.
    const FoundFile site = ProgramFolder::locate(fixedFile);
    if (m_standIn && (site.found() || site.folderUnreadable()))
        return ExitSave::KeptSiteFile;
    return save(fixedFile, reason) ? ExitSave::Saved : ExitSave::Failed;
}
