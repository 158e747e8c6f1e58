#include "signlink/signlist.h"
#include "signlink/signlistfile.h"
#include "signlink/signlisthost.h"
#include "platform/foldernames.h"
#include "platform/systemerror.h"
#include "support/testfiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cerrno>
#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

// The host as the list's file side uses it: settings, selector and reports.
class FileHost : public SignListHost
{
public:
    SignListSettings settings;
    QStringList selectorNames;
    int selectorIndex = -2;
    QStringList statuses;
    QList<MessageBoxRequest> boxes;

    SignListSettings signListSettings() const override { return settings; }
    void setLastMultiFile(const QString &fileName) override { settings.LastMultiFile = fileName; }
    void fillSignSelector(const QStringList &names, int selected) override
    {
        selectorNames = names;
        selectorIndex = selected;
    }
    QString selectedSignName() const override { return selectorNames.value(selectorIndex); }
    bool connectSign(const SignLinkTarget &) override { return false; }
    void clearCancelFlag() override {}
    SignOutcome sendDataWait(const SignTarget &, const QByteArray &, Frames::Command) override
    {
        return SignOutcome::noAnswer(5000);
    }
    const FLanguage &language() const override
    {
        static const FLanguage english = [] {
            FLanguage l;
            l.loadBuiltIn(false, QString());
            return l;
        }();
        return english;
    }
    void showStatus(const QString &text, int panel) override { statuses << QStringLiteral("%1:%2").arg(panel).arg(text); }
    void addLogLine(const QString &, const QString &) override {}
    int showMessageBox(const MessageBoxRequest &request) override
    {
        boxes << request;
        return MbFirst;
    }
};

QByteArray signs(const QStringList &names)
{
    QByteArray bytes;
    for (const QString &name : names) {
        _STSignBoard b;
        b.Send = 1; // as every loaded sign starts
        b.BoardName = name;
        b.ComIP = QStringLiteral("COM1");
        b.BaudPort = QStringLiteral("115200");
        b.BoardSize = QStringLiteral("0208");
        b.Notice = name;
        b.BoardNo = QStringLiteral("SignBoard01");
        bytes += b.serialize();
    }
    return bytes;
}

class SignListFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        host.settings.programFolder = dir.path();
        QDir(dir.path()).mkpath(QStringLiteral("Sys"));
    }
    QString path(const char *name) const { return dir.filePath(QString::fromLatin1(name)); }

    QTemporaryDir dir;
    FileHost host;
    SignList list;
    SignListFile file{list, host};
};

} // namespace

// Start-up: a named list loads and the selector keeps the last sign; one that
// is gone or unreadable leaves the default table standing in, with the reason,
// except for the usual list of a first start, which simply is not there yet.
TEST_F(SignListFileTest, StartUpLoadsTheLastListOrSaysWhyNot)
{
    ASSERT_TRUE(writeAll(path("Sys/Site.Ssf"), signs({QStringLiteral("Gate"), QStringLiteral("Hall")})));
    ASSERT_TRUE(writeAll(path("Sys/a\\b\n.Ssf"), signs({QStringLiteral("Gate"), QStringLiteral("Hall")})));
    QDir().mkpath(path("Sys/Folder.Ssf"));
    // A FIFO with no writer would block the start before any window shows.
    ASSERT_EQ(::mkfifo(QFile::encodeName(path("Sys/Fifo.Ssf")).constData(), 0600), 0);
    const struct {
        const char *lastFile;
        const char *problem; // text after the path; null: no problem
        QStringList names;   // none: the default table's one row stands in
        int selected;
    } rows[] = {
        {"Sys/Site.Ssf", nullptr, {QStringLiteral("Gate"), QStringLiteral("Hall")}, 1},
        {"Sys/a\\b\n.Ssf", nullptr, {QStringLiteral("Gate"), QStringLiteral("Hall")}, 1}, // the name's own '\'
        {"Sys/Lumor.Ssf", nullptr, {}, -1},
        {"Sys/Gone.Ssf", " No file found.", {}, -1},
        {"Sys/Folder.Ssf", " Can't read file. (is a folder)", {}, -1},
        {"Sys/Fifo.Ssf", " Can't read file. (is not a regular file (a FIFO))", {}, -1},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.lastFile);
        SignList fresh;
        SignListFile loader(fresh, host);
        host.settings.LastMultiFile = path(row.lastFile);
        host.settings.LastSignBoardName = QStringLiteral("Hall");
        loader.loadAtStartUp();
        EXPECT_EQ(loader.loadProblem(), row.problem ? path(row.lastFile) + QLatin1String(row.problem) : QString());
        EXPECT_EQ(loader.standsIn(), row.names.isEmpty());
        EXPECT_EQ(fresh.signNames(), row.names);
        EXPECT_EQ(fresh.rowCount(), row.names.isEmpty() ? 1 : row.names.size());
        EXPECT_EQ(host.selectorNames, row.names);
        EXPECT_EQ(host.selectorIndex, row.selected);
    }
}

