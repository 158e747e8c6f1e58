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

// Removes every answerer (and forgets the environment's queue).
void reset();

} // namespace ModalSeam
