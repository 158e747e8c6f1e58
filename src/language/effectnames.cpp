/*
 * Maps stored effect and direction numbers to display names and back, and assembles the schedule
 * grid's heading captions from the zone count. Each name list is first cut to its fixed count, so
 * extra entries in a language file are never shown or matched. gridHeaders turns the captions
 * chosen by gridHeaderCaptions into text through the given language.
 */
#include "language/effectnames.h"

#include "language/flanguage.h"

namespace EffectNaming {

namespace {

QString zoneName(int number, const QStringList &names, const QString &noEffect)
{
    if (number >= 0 && number < names.size())
        return names.at(number);
    // Numbers past the list but below 128 give UnknownName: with nine effect names, 9 to 127 give
    // "XXXX", while 200 gives the no-effect text.
    if (number >= 128 && number <= 255)
        return noEffect;
    return UnknownName;
}

quint8 zoneNumber(const QString &name, const QStringList &names)
{
    const qsizetype index = names.indexOf(name); // exact, letter case included
    // An index of 255 or more would be indistinguishable from NoValue, so it also yields NoValue;
    // the lists passed in are cut to 9 or 23 entries, so they never get that long.
    return (index >= 0 && index < NoValue) ? static_cast<quint8>(index) : NoValue;
}

} // namespace

QString effectName(int number, const QStringList &effectNames, const QString &noEffect)
{
    return zoneName(number, effectNames.mid(0, EffectCount), noEffect);
}

QString dirName(int number, const QStringList &dirNames, const QString &noEffect)
{
    return zoneName(number, dirNames.mid(0, DirectionCount), noEffect);
}

quint8 effectNumber(const QString &name, const QStringList &effectNames)
{
    return zoneNumber(name, effectNames.mid(0, EffectCount));
}

quint8 dirNumber(const QString &name, const QStringList &dirNames)
{
    return zoneNumber(name, dirNames.mid(0, DirectionCount));
}

QStringList fileTypeNames(const QStringList &fileTypeSettings)
{
    QStringList names = fileTypeSettings.mid(0, FileTypeCount);
    // Pads with empty names so that index n-1 exists for every setting FileTypen, even when fewer
    // settings were supplied.
    while (names.size() < FileTypeCount)
        names.append(QString());
    return names;
}

QList<Caption> gridHeaderCaptions(int formWidth, bool scheduleTime)
{
    QList<Caption> captions{Caption::FormMainGrid11, Caption::FormMainGrid1, Caption::FormMainGrid2,
                            Caption::FormMainGrid3};
    if (formWidth >= 2)
        captions << Caption::FormMainGrid4 << Caption::FormMainGrid5;
    if (formWidth >= 3)
        captions << Caption::FormMainGrid6 << Caption::FormMainGrid7;
    captions << Caption::FormMainGrid8 << Caption::FormMainGrid9;
    if (scheduleTime)
        captions << Caption::FormMainGrid10;
    return captions;
}

QStringList gridHeaders(const FLanguage &language, int formWidth, bool scheduleTime)
{
    QStringList headers;
    for (Caption caption : gridHeaderCaptions(formWidth, scheduleTime))
        headers.append(language.text(caption));
    return headers;
}

} // namespace EffectNaming
