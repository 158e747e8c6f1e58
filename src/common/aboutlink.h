#pragma once

#include <QString>
#include <QUrl>
#include <functional>

// The About box's link to the home page. The address comes from the settings
// file, so only web and mail addresses are handed to the desktop; anything else
// (a local path, a program name) is ignored.
namespace AboutLink {

// Home page used when the settings file names none.
inline const QString DefaultHomePage = QStringLiteral("https://example.org/lumor");

// The address the box shows for the HomePage setting: the setting itself,
// or the default home page when it is empty.
QString shownAddress(const QString &homePage);

// What a click opens for an address: the address itself, or with http:// in
// front when it names no scheme ("www.example.com").
QUrl target(const QString &address);

// True when target(address) is a well-formed http or https address with a
// host, or a mailto address.
bool isOpenableAddress(const QString &address);

// What actually opens an address; tests replace it to see what would be opened.
using Opener = std::function<bool(const QUrl &)>;
void setOpener(Opener opener); // an empty function restores the desktop's opener

// Opens target(address) when it is openable; returns whether it was handed on.
bool open(const QString &address);

} // namespace AboutLink
