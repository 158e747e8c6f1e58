#pragma once

#include <QString>

// The path with its extension replaced, or appended when its name has none
// (extension includes the dot: ".rbc", ".lag2"). Names written on other
// systems may separate folders with backslashes; a dot before the last
// separator is no extension.
QString withExtension(const QString &path, const QString &extension);

// The extension with its dot, in lower case ("" when the name has none).
QString lowerExtension(const QString &path);
