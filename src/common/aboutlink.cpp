/*
 * Turns the HomePage setting into the address the About box shows and the URL a click opens, and
 * opens that URL only when it is a web address with a host or a mailto address. open runs
 * isOpenableAddress, which builds target again, then hands the URL to the opener that setOpener
 * stored in a function-local static, or to the desktop when that opener is empty.
 */
#include "common/aboutlink.h"

#include <QDesktopServices>
#include <QRegularExpression>

namespace AboutLink {

namespace {
Opener &opener()
{
    static Opener o;
    return o;
}

} // namespace

QString shownAddress(const QString &homePage)
{
    const QString address = homePage.trimmed();
    return address.isEmpty() ? DefaultHomePage : address;
}

QUrl target(const QString &address)
{
    QString text = address.trimmed();
    static const QRegularExpression withScheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*://"));
    const bool named = withScheme.match(text).hasMatch() || text.startsWith(QLatin1String("mailto:"), Qt::CaseInsensitive);
    // A bare host name, as people write a web address, is a web address.
    if (!named && !text.isEmpty() && text.front().isLetterOrNumber())
        text.prepend(QLatin1String("http://"));
    return QUrl(text, QUrl::StrictMode);
}

bool isOpenableAddress(const QString &address)
{
    const QUrl url = target(address);
    if (!url.isValid())
        return false;
    const QString scheme = url.scheme();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
        return !url.host().isEmpty();
    if (scheme == QLatin1String("mailto"))
        return !url.path().isEmpty();
    return false;
}

void setOpener(Opener o)
{
    opener() = std::move(o);
}

bool open(const QString &address)
{
    if (!isOpenableAddress(address))
        return false;
    const QUrl url = target(address);
    if (const Opener &o = opener())
        o(url);
    else
        QDesktopServices::openUrl(url);
    return true;
}

} // namespace AboutLink
