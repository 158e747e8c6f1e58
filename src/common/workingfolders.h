#pragma once

#include "common/notice.h"
#include "platform/systemerror.h"

#include <QList>
#include <QString>
#include <QStringList>

// The program folder and the working folders inside it. The program makes its
// folder the current folder, so every path but ExeDir is relative to it.
// A folder copied over from an older installation may spell them in other
// letters (DATA/TEXT): the folders there are used as they are spelt.
struct WorkingFolders {
    QString ExeDir;                                  // absolute, ends with '/'
    QString DataDir = QStringLiteral("Data/");
    QString TextDir = QStringLiteral("Data/Text");
    QString ImageDir = QStringLiteral("Data/Image");
    QString SchDir = QStringLiteral("Data/Sch");
    QString MovieDir = QStringLiteral("Data/Movie");
    QString SysDir = QStringLiteral("Sys");
    QString SkinDir = QStringLiteral("Sys/Skin");
    QString SDMemoryDir = QStringLiteral("SD_Memory");
    QString LogDir = QStringLiteral("Log");

    // Takes each folder's name as the program folder spells it.
    explicit WorkingFolders(const QString &exeDir = QString());

    // Absolute path of a name inside the program folder: a file or folder
    // there whose name differs only in letter case is the one meant.
    QString path(const QString &relative) const;
    // The working folders that are something else under their name (a file,
    // a FIFO, a link to nothing, ...): nothing can go into them. One each,
    // naming the folder and what it is, its path apart.
    QList<NoticeItem> notFolders(bool korean) const;
    // Makes the folders that are missing; a failure shows later, where the folder is used.
    void make() const;
    // Completes or rolls back the saves a kill interrupted (sets of files, the
    // sign data among them: only journals this program could have written)
    // and removes what they left behind: only names the program makes, a link
    // as a link. Only while no save can be running (the program holds its
    // instance lock). Returns what could not be done or was left alone, one
    // line each, for the log; *removed gets what was completed, rolled back or
    // removed, naming the set or file.
    QList<FileProblem> completeInterruptedSaves(QList<FileProblem> *removed) const;
    // The same, in English.
    QStringList completeInterruptedSaves(QStringList *removed = nullptr) const;
};
