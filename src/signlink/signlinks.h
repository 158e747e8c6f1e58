#pragma once

#include "signlink/ddnsresolver.h"
#include "signlink/seriallink.h"
#include "signlink/tcplink.h"

#include <QObject>
#include <QString>

class FLanguage;
class Reporter;
class SignProtocol;
struct _STSetup;

// The three links to a sign, owned by the main window for the whole run: the
// sign's serial port, its TCP connection and the CDMA modem's serial port.
// They are registered with the protocol layer, which writes frames to them and
// parses what comes back.
class SignLinks : public QObject
{
    Q_OBJECT
public:
    // setup is read for Multi when reporting; language for the report texts.
    SignLinks(SignProtocol &protocol, Reporter &reporter, const FLanguage &language, const _STSetup &setup,
              QObject *parent = nullptr);
    ~SignLinks() override;

    SerialLink ComPort1;  // the sign's serial link
    TcpLink ClientSocket1; // the sign's TCP link
    SerialLink ComPort2;  // the CDMA modem

    // Address text of the A record of the last successful dynamic-DNS look-up.
    QString ResolvedIP;

    // (Re)opens the sign's link: link kind 0 the serial port, any other kind a
    // fresh TCP connection (host looked up by dynamic DNS when ddns). True when
    // the link is up. Reports only with verbose: in multi-sign mode as log lines
    // beginning with logPrefix, otherwise in the status bar or a message box.
    bool ConnectSign(quint8 linkKind, const QString &portName, quint8 baudIndex, quint8 dtrMode,
                     quint8 rtsMode, const QString &host, qint32 tcpPort, bool ddns, bool verbose,
                     const QString &logPrefix);
    // Closes both serial ports and opens the modem port (DTR and RTS always on;
    // dtrMode and rtsMode are not read). The outcome shows in ComPort2.isOpen().
    void OpenCDMAPort(const QString &portName, quint8 baudIndex, quint8 dtrMode, quint8 rtsMode, bool verbose,
                      const QString &logPrefix);

    // The look-up of a dynamic-DNS name with the system's first name server.
    DdnsResolver &resolver() { return m_resolver; }
    QString GetDnsServer() const { return m_resolver.GetDnsServer(); }

    // Sets the sign's serial port up from the settings indexes (not opened).
    void setupSignPort(const QString &portName, int baudIndex, int dtrMode, int rtsMode);
    // Sets the modem port up (not opened).
    void setupModemPort(const QString &portName, int baudIndex);
    // Opens a serial link; with report, notes once per run in the log that a
    // DTR or RTS mode had to fall back on this system.
    bool openSerial(SerialLink &link, bool report, const QString &logPrefix);

    // Closes every link (shut-down).
    void closeAll();

private:
    enum class Report { Status, Log, Box };
    void report(bool verbose, Report how, const QString &logPrefix, const QString &text);
    void showBox(const QString &message);
    bool multi() const;

    SignProtocol &m_protocol;
    Reporter &m_reporter;
    const FLanguage &m_language;
    const _STSetup &m_setup;
    DdnsResolver m_resolver;
    int m_fallbacksLogged = 0;
};
