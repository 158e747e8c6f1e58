#include "control/ftpfetcher.h"

#include "platform/atomicfile.h"

#include <QHostAddress>
#include <QRegularExpression>
#include <QThread>
#include <QUrl>

#include <curl/curl.h>

namespace {

struct Sink {
    QByteArray bytes;
    qint64 maxBytes = 0;
    bool full = false;
};

size_t writeChunk(char *data, size_t size, size_t count, void *user)
{
    Sink *sink = static_cast<Sink *>(user);
    const qint64 n = qint64(size * count);
    const qint64 room = sink->maxBytes - sink->bytes.size();
    const qint64 take = qMin(n, room);
    if (take > 0)
        sink->bytes.append(data, take);
    if (n > room) {
        // The table is full: the rest is not ours to keep, so stop reading.
        sink->full = true;
        return 0;
    }
    return size * count;
}

int progress(void *user, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    return static_cast<std::atomic_bool *>(user)->load() ? 1 : 0;
}

// The server's replies come here line by line: "230" is its word that it took the login.
size_t replyLine(char *data, size_t size, size_t count, void *user)
{
    const size_t n = size * count;
    if (n >= 3 && QByteArrayView(data, 3) == "230")
        *static_cast<bool *>(user) = true;
    return n;
}

// Why a transfer after the login failed, in words a user can act on.
QString transferFailure(CURLcode code, CURL *curl, const FtpFetcher::Request &req, const QString &curlWords)
{
    if (code == CURLE_OPERATION_TIMEDOUT) {
        double seconds = 0;
        curl_easy_getinfo(curl, CURLINFO_TOTAL_TIME, &seconds);
        if (seconds >= req.wholeTimeS - 0.5) // else the low-speed check ended it
            return QStringLiteral("the download took longer than %1 s and was given up").arg(req.wholeTimeS);
        return QStringLiteral("the transfer stalled (less than 1 byte/s for %1 s)").arg(req.lowSpeedTimeS);
    }
    if (code == CURLE_PARTIAL_FILE)
        return QStringLiteral("the transfer ended before the whole file came (") + curlWords + QLatin1Char(')');
    switch (code) {
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
    case CURLE_GOT_NOTHING:
    case CURLE_FTP_ACCEPT_FAILED:
    case CURLE_FTP_COULDNT_RETR_FILE:
    case CURLE_WEIRD_SERVER_REPLY:
        return QStringLiteral("the server dropped the connection (") + curlWords + QLatin1Char(')');
    default:
        return curlWords;
    }
}

FtpFetcher::Result download(const FtpFetcher::Request &req, std::atomic_bool *abort)
{
    FtpFetcher::Result result;
    CURL *curl = curl_easy_init();
    if (!curl) {
        result.error = QStringLiteral("libcurl could not start");
        return result;
    }
    const QByteArray user = req.user.toUtf8();
    QByteArray password = req.password.toUtf8();
    bool anyReached = false;
    for (const FtpFetcher::File &file : req.files) {
        if (abort->load())
            break;
        // Only the host, port and path go into the URL.
        QUrl url;
        url.setScheme(QStringLiteral("ftp"));
        url.setHost(req.host);
        url.setPort(req.port);
        url.setPath(QLatin1Char('/') + req.remoteDir + QLatin1Char('/') + file.remoteName);
        const QByteArray urlBytes = url.toEncoded();

        Sink sink;
        sink.maxBytes = file.maxBytes;
        char errorBuffer[CURL_ERROR_SIZE] = {0};

        curl_easy_reset(curl);
        curl_easy_setopt(curl, CURLOPT_URL, urlBytes.constData());
#if LIBCURL_VERSION_NUM >= 0x075500
        curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "ftp");
#endif
        curl_easy_setopt(curl, CURLOPT_USERNAME, user.constData());
        curl_easy_setopt(curl, CURLOPT_PASSWORD, password.constData());
        curl_easy_setopt(curl, CURLOPT_VERBOSE, 0L);
        curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(curl, CURLOPT_FTP_FILEMETHOD, long(CURLFTPMETHOD_SINGLECWD));
        curl_easy_setopt(curl, CURLOPT_TRANSFERTEXT, 0L); // TYPE I
        curl_easy_setopt(curl, CURLOPT_FTPPORT, nullptr);  // passive
        curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, long(req.connectTimeoutS));
        curl_easy_setopt(curl, CURLOPT_SERVER_RESPONSE_TIMEOUT, long(req.connectTimeoutS));
        curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
        curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, long(req.lowSpeedTimeS));
        // A server that trickles a byte now and then passes the low-speed
        // check: the whole download has a bound too.
        curl_easy_setopt(curl, CURLOPT_TIMEOUT, long(req.wholeTimeS));
        bool loggedIn = false;
        curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, &replyLine);
        curl_easy_setopt(curl, CURLOPT_HEADERDATA, &loggedIn);
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &writeChunk);
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, &sink);
        curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &progress);
        curl_easy_setopt(curl, CURLOPT_XFERINFODATA, abort);
        curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorBuffer);

        const CURLcode code = curl_easy_perform(curl);
        const bool complete = code == CURLE_OK || (code == CURLE_WRITE_ERROR && sink.full);
        if (complete) {
            anyReached = true;
            const QString refusal = file.check ? file.check(sink.bytes) : QString();
            if (!refusal.isEmpty()) {
                result.refused << file.remoteName + QStringLiteral(": ") + refusal;
                continue;
            }
            // What a server sent lands under our name: a link planted there is replaced, not followed.
            FileProblem problem;
            if (writeFileAtomically(file.localPath, sink.bytes, problem))
                result.done << file.remoteName;
            else
                result.notSaved.append({file.remoteName, problem});
            continue;
        }
        const QString curlWords = QString::fromUtf8(errorBuffer[0] ? errorBuffer : curl_easy_strerror(code));
        if (!loggedIn && !anyReached) {
            result.error = curlWords;
            break; // no session: the next file would fail the same way
        }
        anyReached = true;
        result.failed << file.remoteName + QStringLiteral(": ") + transferFailure(code, curl, req, curlWords);
    }
    result.connected = anyReached;
    password.fill('\0');
    curl_easy_cleanup(curl);
    return result;
}

} // namespace

