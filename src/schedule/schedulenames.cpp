/*
 * Fills and searches the language-dependent name lists that the grid shows. from builds the lists
 * from the settings' kind names and the language record, and FindNameIndex turns a shown name back
 * into its index in one of them.
 */
#include "schedule/schedulenames.h"

#include "language/flanguage.h"
#include "language/othernames.h"
#include "schedule/effects.h"
#include "schedule/stschitem.h"

int ScheduleNames::FindNameIndex(const QString &name, int list) const
{
    const QStringList *names = nullptr;
    int count = 0;
    switch (list) {
    case KindList: names = &FileTypeNames; count = FileTypeKindCount; break;
    case EffectList: names = &EffectNames; count = Effects::EffectCount; break;
    case DirList: names = &DirNames; count = Effects::DirectionCount; break;
    default: return -1;
    }
    // The search is bounded by both the fixed count and the list length: names past the count
    // never match, and a short list is never read past its end.
    const int n = qMin(count, int(names->size()));
    for (int i = 0; i < n; ++i)
        if (names->at(i) == name)
            return i;
    return -1;
}

ScheduleNames ScheduleNames::from(const QStringList &fileTypeSettings, const FLanguage &language)
{
    ScheduleNames names;
    // Exactly one name a kind: a missing setting gives an empty name, extra ones are ignored.
    names.FileTypeNames = fileTypeSettings.mid(0, FileTypeKindCount);
    while (names.FileTypeNames.size() < FileTypeKindCount)
        names.FileTypeNames.append(QString());
    for (const QString &name : std::as_const(names.FileTypeNames))
        names.FileTypeHints << OtherNames::nameFor(name, language.isKorean());
    names.EffectNames = language.effectNames();
    names.DirNames = language.dirNames();
    names.NoEffect = language.text(Caption::NoEffect);
    return names;
}
