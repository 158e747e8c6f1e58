// What a failed save, a file set's commit or a start-up's repair says, in
// the language in use, the system's error words included.
#include "language/filetexts.h"
#include "language/flanguage.h"
#include "language/systemerrortext.h"
#include "platform/filesetcommit.h"
#include "platform/systemerror.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

#include <cerrno>

// The common error numbers have Korean words; the others keep the system's,
// and English is always the system's words.
TEST(FileTexts, SystemErrorsHaveKoreanWordsWithTheSystemsAsFallBack)
{
    const FLanguage &english = builtInLanguage(false);
    const FLanguage &korean = builtInLanguage(true);
    for (const int code : {EIO, ENOSPC, EACCES, EPERM, EROFS, ENOENT, EISDIR, ENOTDIR, EMFILE, EDQUOT, EEXIST,
                           ECONNREFUSED, ETIMEDOUT, EHOSTUNREACH, ENETUNREACH, ECONNRESET, EPIPE}) {
        SCOPED_TRACE(code);
        EXPECT_EQ(systemErrorText(code, english), systemError(code));
        const QString words = systemErrorText(code, korean);
        EXPECT_NE(words, systemError(code));
        EXPECT_TRUE(words.contains(QRegularExpression(QStringLiteral("[\\x{AC00}-\\x{D7A3}]")))) << words.toStdString();
    }
    EXPECT_EQ(systemErrorText(EPROTO, korean), systemError(EPROTO));
    EXPECT_EQ(systemErrorText(ENOSPC, korean), QStringLiteral("장치에 남은 공간이 없습니다"));
}

// Every kind of reason has Korean words of its own: none is the English
// text, and no system error or inner reason inside it stays in English.
TEST(FileTexts, EveryReasonIsWordedInKoreanOnceWithItsInnerReason)
{
    using Kind = FileProblem::Kind;
    const FLanguage &english = builtInLanguage(false);
    const FLanguage &korean = builtInLanguage(true);
    const FileProblem inner(Kind::Error, QStringLiteral("/sd/MOVIE002.lmx"), EIO);
    for (int k = int(Kind::Error); k <= int(Kind::NotAPlainFile); ++k) {
        const FileProblem problem =
            FileProblem(Kind(k), QStringLiteral("/sd/FRAME000.LMX"), k == int(Kind::NotAPlainFile) ? 3 : EIO,
                        QStringLiteral("MOVIE002.lmx"))
                .withCause(inner);
        SCOPED_TRACE(problem.text().toStdString());
        EXPECT_EQ(fileProblemText(problem, english), problem.text());
        const QString words = fileProblemText(problem, korean);
        EXPECT_NE(words, problem.text());
        EXPECT_FALSE(words.contains(systemError(EIO))) << words.toStdString();
        EXPECT_FALSE(words.contains(QStringLiteral(" the "))) << words.toStdString();
        // A journal's verdict alone names no file; the line that quotes it does.
        if (Kind(k) != Kind::NotNamedAfterAFile && Kind(k) != Kind::Damaged) {
            EXPECT_TRUE(words.contains(QStringLiteral("FRAME000.LMX")) || words.contains(QStringLiteral("MOVIE002.lmx")))
                << words.toStdString();
        }
        // Said once: the inner reason is not repeated.
        EXPECT_LE(words.count(systemErrorText(EIO, korean)), 1) << words.toStdString();
    }
}

// A commit's outcome for the box: why, then what became of the files.
TEST(FileTexts, ACommitsOutcomeSaysWhatBecameOfTheFiles)
{
    const FLanguage &korean = builtInLanguage(true);
    CommitResult failed;
    failed.outcome = CommitResult::Outcome::Failed;
    failed.problem = FileProblem(FileProblem::Kind::Error, QStringLiteral("/t/a.lag"), ENOSPC);
    EXPECT_EQ(commitOutcomeText(failed, builtInLanguage(false)),
              QStringLiteral("/t/a.lag: No space left on device. The files on the disk are left as they were."));
    EXPECT_EQ(commitOutcomeText(failed, korean),
              QStringLiteral("/t/a.lag: 장치에 남은 공간이 없습니다. 디스크의 파일들은 그대로 둡니다."));
    failed.unsettled = true;
    EXPECT_TRUE(commitOutcomeText(failed, korean).contains(QStringLiteral("섞여"))) << commitOutcomeText(failed, korean).toStdString();
    EXPECT_FALSE(commitOutcomeText(failed, korean).contains(QStringLiteral("그대로")));

    CommitResult leftOver;
    leftOver.outcome = CommitResult::Outcome::SavedLeftOver;
    leftOver.path = QStringLiteral("/t/a.lag2");
    leftOver.code = EIO;
    EXPECT_EQ(commitOutcomeText(leftOver, korean),
              QStringLiteral("저장했지만 예전 파일을 지우지 못했습니다 (/t/a.lag2: 입출력 오류입니다). 다음 저장이나 시작 때 지웁니다"));
    EXPECT_EQ(commitOutcomeText(CommitResult{}, korean), QString());
}

// A save record the start left alone, told by a notice that puts the
// record's path after words of its own: the words never carry the path
// (which is shown as every name is, a line break escaped).
TEST(FileTexts, ARefusedRecordsWordsAreItsNoticeWithoutItsPath)
{
    using Kind = FileProblem::Kind;
    const FileProblem refused = FileProblem(Kind::NotObeyed, QStringLiteral("/t/a\nb.lag.lumor-commit"))
                                    .withCause(FileProblem(Kind::Damaged, QStringLiteral("/t/a\nb.lag.lumor-commit")));
    const QString path = QStringLiteral("/t/a\\nb.lag.lumor-commit");
    ASSERT_EQ(refused.shown().path, path);
    for (const bool korean : {false, true}) {
        SCOPED_TRACE(korean);
        const FLanguage &language = builtInLanguage(korean);
        const QString words = repairNoticeWords(refused, language);
        EXPECT_TRUE(words.startsWith(korean ? QStringLiteral("저장 기록을 ") : QStringLiteral("Save record ")))
            << words.toStdString();
        EXPECT_FALSE(words.contains(QStringLiteral("lumor-commit"))) << words.toStdString();
    }
}

// A save that found its set's record held by another program says so in a
// sentence of its own, naming the record as every name is shown, and what
// to do, then what became of the files, in either language.
TEST(FileTexts, ASaveWhoseRecordIsHeldNamesItAndSaysWhatToDo)
{
    CommitResult busy;
    busy.outcome = CommitResult::Outcome::Failed;
    busy.problem = FileProblem(FileProblem::Kind::RecordBusy, QStringLiteral("/t/a\nb.lag"), 0,
                               QStringLiteral("/t/a\nb.lag") + CommitJournalMarker);
    const struct {
        bool korean;
        QString text;
    } rows[] = {
        {false, QStringLiteral("/t/a\\nb.lag: another program is saving these files or completing their save, and"
                               " holds their record a\\nb.lag.lumor-commit: end that program, or the one that is"
                               " stopped, then save again. The files on the disk are left as they were.")},
        {true, QStringLiteral("/t/a\\nb.lag: 다른 프로그램이 이 파일들을 저장하거나 그 저장을 마치는 중이며, 저장 기록"
                              " a\\nb.lag.lumor-commit을(를) 잡고 있습니다. 그 프로그램이나 멈춰 있는 프로그램을 끝낸"
                              " 뒤 다시 저장하십시오. 디스크의 파일들은 그대로 둡니다.")},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.korean);
        EXPECT_EQ(commitOutcomeText(busy, builtInLanguage(row.korean)).toStdString(), row.text.toStdString());
    }
}
