#include "common/aboutlink.h"

#include <QDesktopServices>

namespace AboutLink {

namespace {
Opener &opener()
{
    static Opener o;
    return o;
}

QUrl parsed(const QString &address)
{
    return QUrl(address.trimmed(), QUrl::StrictMode);
}
} // namespace

bool isOpenableAddress(const QString &address)
{
    const QUrl url = parsed(address);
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
    const QUrl url = parsed(address);
    if (const Opener &o = opener())
        o(url);
    else
        QDesktopServices::openUrl(url);
    return true;
}

} // namespace AboutLink
