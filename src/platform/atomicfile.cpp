#include "platform/atomicfile.h"

#include <QSaveFile>

bool writeFileAtomically(const QString &path, const QByteArray &bytes, QString *error)
{
    QSaveFile file(path);
    auto fail = [&] {
        if (error)
            *error = file.errorString();
        return false;
    };
    if (!file.open(QIODevice::WriteOnly))
        return fail();
    // commit() alone does not notice a short write (disk full, size limit) and
    // would put a cut file in place, so the flush and the size are checked first.
    if (file.write(bytes) != bytes.size() || !file.flush() || file.size() != bytes.size()) {
        fail();
        file.cancelWriting();
        return false;
    }
    return file.commit() || fail();
}