FtpFetcher::FtpFetcher(QObject *parent)
    : QObject(parent)
{
    qRegisterMetaType<FtpFetcher::Result>();
}

FtpFetcher::~FtpFetcher()
{
    if (m_thread) {
        m_abort->store(true);
        m_thread->wait();
        delete m_thread;
    }
}

bool FtpFetcher::parseHost(const QString &text, QString &host, quint16 &port)
{
    static const QRegularExpression form(QStringLiteral("^([A-Za-z0-9](?:[A-Za-z0-9.-]{0,252}[A-Za-z0-9])?)(?::(\\d{1,5}))?$"));
    const QRegularExpressionMatch m = form.match(text.trimmed());
    if (!m.hasMatch())
        return false;
    host = m.captured(1);
    port = 21;
    if (m.hasCaptured(2)) {
        const int p = m.captured(2).toInt();
        if (p < 1 || p > 65535)
            return false;
        port = quint16(p);
    }
    return true;
}

bool FtpFetcher::start(const Request &request)
{
    if (m_thread)
        return false;
    // libcurl's set-up (its TLS library among it) is left to the first
    // download: most runs never fetch, and it costs start-up time. It is not
    // thread-safe, so it runs here, on the caller's thread, never in a worker.
    static const bool curlReady = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    Q_UNUSED(curlReady);
    m_abort = std::make_shared<std::atomic_bool>(false);
    std::shared_ptr<std::atomic_bool> abort = m_abort;
    m_thread = QThread::create([this, request, abort] {
        const Result result = download(request, abort.get());
        if (abort->load())
            return;
        QMetaObject::invokeMethod(this, [this, result] {
            if (m_thread) {
                m_thread->wait();
                delete m_thread;
                m_thread = nullptr;
            }
            emit finished(result);
        }, Qt::QueuedConnection);
    });
    m_thread->start();
    return true;
}
