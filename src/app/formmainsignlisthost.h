#pragma once

#include "signlink/signlisthost.h"

class QComboBox;
class Session;

// The main window and its session as the sign list sees them: settings, the sign selector, the
// link and send-and-wait layer, captions and reports.
class FormMainSignListHost : public SignListHost
{
public:
    FormMainSignListHost(Session &session, Reporter &reporter, QComboBox &signSelector)
        : m_session(session), m_reporter(reporter), m_cbSign(signSelector)
    {
    }

    SignListSettings signListSettings() const override;
    void setLastMultiFile(const QString &fileName) override;
    void fillSignSelector(const QStringList &names, int selected) override;
    QString selectedSignName() const override;
    bool linkFree() override;
    bool connectSign(const SignLinkTarget &target) override;
    void clearCancelFlag() override;
    SignOutcome sendDataWait(const SignTarget &to, const QByteArray &data, Frames::Command command) override;
    const FLanguage &language() const override;

    void showStatus(const QString &text, int panel = 1) override;
    void addLogLine(const QString &prefix, const QString &text) override;
    int showMessageBox(const MessageBoxRequest &request) override;

private:
    Session &m_session;
    Reporter &m_reporter;
    QComboBox &m_cbSign;
};
