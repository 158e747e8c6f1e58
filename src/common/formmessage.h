#pragma once

#include "common/messageboxrequest.h"

#include <QDialog>
#include <QString>

class QLabel;
class QPushButton;

// Title of the box when the caller passes none (the built-in Korean text).
inline const QString DefaultMessageCaption = QStringLiteral("메세지 창");

// The program-wide message box: a centred text and one to three buttons.
// Tag holds the answer: 6, 7 or 2 for the buttons, 0 while none was pressed.
class TFormMessage : public QDialog
{
    Q_OBJECT
public:
    explicit TFormMessage(QWidget *owner = nullptr);

    // Fills and sizes the box from the request.
    void setup(const MessageBoxRequest &request, const QString &caption);

    int Tag = 0;

    QLabel *laMessage = nullptr;
    QPushButton *btnYes = nullptr;
    QPushButton *btnNo = nullptr;
    QPushButton *btnCancel = nullptr;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void btnYesClick();
    void btnNoClick();
    void btnCancelClick();
    void answer(int value);
};

// Shows the box modally (or lets the modal seam answer it) and returns 6, 7, 2,
// or 0 when the box was closed by its title bar. Calls may nest: each call
// reads the answer of its own box.
int ShowMessageBox(QWidget *owner, const MessageBoxRequest &request,
                   const QString &caption = DefaultMessageCaption);
