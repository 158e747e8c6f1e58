// CDMA line files: reading returns on any input, and the colour map of what
// was read is always its cells of '0' to '3'.
#include "content/cdmatext.h"

#include <QGuiApplication>
#include <QTextDocument>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static int argc = 1;
    static char name[] = "fuzz_cdmatext";
    static char *argv[] = {name, nullptr};
    static QGuiApplication *app = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return new QGuiApplication(argc, argv);
    }();
    (void)app;

    QTextDocument line;
    CdmaText::readLine(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)), &line);
    const QByteArray cells = CdmaText::FillLineColors(line, 40);
    if (cells.size() != 40)
        std::abort();
    for (char c : cells) {
        if (c < '0' || c > '3')
            std::abort();
    }
    return 0;
}