// A list in a folder that cannot be read may well be there, the usual list
// of a first start too: the folder is named, never a missing list.
TEST_F(SignListFileTest, StartUpNamesAFolderThatCannotBeRead)
{
    ASSERT_TRUE(writeAll(path("Sys/Site.Ssf"), signs({QStringLiteral("Gate")})));
    const QString sys = path("Sys");
    for (const char *last : {"Sys/Site.Ssf", "Sys/Lumor.Ssf"}) {
        SCOPED_TRACE(last);
        SignList fresh;
        SignListFile loader(fresh, host);
        host.settings.LastMultiFile = path(last);
        FolderNames::setReadFailure([&](const QString &read) { return QDir(read) == QDir(sys) ? EACCES : 0; });
        loader.loadAtStartUp();
        FolderNames::setReadFailure(nullptr);
        EXPECT_EQ(loader.loadProblem(), QStringLiteral("Sys cannot be read: ") + systemError(EACCES));
        EXPECT_TRUE(loader.standsIn());
        // Nor does the stand-in table go over a list it could not see.
        FolderNames::setReadFailure([&](const QString &read) { return QDir(read) == QDir(sys) ? EACCES : 0; });
        EXPECT_EQ(loader.saveAtExit(path("Sys/Lumor.Ssf"), nullptr), SignListFile::ExitSave::KeptSiteFile);
        FolderNames::setReadFailure(nullptr);
        EXPECT_FALSE(QFileInfo::exists(path("Sys/Lumor.Ssf")));
    }
}

// Exit: the stand-in table never replaces an existing list file, but is
// written where there is none; a loaded list is written and the selector
// follows; a failed write says why and keeps the stand-in mark.
TEST_F(SignListFileTest, ExitSaveKeepsTheSitesListAndReportsFailures)
{
    const QByteArray site = signs({QStringLiteral("Gate"), QStringLiteral("Hall")});
    ASSERT_TRUE(writeAll(path("Sys/Lumor.Ssf"), site));
    host.settings.LastMultiFile = path("Sys/Gone.Ssf");
    file.loadAtStartUp();
    ASSERT_TRUE(file.standsIn());

    EXPECT_EQ(file.saveAtExit(path("Sys/Lumor.Ssf")), SignListFile::ExitSave::KeptSiteFile);
    EXPECT_EQ(readAll(path("Sys/Lumor.Ssf")), site);

    QString reason; // a file's folder cannot be made where a file is
    EXPECT_EQ(file.saveAtExit(path("Sys/Lumor.Ssf/Exit.Ssf"), &reason), SignListFile::ExitSave::Failed);
    EXPECT_TRUE(reason.startsWith(QStringLiteral("Exit.Ssf Can't save file. ("))) << reason.toStdString();
    // The status bar says why too, and that there was no file to keep.
    EXPECT_EQ(host.statuses.value(host.statuses.size() - 1), QStringLiteral("1:") + reason);
    EXPECT_TRUE(reason.endsWith(QStringLiteral(". Nothing was written.)"))) << reason.toStdString();
    EXPECT_TRUE(file.standsIn());

    EXPECT_EQ(file.saveAtExit(path("Sys/New.Ssf")), SignListFile::ExitSave::Saved);
    EXPECT_EQ(readAll(path("Sys/New.Ssf")).size(), 168);
    EXPECT_FALSE(file.standsIn());

    ASSERT_TRUE(file.load(path("Sys/Lumor.Ssf")));
    ASSERT_TRUE(list.deleteSign(0));
    EXPECT_EQ(file.saveAtExit(path("Sys/Lumor.Ssf")), SignListFile::ExitSave::Saved);
    EXPECT_EQ(readAll(path("Sys/Lumor.Ssf")), signs({QStringLiteral("Hall")}));
    EXPECT_EQ(host.selectorNames, QStringList{QStringLiteral("Hall")});
    EXPECT_TRUE(host.boxes.isEmpty());
}
