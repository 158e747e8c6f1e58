#pragma once

#include <QString>

// The text without the blanks and control characters at its end (leading ones
// stay): how typed fields and record texts are compared and stored.
QString trimRight(const QString &text);
