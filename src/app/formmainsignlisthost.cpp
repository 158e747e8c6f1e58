/*
 * Adapts the session, the reporter and the sign selector combo box to the sign list's host
 * interface. Settings are handed out as a copy filled from the setup, and only the last multi-sign
 * file is written back. Link work runs through the protocol's runner, which holds the link as a
 * command while the step runs. Status, log and message-box calls are passed on to the reporter
 * unchanged.
 */
#include "app/formmainsignlisthost.h"

#include "app/session.h"

#include <QComboBox>

SignListSettings FormMainSignListHost::signListSettings() const
{
    // The result is a snapshot, so later changes to the setup do not reach a copy already handed
    // out.
    const _STSetup &s = m_session.setup();
    SignListSettings out;
    out.programFolder = m_session.folders().ExeDir;
    out.LastMultiFile = s.LastMultiFile;
    out.LastSignBoardName = s.LastSignBoardName;
    out.Controler1 = s.Controler1;
    out.DTR1 = s.DTR1;
    out.RTS1 = s.RTS1;
    out.BrightR = {s.BrightR1, s.BrightR2, s.BrightR3, s.BrightR4};
    out.btTime = {s.btTime1, s.btTime2, s.btTime3, s.btTime4};
    out.PortUse2 = s.PortUse2;
    out.BaudRate2 = s.BaudRate2;
    out.Multi = s.Multi;
    return out;
}

void FormMainSignListHost::setLastMultiFile(const QString &fileName)
{
    m_session.setup().LastMultiFile = fileName;
}

void FormMainSignListHost::fillSignSelector(const QStringList &names, int selected)
{
    QComboBox *box = &m_cbSign;
    // While the combo box is refilled, the blocker stops it from sending index-change signals.
    const QSignalBlocker quiet(box);
    box->clear();
    box->addItems(names);
    box->setCurrentIndex(selected);
}

QString FormMainSignListHost::selectedSignName() const
{
    return m_cbSign.currentText();
}

bool FormMainSignListHost::linkFree()
{
    SignProtocol &p = m_session.protocol();
    // When the link is busy, the busy text goes to status panel 1 and the caller gets false.
    if (!p.linkBusy())
        return true;
    m_reporter.showStatus(p.linkBusyText(), 1);
    return false;
}

// Each step holds the link; nothing runs between the steps of the test.
bool FormMainSignListHost::connectSign(const SignLinkTarget &target)
{
    return m_session.protocol().runner().run(SignProtocol::HoldKind::Command, false,
                                             [&] { return m_session.connectSignTarget(target); });
}

void FormMainSignListHost::clearCancelFlag()
{
    m_session.protocol().setCancelFlag(false);
}

SignOutcome FormMainSignListHost::sendDataWait(const SignTarget &to, const QByteArray &data, Frames::Command command)
{
    SignProtocol &p = m_session.protocol();
    // The whole buffer is sent, with its length taken from data.size().
    return p.runner().run(SignProtocol::HoldKind::Command,
                          [&] { return p.SendDataWait(to, data, int(data.size()), command, false); });
}

const FLanguage &FormMainSignListHost::language() const
{
    return m_session.language();
}

void FormMainSignListHost::showStatus(const QString &text, int panel)
{
    m_reporter.showStatus(text, panel);
}

void FormMainSignListHost::addLogLine(const QString &prefix, const QString &text)
{
    m_reporter.addLogLine(prefix, text);
}

int FormMainSignListHost::showMessageBox(const MessageBoxRequest &request)
{
    return m_reporter.showMessageBox(request);
}
