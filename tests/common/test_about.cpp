/*
 * Checks the About box. AboutLink's address rule decides what may be opened, and TFormAbout shows
 * its home-page address in Label4 and passes a click on it to the opener set by
 * AboutLink::setOpener. The fixture swaps that opener for one that only records the URL, so a
 * click can be checked without starting a browser. The real opener is put back after each test.
 */
#include "common/aboutlink.h"
#include "common/formabout.h"
#include "language/flanguage.h"

#include <QLabel>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Web and mail addresses with something after the scheme are openable, and so is a bare host name,
// taken as a web address; local paths, other schemes and a scheme with nothing after it are
// refused.
TEST(AboutLink, OnlyWebAndMailAddressesAreOpenable)
{
    const struct {
        const char *address;
        bool openable;
    } rows[] = {
        {"https://example.org/lumor", true},
        {"http://example.org", true},
        {"  HTTP://example.org/a?b=c  ", true},
        {"mailto:someone@example.org", true},
        {"", false},
        {"example.org", true},
        {"www.example.com:8080/a", true},
        {"/usr/bin/xterm", false},
        {"file:///etc/passwd", false},
        {"C:\\Windows\\notepad.exe", false},
        {"javascript:alert(1)", false},
        {"http://", false},
        {"ftp://example.org", false},
        {"mailto:", false},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.address);
        EXPECT_EQ(AboutLink::isOpenableAddress(QString::fromUtf8(r.address)), r.openable);
    }
}

class AboutBox : public testing::Test
{
protected:
    AboutBox() { korean.loadBuiltIn(true, QString()); }
    FLanguage korean;
    void SetUp() override
    {
        // Each click that reaches the opener adds exactly one URL here and reports success.
        AboutLink::setOpener([this](const QUrl &url) {
            opened << url;
            return true;
        });
    }
    // The recording lambda captures this fixture, so clearing it keeps a later test from calling
    // into a fixture that no longer exists.
    void TearDown() override { AboutLink::setOpener({}); }

    void clickLink(TFormAbout &form)
    {
        // Label4 holds the link; a click at its centre goes through the same mouse handling as a
        // user's click.
        QTest::mouseClick(form.Label4, Qt::LeftButton, {}, form.Label4->rect().center());
    }

    QList<QUrl> opened;
};

TEST_F(AboutBox, LinkOpensTheHomePage)
{
    TFormAbout form(QStringLiteral("http://example.org/home"), korean);
    form.show();
    clickLink(form);
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0], QUrl(QStringLiteral("http://example.org/home")));
    // The link is drawn underlined but not in italics.
    EXPECT_TRUE(form.Label4->font().underline());
    EXPECT_FALSE(form.Label4->font().italic());
}

// The box shows the address a click opens; an address without a scheme is
// opened as a web address, and an empty setting shows and opens the default.
TEST_F(AboutBox, ShowsTheAddressItOpens)
{
    const struct {
        const char *homePage;
        QString shown;
        QUrl opened;
    } rows[] = {
        {"http://example.org/home", "http://example.org/home", QUrl("http://example.org/home")},
        {"www.example.com", "www.example.com", QUrl("http://www.example.com")},
        {" https://example.net/x ", "https://example.net/x", QUrl("https://example.net/x")},
        {"", AboutLink::DefaultHomePage, QUrl(AboutLink::DefaultHomePage)},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.homePage);
        opened.clear();
        TFormAbout form(QString::fromUtf8(row.homePage), korean);
        form.show();
        EXPECT_EQ(form.Label4->text(), row.shown);
        clickLink(form);
        EXPECT_EQ(opened, QList<QUrl>{row.opened});
    }
}

TEST_F(AboutBox, LocalPathIsNotOpened)
{
    TFormAbout form(QStringLiteral("/usr/bin/xterm"), korean);
    form.show();
    clickLink(form);
    EXPECT_TRUE(opened.isEmpty());
    // A refused address leaves the box open rather than closing it.
    EXPECT_TRUE(form.isVisible());
    // The contact line does nothing either.
    QTest::mouseClick(form.Label6, Qt::LeftButton);
    EXPECT_TRUE(opened.isEmpty());
}

TEST_F(AboutBox, ShowsTheGivenTexts)
{
    FLanguage english;
    english.loadBuiltIn(false, QStringLiteral("1.2.3.4"));
    TFormAbout form(AboutLink::DefaultHomePage, english);
    EXPECT_EQ(form.windowTitle(), QStringLiteral("About Window"));
    EXPECT_EQ(form.Label1->text(), QStringLiteral("Lumor"));
    EXPECT_EQ(form.Label2->text(), QStringLiteral("Program Ver 1.23"));
    EXPECT_EQ(form.Label3->text(), QString());
    EXPECT_EQ(form.size(), QSize(232, 226));
    EXPECT_EQ(aboutVersionText(QStringLiteral("2.1.0.7")), QStringLiteral("2.10"));
}

} // namespace
