#pragma once

#include "signlink/signlisthost.h"

class TFormMain;

// The main window as the sign list sees it: settings, the sign selector, the
// link and send-and-wait layer, captions and reports.
class FormMainSignListHost : public SignListHost
{
public:
    explicit FormMainSignListHost(TFormMain &main) : m_main(main) {}

    SignListSettings signListSettings() const override;
    void setLastMultiFile(const QString &fileName) override;
    void fillSignSelector(const QStringList &names, int selected) override;
    QString selectedSignName() const override;
    bool connectSign(const SignLinkTarget &target) override;
    void clearCancelFlag() override;
    bool sendDataWait(bool isLan, quint8 address, const QByteArray &data, char command) override;
    const FLanguage &language() const override;

    void showStatus(const QString &text, int panel = 1) override;
    void addLogLine(const QString &prefix, const QString &text) override;
    int showMessageBox(const MessageBoxRequest &request) override;

private:
    TFormMain &m_main;
};
