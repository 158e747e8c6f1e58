/*
 * Checks how ProgramFolder picks the program's data folder, and how it finds files whose letter
 * case may differ from the name asked for. resolve is tried against rows of environment settings.
 * settingsFile, relocated, findCaseInsensitive and findWithExtension each get their own test, run
 * in temporary folders. Env sets variables for one scope and restores them.
 */
#include "platform/programfolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>

namespace {

// Sets environment variables for one test and puts them back afterwards.
class Env
{
public:
    // Each call saves the earlier state before changing it, and a null value unsets the variable.
    void set(const char *name, const QByteArray &value)
    {
        // Both the value and whether the variable was set are kept, so an unset variable is not
        // restored as an empty one.
        m_saved.append({name, qgetenv(name), qEnvironmentVariableIsSet(name)});
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    }
    ~Env()
    {
        // Restoring in reverse order means a name set twice ends with the value saved first, its
        // state before the test.
        for (auto it = m_saved.rbegin(); it != m_saved.rend(); ++it) {
            if (it->wasSet)
                qputenv(it->name, it->value);
            else
                qunsetenv(it->name);
        }
    }

private:
    struct Saved {
        // Only the pointer is stored, so the name must outlive the Env. Every caller here passes a
        // string literal.
        const char *name;
        QByteArray value;
        bool wasSet;
    };
    QList<Saved> m_saved;
};

} // namespace

TEST(ProgramFolder, HomeVariableThenXdgDataHomeThenHomeNeverTheExecutablesFolder)
{
    QTemporaryDir dir;
    const QString home = dir.filePath("home");
    const QString lumorHome = dir.filePath("site");
    const QString xdg = dir.filePath("xdg");
    const struct {
        const char *name;
        QByteArray lumorHome;
        QByteArray xdgDataHome;
        QString expected;
    } rows[] = {
        {"LUMOR_HOME", lumorHome.toUtf8(), xdg.toUtf8(), lumorHome + "/"},
        {"XDG_DATA_HOME", QByteArray(), xdg.toUtf8(), xdg + "/Lumor/"},
        {"relative XDG_DATA_HOME is ignored", QByteArray(), "relative/data", home + "/.local/share/Lumor/"},
        {"neither", QByteArray(), QByteArray(), home + "/.local/share/Lumor/"},
    };
    // A fresh Env in each iteration restores HOME, LUMOR_HOME and XDG_DATA_HOME before the next
    // row.
    for (const auto &row : rows) {
        Env env;
        env.set("HOME", home.toUtf8());
        env.set("LUMOR_HOME", row.lumorHome);
        env.set("XDG_DATA_HOME", row.xdgDataHome);
        const QString folder = ProgramFolder::resolve();
        EXPECT_EQ(folder, row.expected) << row.name;
        // resolve is expected to create the folder it returns.
        EXPECT_TRUE(QDir(folder).exists()) << row.name;
        EXPECT_NE(folder, QCoreApplication::applicationDirPath() + "/") << row.name;
    }
}

