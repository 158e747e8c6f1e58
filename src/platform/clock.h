#pragma once

#include <QDateTime>
#include <functional>

// The program's source of the current date and time. Tests replace it so
// date-dependent results (log names, default stamps, parameter blocks) are fixed.
namespace Clock {

QDateTime now();

// Replaces the clock until reset() (an empty function restores the system clock).
void setOverride(std::function<QDateTime()> source);
inline void reset() { setOverride({}); }

} // namespace Clock
