#pragma once

#include "common/modalseam.h"

#include <QString>

class QWidget;

// Asks for a file name to open or save: the modal seam answers when a test or
// an unattended run has set it up, the file dialog otherwise. Empty when
// cancelled. A name to save without an extension gets defaultSuffix.
QString ChooseFileName(QWidget *owner, const ModalSeam::FileRequest &request, const QString &defaultSuffix);
