#pragma once

#include "common/messageboxrequest.h"

#include <QString>

// How model code tells the user what happened: the main window implements it
// (status bar, log, message box); tests use a recording fake.
class Reporter
{
public:
    virtual ~Reporter() = default;

    // Text for a status bar panel (panel 1 is the one for progress and outcomes).
    virtual void showStatus(const QString &text, int panel = 1) = 0;
    // One log line (empty prefix, or a sign's name followed by " : ").
    virtual void addLogLine(const QString &prefix, const QString &text) = 0;
    // The program-wide message box; returns 6, 7, 2 or 0.
    virtual int showMessageBox(const MessageBoxRequest &request) = 0;
};
