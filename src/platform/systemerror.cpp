/*
 * Turns errno codes into readable text, either in the C library's words or from a small Korean
 * table, and builds the sentences FileProblem shows for each kind of save failure or recovery
 * step. text() and why() first pass every name through shownName by way of shown(), down into the
 * cause, and then plainText() and plainWhy() compose the sentence. plainText() puts the path in
 * front, except for the kinds whose sentence already names its files. A nested cause supplies its
 * own text or reason to the kinds that wrap another problem.
 */
#include "platform/systemerror.h"

#include "platform/shownname.h"

#include <cerrno>
#include <cstring>

// std::strerror gives the message in the current locale's encoding, which is why fromLocal8Bit is
// used.
QString systemError(int code)
{
    return QString::fromLocal8Bit(std::strerror(code));
}

// The Korean words come from a fixed table searched in order. A code not in the table, or korean
// set to false, falls back to strerror's text, so any code still gets a message.
QString systemError(int code, bool korean)
{
    if (korean) {
        struct Words {
            int code;
            const char *korean;
        };
        static const Words table[] = {
            {EPERM, "허용되지 않는 작업입니다"},
            {ENOENT, "그런 파일이나 폴더가 없습니다"},
            {EINTR, "시스템 호출이 중단되었습니다"},
            {EIO, "입출력 오류입니다"},
            {ENXIO, "그런 장치나 주소가 없습니다"},
            {EBADF, "잘못된 파일 핸들입니다"},
            {EAGAIN, "자원을 잠시 쓸 수 없습니다"},
            {ENOMEM, "메모리가 모자랍니다"},
            {EACCES, "권한이 없습니다"},
            {EBUSY, "장치나 자원이 사용 중입니다"},
            {EEXIST, "파일이 이미 있습니다"},
            {EXDEV, "다른 장치로 옮길 수 없습니다"},
            {ENODEV, "그런 장치가 없습니다"},
            {ENOTDIR, "폴더가 아닙니다"},
            {EISDIR, "폴더입니다"},
            {EINVAL, "잘못된 인수입니다"},
            {ENFILE, "시스템에 열린 파일이 너무 많습니다"},
            {EMFILE, "열린 파일이 너무 많습니다"},
            {EFBIG, "파일이 너무 큽니다"},
            {ENOSPC, "장치에 남은 공간이 없습니다"},
            {EROFS, "읽기 전용 파일 시스템입니다"},
            {EMLINK, "링크가 너무 많습니다"},
            {EPIPE, "연결이 끊어졌습니다"},
            {ENAMETOOLONG, "파일 이름이 너무 깁니다"},
            {ENOTEMPTY, "폴더가 비어 있지 않습니다"},
            {ELOOP, "링크가 너무 여러 번 이어집니다"},
            {EDQUOT, "디스크 할당량을 넘었습니다"},
            {ENOLCK, "쓸 수 있는 잠금이 없습니다"},
            {ENOTSUP, "지원하지 않는 작업입니다"},
            {EADDRINUSE, "주소가 이미 사용 중입니다"},
            {ENETUNREACH, "네트워크에 닿을 수 없습니다"},
            {ECONNRESET, "상대가 연결을 끊었습니다"},
            {ETIMEDOUT, "연결 시간이 지났습니다"},
            {ECONNREFUSED, "연결이 거부되었습니다"},
            {EHOSTUNREACH, "호스트에 닿을 수 없습니다"},
        };
        for (const Words &w : table)
            if (w.code == code)
                return QString::fromUtf8(w.korean);
    }
    return systemError(code);
}

