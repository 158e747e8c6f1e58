/*
 * Shows the editors' boxes and file dialogs, asking ModalSeam first each time and building a real
 * QMessageBox or QFileDialog only when it gives no answer. ask maps the real box's buttons to
 * MbFirst, MbSecond and MbThird; chooseFiles applies the same extension rule to seam and dialog
 * answers alike.
 */
#include "content/editordialogs.h"

#include "common/keyboardback.h"
#include "common/messageboxrequest.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>

namespace EditorDialogs {

int ask(QWidget *owner, const QString &title, const QString &text, Buttons buttons)
{
    MessageBoxRequest request;
    request.text = text;
    request.caption = title;
    request.buttons = buttons == Buttons::Ok ? 1 : buttons == Buttons::YesNo ? 2 : 3;
    request.button1 = buttons == Buttons::Ok ? QStringLiteral("OK") : QStringLiteral("Yes");
    if (buttons != Buttons::Ok)
        request.button2 = QStringLiteral("No");
    if (buttons == Buttons::YesNoCancel)
        request.button3 = QStringLiteral("Cancel");
    // The seam sees the text's size: "Save?\nNow" gives 9 characters and 2 lines.
    request.chars = int(text.size());
    request.lines = int(text.count(QLatin1Char('\n'))) + 1;
    // A seam answer is returned as it is, with no mapping.
    if (const std::optional<int> answered = ModalSeam::answerMessage(request))
        return *answered;

    // Only the real box trims the text; the seam got it untrimmed.
    QMessageBox box(buttons == Buttons::Ok ? QMessageBox::Information : QMessageBox::Question, title, text.trimmed(),
                    QMessageBox::NoButton, owner);
    box.setTextFormat(Qt::PlainText);
    switch (buttons) {
    case Buttons::Ok:
        box.setStandardButtons(QMessageBox::Ok);
        break;
    case Buttons::YesNo:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        break;
    case Buttons::YesNoCancel:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        break;
    }
    switch (box.exec()) {
    case QMessageBox::Ok:
    case QMessageBox::Yes:
        return MbFirst;
    case QMessageBox::No:
        return MbSecond;
    default:
        // Any other result, such as a box closed without a button, counts as MbSecond for Yes/No
        // and as MbThird otherwise.
        return buttons == Buttons::YesNo ? MbSecond : MbThird;
    }
}

void inform(QWidget *owner, const QString &text, const QString &title)
{
    ask(owner, title, text, Buttons::Ok);
}

QStringList chooseFiles(QWidget *owner, const ModalSeam::FileRequest &request, const QString &defaultSuffix,
                        bool several)
{
    QStringList chosen;
    if (const std::optional<QString> answered = ModalSeam::answerFile(request)) {
        // One name a line, empty lines dropped; only the first is kept when several is false.
        chosen = answered->split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        if (!several && chosen.size() > 1)
            chosen = chosen.mid(0, 1);
    } else {
        QFileDialog dialog(owner, request.title, request.folder, request.filter);
        dialog.setAcceptMode(request.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
        if (!request.save)
            dialog.setFileMode(several ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
        dialog.setOption(QFileDialog::DontConfirmOverwrite);
        dialog.setDefaultSuffix(defaultSuffix);
        if (!request.suggestedName.isEmpty())
            dialog.selectFile(request.suggestedName);
        const KeyboardBack back;
        if (dialog.exec() == QDialog::Accepted)
            chosen = dialog.selectedFiles();
    }
    if (request.save) {
        for (QString &name : chosen) {
            // An extension is added only where there is none: "plan" becomes "plan.cdm", while
            // "plan.txt" stays.
            if (QFileInfo(name).suffix().isEmpty())
                name += QLatin1Char('.') + defaultSuffix;
        }
    }
    return chosen;
}

} // namespace EditorDialogs
