// One line named many ways: a serial device by what the system says it is,
// a TCP endpoint by its address and port.
#include "peers/ptypair.h"
#include "signlink/linkidentity.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

struct Row {
    const char *name;
    LinkIdentity a;
    LinkIdentity b;
    bool same;
};

void check(const std::vector<Row> &rows)
{
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.a == row.b, row.same);
        EXPECT_EQ(row.b == row.a, row.same);
    }
}

} // namespace

// Names that need no device to exist: COM names, dotted and doubled paths.
TEST(LinkIdentity, SerialNamesByTable)
{
    const auto s = [](const char *name) { return LinkIdentity::serial(QString::fromLatin1(name)); };
    check({
        {"COM1 and its device", s("COM1"), s("/dev/ttyS0"), true},
        {"com1 and a dotted path", s("com1"), s("/dev/./ttyS0"), true},
        {"a name under /dev", s("ttyS0"), s("/dev/ttyS0"), true},
        {"blanks around the name", s(" COM2 "), s("/dev/ttyS1"), true},
        {"COM1 and COM2", s("COM1"), s("COM2"), false},
        {"two missing devices", s("/dev/ttyLumorNone0"), s("/dev/ttyLumorNone1"), false},
        {"a serial port and an endpoint", s("COM1"), LinkIdentity::tcp(QStringLiteral("/dev/ttyS0"), 0), false},
    });
}

// A real device (a pty) reached by its path, by links to it and by a by-id
// style link in a folder of links, is one line; another pty is another.
TEST(LinkIdentity, SerialDeviceByDeviceNumber)
{
    PtyPair bus;
    PtyPair other;
    ASSERT_TRUE(bus.open());
    ASSERT_TRUE(other.open());
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString device = bus.slavePath();
    const QString link = dir.filePath(QStringLiteral("ttyBus"));
    const QString linkToLink = dir.filePath(QStringLiteral("ttyBusAgain"));
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("serial/by-id")));
    const QString byId = dir.filePath(QStringLiteral("serial/by-id/usb-Lumor_Bus_A1-if00-port0"));
    ASSERT_TRUE(QFile::link(device, link));
    ASSERT_TRUE(QFile::link(link, linkToLink));
    // a relative link, as the system makes them
    ASSERT_TRUE(QFile::link(QStringLiteral("../../ttyBus"), byId));
    const QString dotted = QFileInfo(device).path() + QStringLiteral("/./") + QFileInfo(device).fileName();
    const LinkIdentity real = LinkIdentity::serial(device);
    check({
        {"a link", real, LinkIdentity::serial(link), true},
        {"a link to a link", real, LinkIdentity::serial(linkToLink), true},
        {"a by-id link", real, LinkIdentity::serial(byId), true},
        {"a dotted path", real, LinkIdentity::serial(dotted), true},
        {"another device", real, LinkIdentity::serial(other.slavePath()), false},
        {"a dangling link", real, LinkIdentity::serial(dir.filePath(QStringLiteral("nothing"))), false},
    });
    EXPECT_EQ(real.text(), device);
}

TEST(LinkIdentity, EndpointsByAddressAndPort)
{
    const auto t = [](const char *host, int port, const char *resolved = "") {
        return LinkIdentity::tcp(QString::fromLatin1(host), port, QString::fromLatin1(resolved));
    };
    check({
        {"localhost and the loopback address", t("localhost", 5000), t("127.0.0.1", 5000), true},
        {"LOCALHOST", t("LOCALHOST", 5000), t("127.0.0.1", 5000), true},
        {"blanks", t(" 10.0.0.7 ", 5000), t("10.0.0.7", 5000), true},
        {"an IPv4-mapped address", t("::ffff:10.0.0.7", 5000), t("10.0.0.7", 5000), true},
        {"another port", t("127.0.0.1", 5000), t("127.0.0.1", 5001), false},
        {"another address", t("127.0.0.1", 5000), t("127.0.0.2", 5000), false},
        {"a looked-up name and its address", t("sign.example.net", 5000, "10.0.0.7"), t("10.0.0.7", 5000), true},
        {"two names looked up to one address", t("a.example.net", 5000, "10.0.0.7"),
         t("b.example.net", 5000, "10.0.0.7"), true},
        {"a name not looked up, spelt in two cases", t("Sign.Example.NET", 5000), t("sign.example.net", 5000),
         true},
        {"two names not looked up", t("a.example.net", 5000), t("b.example.net", 5000), false},
    });
}
