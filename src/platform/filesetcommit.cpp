#include "platform/filesetcommit.h"

#include "platform/atomicfile.h"
#include "platform/systemerror.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

namespace {

// A journal is lines of steps, names relative to its folder, so that a
// program folder moved after a kill still finds its files:
//   R<TAB>from<TAB>to   rename from over to, when from is still there
//   X<TAB>path          remove path, when it is there
// Every step can run again with the same outcome, so a start-up killed while
// it completes a journal completes it at the next start.
struct Journal {
    QString path;
    QByteArray text;

    QString relative(const QString &file) const { return QFileInfo(path).absoluteDir().relativeFilePath(file); }
    void rename(const QString &from, const QString &to)
    {
        text += "R\t" + relative(from).toUtf8() + '\t' + relative(to).toUtf8() + '\n';
    }
    void remove(const QString &file) { text += "X\t" + relative(file).toUtf8() + '\n'; }
};

void runJournal(const Journal &journal)
{
    const QDir dir = QFileInfo(journal.path).absoluteDir();
    const QList<QByteArray> lines = journal.text.split('\n');
    for (const QByteArray &line : lines) {
        const QList<QByteArray> fields = line.split('\t');
        if (fields.size() == 3 && fields[0] == "R") {
            const QString from = dir.absoluteFilePath(QString::fromUtf8(fields[1]));
            if (QFileInfo::exists(from))
                renameIntoPlace(from, dir.absoluteFilePath(QString::fromUtf8(fields[2])));
        } else if (fields.size() == 2 && fields[0] == "X") {
            QFile::remove(dir.absoluteFilePath(QString::fromUtf8(fields[1])));
        }
    }
    QFile::remove(journal.path);
    syncFolder(dir.absolutePath());
}

} // namespace

bool commitFileSet(const QList<FileContent> &files, QString *error)
{
    auto fail = [&](const QString &path, const QString &why) {
        if (error)
            *error = path + QStringLiteral(": ") + why;
        return false;
    };
    if (files.isEmpty())
        return true;
    const QString marker = QLatin1String(SaveFileMarker);
    QStringList temps;
    QStringList backups; // empty where the target did not exist
    auto dropAll = [&] {
        for (const QString &t : std::as_const(temps))
            QFile::remove(t);
        for (const QString &b : std::as_const(backups))
            if (!b.isEmpty())
                QFile::remove(b);
    };

    // Every new file on the disk first.
    QSet<QString> folders;
    for (const FileContent &f : files) {
        QString temp;
        QString why;
        if (!writeTemporaryBeside(f.path, f.bytes, &temp, &why)) {
            dropAll();
            return fail(f.path, why);
        }
        temps << temp;
        folders.insert(QFileInfo(f.path).absolutePath());
    }

    // The current files keep a second name, so that a failed rename can put them back.
    for (const FileContent &f : files) {
        QString backup;
        if (QFileInfo::exists(f.path)) {
            backup = f.path + marker + QStringLiteral("backup");
            QFile::remove(backup);
            if (!linkOrCopy(f.path, backup)) {
                const QString why = systemError();
                dropAll();
                return fail(f.path, why);
            }
        }
        backups << backup;
    }
    for (const QString &folder : std::as_const(folders))
        syncFolder(folder);

    // The decision: from here on the new set goes in, now or at the next start.
    Journal forward{files.first().path + QLatin1String(CommitJournalMarker), {}};
    for (int i = 0; i < files.size(); ++i)
        forward.rename(temps[i], files[i].path);
    for (const QString &b : std::as_const(backups))
        if (!b.isEmpty())
            forward.remove(b);
    QString why;
    if (!writeFileAtomically(forward.path, forward.text, &why)) {
        dropAll();
        return fail(files.first().path, why);
    }

    for (int i = 0; i < files.size(); ++i) {
        if (renameIntoPlace(temps[i], files[i].path, &why))
            continue;
        // The set cannot go in: the journal turns round and puts the old files back.
        Journal back{forward.path, {}};
        for (int j = 0; j < i; ++j) {
            if (backups[j].isEmpty())
                back.remove(files[j].path);
            else
                back.rename(backups[j], files[j].path);
        }
        for (int j = i; j < files.size(); ++j) {
            back.remove(temps[j]);
            if (!backups[j].isEmpty())
                back.remove(backups[j]);
        }
        writeFileAtomically(back.path, back.text);
        runJournal(back);
        return fail(files[i].path, why);
    }
    runJournal(forward);
    return true;
}

int completeInterruptedCommits(const QString &folder)
{
    const QDir dir(folder);
    const QStringList journals = dir.entryList({QLatin1Char('*') + QLatin1String(CommitJournalMarker)},
                                               QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &name : journals) {
        QFile in(dir.filePath(name));
        if (in.open(QIODevice::ReadOnly))
            runJournal(Journal{in.fileName(), in.readAll()});
    }
    return int(journals.size());
}
