// Rich text of the text files: the reader must return on any input, and what it
// made must be written and read back.
#include "schedule/rtfreader.h"
#include "schedule/rtfwriter.h"

#include <QGuiApplication>
#include <QTextDocument>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static int argc = 1;
    static char name[] = "fuzz_richtext";
    static char *argv[] = {name, nullptr};
    static QGuiApplication *app = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return new QGuiApplication(argc, argv);
    }();
    (void)app;

    QTextDocument doc;
    readRichText(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)), &doc);
    QTextDocument back;
    if (!readRichText(writeRichText(doc), &back))
        std::abort();
    return 0;
}