TEST(ProgramFolder, SettingsFileIsFoundInAnyLetterCase)
{
    QTemporaryDir dir;
    const QString folder = dir.path() + "/";
    // With no settings file present, the lowercase name is returned.
    EXPECT_EQ(ProgramFolder::settingsFile(folder), folder + "lumor.ini"); // none yet: the usual name
    for (const char *name : {"LUMOR.INI", "Lumor.ini"}) {
        // The folder is recreated each round, so only one case variant of the file exists when it
        // is looked up.
        QDir(folder).removeRecursively();
        QDir().mkpath(folder);
        QFile file(folder + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.close();
        EXPECT_EQ(ProgramFolder::settingsFile(folder), folder + name);
    }
    QFile exact(folder + "lumor.ini"); // the exact name wins over another case
    ASSERT_TRUE(exact.open(QIODevice::WriteOnly));
    exact.close();
    EXPECT_EQ(ProgramFolder::settingsFile(folder), folder + "lumor.ini");
}

TEST(ProgramFolder, StoredPathOfAMovedFolderIsFoundInTheUsualPlace)
{
    QTemporaryDir dir;
    const QString folder = dir.path() + "/";
    // The file on disk is in upper case, SITE.SSF, while the stored paths below use Site.Ssf.
    QDir().mkpath(folder + "Sys");
    QFile list(folder + "Sys/SITE.SSF");
    ASSERT_TRUE(list.open(QIODevice::WriteOnly));
    list.close();
    const QString existing = folder + "Sys/SITE.SSF";
    // On this platform the backslash is an ordinary character in the file name, not a separator.
    const QString backslashed = folder + "Sys/a\\b.Ssf";
    QFile named(backslashed);
    ASSERT_TRUE(named.open(QIODevice::WriteOnly));
    named.close();
    const struct {
        QString stored;
        QString expected;
    } rows[] = {
        {existing, existing},                                          // still there: kept
        {"C:/Lumor/Sys/Site.Ssf", existing},                             // old Windows folder (as read), other case
        {"/mnt/old/Lumor/Sys/Site.Ssf", existing},                       // folder moved
        {"/mnt/old/Lumor/Sys/Gone.Ssf", "/mnt/old/Lumor/Sys/Gone.Ssf"}, // nowhere: the stored path
        {"/mnt/old/Lumor/Sys/a\\b.Ssf", backslashed},                     // a '\' is part of the name
        {"/mnt/old/Lumor/Sys/c\\d.Ssf", "/mnt/old/Lumor/Sys/c\\d.Ssf"},
        {"", ""},
    };
    // relocated keeps the stored path's file name and looks for it, in any case, in folder plus
    // "Sys". It falls back to the stored path when nothing matches.
    for (const auto &row : rows)
        EXPECT_EQ(ProgramFolder::relocated(row.stored, folder, "Sys"), row.expected) << row.stored.toStdString();
}

// The names of a folder are read once and kept while the folder is unchanged:
// a file made, renamed or removed since is seen at the next look-up, whether
// the folder last changed long ago or in the same instant.
TEST(ProgramFolder, NamesInAnyCaseFollowTheFolderAsItChanges)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString folder = dir.path() + "/";
    auto touch = [&](const QString &name) {
        QFile f(folder + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    };
    // Each settle sets the same stamp, an hour before now, so after a change and a settle the
    // folder's time can equal its time before the change. The look-ups must still see the new
    // names.
    auto settle = [&] {
        // As if the folder had last changed an hour ago.
        const QByteArray path = QFile::encodeName(dir.path());
        // The two entries are the access time and the modification time, both whole seconds.
        const timespec times[2] = {{::time(nullptr) - 3600, 0}, {::time(nullptr) - 3600, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, path.constData(), times, 0), 0);
    };
    const QString wanted = folder + "txt.rbc";
    for (bool settled : {false, true}) {
        SCOPED_TRACE(settled ? "settled" : "just changed");
        // QDir::Hidden is included so that the .Hidden.RBC left by the previous round is removed
        // too.
        for (const QString &name : QDir(folder).entryList(QDir::Files | QDir::Hidden))
            QFile::remove(folder + name);
        if (settled)
            settle();
        EXPECT_EQ(ProgramFolder::findCaseInsensitive(wanted), wanted); // none: the name as asked
        touch("TXT.RBC");
        EXPECT_EQ(ProgramFolder::findCaseInsensitive(wanted), folder + "TXT.RBC");
        if (settled)
            settle();
        EXPECT_EQ(ProgramFolder::findCaseInsensitive(wanted), folder + "TXT.RBC");
        EXPECT_EQ(ProgramFolder::findCaseInsensitive(folder + "TXT.rBC"), folder + "TXT.RBC");
        // A name with no match in any case comes back exactly as asked.
        EXPECT_EQ(ProgramFolder::findCaseInsensitive(folder + "txt.lag"), folder + "txt.lag");
        ASSERT_TRUE(QFile::rename(folder + "TXT.RBC", folder + "Txt.Rbc"));
        EXPECT_EQ(ProgramFolder::findCaseInsensitive(wanted), folder + "Txt.Rbc");
        // TXT.rbc is expected ahead of Txt.Rbc, since 'X' comes before 'x' in character code.
        touch("TXT.rbc"); // two that differ in case only: the first in order
        if (settled)
            settle();
        EXPECT_EQ(ProgramFolder::findCaseInsensitive(wanted), folder + "TXT.rbc");
        touch("txt.rbc"); // the exact name wins
        EXPECT_EQ(ProgramFolder::findCaseInsensitive(wanted), wanted);
        QFile::remove(wanted);
        QFile::remove(folder + "TXT.rbc");
        QFile::remove(folder + "Txt.Rbc");
        EXPECT_EQ(ProgramFolder::findCaseInsensitive(wanted), wanted);
        touch(".Hidden.RBC");
        EXPECT_EQ(ProgramFolder::findCaseInsensitive(folder + ".hidden.rbc"), folder + ".Hidden.RBC");
    }
    // Folders too, at every level of the path.
    QDir().mkpath(folder + "DATA/TEXT");
    touch("DATA/TEXT/A.LAG");
    EXPECT_EQ(ProgramFolder::findCaseInsensitive(folder + "Data/Text/a.lag"), folder + "DATA/TEXT/A.LAG");
    // Only the folders match here. The missing file keeps the case it was asked for.
    EXPECT_EQ(ProgramFolder::findCaseInsensitive(folder + "Data/Text/b.lag"), folder + "DATA/TEXT/b.lag");
    // The extension .lag2 is replaced by .lag before the case-insensitive look-up.
    EXPECT_EQ(ProgramFolder::findWithExtension(folder + "data/text/a.lag2", ".lag"), folder + "DATA/TEXT/A.LAG");
}
