/*
 * Turns the problems met by single-file saves and file-set commits into user text in the language
 * in use. Non-Korean languages take the platform's own English words from FileProblem. Korean goes
 * through koreanWhy, which words each problem kind and recurses into a nested cause, and
 * koreanText, which prefixes the path unless that kind's words already name their files. The
 * public functions then add what became of the files on disk, chosen from the problem kind or from
 * a commit result's unsettled flag and Holds value. The card texts offer the same choice of
 * outcomes, worded for the sign's card.
 */
#include "language/filetexts.h"

#include "language/flanguage.h"
#include "language/systemerrortext.h"
#include "platform/filesetcommit.h"
#include "platform/readablefile.h"
#include "platform/shownname.h"

#include <QFile>

#include <sys/stat.h>

namespace {

using Kind = FileProblem::Kind;

// Reads the problem's code as a ReadableFile refusal and gives the Korean word for that kind of
// non-plain object; any value outside the listed refusals gives the generic "not a plain file"
// phrase.
QString koreanNotPlain(int refusal)
{
    switch (ReadableFile::Refusal(refusal)) {
    case ReadableFile::Refusal::Folder:
        return QStringLiteral("폴더");
    case ReadableFile::Refusal::Fifo:
        return QStringLiteral("FIFO");
    case ReadableFile::Refusal::Socket:
        return QStringLiteral("소켓");
    case ReadableFile::Refusal::Device:
        return QStringLiteral("장치");
    case ReadableFile::Refusal::TooLarge:
        return QStringLiteral("어떤 기록보다 훨씬 긴 파일");
    default:
        return QStringLiteral("일반 파일이 아닌 것");
    }
}

// The files a completed journal put in and removed, by name.
QString koreanFilesTouched(const FileProblem &p)
{
    // Each non-empty list gets its own label, and "; " joins the two only when both are present;
    // the result is wrapped as " (...)". Two empty lists give an empty string, so callers can
    // append the result unconditionally.
    QString list;
    if (!p.replaced.isEmpty())
        list += QStringLiteral("넣은 파일: ") + p.replaced.join(QStringLiteral(", "));
    if (!p.removed.isEmpty())
        list += (list.isEmpty() ? QString() : QStringLiteral("; ")) + QStringLiteral("지운 파일: ")
                + p.removed.join(QStringLiteral(", "));
    return list.isEmpty() ? QString() : QStringLiteral(" (") + list + QLatin1Char(')');
}

// Declared ahead because koreanWhy and koreanText call each other through a problem's nested
// cause.
QString koreanText(const FileProblem &p, const FLanguage &language);

// A file kept aside, by its new name in its own folder.
QString keptName(const FileProblem &p)
{
    // Keeps the text after the last '/'. When other has no '/', lastIndexOf gives -1, so mid(0)
    // returns all of it; for example "dir/x.bak" gives "x.bak".
    return p.other.mid(p.other.lastIndexOf(QLatin1Char('/')) + 1);
}


QString koreanWhy(const FileProblem &p, const FLanguage &language)
{
    // The system error text, the cause's full text and the cause's bare reason are computed before
    // the switch for every kind, even kinds that use none of them. A problem without a cause gives
    // empty strings, and a chain of causes recurses once per level.
    const QString error = p.code ? systemErrorText(p.code, language) : QString();
    const QString inner = p.cause ? koreanText(*p.cause, language) : QString();
    const QString innerWhy = p.cause ? koreanWhy(*p.cause, language) : QString();
    switch (p.kind) {
    case Kind::None:
        return {};
    case Kind::Error:
        return error;
    case Kind::FolderUnreadable:
        return QStringLiteral("폴더를 읽을 수 없습니다: ") + error;
    case Kind::FolderNotFlushed:
        return QStringLiteral("폴더를 디스크에 기록하지 못했습니다 (%1)").arg(error);
    case Kind::BackupNotMade:
        return QStringLiteral("백업을 만들지 못했습니다 (%1). 파일은 그대로 둡니다").arg(error);
    case Kind::BackupInTheWay:
        return QStringLiteral("백업 이름에 파일이 아닌 것이 있습니다. 그것은 그대로 두며, 치울 때까지 이 파일들을 저장할 수"
                              " 없습니다");
    case Kind::JournalInTheWay:
        // Only the cause's reason is used here, so the cause's path is not repeated after the path
        // that koreanText puts in front.
        return innerWhy + QStringLiteral(". 그것은 그대로 두며, 치울 때까지 이 파일들을 저장할 수 없습니다");
    case Kind::NotInFolder:
        return QStringLiteral("%1와(과) 같은 폴더에 있지 않습니다").arg(p.other);
    case Kind::BadName:
        return QStringLiteral("탭이나 줄바꿈이 든 이름은 저장할 수 없습니다");
    case Kind::NotAPart:
        return QStringLiteral("%1의 파일들과 함께 없어질 파일인데 이름이 다릅니다").arg(p.other);
    case Kind::LeftOver:
        return QStringLiteral("예전 파일을 지우지 못했습니다 (%1). 다음 저장이나 시작 때 지웁니다").arg(error);
    case Kind::JournalLeft:
        return QStringLiteral("지우지 못했습니다 (%1). 적힌 단계는 모두 끝났으며, 다음 저장이나 시작 때 지웁니다")
            .arg(error);
    case Kind::EarlierSave:
        // Unlike JournalInTheWay, this case embeds the cause's full text, path included, unless
        // the cause's kind names its files itself.
        return QStringLiteral("이 파일들의 지난 저장을 마치지 못했습니다 (%1)").arg(inner);
    case Kind::RollBackNotWritten:
        return QStringLiteral("예전 파일로 되돌리지 못했습니다 (%1). 기록이 남아 있어 다음 저장이나 시작 때 새 파일을"
                              " 넣습니다")
            .arg(error);
    case Kind::RollBackNotFlushed:
        return QStringLiteral("예전 파일로 되돌리기로 했지만 폴더를 디스크에 기록하지 못했습니다 (%1)").arg(error);
    case Kind::RollBackIncomplete:
        return QStringLiteral("예전 파일을 모두 되돌리지 못했습니다 (%1). 기록이 남아 있어 다음 저장이나 시작 때"
                              " 마칩니다")
            .arg(inner);
    case Kind::Completed:
        // A non-empty gone list adds a leading clause naming those files; the list of touched
        // files from koreanFilesTouched ends the sentence.
        return (p.gone.isEmpty() ? QString()
                                 : QStringLiteral("%1의 예전 파일이 없어서 ").arg(p.gone.join(QStringLiteral(", "))))
               + QStringLiteral("%1 및 함께 저장한 파일들의 중단된 저장을 마쳤습니다").arg(p.path) + koreanFilesTouched(p);
    case Kind::PutBack:
        return (p.gone.isEmpty() ? QString()
                                 : QStringLiteral("%1의 새 파일이 없어서 ").arg(p.gone.join(QStringLiteral(", "))))
               + QStringLiteral("마치지 못한 저장 전의 %1 파일들로 되돌렸습니다").arg(p.path) + koreanFilesTouched(p);
    case Kind::NotObeyed:
        return QStringLiteral("따르지 않았습니다: %1. 그것과 옆의 파일들은 그대로 둡니다").arg(innerWhy);
    // gone and unsure each add their own clause, and an empty list adds nothing. When both are
    // present, the gone clause takes the connective form so that the two read as one sentence.
    case Kind::NotWhole: {
        QStringList why;
        if (!p.gone.isEmpty())
            why << (p.unsure.isEmpty() ? QStringLiteral("그 파일 일부가 없어서(%1)") : QStringLiteral("그 파일 일부가 없고(%1)"))
                       .arg(p.gone.join(QStringLiteral(", ")));
        if (!p.unsure.isEmpty())
            why << QStringLiteral("새 %1이(가) 들어갔는지 알 수 없어서(그대로 두고 예전 파일은 보관했습니다)")
                       .arg(p.unsure.join(QStringLiteral(", ")));
        return QStringLiteral("중단된 저장을 할 수 있는 데까지 마쳤지만, %1 파일들이 예전 것과 새것이 섞여 있습니다."
                              " 다시 저장하십시오 (전광판 데이터는 다시 만드십시오)")
                   .arg(why.join(QStringLiteral(" ")))
               + koreanFilesTouched(p);
    }
    // These five kept kinds share an opening that names the kept file through keptName and differ
    // only in the reason given; the final arm of the nested conditional is the wording for
    // KeptUnnoted.
    case Kind::KeptChanged:
    case Kind::KeptMade:
    case Kind::KeptUnnoted:
    case Kind::KeptNew:
    case Kind::KeptUntimed:
        return QStringLiteral("%1(으)로 옮겨 두었습니다: 중단된 저장을 마치면서 바꾸거나 지울 파일이지만, ").arg(keptName(p))
               + (p.kind == Kind::KeptChanged ? QStringLiteral("그 저장 뒤에 바뀌었습니다 (크기, 시각 또는 백업과의 링크)")
                  : p.kind == Kind::KeptMade  ? QStringLiteral("그 저장이 시작될 때 이 이름에는 아무것도 없었습니다")
                  : p.kind == Kind::KeptNew   ? QStringLiteral("그 저장의 새 파일인데 이제 파일들에 들어가지 않습니다")
                  : p.kind == Kind::KeptUntimed
                      ? QStringLiteral("디스크가 쓴 시각을 남기지 않아 그 저장 뒤에 바뀌었는지 알 수 없습니다")
                      : QStringLiteral("그 저장 기록에 무엇이 들어 있었는지 적혀 있지 않습니다"));
    case Kind::KeptOld:
        return QStringLiteral("예전 파일을 %1(으)로 보관했습니다: 중단된 저장의 새 파일이 들어갔는지 알 수 없습니다")
            .arg(keptName(p));
    case Kind::KeptNoFile:
        return QStringLiteral("%1(으)로 옮겨 두었습니다: 파일이 아닌데, 저장이 이 이름에 파일을 넣습니다").arg(keptName(p));
    case Kind::RecordBusy:
        return QStringLiteral("다른 프로그램이 이 파일들을 저장하거나 그 저장을 마치는 중이며, 저장 기록 %1을(를) 잡고"
                              " 있습니다. 그 프로그램이나 멈춰 있는 프로그램을 끝낸 뒤 다시 저장하십시오")
            .arg(keptName(p));
    case Kind::NotKept:
        return QStringLiteral("보관하려고 옮기지 못했습니다 (%1)").arg(error);
    case Kind::NotCompleted: {
        QString holding;
        // holds is optional; when it is absent, no note is added on what the files hold.
        if (p.holds) {
            switch (*p.holds) {
            case SetHolds::New:
                holding = QStringLiteral(". 새 파일들은 제자리에 있지만 전원이 끊기면 일부가 되돌아갈 수 있습니다");
                break;
            case SetHolds::OldUntilNew:
                holding = QStringLiteral(". 예전 파일들이 아직 제자리에 있으며, 그때 새 파일들을 넣습니다");
                break;
            case SetHolds::NewUntilOld:
                holding = QStringLiteral(". 새 파일들이 아직 제자리에 있으며, 그때 예전 파일들로 되돌립니다");
                break;
            case SetHolds::Old:
                holding = QStringLiteral(". 예전 파일들은 제자리로 돌아왔습니다");
                break;
            case SetHolds::Mixed:
                holding = QStringLiteral(". 그때까지 파일들은 예전 것과 새것이 섞여 있습니다");
                break;
            }
        }
        return QStringLiteral("중단된 저장을 마치지 못했습니다 (%1). 다음 시작 때 다시 합니다").arg(inner) + holding;
    }
    case Kind::NotSearched:
        return QStringLiteral("폴더를 읽을 수 없습니다: %1. 그곳에서 중단된 저장은 마치지 못했습니다").arg(error);
    case Kind::StaleRemoved:
        return QStringLiteral("중단된 저장이 남긴 %1을(를) 지웠습니다").arg(p.path);
    case Kind::StaleNotRemoved:
        return QStringLiteral("중단된 저장이 남긴 파일인데 지우지 못했습니다 (%1)").arg(error);
    case Kind::NotNamedAfterAFile:
        return QStringLiteral("파일 이름을 딴 이름이 아닙니다");
    case Kind::RenameNotOurs:
        return QStringLiteral("%1을(를) %2 위로 옮기려 하는데, %1은(는) %2의 임시 파일이나 백업이 아닙니다")
            .arg(p.path, p.other);
    case Kind::RemoveNotOurs:
        return QStringLiteral("%1을(를) 지우려 하는데, 그것은 임시 파일이나 백업이 아니고 %2의 일부도 아닙니다")
            .arg(p.path, p.other);
    case Kind::NotOfTheSet:
        return QStringLiteral("%1을(를) 가리키는데, 그것은 이 프로그램이 짓는 %2의 파일 이름이 아닙니다").arg(p.path, p.other);
    case Kind::NoWriterHere:
        return QStringLiteral("이 프로그램은 이 폴더에 %1의 이름을 딴 파일 묶음을 저장하지 않습니다").arg(p.path);
    case Kind::Damaged:
        return QStringLiteral("폴더 밖의 파일을 가리키거나 손상되었습니다");
    // An empty other omits the target. Otherwise the target is described by its kind, taken from
    // code through koreanNotPlain, rather than by the text of other.
    case Kind::Link:
        return p.other.isEmpty() ? QStringLiteral("링크이며, 이 프로그램의 기록이 아닙니다")
                                 : QStringLiteral("%1을(를) 가리키는 링크이며, 이 프로그램의 기록이 아닙니다")
                                       .arg(koreanNotPlain(p.code));
    case Kind::LinkToNothing:
        return QStringLiteral("가리키는 곳이 없는 링크이며, 이 프로그램의 기록이 아닙니다");
    case Kind::NotAPlainFile:
        return koreanNotPlain(p.code) + QStringLiteral("이며, 이 프로그램의 기록이 아닙니다");
    }
    // Reached only when kind matches none of the cases above, since each case returns.
    return {};
}

// The kinds whose words name their files themselves.
bool namesItself(Kind kind)
{
    // The sentences for these kinds already carry their path or file names (StaleRemoved, for one,
    // embeds p.path), so koreanText must not put the path in front again.
    return kind == Kind::RenameNotOurs || kind == Kind::RemoveNotOurs || kind == Kind::NotOfTheSet
           || kind == Kind::Damaged
           || kind == Kind::NotNamedAfterAFile || kind == Kind::Completed || kind == Kind::PutBack
           || kind == Kind::StaleRemoved;
}

// The words of a problem whose names are shown already.
QString koreanText(const FileProblem &p, const FLanguage &language)
{
    const QString why = koreanWhy(p, language);
    return namesItself(p.kind) ? why : p.path + QStringLiteral(": ") + why;
}

} // namespace

