/*
 * Checks that Launcher::start runs a program directly, passing its argument list and working
 * folder unchanged, and that it refuses a program or folder that cannot be used. It also checks
 * that a recorder set with Launcher::setRecorder takes the call in place of a real start, and how
 * defaultPaintProgram and resolve search the PATH. writeProbe makes a script that records what it
 * was given, and PathEnv swaps PATH for one scope.
 */
#include "platform/launcher.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// An executable script that writes its working folder and each argument on a
// line of its own into out.
QString writeProbe(const QString &folder, const QString &name, const QString &out)
{
    const QString path = folder + QLatin1Char('/') + name;
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return {};
    // The script writes to a .tmp file and then renames it onto out, so out appears only once it
    // is complete and the polling test never reads half a file.
    f.write("#!/bin/sh\n{ pwd; for a in \"$@\"; do printf '%s\\n' \"$a\"; done; } > '" + out.toUtf8() + ".tmp'\n"
            "mv '" + out.toUtf8() + ".tmp' '" + out.toUtf8() + "'\n");
    f.close();
    // Without the owner's execute bit, start would refuse the probe the way it refuses "plain"
    // below.
    f.setPermissions(f.permissions() | QFileDevice::ExeOwner);
    return path;
}

class PathEnv
{
public:
    // The old PATH is captured before it is replaced and is put back when the object leaves scope.
    explicit PathEnv(const QByteArray &path) : m_old(qgetenv("PATH")) { qputenv("PATH", path); }
    ~PathEnv() { qputenv("PATH", m_old); }

private:
    QByteArray m_old;
};

} // namespace

TEST(Launcher, ArgumentsReachTheProgramAsTheyAreWithoutAShell)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString out = dir.filePath(QStringLiteral("out.txt"));
    const QString probe = writeProbe(dir.path(), QStringLiteral("probe"), out);
    QDir(dir.path()).mkdir(QStringLiteral("work dir"));
    const QString work = dir.filePath(QStringLiteral("work dir"));
    // Blanks, quotes and shell syntax are plain characters of one argument.
    const QStringList args{QStringLiteral("a b.bmp"), QStringLiteral("\"q\"; touch pwned"), QStringLiteral("$(id)")};

    ASSERT_TRUE(Launcher::start({probe, args, work}));
    // The 60 second limit only ends a hung run; the wait returns as soon as out exists.
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFileInfo::exists(out); }, 60000)); // only against a hang
    QFile f(out);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // The first line is the probe's pwd. The work folder is compared in canonical form, so a
    // temporary folder reached through a link still matches.
    EXPECT_EQ(lines, QStringList{QFileInfo(work).canonicalFilePath()} + args);
    // Had a shell parsed the second argument, its touch command would have made this file in the
    // working folder.
    EXPECT_FALSE(QFileInfo::exists(work + QStringLiteral("/pwned")));
}

TEST(Launcher, MissingProgramsAndFoldersDoNotStart)
{
    QTemporaryDir dir;
    const QString probe = writeProbe(dir.path(), QStringLiteral("probe"), dir.filePath(QStringLiteral("o")));
    const QString plain = dir.filePath(QStringLiteral("plain"));
    // The file is created empty and without an execute bit.
    QFile(plain).open(QIODevice::WriteOnly); // exists but is not executable

    EXPECT_FALSE(Launcher::start({dir.filePath(QStringLiteral("nothing")), {}, {}}));
    EXPECT_FALSE(Launcher::start({plain, {}, {}}));
    // An empty program name, and below it a valid probe with a working folder that does not exist.
    EXPECT_FALSE(Launcher::start({QString(), {}, {}}));
    EXPECT_FALSE(Launcher::start({probe, {}, dir.filePath(QStringLiteral("no such folder"))}));
}

TEST(Launcher, RecorderReceivesTheCallInsteadOfAStart)
{
    QList<Launcher::Call> calls;
    Launcher::setRecorder([&](const Launcher::Call &c) {
        calls.append(c);
        // start returns the recorder's value, so here it reports false without running anything.
        return false;
    });
    const bool started = Launcher::start({QStringLiteral("/opt/x/paint"), {QStringLiteral("a.bmp")}, QStringLiteral("/tmp")});
    // Clearing the recorder with an empty function lets later tests start programs for real.
    Launcher::setRecorder({});

    EXPECT_FALSE(started);
    ASSERT_EQ(calls.size(), 1);
    EXPECT_EQ(calls[0].program, QStringLiteral("/opt/x/paint"));
    EXPECT_EQ(calls[0].arguments, QStringList{QStringLiteral("a.bmp")});
    EXPECT_EQ(calls[0].workingFolder, QStringLiteral("/tmp"));
}

TEST(Launcher, DefaultPaintProgramIsTheFirstFoundOnThePath)
{
    QTemporaryDir first, second, empty;
    // These probes are only looked up on the PATH and never run, so their output goes to
    // /dev/null.
    writeProbe(first.path(), QStringLiteral("gimp"), QStringLiteral("/dev/null"));
    writeProbe(second.path(), QStringLiteral("mtpaint"), QStringLiteral("/dev/null"));
    {
        PathEnv env((first.path() + QLatin1Char(':') + second.path()).toUtf8());
        // mtpaint comes before gimp in the order of preference, wherever it lies on the PATH.
        EXPECT_EQ(Launcher::defaultPaintProgram(), QStringLiteral("mtpaint"));
        EXPECT_EQ(Launcher::resolve(QStringLiteral("gimp")), first.filePath(QStringLiteral("gimp")));
    }
    {
        PathEnv env(empty.path().toUtf8());
        EXPECT_EQ(Launcher::defaultPaintProgram(), QStringLiteral("xdg-open"));
    }
    // A path is never looked up on the PATH.
    PathEnv env(first.path().toUtf8());
    // "./gimp" contains a slash, so it is not searched for in the PATH folders even though
    // first/gimp exists there.
    EXPECT_TRUE(Launcher::resolve(QStringLiteral("./gimp")).isEmpty());
}
