#pragma once

#include <QString>

#include <functional>

// Caption lookup of the protocol layer: key ("Message07") to text. The caller
// hands in the caption record's lookup; the built-in English texts serve when
// none is given.
using CaptionLookup = std::function<QString(const QString &key)>;

namespace ProtocolCaptions {
// The English default of a key the protocol layer shows, or "" for other keys.
QString builtInEnglish(const QString &key);
} // namespace ProtocolCaptions
