/*
 * Turns stored effect and direction values into the text and number of a grid cell. Both text and
 * number use the same value ranges: a named value, the 128..255 no-effect band, or unknown.
 */
#include "schedule/effects.h"

#include "schedule/schedulecells.h"
#include "schedule/schedulenames.h"
#include "schedule/stschitem.h"

namespace Effects {

namespace {

QString zoneText(int value, const QStringList &names, int count, const QString &noEffect)
{
    // A value below count but past the end of the names list falls through the next test to
    // UnknownText.
    if (value >= 0 && value < count && value < names.size())
        return names.at(value);
    // Example: 200 shows the no-effect text; effect 9 (Cover) is at or past EffectCount and shows
    // UnknownText.
    if (value >= 128 && value <= 255)
        return noEffect;
    return ScheduleCells::UnknownText;
}

std::optional<int> zoneNumber(int value, int count)
{
    // The number ignores the names list, so a value the list is too short for still keeps its
    // number while its text is UnknownText.
    if (value >= 0 && value < count)
        return value;
    if (value >= 128 && value <= 255)
        return int(NoZone);
    return std::nullopt;
}

} // namespace

QString effectText(int value, const ScheduleNames &names)
{
    return zoneText(value, names.EffectNames, EffectCount, names.NoEffect);
}

QString dirText(int value, const ScheduleNames &names)
{
    return zoneText(value, names.DirNames, DirectionCount, names.NoEffect);
}

std::optional<int> effectNumber(int value)
{
    return zoneNumber(value, EffectCount);
}

std::optional<int> dirNumber(int value)
{
    return zoneNumber(value, DirectionCount);
}

} // namespace Effects
