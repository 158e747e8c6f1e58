#pragma once

#include <QString>

// A window that can hold changes not yet in a file. At an unattended shut-down
// the program closes it without asking and logs what was left unsaved.
class UnsavedWork
{
public:
    virtual ~UnsavedWork() = default;
    // What holds unsaved changes, as the log names it ("text Week.lag");
    // empty when everything is saved.
    virtual QString unsavedWork() const = 0;
};
