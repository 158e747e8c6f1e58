/*
 * Finds the name server to ask and sends it a type-A query for a host name. lookup reads the first
 * usable "nameserver" entry from the resolver configuration through GetDnsServer, then hands host,
 * server and TimeoutMs to the stored query function. That function is systemQuery unless setQuery
 * installed another. An empty server fails at once, without calling the query.
 */
#include "signlink/ddnsresolver.h"

#include "platform/readablefile.h"

#include <QDnsLookup>
#include <QEventLoop>
#include <QIODevice>
#include <QHostAddress>
#include <QRegularExpression>
#include <QTimer>

QString DnsAnswer::firstA() const
{
    // Records keep the order systemQuery appended them, so the first A record follows every CNAME
    // record.
    for (const DnsRecord &r : records) {
        if (r.type == DnsRecord::A)
            return r.address;
    }
    return {};
}

DdnsResolver::DdnsResolver()
    : m_resolvConfPath(QStringLiteral("/etc/resolv.conf"))
    , m_query(&DdnsResolver::systemQuery)
{
}

void DdnsResolver::setQuery(DnsQuery query)
{
    // An empty std::function is false, so passing {} puts systemQuery back rather than leaving
    // nothing to call.
    m_query = query ? std::move(query) : DnsQuery(&DdnsResolver::systemQuery);
}

QString DdnsResolver::GetDnsServer() const
{
    return GetDnsServer(m_resolvConfPath);
}

QString DdnsResolver::GetDnsServer(const QString &resolvConfPath)
{
    ReadableFile opened(resolvConfPath, ReadableFile::Kind::Settings);
    QIODevice *device = opened.device();
    if (!device)
        return {};
    QIODevice &file = *device;
    static const QRegularExpression Blanks(QStringLiteral("[ \\t]+"));
    // a sane configuration is a few hundred bytes; never read an endless file
    int lines = 0;
    // The pre-increment stops the loop once the 1000th line has been read, and readLine is capped,
    // so an endless or binary file still returns.
    while (!file.atEnd() && ++lines <= 1000) {
        const QString line = QString::fromUtf8(file.readLine(4096)).trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')) || line.startsWith(QLatin1Char(';')))
            continue;
        const QStringList words = line.split(Blanks, Qt::SkipEmptyParts);
        if (words.size() < 2 || words.at(0) != QLatin1String("nameserver"))
            continue;
        QHostAddress address;
        if (address.setAddress(words.at(1)))
            return words.at(1);
    }
    return {};
}

DnsAnswer DdnsResolver::lookup(const QString &host) const
{
    const QString server = GetDnsServer();
    if (server.isEmpty()) {
        DnsAnswer none;
        none.error = QStringLiteral("no name server configured");
        return none;
    }
    return m_query(host, server, TimeoutMs);
}

// Runs a local event loop until the lookup finishes or the single-shot timer fires, whichever
// comes first. A lookup still unfinished after that is aborted and reported as timed out.
DnsAnswer DdnsResolver::systemQuery(const QString &host, const QString &server, int timeoutMs)
{
    DnsAnswer answer;
    const QHostAddress serverAddress(server);
    if (serverAddress.isNull() || host.isEmpty()) {
        answer.error = QStringLiteral("nothing to ask");
        return answer;
    }
    QDnsLookup query(QDnsLookup::A, host, serverAddress);
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    QObject::connect(&query, &QDnsLookup::finished, &loop, &QEventLoop::quit);
    query.lookup();
    timer.start(timeoutMs);
    // A lookup that finished synchronously has already emitted finished, so entering the loop then
    // would wait out the whole timeout.
    if (!query.isFinished())
        loop.exec();
    if (!query.isFinished()) {
        query.abort();
        answer.error = QStringLiteral("no answer within %1 ms").arg(timeoutMs);
        return answer;
    }
    switch (query.error()) {
    case QDnsLookup::NoError:
    // NotFoundError counts as an answer with no records, so firstA() gives "" while status is
    // Answered, and callers can tell "no such name" from "no reply".
    case QDnsLookup::NotFoundError: // the name has no record: an answer all the same
        answer.status = DnsAnswer::Answered;
        break;
    default:
        answer.error = query.errorString();
        return answer;
    }
    // CNAME records are appended before any address record. Each address record is then sorted
    // into A or AAAA by its protocol.
    for (const QDnsDomainNameRecord &r : query.canonicalNameRecords())
        answer.records.append({DnsRecord::CNAME, r.value()});
    for (const QDnsHostAddressRecord &r : query.hostAddressRecords()) {
        const bool v4 = r.value().protocol() == QAbstractSocket::IPv4Protocol;
        answer.records.append({v4 ? DnsRecord::A : DnsRecord::AAAA, r.value().toString()});
    }
    return answer;
}
