#pragma once

#include <QString>

class FLanguage;

// The system's words for an error number in the language in use: the common
// numbers have Korean words of their own; the others, and every number in
// English, are the system's words.
QString systemErrorText(int code, const FLanguage &language);
