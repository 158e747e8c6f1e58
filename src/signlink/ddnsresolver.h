#pragma once

#include <QList>
#include <QString>

#include <functional>

// One record of a DNS answer, in the order the answer lists it.
struct DnsRecord {
    enum Type { A = 1, CNAME = 5, AAAA = 28, Other = 0 };
    Type type = Other;
    QString address; // address text of an A or AAAA record
};

// What a type-A query brought back.
struct DnsAnswer {
    // Failed: no server to ask, no answer in time, or an answer that could not
    // be used. Answered: the server replied; records may hold no A record.
    enum Status { Answered, Failed };
    Status status = Failed;
    QList<DnsRecord> records;
    QString error;

    // Address text of the first A record, or empty.
    QString firstA() const;
};

// Sends a type-A query for host to the given server and waits at most
// timeoutMs, letting the window handle its events meanwhile.
using DnsQuery = std::function<DnsAnswer(const QString &host, const QString &server, int timeoutMs)>;

// The dynamic-DNS look-up of the sign links: the system's first name server
// is asked for the A record of a host name.
class DdnsResolver
{
public:
    static constexpr int TimeoutMs = 4000;

    DdnsResolver();

    // The resolver configuration the name server is read from (tests point it elsewhere).
    void setResolvConfPath(const QString &path) { m_resolvConfPath = path; }
    QString resolvConfPath() const { return m_resolvConfPath; }
    // Replaces the query (tests use a fake); an empty function restores the real one.
    void setQuery(DnsQuery query);

    // Address text of the first name server of the resolver configuration, or "".
    QString GetDnsServer() const;
    static QString GetDnsServer(const QString &resolvConfPath);

    // Asks the first name server for host; fails at once when there is none.
    DnsAnswer lookup(const QString &host) const;

    // The real query through QDnsLookup against the given server (UDP port 53).
    static DnsAnswer systemQuery(const QString &host, const QString &server, int timeoutMs);

private:
    QString m_resolvConfPath;
    DnsQuery m_query;
};
