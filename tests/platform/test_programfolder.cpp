#include "platform/programfolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Sets environment variables for one test and puts them back afterwards.
class Env
{
public:
    void set(const char *name, const QByteArray &value)
    {
        m_saved.append({name, qgetenv(name), qEnvironmentVariableIsSet(name)});
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    }
    ~Env()
    {
        for (auto it = m_saved.rbegin(); it != m_saved.rend(); ++it) {
            if (it->wasSet)
                qputenv(it->name, it->value);
            else
                qunsetenv(it->name);
        }
    }

private:
    struct Saved {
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
    for (const auto &row : rows) {
        Env env;
        env.set("HOME", home.toUtf8());
        env.set("LUMOR_HOME", row.lumorHome);
        env.set("XDG_DATA_HOME", row.xdgDataHome);
        const QString folder = ProgramFolder::resolve();
        EXPECT_EQ(folder, row.expected) << row.name;
        EXPECT_TRUE(QDir(folder).exists()) << row.name;
        EXPECT_NE(folder, QCoreApplication::applicationDirPath() + "/") << row.name;
    }
}

TEST(ProgramFolder, SettingsFileIsFoundInAnyLetterCase)
{
    QTemporaryDir dir;
    const QString folder = dir.path() + "/";
    EXPECT_EQ(ProgramFolder::settingsFile(folder), folder + "lumor.ini"); // none yet: the usual name
    for (const char *name : {"LUMOR.INI", "Lumor.ini"}) {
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
    QDir().mkpath(folder + "Sys");
    QFile list(folder + "Sys/SITE.SSF");
    ASSERT_TRUE(list.open(QIODevice::WriteOnly));
    list.close();
    const QString existing = folder + "Sys/SITE.SSF";
    const struct {
        QString stored;
        QString expected;
    } rows[] = {
        {existing, existing},                                          // still there: kept
        {"C:\\Lumor\\Sys\\Site.Ssf", existing},                          // old Windows folder, other case
        {"/mnt/old/Lumor/Sys/Site.Ssf", existing},                       // folder moved
        {"/mnt/old/Lumor/Sys/Gone.Ssf", "/mnt/old/Lumor/Sys/Gone.Ssf"}, // nowhere: the stored path
        {"", ""},
    };
    for (const auto &row : rows)
        EXPECT_EQ(ProgramFolder::relocated(row.stored, folder, "Sys"), row.expected) << row.stored.toStdString();
}