QString FileProblem::plainWhy() const
{
    using K = Kind;
    // goneFrom puts the gone names, joined by commas, into its clause, and gives an empty string
    // when none are gone, so the sentence simply ends. For example, gone {a, b} turns ", since the
    // old files of %1 are gone" into ", since the old files of a, b are gone".
    auto goneFrom = [this](const char *what) {
        return gone.isEmpty() ? QString() : QString::fromLatin1(what).arg(gone.join(QStringLiteral(", ")));
    };
    // filesItTouched lists what the completion put in and what it removed, in parentheses, with
    // the two parts separated by "; ". For example, replaced {x} and removed {y, z} give " (put
    // in: x; removed: y, z)", and neither gives an empty string.
    auto filesItTouched = [this] {
        QString list;
        if (!replaced.isEmpty())
            list += QStringLiteral("put in: ") + replaced.join(QStringLiteral(", "));
        if (!removed.isEmpty())
            list += (list.isEmpty() ? QString() : QStringLiteral("; ")) + QStringLiteral("removed: ")
                    + removed.join(QStringLiteral(", "));
        return list.isEmpty() ? QString() : QStringLiteral(" (") + list + QLatin1Char(')');
    };
    // A code of 0 means no system error goes with the problem, so kinds that quote the error show
    // an empty reason.
    const QString error = code ? systemError(code) : QString();
    // inner is the cause's whole text, path included, for the kinds that quote an earlier problem
    // in parentheses.
    const QString inner = cause ? cause->plainText() : QString();
    // A file kept aside is named by its new name in its own folder.
    const QString keptName = other.mid(other.lastIndexOf(QLatin1Char('/')) + 1);
    switch (kind) {
    case K::None:
        return {};
    case K::Error:
        return error;
    case K::FolderUnreadable:
        return QStringLiteral("the folder cannot be read: ") + error;
    case K::FolderNotFlushed:
        return QStringLiteral("the folder could not be flushed to the disk (%1)").arg(error);
    case K::BackupNotMade:
        return QStringLiteral("the backup could not be made (%1); the file is left as it was").arg(error);
    case K::BackupInTheWay:
        return QStringLiteral("something that is no file is under the backup's name; it is left as it is, and this"
                              " set cannot be saved until it is taken away");
    case K::JournalInTheWay:
        // The cause's reason, without its path, leads the sentence; with no cause, the sentence
        // starts at the semicolon.
        return (cause ? cause->plainWhy() : QString())
               + QStringLiteral("; it is left as it is, and this set cannot be saved until it is taken away");
    case K::NotInFolder:
        return QStringLiteral("not in the folder of ") + other;
    case K::BadName:
        return QStringLiteral("a name with a tab or a line break cannot be saved");
    case K::NotAPart:
        return QStringLiteral("leaves the set of %1 but has another name").arg(other);
    case K::LeftOver:
        return QStringLiteral("an old file could not be removed (%1); the next save or start removes it").arg(error);
    case K::JournalLeft:
        return QStringLiteral("could not be removed (%1); every step it lists is done, and the next save of its set"
                              " or the next start takes it away")
            .arg(error);
    case K::EarlierSave:
        return QStringLiteral("an earlier save of this set could not be completed (%1)").arg(inner);
    case K::RollBackNotWritten:
        return QStringLiteral("the old files could not be put back (%1); the journal stays, and the next save of the"
                              " set or the next start puts the new files in")
            .arg(error);
    case K::RollBackNotFlushed:
        return QStringLiteral("turned round to put the old files back, but its folder could not be flushed to the"
                              " disk (%1)")
            .arg(error);
    case K::RollBackIncomplete:
        return QStringLiteral("the old files could not all be put back (%1); the journal stays, and the next save of"
                              " the set or the next start completes it")
            .arg(inner);
    case K::Completed:
        return QStringLiteral("completed an interrupted save of %1 and the files saved with it").arg(path)
               + goneFrom(", since the old files of %1 are gone") + filesItTouched();
    case K::PutBack:
        return QStringLiteral("put back the files of %1 as they were before a save that could not be completed")
                   .arg(path)
               + goneFrom(", since its new files of %1 are gone") + filesItTouched();
    case K::NotObeyed:
        return QStringLiteral("not obeyed: %1; it and the files beside it are left as they are")
            .arg(cause ? cause->plainWhy() : QString());
    // Reasons are joined with ", and ". With both gone {a} and unsure {b}, the clause reads "files
    // of it are gone (a), and nothing tells whether the new b went in (...)".
    case K::NotWhole: {
        QStringList why;
        if (!gone.isEmpty())
            why << QStringLiteral("files of it are gone (%1)").arg(gone.join(QStringLiteral(", ")));
        if (!unsure.isEmpty())
            why << QStringLiteral("nothing tells whether the new %1 went in (each left as it is, its old file kept)")
                       .arg(unsure.join(QStringLiteral(", ")));
        return QStringLiteral("a save cut short was completed as far as it could be, but the files of its set are part"
                              " old, part new, since %1: save them again (the sign data: build again)")
                   .arg(why.join(QStringLiteral(", and ")))
               + filesItTouched();
    }
    case K::KeptChanged:
    case K::KeptMade:
    case K::KeptUnnoted:
    case K::KeptNew:
    case K::KeptUntimed:
        // The five kept kinds share this opening and differ only in the clause after "but";
        // KeptUnnoted falls through to the last branch of the chain.
        return QStringLiteral("kept as %1: the completion of a save cut short would have replaced or removed it, but ")
                   .arg(keptName)
               + (kind == K::KeptChanged  ? QStringLiteral("it changed after that save (its size, its times or its link"
                                                           " with its backup)")
                  : kind == K::KeptMade   ? QStringLiteral("nothing was under its name when that save began")
                  : kind == K::KeptNew    ? QStringLiteral("it is a new file of that save, which the set no longer takes")
                  : kind == K::KeptUntimed ? QStringLiteral("the disk does not date a write, so nothing tells whether it"
                                                            " changed after that save")
                                          : QStringLiteral("that save's record does not say what it held"));
    case K::KeptOld:
        return QStringLiteral("its old file is kept as %1: nothing tells whether the new file of a save cut short went"
                              " in")
            .arg(keptName);
    case K::KeptNoFile:
        return QStringLiteral("kept as %1: it is no file, and a save puts a file under its name").arg(keptName);
    case K::RecordBusy:
        return QStringLiteral("another program is saving these files or completing their save, and holds their record"
                              " %1: end that program, or the one that is stopped, then save again")
            .arg(keptName);
    case K::NotKept:
        return QStringLiteral("could not be moved aside to keep it (%1)").arg(error);
    case K::NotCompleted: {
        QString holding;
        // holds is optional: without it, the sentence ends after the note that the save is tried
        // again. Each SetHolds value adds a clause saying which files are in place meanwhile.
        if (holds) {
            switch (*holds) {
            case SetHolds::New:
                holding = QStringLiteral("; the new files are in place, but a power cut could still undo part of them");
                break;
            case SetHolds::OldUntilNew:
                holding = QStringLiteral("; the old files are still in place, and it puts the new ones in");
                break;
            case SetHolds::NewUntilOld:
                holding = QStringLiteral("; the new files are still in place, and it puts the old ones back");
                break;
            case SetHolds::Old:
                holding = QStringLiteral("; the old files are back in place");
                break;
            case SetHolds::Mixed:
                holding = QStringLiteral("; until then the files are part old, part new");
                break;
            }
        }
        return QStringLiteral("an interrupted save could not be completed (%1); it is tried again at the next start")
                   .arg(inner)
               + holding;
    }
    case K::NotSearched:
        return QStringLiteral("the folder cannot be read: %1; a save a kill interrupted there is not completed")
            .arg(error);
    case K::StaleRemoved:
        return QStringLiteral("removed %1, left by an interrupted save").arg(path);
    case K::StaleNotRemoved:
        return QStringLiteral("left by an interrupted save, but could not be removed (%1)").arg(error);
    case K::NotNamedAfterAFile:
        return QStringLiteral("not named after a file");
    case K::RenameNotOurs:
        // arg(path, other) fills %1 with path and both %2 markers with other.
        return QStringLiteral("it would rename %1 over %2, which is no temporary file or backup of %2").arg(path, other);
    case K::RemoveNotOurs:
        return QStringLiteral("it would remove %1, which is no temporary file or backup and no part of %2")
            .arg(path, other);
    case K::NotOfTheSet:
        return QStringLiteral("it names %1, which is no file of the set of %2 as this program names them")
            .arg(path, other);
    case K::NoWriterHere:
        return QStringLiteral("this program saves no set of files named after %1 in this folder").arg(path);
    case K::Damaged:
        return QStringLiteral("it names files outside its folder or is damaged");
    case K::Link:
        // When other is given, it completes the phrase "a link that ...".
        return other.isEmpty() ? QStringLiteral("a link, not a journal of this program's")
                               : QStringLiteral("a link that %1, not a journal of this program's").arg(other);
    case K::LinkToNothing:
        return QStringLiteral("a link to nothing, not a journal of this program's");
    case K::NotAPlainFile:
        // other holds the whole description of what was found, so it leads the sentence.
        return other + QStringLiteral(", not a journal of this program's");
    }
    // A kind value that matches no case gives an empty reason.
    return {};
}

