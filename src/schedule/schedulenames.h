#pragma once

#include <QString>
#include <QStringList>

class FLanguage;

// The kind, effect and direction names of the current language, by which the
// schedule grid shows a record and by which a cell text is turned back into a
// value. A name's index is its FileType, EffectType or DirType value.
struct ScheduleNames {
    QStringList FileTypeNames; // 25: settings FileType1..FileType25
    QStringList FileTypeHints; // each kind name in the language in use, where the settings hold it in the other
    QStringList EffectNames;   // 9: EffectType1..EffectType9
    QStringList DirNames;      // 23: DirType1..DirType23
    QString NoEffect;          // text of a zone a row does not use

    enum List { KindList = 1, EffectList = 2, DirList = 3 };

    // Lowest index whose name equals `name` exactly (case and blanks count),
    // or -1. Any other list value gives -1.
    int FindNameIndex(const QString &name, int list) const;

    // The lists from the settings' kind names and the caption record.
    static ScheduleNames from(const QStringList &fileTypeSettings, const FLanguage &language);
};
