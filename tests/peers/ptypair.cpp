/*
 * Opens a raw pseudo-terminal pair and relays bytes between its master side and Qt signals, while
 * keeping a registry of every live pair. open() makes a read notifier that drains the master into
 * bytesReceived, and a write notifier that stays off until output is pending. write() appends to
 * m_out and flush() pushes as much as the pty takes. Both ends count their bytes: m_read for bytes
 * taken from the program and m_handed for bytes given to it. open() zeroes both counts and bumps
 * m_openings, so an observer can tell a new session from an old one.
 */
#include "peers/ptypair.h"

#include <QFile>
#include <QSocketNotifier>
#include <QTemporaryDir>
#include <QTimer>

#include <cerrno>
#include <fcntl.h>
#include <pty.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace {
// Function-local static registry: the constructor adds each pair and the destructor removes it, so
// all() lists exactly the pairs that exist.
QList<PtyPair *> &livePairs()
{
    static QList<PtyPair *> pairs;
    return pairs;
}
} // namespace

PtyPair::PtyPair(QObject *parent)
    : QObject(parent)
{
    livePairs().append(this);
}

PtyPair::~PtyPair()
{
    livePairs().removeOne(this);
    close();
}

QString PtyPair::portPath()
{
    if (m_master < 0)
        return {};
    // Cached until close() clears it, so repeated calls in one opening return the same link.
    if (!m_portPath.isEmpty())
        return m_portPath;
    // Short: a sign list record holds 30 characters of port name, so not under
    // a TMPDIR that may be long.
    if (!m_names) {
        m_names = std::make_unique<QTemporaryDir>(QStringLiteral("/tmp/pty-XXXXXX"));
        if (!m_names->isValid()) {
            m_names.reset();
            return {};
        }
    }
    // The link is named by the opening count, for example "<dir>/3" after the third open, so each
    // reopen gets a fresh name in the same directory.
    const QString port = m_names->filePath(QString::number(m_openings));
    if (!QFile::link(m_slavePath, port))
        return {};
    m_portPath = port;
    return m_portPath;
}

QList<PtyPair *> PtyPair::all()
{
    return livePairs();
}

void PtyPair::stallReading(int ms)
{
    if (!m_notifier)
        return;
    m_notifier->setEnabled(false);
    // The timer's context is the notifier, so if close() deletes the notifier first, the re-enable
    // never runs.
    QTimer::singleShot(ms, m_notifier, [n = m_notifier] { n->setEnabled(true); });
}

bool PtyPair::open()
{
    // Closing first lets a reopen drop the old descriptors, notifiers, queued output and link.
    close();
    char name[256] = {};
    termios raw{};
    cfmakeraw(&raw);
    cfsetispeed(&raw, B115200);
    cfsetospeed(&raw, B115200);
    if (openpty(&m_master, &m_slave, name, &raw, nullptr) != 0) {
        m_master = m_slave = -1;
        return false;
    }
    // Non-blocking, so the read and write loops stop at EAGAIN instead of hanging the event loop.
    fcntl(m_master, F_SETFL, fcntl(m_master, F_GETFL) | O_NONBLOCK);
    m_slavePath = QString::fromLocal8Bit(name);
    struct stat st {};
    if (::fstat(m_slave, &st) != 0 || !S_ISCHR(st.st_mode)) {
        close();
        return false;
    }
    m_device = quint64(st.st_rdev);
    // The counts start over with each opening, and m_openings marks the new session for anyone
    // comparing counts.
    m_read = m_handed = 0;
    ++m_openings;
    m_notifier = new QSocketNotifier(qintptr(m_master), QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &PtyPair::readMaster);
    m_writeNotifier = new QSocketNotifier(qintptr(m_master), QSocketNotifier::Write, this);
    m_writeNotifier->setEnabled(false);
    connect(m_writeNotifier, &QSocketNotifier::activated, this, &PtyPair::flush);
    return true;
}

void PtyPair::readMaster()
{
    QByteArray bytes;
    char buf[4096];
    for (;;) {
        // Drains until read returns 0 or fails with anything other than EINTR, so a single signal
        // carries everything that was waiting.
        const ssize_t n = ::read(m_master, buf, sizeof buf);
        if (n > 0) {
            bytes.append(buf, n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        break;
    }
    m_read += bytes.size();
    if (!bytes.isEmpty())
        emit bytesReceived(bytes);
}

bool PtyPair::write(const QByteArray &bytes)
{
    // Rejects the whole write, without queuing part of it, when the total unread would pass
    // MaxUnreadBytes.
    if (m_master < 0 || m_out.size() + bytes.size() > MaxUnreadBytes)
        return false;
    m_out += bytes;
    flush();
    return m_master >= 0;
}

void PtyPair::flush()
{
    qsizetype done = 0;
    while (done < m_out.size()) {
        const ssize_t n = ::write(m_master, m_out.constData() + done, size_t(m_out.size() - done));
        if (n > 0) {
            done += n;
            m_handed += n;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        // A hard error discards the queue, because nothing can take those bytes.
        if (n < 0 && errno != EAGAIN) {
            done = m_out.size(); // nothing takes them any more
            break;
        }
        break; // full: the rest goes once the program has read
    }
    m_out.remove(0, done);
    // The write notifier is on only while bytes remain, so flush runs again once the program has
    // read.
    m_writeNotifier->setEnabled(!m_out.isEmpty());
}

void PtyPair::close()
{
    delete m_notifier;
    m_notifier = nullptr;
    delete m_writeNotifier;
    m_writeNotifier = nullptr;
    m_out.clear();
    if (m_master >= 0)
        ::close(m_master);
    if (m_slave >= 0)
        ::close(m_slave);
    m_master = m_slave = -1;
    if (!m_portPath.isEmpty())
        QFile::remove(m_portPath); // the link, not the device
    m_portPath.clear();
    m_device = 0;
}
