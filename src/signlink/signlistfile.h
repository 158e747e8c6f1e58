#pragma once

#include <QString>

class SignList;
class SignListHost;
struct SignListSettings;

// The sign list's file side: which list file is in use, loading and saving it
// with the user-facing reports, and the host's sign selector that follows the
// list. It needs no window, so the program can load the list at start-up and
// save it at exit without ever making the sign-list window.
class SignListFile
{
public:
    SignListFile(SignList &list, SignListHost &host);

    SignList &signList() { return m_list; }
    SignListHost &host() { return m_host; }

    // Start-up: loads the last sign-list file (or makes the default one-sign
    // table) and fills the sign selector, preferring the last sign's name.
    void loadAtStartUp();
    // Loads the setting's list file or makes the default table; remembers which
    // and why a named file did not load. True when the file loaded.
    bool loadLastOrDefault();
    // Replaces the list by the file's records; reports a missing or unreadable
    // file in the status bar. The sign selector follows the new list.
    bool load(const QString &fileName);
    // Writes the rows to the file and, on success, makes them the list the
    // program uses (the sign selector follows). On failure nothing changes
    // and the user is told why: a box for an empty cell; for a write error the
    // status bar, and when the caller takes no `reason` (a save the user asked
    // for) a box and a log line with the system's reason and what became of
    // the old file. `reason` gets the explanation for a caller that reports it.
    bool save(const QString &fileName, QString *reason = nullptr);
    // One default sign in the rows.
    void makeDefaultTable();
    // Fills the sign selector with the list's names, selecting `preferredName`
    // (or the first sign when it is not in the list).
    void fillSelector(const QString &preferredName);

    // What the exit save did.
    enum class ExitSave { Saved, KeptSiteFile, Failed };
    // Saves the list to `fixedFile` at exit, unless the list is the stand-in
    // default table and the file exists (the site's list stays as it is).
    // `reason` gets why a save failed.
    ExitSave saveAtExit(const QString &fixedFile, QString *reason = nullptr);

    // True while the list is the default table that stands in for a list file
    // that could not be loaded, and the user has not loaded or saved one since:
    // such a table must not be written over an existing list file.
    bool standsIn() const { return m_standIn; }
    // Why the last sign-list file did not load ("" when it did, or when it is
    // the usual file of a first start that does not exist yet).
    QString loadProblem() const { return m_loadProblem; }

    // Multi-sign mode: signs of the list whose replies cannot be told apart
    // (SignList::signsAnsweringAlike) are named once in a box and the log.
    void warnAnsweringAlike();

private:
    bool loadList(const QString &fileName);

    SignList &m_list;
    SignListHost &m_host;
    bool m_standIn = false;
    QString m_loadProblem;
    QString m_lastReason; // why the last list could not be read, for the messages
};
