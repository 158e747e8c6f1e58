#pragma once

#include <QString>

// A file looked up by name: found (under the spelling it has on the disk),
// missing, or behind a folder that cannot be read. Such a folder may well
// hold the file, so it is never told as a missing file: the user is told
// which folder and why.
struct FoundFile {
    enum class State { Found, Missing, FolderUnreadable };

    State state = State::Missing;
    QString path;   // found: as spelt on the disk; otherwise the path asked for
    QString folder; // FolderUnreadable: the folder that cannot be read
    int error = 0;  // FolderUnreadable: the system's error number

    bool found() const { return state == State::Found; }
    bool folderUnreadable() const { return state == State::FolderUnreadable; }

    // "Data/Image cannot be read: Permission denied", the folder shown
    // relative to base (the program folder) when it lies inside it; empty
    // unless the folder cannot be read.
    QString folderText(bool korean, const QString &base = {}) const;
    // What a caller tells when the file could not be had: folderText, or
    // "name noFile" (its own words for a missing file).
    QString notFoundText(const QString &name, const QString &noFile, bool korean, const QString &base = {}) const;
};
