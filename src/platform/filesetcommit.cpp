#include "platform/filesetcommit.h"

#include "platform/atomicfile.h"
#include "platform/filestamp.h"
#include "platform/foldernames.h"
#include "platform/programfolder.h"
#include "platform/systemerror.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <unistd.h>

namespace {

// A journal is lines of steps, plain names of files in its own folder, so
// that a program folder moved after a kill still finds its files:
//   R<TAB>from<TAB>to   rename from over to, when from is still there
//   X<TAB>name          remove name, when it is there
// Every step can run again with the same outcome, so a start-up killed while
// it completes a journal completes it at the next start.
struct Journal {
    QString path;
    QByteArray text;

    void rename(const QString &from, const QString &to)
    {
        text += "R\t" + QFileInfo(from).fileName().toUtf8() + '\t' + QFileInfo(to).fileName().toUtf8() + '\n';
    }
    void remove(const QString &file) { text += "X\t" + QFileInfo(file).fileName().toUtf8() + '\n'; }
};

constexpr qint64 MostJournalBytes = 64 * 1024;

bool isPlainName(const QString &name)
{
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..")
           && !name.contains(QLatin1Char('/')) && !name.contains(QChar(0));
}

// Runs the steps of a journal: the renames, one flush of the folder, the
// removals. The journal goes only when every step is done; otherwise it stays,
// with the files it still needs, for the next start. False, with *error
// (the first failure), when a step failed.
bool runJournal(const QString &journalPath, const QList<CommitStep> &steps, QString *error = nullptr)
{
    const QDir dir = QFileInfo(journalPath).absoluteDir();
    bool done = true;
    auto failed = [&](const QString &name, const QString &why) {
        if (done && error)
            *error = dir.filePath(name) + QStringLiteral(": ") + why;
        done = false;
    };
    // A rename whose file is gone was done before, unless its target is gone
    // too or is still the old file (the backup's twin): then a file of the set
    // was lost, and the other steps would leave old and new files mixed.
    for (const CommitStep &step : steps) {
        const QFileInfo from(dir.filePath(step.from));
        if (step.kind != CommitStep::Rename || from.exists() || from.isSymLink())
            continue;
        const QFileInfo to(dir.filePath(step.to));
        const std::optional<FileStamp> now = fileStampOf(to.filePath());
        const std::optional<FileStamp> old =
            fileStampOf(to.filePath() + QLatin1String(SaveFileMarker) + QStringLiteral("backup"));
        if (!now && !to.isSymLink())
            failed(step.from, QStringLiteral("missing, and so is ") + step.to);
        else if (now && old && now->device == old->device && now->inode == old->inode)
            failed(step.from, QStringLiteral("missing, while ") + step.to + QStringLiteral(" is still the old file"));
    }
    if (!done)
        return false;
    bool renamed = false;
    for (const CommitStep &step : steps) {
        if (step.kind != CommitStep::Rename)
            continue;
        const QString from = dir.filePath(step.from);
        const QFileInfo what(from);
        if (!what.exists() && !what.isSymLink())
            continue;
        // A set is files: a folder of that name is none of the program's.
        if (what.isDir()) {
            failed(step.from, QStringLiteral("a folder, not a file"));
            continue;
        }
        QString why;
        if (renameIntoPlace(from, dir.filePath(step.to), &why, Durability::Kill))
            renamed = true;
        else
            failed(step.to, why);
    }
    // One flush makes every rename last before anything the journal could
    // still need goes.
    if (renamed)
        syncFolder(dir.path());
    if (!done)
        return false;
    for (const CommitStep &step : steps) {
        if (step.kind == CommitStep::Remove
            && ::unlink(QFile::encodeName(dir.filePath(step.to)).constData()) != 0 && errno != ENOENT)
            failed(step.to, systemError());
    }
    if (done)
        QFile::remove(journalPath);
    return done;
}

QList<CommitStep> stepsOf(const Journal &journal)
{
    return readCommitJournal(journal.text).value_or(QList<CommitStep>());
}

} // namespace

std::optional<QList<CommitStep>> readCommitJournal(const QByteArray &text)
{
    QList<CommitStep> steps;
    const QList<QByteArray> lines = text.split('\n');
    for (const QByteArray &line : lines) {
        if (line.isEmpty())
            continue;
        const QList<QByteArray> fields = line.split('\t');
        QStringList names;
        for (qsizetype i = 1; i < fields.size(); ++i)
            names << QString::fromUtf8(fields[i]);
        for (const QString &name : std::as_const(names))
            if (!isPlainName(name))
                return std::nullopt;
        if (fields[0] == "R" && names.size() == 2)
            steps.push_back({CommitStep::Rename, names[0], names[1]});
        else if (fields[0] == "X" && names.size() == 1)
            steps.push_back({CommitStep::Remove, QString(), names[0]});
        else
            return std::nullopt;
    }
    return steps;
}

