#pragma once

#include "common/reporter.h"
#include "language/flanguage.h"
#include "signlink/frames.h"
#include "signlink/signlinktarget.h"
#include "signlink/signoutcome.h"
#include "signlink/signtarget.h"

#include <QByteArray>
#include <QSerialPortInfo>
#include <QString>
#include <QStringList>
#include <array>

// The settings the sign list reads (taken from the program's settings record).
struct SignListSettings {
    QString programFolder;         // ExeDir, with or without a trailing '/'
    QString LastMultiFile;
    QString LastSignBoardName;
    quint8 Controler1 = 0;         // address of LAN and CDMA signs in the connection test
    int DTR1 = 0;
    int RTS1 = 0;
    std::array<int, 4> BrightR{200, 200, 200, 200};
    std::array<QString, 4> btTime{QStringLiteral("6"), QStringLiteral("12"), QStringLiteral("18"), QStringLiteral("24")};
    QString PortUse2;              // the CDMA modem's port
    int BaudRate2 = 2;             // the CDMA modem's baud index
    bool Multi = false;            // multi-sign mode: the list's signs are the ones commands go to
};

// What the sign list needs from the main window: settings, the sign selector,
// the link and send-and-wait layer, captions and the user-facing reports.
// The main window implements it; tests use a fake.
class SignListHost : public Reporter
{
public:
    ~SignListHost() override = default;

    virtual SignListSettings signListSettings() const = 0;
    virtual void setLastMultiFile(const QString &fileName) = 0;

    // Replaces the items of the sign selector and selects one (-1: none).
    virtual void fillSignSelector(const QStringList &names, int selected) = 0;
    // The name the sign selector shows now (kept across a refill).
    virtual QString selectedSignName() const = 0;

    // False, with the reason in the status bar, while another command holds
    // the sign link: the connection test does not start then.
    virtual bool linkFree() { return true; }
    // Opens the link to a sign, without reporting the outcome itself.
    virtual bool connectSign(const SignLinkTarget &target) = 0;
    // Clears the cancel flag of the send-and-wait layer.
    virtual void clearCancelFlag() = 0;
    // Sends a data command and waits for the answer, with no error message.
    virtual SignOutcome sendDataWait(const SignTarget &to, const QByteArray &data, Frames::Command command) = 0;

    // The caption record of the current language.
    virtual const FLanguage &language() const = 0;

    // Serial port names the serial link accepts.
    virtual QStringList serialPortNames() const
    {
        QStringList names;
        for (const QSerialPortInfo &info : QSerialPortInfo::availablePorts())
            names << info.portName();
        names.sort();
        return names;
    }
};