QString fileProblemText(const FileProblem &problem, const FLanguage &language)
{
    // Any language other than Korean gets the platform's English text unchanged; Korean words the
    // shown() form of the problem.
    if (!language.isKorean())
        return problem.text();
    return koreanText(problem.shown(), language);
}

QString writeProblemText(const FileProblem &problem, const FLanguage &language)
{
    // A plain Error kind gives only the system's words for its code, without the path that the
    // Korean fileProblemText would put in front; every other kind goes through fileProblemText.
    return problem.kind == Kind::Error ? systemErrorText(problem.code, language) : fileProblemText(problem, language);
}

QString repairNoticeWords(const FileProblem &problem, const FLanguage &language)
{
    const FileProblem shown = problem.shown();
    // A NotObeyed problem follows a fixed "save record" opening in both languages. The Korean side
    // words the shown() form, while the English side uses why() of the problem as passed.
    if (problem.kind == Kind::NotObeyed)
        return language.isKorean() ? QStringLiteral("저장 기록을 ") + koreanWhy(shown, language)
                                   : QStringLiteral("Save record ") + problem.why();
    // Korean has no capitals: a Latin letter that begins its words is a name's
    // (a file kept aside), shown as it is on the disk. Every English reason
    // begins with a word of its own, which begins the sentence.
    if (language.isKorean())
        return koreanWhy(shown, language);
    // For English, the first character of the reason is upper-cased so that it starts the
    // sentence; an empty reason stays empty.
    QString why = problem.why();
    if (!why.isEmpty())
        why[0] = why[0].toUpper();
    return why;
}

