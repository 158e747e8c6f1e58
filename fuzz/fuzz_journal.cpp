// Commit journals found at start-up: whatever bytes one holds, completing it
// touches nothing outside its own folder and never loses the file under the
// set's own name (it stays, or is kept aside), and a journal that is refused
// leaves its folder exactly as it was.
#include "platform/filesetcommit.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>

namespace {

// Every entry, hidden ones included, without . and .., sorted so that two listings compare equal
// whatever order the directory gives.
QStringList listing(const QString &folder)
{
    QStringList names = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    names.sort();
    return names;
}

// A failed write aborts, so no check runs on a folder that was only half set up.
void put(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // The root stays for the whole fuzzing process, and "in" is rebuilt inside it for each input.
    static QTemporaryDir root;
    const QByteArray text(reinterpret_cast<const char *>(data), qsizetype(size));
    const std::optional<QList<CommitStep>> steps = readCommitJournal(text);
    if (steps) {
        // Every name a parsed journal gives must be a plain name inside its folder: no slash, and
        // neither . nor ..
        for (const CommitStep &s : *steps) {
            for (const QString &name : {s.from, s.to}) {
                if (name.contains(QLatin1Char('/')) || name == QLatin1String("..") || name == QLatin1String("."))
                    std::abort();
            }
        }
    }

    const QString in = root.filePath(QStringLiteral("in"));
    // Removes what the previous input left before setting the folder up again.
    QDir(in).removeRecursively();
    QDir().mkpath(in + QStringLiteral("/sub"));
    // "outside" next to the folder and sub/b.rbc inside it are markers that completion must leave
    // alone.
    put(root.filePath(QStringLiteral("outside")), "outside");
    put(in + QStringLiteral("/a.lag"), "old");
    put(in + QStringLiteral("/a.lag.lumor-save-Ab12Cd"), "new");
    put(in + QStringLiteral("/a.lag.lumor-save-backup"), "old");
    put(in + QStringLiteral("/sub/b.rbc"), "b");
    // The journal for a.lag holds the fuzz bytes. The save file holds "new", and a.lag and the
    // backup hold "old".
    put(in + QStringLiteral("/a.lag.lumor-commit"), text);
    const QStringList before = listing(in);

    QStringList problems;
    completeInterruptedCommits(in, &problems);
    // Afterwards the root must hold exactly "in" and "outside", with "outside" unchanged.
    if (listing(root.path()) != QStringList({QStringLiteral("in"), QStringLiteral("outside")}))
        std::abort();
    QFile outside(root.filePath(QStringLiteral("outside")));
    if (!outside.open(QIODevice::ReadOnly) || outside.readAll() != "outside")
        std::abort();
    if (listing(in + QStringLiteral("/sub")) != QStringList(QStringLiteral("b.rbc")))
        std::abort();
    // A journal that fails to parse must leave the folder's listing as it was and report exactly
    // one problem.
    if (!steps && (listing(in) != before || problems.size() != 1))
        std::abort();
    // The run passes only if a.lag or some a.lag.kept-* file still reads "old".
    bool kept = false;
    for (const QString &name : QDir(in).entryList({QStringLiteral("a.lag"), QStringLiteral("a.lag.kept-*")}, QDir::Files)) {
        QFile file(in + QLatin1Char('/') + name);
        kept = kept || (file.open(QIODevice::ReadOnly) && file.readAll() == "old");
    }
    if (!kept)
        std::abort();
    return 0;
}
