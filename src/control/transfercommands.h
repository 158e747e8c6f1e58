#pragma once

#include "schedule/signdatatransfer.h"

#include <QString>
#include <functional>

class FLanguage;
class Reporter;
class Schedule;
class ScheduleCommands;
class SignLinks;
class SignList;
class SignProtocol;
struct _STSchItem;
struct _STSetup;

// The two transfer buttons: the schedule transfer and the animation transfer.
// One request makes sure the schedule is saved, builds the sign data, lets the
// user pick the animations to send, reaches the sign, readies its display,
// runs the block transfer, returns the display to normal and notes the
// schedule in the sign's record when the transfer was complete. The window's
// part goes through the seams.
class TransferCommands
{
public:
    enum class Kind { Schedule, Animation };

    struct Seams {
        // The animation choice (options dialog): 6 when sent with OK, 2 on cancel.
        std::function<int(_STSchItem *records, int count)> chooseAnimations;
        // Board view ends before a transfer.
        std::function<void()> leaveBoardView;
        // While busy, the window holds every other command; when it is given
        // back, the transfer buttons stay off if keepTransferOff.
        std::function<void(bool busy, bool keepTransferOff)> setBusy;
        // The progress dialog goes at the end of a request.
        std::function<void()> closeProgress;
    };

    TransferCommands(Schedule &schedule, ScheduleCommands &commands, SignDataTransfer &transfer,
                     SignProtocol &protocol, SignLinks &links, SignList &signs, _STSetup &setup);

    Seams seams;

    // The click of a transfer button; signIndex is the sign selector's index
    // (multi-sign mode). The outcome of the block transfer, when one ran.
    std::optional<SignDataTransfer::Result> run(Kind kind, int signIndex);
    bool running() const { return m_running; }
    // The program is going: a running transfer stops and the sign gets no
    // closing command.
    void abandon();

private:
    bool chooseFile(Kind kind, QString &file);
    void noteSchedule(int record, Kind kind, const QString &file);
    Reporter &reporter() const;
    const FLanguage &language() const;
    QString text(const char *english, const char *korean) const;

    Schedule &m_schedule;
    ScheduleCommands &m_commands;
    SignDataTransfer &m_transfer;
    SignProtocol &m_protocol;
    SignLinks &m_links;
    SignList &m_signs;
    _STSetup &m_setup;
    bool m_running = false;
    bool m_abandoned = false;
};