QString FileProblem::text() const
{
    // Names are escaped before the sentence is built, so the sentence's fixed words are never
    // escaped, and a name cannot break the line or turn the text round.
    return shown().plainText();
}

QString FileProblem::why() const
{
    return shown().plainWhy();
}

// Returns a copy with every name escaped. The cause is escaped into a new shared object, so the
// problem's own cause keeps its raw names.
FileProblem FileProblem::shown() const
{
    FileProblem s = *this;
    s.path = shownName(path);
    s.other = shownName(other);
    for (QString &name : s.replaced)
        name = shownName(name);
    for (QString &name : s.removed)
        name = shownName(name);
    for (QString &name : s.gone)
        name = shownName(name);
    for (QString &name : s.unsure)
        name = shownName(name);
    if (cause)
        s.cause = std::make_shared<const FileProblem>(cause->shown());
    return s;
}

QString FileProblem::plainText() const
{
    // A journal's verdict names its steps' files in its own words.
    if (kind == Kind::RenameNotOurs || kind == Kind::RemoveNotOurs || kind == Kind::NotOfTheSet
        || kind == Kind::Damaged
        || kind == Kind::NotNamedAfterAFile || kind == Kind::Completed || kind == Kind::PutBack
        || kind == Kind::StaleRemoved)
        return plainWhy();
    // Every other kind reads "path: reason". For example, path "a.txt" with FolderUnreadable gives
    // "a.txt: the folder cannot be read: " followed by the system's message.
    return path + QStringLiteral(": ") + plainWhy();
}