QString fileNotSavedText(const FileProblem &problem, const FLanguage &language, bool namedAlready)
{
    // When the caller has already named the file and the problem is a plain error with a nonzero
    // code, only the system's words are used, so the path is not said twice. A zero code, or any
    // other kind, takes the full text.
    const QString why = namedAlready && problem.kind == Kind::Error && problem.code
                            ? systemErrorText(problem.code, language)
                            : fileProblemText(problem, language);
    switch (problem.kind) {
    // A backup that could not be made returns its reason alone, with no outcome sentence appended.
    case Kind::BackupNotMade:
        return why;
    case Kind::FolderNotFlushed:
        // Only the flush after the rename fails this way: the new file is in.
        return why + language.either(". The new file is in place, but a power cut could still undo it.",
                                     ". 새 파일은 제자리에 있지만 전원이 끊기면 되돌아갈 수 있습니다.");
    case Kind::Error: {
        // The step failed before the new file took the name: whatever the
        // name holds now is what it held, and when it holds nothing (a first
        // save), there is no file to speak of.
        struct stat st;
        // A failed lstat (no entry under the name, not even a link) yields the nothing-was-written
        // ending. Any failure of lstat takes this branch; if the name holds something, the code
        // falls through to the left-as-it-was ending.
        if (::lstat(QFile::encodeName(problem.path).constData(), &st) != 0)
            return why + language.either(". Nothing was written.", ". 아무것도 쓰지 않았습니다.");
        break;
    }
    default:
        break;
    }
    // Every other kind, and an Error whose name still holds an entry, ends with the unchanged-file
    // sentence.
    return why + language.either(". The file on the disk is left as it was.", ". 디스크의 파일은 그대로 둡니다.");
}

