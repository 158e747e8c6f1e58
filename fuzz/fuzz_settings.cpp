// The settings file: whatever it holds is read, saved and read again, and the
// second reading finds the file up to date: a save changes nothing more, and no
// setting drifts from one start to the next. The parameter block built from the
// settings reads them without harm.
#include "common/setup.h"
#include "common/stparam.h"

#include <QFile>
#include <QLocale>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

QByteArray contents(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        std::abort();
    return f.readAll();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static QTemporaryDir home;
    static const QString exeDir = home.path() + QLatin1Char('/');
    static const QString ini = exeDir + QStringLiteral("lumor.ini");
    static const QLocale locale(QLocale::Korean, QLocale::SouthKorea);
    {
        QFile f(ini);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)
            || f.write(reinterpret_cast<const char *>(data), qint64(size)) != qint64(size))
            std::abort();
    }

    _STSetup first;
    if (!LoadSetup(first, ini, exeDir, locale))
        return 0;
    // The parameter block a new sign data folder starts with reads the
    // brightness bands' hexadecimal hours.
    (void)defaultParam(first, QDate(2026, 1, 1));
    if (!SaveSetup(first, ini))
        std::abort();
    const QByteArray saved = contents(ini);

    _STSetup second;
    bool upToDate = false;
    if (!LoadSetup(second, ini, exeDir, locale, &upToDate) || !upToDate)
        std::abort();
    if (!SaveSetup(second, ini) || contents(ini) != saved)
        std::abort();
    return 0;
}
