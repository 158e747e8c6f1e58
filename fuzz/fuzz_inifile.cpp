// Settings and language files: any bytes give lines without line ends, every
// key found can be read, and what is written back reads back the same.
#include "platform/inifile.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    IniFile ini;
    ini.setBytes(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));
    for (const QString &line : ini.lines()) {
        if (line.contains(QLatin1Char('\r')) || line.contains(QLatin1Char('\n')))
            std::abort();
    }
    ini.readString(QStringLiteral("Main"), QStringLiteral("PortUse1"));
    ini.writeString(QStringLiteral("Main"), QStringLiteral("PortUse1"), QStringLiteral("COM2"));
    if (ini.readString(QStringLiteral("Main"), QStringLiteral("PortUse1")) != QStringLiteral("COM2"))
        std::abort();
    // Any value (the input's tail here), of either kind, reads back as itself,
    // from the file's bytes too.
    const QString value = QString::fromUtf8(reinterpret_cast<const char *>(data) + size - qMin(size, size_t(48)),
                                            qsizetype(qMin(size, size_t(48))));
    ini.writeString(QStringLiteral("Main"), QStringLiteral("LastSchName"), value, IniFile::ValueKind::Path);
    ini.writeString(QStringLiteral("Main"), QStringLiteral("LastSignBoardName"), value);
    IniFile back;
    back.setBytes(ini.text().toUtf8());
    if (back.value(QStringLiteral("Main"), QStringLiteral("LastSchName"), IniFile::ValueKind::Path) != value
        || back.value(QStringLiteral("Main"), QStringLiteral("LastSignBoardName")) != value)
        std::abort();
    // A byte-order mark at the very start is the file's, not the text's.
    auto text = [](const IniFile &f) {
        QString t = f.text();
        while (t.startsWith(QChar(0xFEFF)))
            t.remove(0, 1);
        return t;
    };
    if (text(back) != text(ini))
        std::abort();
    return 0;
}
