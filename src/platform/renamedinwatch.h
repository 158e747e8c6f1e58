#pragma once

#include <QByteArray>
#include <QString>

// What a file's folder says of its name: whether the file under it was
// renamed in, and nothing has written it since. Only the kernel can tell such
// a file from one just made in place, when both fall in one tick of the file
// system's clock. The folder's change notices (inotify) are read without
// blocking when asked, so the watch wakes nothing. Where the folder gives no
// notices (some network file systems) it never says renamed in.
class RenamedInWatch
{
public:
    explicit RenamedInWatch(const QString &path);
    ~RenamedInWatch();
    RenamedInWatch(const RenamedInWatch &) = delete;
    RenamedInWatch &operator=(const RenamedInWatch &) = delete;

    const QString &path() const { return m_path; }
    bool renamedIn();

private:
    void drain();

    QString m_path;
    QByteArray m_name;
    int m_fd = -1;
    bool m_renamedIn = false;
};
