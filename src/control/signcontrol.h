#pragma once

#include "control/targetsign.h"

#include <QList>
#include <QString>

#include <array>
#include <functional>

class FLanguage;
class Reporter;
class SignLinks;
class SignList;
class SignProtocol;
struct _STParam;
struct _STSetup;

// What the control commands work on: the run's settings, sign list, links,
// send-and-wait layer, reports, captions and the parameter block.
struct ControlContext {
    _STSetup &setup;
    const SignList &signs;
    SignLinks &links;
    SignProtocol &protocol;
    Reporter &reporter;
    const FLanguage &language;
    _STParam &param;
    QString paramPath; // the parameter block file in SD_Memory
};

// What the reset does to the preview when it has sent its command; the main
// window answers it with its preview and board-view buttons.
class ResetPreviewHooks
{
public:
    virtual ~ResetPreviewHooks() = default;
    virtual void endBoardView() = 0;     // a pressed board-view button is released
    virtual void stopPreview() = 0;      // a pressed preview button is released
    virtual void enableEditPanels() = 0; // the edit and view panels are enabled
};

// Values of the brightness group as the control dialog shows them.
struct BrightInput {
    std::array<int, 4> red{};   // band levels 0..255
    std::array<int, 4> green{}; // the hidden second levels
    std::array<QString, 4> times; // band start hours as typed
    bool autoMode = false;
    int cdsMin = 0;
    int cdsMax = 0;
    int brightLow = 0;
    int brightHigh = 0;
    QString effectSpeed;
};

// One row of the on/off times: hour on the 12-hour clock, AM (0) or PM (1), minute.
struct OnOffRow {
    QString hour;
    int amPm = 0;
    QString minute;
};

// The control commands: power, clock, reset and bell of the main window, and
// the operations of the control, on/off time, board size and PLC dialogs. Each
// chooses its sign (the index is the record chosen in the operation's sign box,
// read in multi-sign mode only), connects, sends, waits and logs, holding the
// link from start to end; one started while another command holds it does
// nothing but say so in the status bar.
class SignControl
{
public:
    explicit SignControl(const ControlContext &context);

    // Called with true once the sign is chosen and with false when the
    // operation ends; a dialog disables itself meanwhile.
    void setBusyHook(std::function<void(bool)> hook) { m_busy = std::move(hook); }

    // --- main window buttons ---
    void PowerLEDOn(int index);
    void PowerLEDOff(int index);
    void SyncLED(int index);
    void Reset(int index, ResetPreviewHooks &hooks);
    // The bell. pickSigns lets the user tick the signs (true on OK).
    void Sound(int soundIndex, int secondsIndex, const std::function<bool()> &pickSigns);

    // --- control dialog ---
    // Screen test: 'E' 2, then 'B' with the colour of the item (none: nothing).
    void ScreenTest(int index, int item);
    // Every sign that got the screen test is put back to normal display. False
    // when another command holds the link: the signs are named in the log and
    // the status bar and stay on the list.
    bool RestoreTestedSigns();
    void ReadSensor(int index);
    // The hidden address change; Controler1 follows only an answered 'C'.
    // False when a field is not a hexadecimal byte (with a notice).
    bool ChangeAddress(const QString &current, const QString &next);
    // OK: stores Reverse, 'E' 1 to the configured sign, and normal display for
    // every tested sign. False, with nothing sent or stored, when another
    // command holds the link.
    bool Confirm(bool reverse);
    // The brightness apply. False (with a notice, nothing stored) when a band
    // hour is not 0 to 23.
    bool ApplyBright(int index, const BrightInput &input);

    // --- on/off times ---
    // Checks both rows (with a notice; false, nothing stored when one is bad),
    // then stores the power setting and the times.
    bool StoreOnOffTimes(bool powerBoot, const OnOffRow &on, const OnOffRow &off);
    // Sends 'F' with the week mask and the stored times; on an answer the week
    // mask is kept and bytes 2 to 6 of the parameter block are rewritten.
    bool SendOnOffTime(int index, quint8 weekMask);
    // The OK of the on/off dialog: StoreOnOffTimes, then SendOnOffTime; a
    // sign that refuses the times leaves the settings as they were.
    bool ApplyOnOffTimes(int index, bool powerBoot, const OnOffRow &on, const OnOffRow &off, quint8 weekMask);

    // --- program settings ---
    // False (with a notice, nothing stored) when the size is refused or no
    // sign is chosen; otherwise the size is stored, whatever the sign said.
    bool SendBoardSize(int index, int width, int height, bool programOnly);
    void SendDisplayType(int index, int entry);

    // --- PLC ---
    // False with a notice when a field is not hexadecimal; nothing stored then.
    bool SendPlc(int index, const std::array<QString, 5> &addr, const std::array<QString, 5> &len);

    TargetSign &target() { return m_target; }

private:
    class BusyScope;
    bool korean() const;
    // The wait after a frame sent without waiting, and how it ended.
    SignOutcome waitLikeSender();
    // Chooses and connects the sign of a power command. A CDMA sign is switched
    // here by one SMS and its wait; true when the framed commands are to follow.
    bool startPower(int index, bool on, SignTarget &t);
    // Rewrites some bytes of the parameter block file; a failed write is
    // logged and shown with the file's name and the reason.
    void patchParam(const std::function<void(_STParam &)> &patch);
    // The operation's failure text: LogMessage failMessage, or in multi-sign
    // mode multiFail when given.
    QString failText(const SignTarget &t, int failMessage, const QString &multiFail) const;
    // True when the frame was refused (NAK); the refusal is then logged with
    // the operation's failure text, the sign and why.
    bool refused(const SignTarget &t, const SignOutcome &o, int failMessage, const QString &multiFail);
    bool refused(const SignTarget &t, const SignOutcome &o, const QString &failure);
    // How a frame ended: okText in the log when the sign took it, else the
    // failure, the sign and why in the log and the status bar.
    void logEnd(const SignTarget &t, const SignOutcome &o, const QString &okText, const QString &failure);
    // A frame of the configured sign that was not taken: as logEnd's failure,
    // but a cancel says nothing.
    void reportSilence(const SignTarget &t, const SignOutcome &o, const QString &failure);
    bool sendOnOffTime(int index, quint8 weekMask);
    void restoreTested();

    ControlContext m_ctx;
    TargetSign m_target;
    // The last on/off times were refused by the sign (not merely unanswered).
    bool m_onOffRefused = false;
    std::function<void(bool)> m_busy;
    QList<SignTarget> m_testedSigns;
};
