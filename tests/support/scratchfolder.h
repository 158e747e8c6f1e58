#pragma once

#include <QString>
#include <QTemporaryDir>

// A fresh, empty program folder for one test, removed with it. The program
// makes its folder the current one, so the destructor moves the current folder
// back out: the next test does not start inside a removed folder.
class ScratchFolder
{
public:
    ScratchFolder();
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder &) = delete;
    ScratchFolder &operator=(const ScratchFolder &) = delete;

    bool isValid() const { return m_dir.isValid(); }
    // The folder with a trailing '/', as the program keeps its folder.
    const QString &path() const { return m_path; }
    // A path inside the folder.
    QString filePath(const QString &relative) const { return m_path + relative; }

private:
    QTemporaryDir m_dir;
    QString m_path;
};
