#pragma once

#include "signlink/ddnsresolver.h"
#include "signlink/linkidentity.h"
#include "signlink/seriallink.h"
#include "signlink/signlinktarget.h"
#include "signlink/tcplink.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

class FLanguage;
class Reporter;
class SignList;
class SignProtocol;
struct _STSetup;

// The three links to a sign, owned for the whole run: the sign's serial port,
// its TCP connection and the CDMA modem's serial port. This is the one place
// that opens and closes them; each open says how it ended. The links are
// registered with the protocol layer, which writes frames to them and parses
// what comes back.
class SignLinks : public QObject
{
    Q_OBJECT
public:
    // setup is read for Multi when reporting; language for the report texts.
    SignLinks(SignProtocol &protocol, Reporter &reporter, const FLanguage &language, const _STSetup &setup,
              QObject *parent = nullptr);
    ~SignLinks() override;

    // The links, to look at.
    const SerialLink &ComPort1() const { return m_comPort1; }     // the sign's serial link
    const TcpLink &ClientSocket1() const { return m_clientSocket1; } // the sign's TCP link
    const SerialLink &ComPort2() const { return m_comPort2; }     // the CDMA modem

    // The send-and-wait layer the links are registered with (its runner keeps
    // a link from being reopened under a running command).
    SignProtocol &protocol() { return m_protocol; }

    // Address text of the A record of the last successful dynamic-DNS look-up.
    const QString &ResolvedIP() const { return m_resolvedIP; }

    // --- opening, without a word to the user ---
    // Closes the sign's serial port, sets it up from the target and opens it.
    // With noteFallbacks, a DTR or RTS mode this system cannot give is noted
    // once per run as a log line with the target's prefix.
    LinkResult openSerial(const SignLinkTarget &target, bool noteFallbacks);
    // Closes the TCP connection and makes a fresh one: the host is looked up
    // first when ddns, then the connection gets the whole wait of 100 slices
    // (cut short only by a reply or a cancel). The serial ports stay as they are.
    LinkResult openTcp(const SignLinkTarget &target);
    // Closes both serial ports and opens the modem port (DTR and RTS always
    // on; the modem's rate table falls back on 9600). The TCP link stays.
    LinkResult openModem(const SignLinkTarget &target, bool noteFallbacks);

    void closeSerial();
    void closeTcp();
    void closeModem();
    // The sign's serial port and TCP connection; the modem port stays open.
    void closeSignLinks();

    // --- the operations that also report ---
    // (Re)opens the sign's link: the serial port for a serial target, a fresh
    // TCP connection for any other kind. With verbose the outcome is reported:
    // in multi-sign mode as log lines beginning with the target's prefix,
    // otherwise in the status bar or a message box. A failed look-up also
    // forgets the last resolved address. The result says why a link did not
    // come up; a caller in multi-sign mode words its own failure with it.
    LinkResult ConnectSign(const SignLinkTarget &target, bool verbose);
    // openModem, reported like ConnectSign's serial path but without the rate.
    LinkResult OpenCDMAPort(const SignLinkTarget &target, bool verbose);

    // The sign list of multi-sign mode: a reply naming another listed sign
    // that shares the opened link answers nothing sent to this one.
    void setSignList(const SignList *signs) { m_signs = signs; }

    // The line the target's link is: its serial device, or its endpoint (a
    // dynamic-DNS name by the address its last look-up found).
    LinkIdentity identityOf(const SignLinkTarget &target) const;

    // The look-up of a dynamic-DNS name with the system's first name server.
    DdnsResolver &resolver() { return m_resolver; }
    QString GetDnsServer() const { return m_resolver.GetDnsServer(); }

private:
    enum class Report { Status, Log, Box };
    void report(bool verbose, Report how, const QString &logPrefix, const QString &text);
    bool multi() const;
    LinkResult openSerialLink(SerialLink &link, bool noteFallbacks, const QString &logPrefix);
    void clearWaitFlags();
    // Addresses of the listed signs other than the target that share its
    // serial port or its host and port, without the target's own address;
    // none outside multi-sign mode.
    QList<quint8> otherSignAddresses(const SignLinkTarget &target) const;

    SignProtocol &m_protocol;
    Reporter &m_reporter;
    const FLanguage &m_language;
    const _STSetup &m_setup;
    const SignList *m_signs = nullptr;
    SerialLink m_comPort1;
    TcpLink m_clientSocket1;
    SerialLink m_comPort2;
    QString m_resolvedIP;
    // Dynamic-DNS names (lower case) and the address each was last looked up to.
    QHash<QString, QString> m_resolvedNames;
    DdnsResolver m_resolver;
    int m_fallbacksLogged = 0;
};
