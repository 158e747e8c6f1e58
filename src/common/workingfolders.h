#pragma once

#include <QString>

// The program folder and the working folders inside it. The program makes its
// folder the current folder, so every path but ExeDir is relative to it.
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

    explicit WorkingFolders(const QString &exeDir = QString());

    // Absolute path of a name inside the program folder.
    QString path(const QString &relative) const { return ExeDir + relative; }
    // Makes the folders that are missing; a failure shows later, where the folder is used.
    void make() const;
    // Completes or rolls back the saves a kill interrupted (sets of files, the
    // sign data folder) and removes what they left behind. Only while no save
    // can be running (the program holds its instance lock).
    void completeInterruptedSaves() const;
};
