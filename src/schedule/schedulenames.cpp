#include "schedule/schedulenames.h"

#include "language/effectnames.h"
#include "language/flanguage.h"
#include "language/othernames.h"

int ScheduleNames::FindNameIndex(const QString &name, int list) const
{
    const QStringList *names = nullptr;
    int count = 0;
    switch (list) {
    case KindList: names = &FileTypeNames; count = EffectNaming::FileTypeCount; break;
    case EffectList: names = &EffectNames; count = EffectNaming::EffectCount; break;
    case DirList: names = &DirNames; count = EffectNaming::DirectionCount; break;
    default: return -1;
    }
    const int n = qMin(count, int(names->size()));
    for (int i = 0; i < n; ++i)
        if (names->at(i) == name)
            return i;
    return -1;
}

ScheduleNames ScheduleNames::from(const QStringList &fileTypeSettings, const FLanguage &language)
{
    ScheduleNames names;
    names.FileTypeNames = EffectNaming::fileTypeNames(fileTypeSettings);
    for (const QString &name : std::as_const(names.FileTypeNames))
        names.FileTypeHints << OtherNames::nameFor(name, language.isKorean());
    names.EffectNames = language.effectNames();
    names.DirNames = language.dirNames();
    names.NoEffect = language.text(Caption::NoEffect);
    return names;
}
