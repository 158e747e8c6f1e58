#pragma once

#include "common/modalseam.h"

#include <QString>
#include <QStringList>

class QWidget;

// The standard boxes and file dialogs of the content editors, each answered by
// the modal seam when a test or an unattended run has set it up.
namespace EditorDialogs {

enum class Buttons { Ok, YesNo, YesNoCancel };

// Returns MbFirst for OK or Yes, MbSecond for No, MbThird for Cancel (a box
// closed by its title bar counts as Cancel, or No where there is no Cancel).
int ask(QWidget *owner, const QString &title, const QString &text, Buttons buttons);

// A box with an OK button.
void inform(QWidget *owner, const QString &text, const QString &title = QString());

// Chosen files (empty when cancelled). With several, the seam's answer holds
// one name a line. A name to save without an extension gets defaultSuffix; the
// dialog does not ask about overwriting: the caller does.
QStringList chooseFiles(QWidget *owner, const ModalSeam::FileRequest &request, const QString &defaultSuffix,
                        bool several = false);

} // namespace EditorDialogs
