#pragma once

#include <QString>

#include <cerrno>

// The system's words for an error number (by default the last call's), as the
// log and the messages quote them.
QString systemError(int code = errno);