QString commitOutcomeText(const CommitResult &result, const FLanguage &language)
{
    // Saved gives an empty string, so there is nothing to show. SavedLeftOver names the leftover
    // file through shownName along with its system error. Only Failed reaches the texts below.
    switch (result.outcome) {
    case CommitResult::Outcome::Saved:
        return {};
    case CommitResult::Outcome::SavedLeftOver:
        return language.either("saved; an old file could not be removed (%1: %2); the next save or start removes it",
                               "저장했지만 예전 파일을 지우지 못했습니다 (%1: %2). 다음 저장이나 시작 때 지웁니다")
            .arg(shownName(result.path), systemErrorText(result.code, language));
    case CommitResult::Outcome::Failed:
        break;
    }
    const QString why = fileProblemText(result.problem, language);
    // An unsettled failure tells what the set holds until the next start or save. New, OldUntilNew
    // and NewUntilOld each have their own sentence, while Mixed and Old both fall through to the
    // part-old, part-new one.
    if (result.unsettled) {
        switch (result.holds) {
        case CommitResult::Holds::New:
            return why
                   + language.either(". The new files are in place, but a power cut could still undo part of them until"
                                     " the next start or the next save of them finishes the change.",
                                     ". 새 파일들은 제자리에 있지만, 다음 시작이나 다음 저장이 마칠 때까지 전원이 끊기면"
                                     " 일부가 되돌아갈 수 있습니다.");
        case CommitResult::Holds::OldUntilNew:
            return why
                   + language.either(". The old files are still in place; the next start or the next save of them puts"
                                     " the new ones in.",
                                     ". 예전 파일들이 아직 제자리에 있으며, 다음 시작이나 다음 저장 때 새 파일들을 넣습니다.");
        case CommitResult::Holds::NewUntilOld:
            return why
                   + language.either(". The new files are still in place; the next start or the next save of them puts"
                                     " the old ones back.",
                                     ". 새 파일들이 아직 제자리에 있으며, 다음 시작이나 다음 저장 때 예전 파일들로 되돌립니다.");
        case CommitResult::Holds::Mixed:
        case CommitResult::Holds::Old:
            break;
        }
        return why
               + language.either(". The files are part old, part new until the next start or the next save of them"
                                 " finishes the change.",
                                 ". 다음 시작이나 다음 저장이 마칠 때까지 파일들은 예전 것과 새것이 섞여 있습니다.");
    }
    // A settled failure adds the files-left-as-they-were sentence, except for a backup that could
    // not be made, whose reason stands alone.
    if (result.problem.kind == Kind::BackupNotMade)
        return why;
    return why + language.either(". The files on the disk are left as they were.", ". 디스크의 파일들은 그대로 둡니다.");
}

