/*
 * Takes the seam's answer when it has one, else runs a file dialog set up from the request.
 * Afterwards, a name to save that has no suffix gets the default one.
 */
#include "common/formfilechooser.h"

#include "common/keyboardback.h"

#include <QFileDialog>
#include <QFileInfo>

QString ChooseFileName(QWidget *owner, const ModalSeam::FileRequest &request, const QString &defaultSuffix)
{
    QString chosen;
    if (const std::optional<QString> answered = ModalSeam::answerFile(request)) {
        chosen = *answered;
    } else {
        QFileDialog dialog(owner, request.title, request.folder, request.filter);
        dialog.setAcceptMode(request.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
        if (!request.save)
            dialog.setFileMode(QFileDialog::ExistingFile);
        dialog.setDefaultSuffix(defaultSuffix);
        if (!request.suggestedName.isEmpty())
            dialog.selectFile(request.suggestedName);
        const KeyboardBack back;
        if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
            chosen = dialog.selectedFiles().constFirst();
    }
    // This also applies to seam answers, so saving "day" with suffix "log" gives "day.log"; names
    // to open are never changed.
    if (request.save && !chosen.isEmpty() && QFileInfo(chosen).suffix().isEmpty())
        chosen += QLatin1Char('.') + defaultSuffix;
    return chosen;
}
