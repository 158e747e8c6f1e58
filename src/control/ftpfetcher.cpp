#include "control/ftpfetcher.h"

#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QRegularExpression>
#include <QSaveFile>
#include <QThread>
#include <QUrl>

#include <curl/curl.h>

namespace {

struct Sink {
    QSaveFile *file = nullptr;
    QByteArray *copy = nullptr; // the bytes again, for a file with a check
    qint64 written = 0;
    qint64 maxBytes = 0;
    bool full = false;
    bool writeError = false;
    std::atomic_bool *abort = nullptr;
};

size_t writeChunk(char *data, size_t size, size_t count, void *user)
{
    Sink *sink = static_cast<Sink *>(user);
    const qint64 n = qint64(size * count);
    const qint64 room = sink->maxBytes - sink->written;
    const qint64 take = qMin(n, room);
    if (take > 0 && sink->file->write(data, take) != take) {
        sink->writeError = true;
        return 0;
    }
    if (take > 0 && sink->copy)
        sink->copy->append(data, take);
    sink->written += take;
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

// Errors that mean no session with the server came about.
bool notConnected(CURLcode code)
{
    switch (code) {
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_CONNECT:
    case CURLE_LOGIN_DENIED:
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_URL_MALFORMAT:
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_OPERATION_TIMEDOUT:
    case CURLE_GOT_NOTHING:
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_ABORTED_BY_CALLBACK:
        return true;
    default:
        return false;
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

        QSaveFile out(file.localPath);
        if (!out.open(QIODevice::WriteOnly)) {
            result.failed << file.remoteName + QStringLiteral(": ") + out.errorString();
            continue;
        }
        QByteArray bytes;
        Sink sink;
        sink.file = &out;
        sink.copy = file.check ? &bytes : nullptr;
        sink.maxBytes = file.maxBytes;
        sink.abort = abort;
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
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &writeChunk);
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, &sink);
        curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &progress);
        curl_easy_setopt(curl, CURLOPT_XFERINFODATA, abort);
        curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorBuffer);

        const CURLcode code = curl_easy_perform(curl);
        const bool complete = code == CURLE_OK || (code == CURLE_WRITE_ERROR && sink.full && !sink.writeError);
        if (complete) {
            anyReached = true;
            const QString refusal = file.check ? file.check(bytes) : QString();
            if (!refusal.isEmpty()) {
                out.cancelWriting();
                result.refused << file.remoteName + QStringLiteral(": ") + refusal;
                continue;
            }
            if (out.commit())
                result.done << file.remoteName;
            else
                result.failed << file.remoteName + QStringLiteral(": ") + out.errorString();
            continue;
        }
        out.cancelWriting();
        const QString why = QString::fromUtf8(errorBuffer[0] ? errorBuffer : curl_easy_strerror(code));
        if (notConnected(code) && !anyReached) {
            result.error = why;
            break; // no session: the next file would fail the same way
        }
        anyReached = true;
        result.failed << file.remoteName + QStringLiteral(": ") + why;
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