const FLanguage &builtInLanguage(bool korean)
{
    // Both languages are built once, on the first call, as a function-local static array that C++
    // initialises only once even with several threads. Each is filled from the built-in tables
    // with an empty version string, and the returned reference stays valid for the rest of the
    // run.
    static const FLanguage languages[2] = {[] {
                                               FLanguage english;
                                               english.loadBuiltIn(false, QString());
                                               return english;
                                           }(),
                                           [] {
                                               FLanguage korean;
                                               korean.loadBuiltIn(true, QString());
                                               return korean;
                                           }()};
    return languages[korean ? 1 : 0];
}

QString unsettledCardText(const FLanguage &language, CommitResult::Holds holds)
{
    // Mixed and Old both fall through to the part-old, part-new wording, and the default argument
    // Mixed selects that wording when the caller does not know the state.
    switch (holds) {
    case CommitResult::Holds::New:
        return language.either("The card now holds the new sign data, but a power cut could still undo part of it:"
                               " do not take the card out now; the next start or save finishes it.",
                               "카드에는 지금 새 전광판 데이터가 있지만 전원이 끊기면 일부가 되돌아갈 수 있습니다."
                               " 지금 카드를 빼지 마십시오. 다음 시작이나 저장 때 마무리됩니다.");
    case CommitResult::Holds::OldUntilNew:
        return language.either("The card still holds the old sign data, and the next start or save puts the new in:"
                               " do not take the card out now.",
                               "카드에는 아직 예전 전광판 데이터가 있으며, 다음 시작이나 저장 때 새 데이터를 넣습니다."
                               " 지금 카드를 빼지 마십시오.");
    case CommitResult::Holds::NewUntilOld:
        return language.either("The card still holds the new sign data, and the next start or save puts the old back:"
                               " do not take the card out now.",
                               "카드에는 아직 새 전광판 데이터가 있으며, 다음 시작이나 저장 때 예전 데이터로 되돌립니다."
                               " 지금 카드를 빼지 마십시오.");
    case CommitResult::Holds::Mixed:
    case CommitResult::Holds::Old:
        break;
    }
    return language.either("The card now holds part of the old and part of the new sign data: do not take the card"
                           " out now; the next start or save finishes it.",
                           "카드에는 지금 예전 전광판 데이터와 새 데이터가 섞여 있습니다. 지금 카드를 빼지 마십시오."
                           " 다음 시작이나 저장 때 마무리됩니다.");
}

