/*
 * Tests how the DDNS resolver reads the name server from a resolv.conf file, that it refuses to
 * query when there is none, and its real query path. That path runs against TinyDnsServer, a
 * minimal UDP name server bound to port 53 on a loopback address. The server parses each query's
 * question and records its name. Its reply's response code and answer count follow its mode field,
 * so one server instance covers every case by changing mode between calls.
 */
#include "signlink/ddnsresolver.h"

#include <QFile>
#include <QNetworkDatagram>
#include <QTemporaryDir>
#include <QUdpSocket>
#include <QtEndian>
#include <gtest/gtest.h>

#include <vector>

namespace {

// A name server on a loopback address that answers type-A queries by a rule.
class TinyDnsServer : public QObject
{
public:
    // Addresses answers with every entry of addresses; NoRecord answers with no records; NameError
    // and ServerFailure send the DNS response codes 3 and 2.
    enum Mode { Addresses, NoRecord, NameError, ServerFailure };

    bool listen(const QHostAddress &address)
    {
        // Port 53 is fixed because the system query sends only there; binding it usually needs
        // privilege, and a failed bind makes listen() return false so the test can skip.
        if (!m_socket.bind(address, 53))
            return false;
        connect(&m_socket, &QUdpSocket::readyRead, this, &TinyDnsServer::answer);
        return true;
    }

    Mode mode = Addresses;
    std::vector<QByteArray> addresses; // four bytes each
    QStringList names;                 // question names received

private:
    void answer()
    {
        while (m_socket.hasPendingDatagrams()) {
            const QNetworkDatagram d = m_socket.receiveDatagram();
            const QByteArray q = d.data();
            // A datagram shorter than the 12-byte DNS header is dropped without a reply.
            if (q.size() < 12)
                continue;
            // question name: labels up to the zero byte, then type and class
            int pos = 12;
            QStringList labels;
            // Each label is a length byte followed by that many bytes: for "a.bc" the bytes from
            // offset 12 are 1 'a' 2 'b' 'c' 0, so pos stops on the zero byte at offset 17.
            while (pos < q.size() && quint8(q[pos]) != 0) {
                const int len = quint8(q[pos]);
                labels << QString::fromLatin1(q.mid(pos + 1, len));
                pos += len + 1;
            }
            // The zero byte and the four bytes of type and class must all be present; a truncated
            // question gets no reply.
            if (pos + 5 > q.size())
                continue;
            names << labels.join(QLatin1Char('.'));
            // The question is echoed as it came, from offset 12 through the zero byte and the type
            // and class; in the example above that is bytes 12 to 21.
            const QByteArray question = q.mid(12, pos + 5 - 12);
            const int rcode = mode == NameError ? 3 : mode == ServerFailure ? 2 : 0;
            const int count = mode == Addresses ? int(addresses.size()) : 0;
            QByteArray r;
            r += q.left(2);                         // id
            r += char(0x81);                        // answer, recursion desired
            r += char(0x80 | rcode);                // recursion available, rcode
            r += QByteArray::fromHex("0001");       // one question
            r += char(0);
            // The answer count goes in as one low byte after a zero high byte, so it can hold at
            // most 255 addresses.
            r += char(count);                       // answers
            r += QByteArray::fromHex("00000000");   // no authority or extra records
            r += question;
            for (int i = 0; i < count; ++i) {
                // Each answer is a name pointer to offset 12 (the question name), type A, class
                // IN, a time to live of 60 seconds and a data length of 4, followed by the address
                // bytes.
                r += QByteArray::fromHex("c00c" "0001" "0001" "0000003c" "0004");
                r += addresses[std::size_t(i)];
            }
            // The reply goes back to the address and port the query came from.
            m_socket.writeDatagram(r, d.senderAddress(), quint16(d.senderPort()));
        }
    }

    QUdpSocket m_socket;
};

} // namespace

