#pragma once

#include "common/messageboxrequest.h"

#include <QString>
#include <functional>
#include <optional>

// The one place where modal questions can be answered without a person: tests
// install answerers, and black-box runs set LUMOR_MODAL_ANSWERS (a comma list
// of message-box results used in order, e.g. "6,7"). When neither applies the
// caller shows its real dialog.
namespace ModalSeam {

using MessageAnswerer = std::function<int(const MessageBoxRequest &)>;
void setMessageAnswerer(MessageAnswerer answerer);
// The answer to a message box, when it is answered here.
std::optional<int> answerMessage(const MessageBoxRequest &request);

struct FileRequest {
    bool save = false;
    QString title;
    QString folder;
    QString filter;
    QString suggestedName;
};
using FileAnswerer = std::function<QString(const FileRequest &)>;
void setFileAnswerer(FileAnswerer answerer);
// The chosen file name (empty = cancelled), when it is answered here.
std::optional<QString> answerFile(const FileRequest &request);

// From here on nobody is there to answer (a signal or the end of the desktop
// session ends the program): every message box is answered "closed" and
// every file choice cancelled at once, and editors close without asking.
void beginUnattendedShutdown();
bool unattendedShutdown();

// Removes every answerer (and forgets the environment's queue and a shut-down).
void reset();

} // namespace ModalSeam