QString writeProtectedCardText(const FLanguage &language, CommitResult::Holds holds)
{
    // Only once the card takes writes again can a start or a build finish what the card holds.
    const QString then = language.either(": make the card writable, then start Lumor again or build again.",
                                         " 카드의 쓰기 금지를 푼 뒤 Lumor를 다시 시작하거나 전광판 데이터를 다시"
                                         " 만드십시오.");
    switch (holds) {
    case CommitResult::Holds::New:
        return language.either("The card now holds the new sign data, but a power cut could still undo part of it",
                               "카드에는 지금 새 전광판 데이터가 있지만 전원이 끊기면 일부가 되돌아갈 수 있습니다.")
               + then;
    case CommitResult::Holds::OldUntilNew:
        return language.either("The card still holds the old sign data", "카드에는 아직 예전 전광판 데이터가 있습니다.")
               + then;
    case CommitResult::Holds::NewUntilOld:
        return language.either("The card still holds the new sign data", "카드에는 아직 새 전광판 데이터가 있습니다.")
               + then;
    case CommitResult::Holds::Mixed:
    case CommitResult::Holds::Old:
        break;
    }
    return language.either("The card now holds part of the old and part of the new sign data",
                           "카드에는 지금 예전 전광판 데이터와 새 데이터가 섞여 있습니다.")
           + then;
}

QString cardKeptText(const FLanguage &language)
{
    return language.either("The sign data files on the card were kept as they were.",
                           "카드의 전광판 데이터 파일은 그대로 두었습니다.");
}