TEST(DdnsResolver, FirstNameServerOfTheConfiguration)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("resolv.conf"));
    // Each row pairs file text with the expected server. Commented lines, other keywords, leading
    // tabs and trailing comments are passed over. A value that is not an address is skipped for
    // the next line, and an IPv6 address counts. "nameservers" or a bare "nameserver" yields
    // nothing.
    const std::vector<std::pair<const char *, const char *>> rows = {
        {"nameserver 192.168.0.1\nnameserver 8.8.8.8\n", "192.168.0.1"},
        {"# generated\n; old\nsearch lan\noptions edns0\n  nameserver\t10.0.0.2  # ours\n", "10.0.0.2"},
        {"#nameserver 1.1.1.1\nnameserver 9.9.9.9\n", "9.9.9.9"},
        {"nameserver not-an-address\nnameserver 127.0.0.53\n", "127.0.0.53"},
        {"nameserver fd00::1\n", "fd00::1"},
        {"nameservers 1.2.3.4\nnameserver\n", ""},
        {"", ""},
    };
    for (const auto &[text, server] : rows) {
        SCOPED_TRACE(text);
        QFile f(path);
        // Truncate, so each row replaces the previous row's text in the same file.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
        f.close();
        EXPECT_EQ(DdnsResolver::GetDnsServer(path), QString::fromLatin1(server));
    }
    // A file that does not exist gives an empty string.
    EXPECT_EQ(DdnsResolver::GetDnsServer(dir.filePath(QStringLiteral("missing"))), QString());

    DdnsResolver resolver;
    EXPECT_EQ(resolver.resolvConfPath(), QStringLiteral("/etc/resolv.conf"));
}

TEST(DdnsResolver, NoServerMeansNoQuery)
{
    QTemporaryDir dir;
    DdnsResolver resolver;
    resolver.setResolvConfPath(dir.filePath(QStringLiteral("absent")));
    int asked = 0;
    // The counter proves that lookup() stops before calling the query function when no server is
    // configured.
    resolver.setQuery([&asked](const QString &, const QString &, int) {
        ++asked;
        return DnsAnswer{};
    });
    const DnsAnswer a = resolver.lookup(QStringLiteral("sign.example"));
    EXPECT_EQ(a.status, DnsAnswer::Failed);
    EXPECT_EQ(asked, 0);
    // Called directly with an empty server, the system query fails as well.
    EXPECT_EQ(DdnsResolver::systemQuery(QStringLiteral("sign.example"), QString(), 100).status, DnsAnswer::Failed);
}

// The real query against a name server on a loopback address. The system
// resolver only talks to port 53, so this needs the right to bind it.
TEST(DdnsResolver, SystemQueryAgainstLoopbackServer)
{
    const QHostAddress serverAddress(QStringLiteral("127.0.0.153"));
    TinyDnsServer server;
    if (!server.listen(serverAddress))
        GTEST_SKIP() << "cannot bind UDP port 53 on " << qPrintable(serverAddress.toString());
    const QString s = serverAddress.toString();

    server.addresses = {QByteArray::fromHex("0a010203"), QByteArray::fromHex("0a010204")};
    DnsAnswer a = DdnsResolver::systemQuery(QStringLiteral("sign.example.test"), s, 4000);
    EXPECT_EQ(a.status, DnsAnswer::Answered) << qPrintable(a.error);
    // Of the two served addresses, firstA() gives the first.
    EXPECT_EQ(a.firstA(), QStringLiteral("10.1.2.3"));
    EXPECT_EQ(server.names.value(0), QStringLiteral("sign.example.test"));

    server.mode = TinyDnsServer::NameError;
    a = DdnsResolver::systemQuery(QStringLiteral("gone.example.test"), s, 4000);
    // A name error still counts as Answered, only with no A record, while the server failure below
    // makes the query Failed.
    EXPECT_EQ(a.status, DnsAnswer::Answered) << qPrintable(a.error);
    EXPECT_TRUE(a.firstA().isEmpty());

    server.mode = TinyDnsServer::NoRecord;
    a = DdnsResolver::systemQuery(QStringLiteral("empty.example.test"), s, 4000);
    EXPECT_TRUE(a.firstA().isEmpty());

    server.mode = TinyDnsServer::ServerFailure;
    a = DdnsResolver::systemQuery(QStringLiteral("broken.example.test"), s, 4000);
    EXPECT_EQ(a.status, DnsAnswer::Failed);
}