bool commitFileSet(const QList<FileContent> &given, QString *error, const QStringList &leaving)
{
    auto fail = [&](const QString &path, const QString &why) {
        if (error)
            *error = path + QStringLiteral(": ") + why;
        return false;
    };
    if (given.isEmpty())
        return true;

    // The set's files as the folder spells them; names that differ only in
    // case are one file, written once, with the last bytes given for it.
    // A folder that cannot be read may hold the file in another case: writing
    // beside it would leave two.
    QString unreadable;
    auto spelt = [&](const QString &path) { return ProgramFolder::lookUp(path, &unreadable); };
    QList<FileContent> files;
    for (const FileContent &f : given) {
        const std::optional<QString> found = spelt(f.path);
        if (!found)
            return fail(f.path, unreadable);
        const QString path = QFileInfo(*found).absoluteFilePath();
        auto same = std::find_if(files.begin(), files.end(), [&](const FileContent &o) {
            return o.path.compare(path, Qt::CaseInsensitive) == 0;
        });
        if (same != files.end())
            same->bytes = f.bytes;
        else
            files << FileContent{path, f.bytes};
    }
    const QString folder = QFileInfo(files.first().path).absolutePath();
    QStringList going;
    for (const QString &l : leaving) {
        // Every spelling of a leaving name goes (t.lag2 and T.LAG2).
        const std::optional<QString> found = spelt(l);
        const QFileInfo at(found.value_or(l));
        const std::optional<QStringList> names =
            found ? FolderNames::spellings(at.absolutePath(), at.fileName(), &unreadable) : std::nullopt;
        if (!names)
            return fail(l, unreadable);
        for (const QString &name : *names) {
            const QString path = QDir(at.absolutePath()).filePath(name);
            const bool written = std::any_of(files.begin(), files.end(), [&](const FileContent &f) {
                return f.path.compare(path, Qt::CaseInsensitive) == 0;
            });
            if (!written && !going.contains(path))
                going << path;
        }
    }
    // The journal names plain names of its own folder.
    for (const QString &path : [&] {
             QStringList all = going;
             for (const FileContent &f : std::as_const(files))
                 all << f.path;
             return all;
         }()) {
        if (QFileInfo(path).absolutePath() != folder)
            return fail(path, QStringLiteral("not in the folder of ") + files.first().path);
        const QString name = QFileInfo(path).fileName();
        if (name.contains(QLatin1Char('\t')) || name.contains(QLatin1Char('\n')))
            return fail(path, QStringLiteral("a name with a tab or a line break cannot be saved"));
    }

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
    for (const FileContent &f : std::as_const(files)) {
        QString temp;
        QString why;
        if (!writeTemporaryBeside(f.path, f.bytes, &temp, &why)) {
            dropAll();
            return fail(f.path, why);
        }
        temps << temp;
    }

    // The current files keep a second name, so that a failed rename can put them back.
    for (const FileContent &f : std::as_const(files)) {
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
    syncFolder(folder);

    // The decision: from here on the new set goes in, now or at the next start.
    Journal forward{files.first().path + QLatin1String(CommitJournalMarker), {}};
    for (int i = 0; i < files.size(); ++i)
        forward.rename(temps[i], files[i].path);
    for (const QString &g : std::as_const(going))
        forward.remove(g);
    for (const QString &b : std::as_const(backups))
        if (!b.isEmpty())
            forward.remove(b);
    QString why;
    if (!writeFileAtomically(forward.path, forward.text, &why)) {
        dropAll();
        return fail(files.first().path, why);
    }

    // The renames wait for no flush each: the journal holds the set, and one
    // flush after the last makes them all last.
    for (int i = 0; i < files.size(); ++i) {
        if (renameIntoPlace(temps[i], files[i].path, &why, Durability::Kill))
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
        // Where the old files cannot be put back, the journal and the backups
        // stay: the next start puts them back.
        if (writeFileAtomically(back.path, back.text))
            runJournal(back.path, stepsOf(back));
        return fail(files[i].path, why);
    }
    syncFolder(folder);
    // The new files are in; what the journal could not remove stays listed
    // there for the next start, and the user hears of it now.
    if (!runJournal(forward.path, stepsOf(forward), &why))
        return fail(files.first().path, QStringLiteral("saved, but an old file could not be removed (") + why
                                            + QStringLiteral("); the next start removes it"));
    return true;
}

int completeInterruptedCommits(const QString &folder, QStringList *problems)
{
    const QDir dir(folder);
    const QString marker = QLatin1String(CommitJournalMarker);
    int completed = 0;
    QString unreadable;
    const std::optional<QStringList> names = FolderNames::entries(folder, QByteArray(CommitJournalMarker), &unreadable);
    if (!names) {
        if (problems)
            *problems << unreadable + QStringLiteral("; a save a kill interrupted there is not completed");
        return 0;
    }
    for (const QString &name : *names) {
        if (!name.endsWith(marker))
            continue;
        const QString path = dir.filePath(name);
        QFile in(path);
        if (!QFileInfo(path).isFile() || !in.open(QIODevice::ReadOnly))
            continue;
        // A journal lists a few files; one far longer is none of ours.
        const std::optional<QList<CommitStep>> steps =
            in.size() <= MostJournalBytes ? readCommitJournal(in.readAll()) : std::nullopt;
        in.close();
        if (!steps) {
            if (problems)
                *problems << path + QStringLiteral(": not obeyed, it names files outside its folder or is damaged;"
                                                   " it and the files beside it are left as they are");
            continue;
        }
        QString why;
        if (runJournal(path, *steps, &why))
            ++completed;
        else if (problems)
            *problems << path + QStringLiteral(": an interrupted save could not be completed (") + why
                             + QStringLiteral("); it is tried again at the next start");
    }
    return completed;
}
