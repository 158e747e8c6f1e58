#pragma once

#include "platform/atomicfile.h"

#include <QString>

#include <cerrno>

// While it lives, every rename that would put a file under path fails with
// EIO, as a disk that refuses the step does: a save of a set with that file
// cannot go in.
class FailingRename
{
public:
    explicit FailingRename(const QString &path)
    {
        setDiskFault([path](DiskStep step, const QString &at) { return step == DiskStep::Rename && at == path ? EIO : 0; });
    }
    ~FailingRename() { setDiskFault(nullptr); }
    FailingRename(const FailingRename &) = delete;
    FailingRename &operator=(const FailingRename &) = delete;
};
