#pragma once

#include "common/messageboxrequest.h"
#include "common/notice.h"

#include <QString>

// How model code tells the user what happened: the main window implements it
// (status bar, log, message box); tests use a recording fake.
class Reporter
{
public:
    virtual ~Reporter() = default;

    // Text for a status bar panel (panel 1 is the one for progress and outcomes).
    virtual void showStatus(const QString &text, int panel = 1) = 0;
    // A notice the user must see (what the start-up could not do or left
    // alone, a log that is no longer saved). The window keeps it on the status
    // bar until the user clicks it away: the lines of panel 1 come and go
    // beside it, and a newer notice is added to its count, never in its
    // place. Without such a place, panel 1.
    virtual void showNotice(const Notice &notice) { showStatus(notice.text(), 1); }
    // One log line (empty prefix, or a sign's name followed by " : ").
    virtual void addLogLine(const QString &prefix, const QString &text) = 0;
    // The program-wide message box; returns 6, 7, 2 or 0.
    virtual int showMessageBox(const MessageBoxRequest &request) = 0;
};
