#pragma once

#include "common/reporter.h"
#include "common/setup.h"
#include "language/flanguage.h"
#include "schedule/schedule.h"
#include "support/testfiles.h"

#include <QDir>
#include <QFile>
#include <QList>
#include <QStringList>
#include <QTemporaryDir>
#include <deque>
#include <gtest/gtest.h>

// Remembers what the schedule reports; message boxes take queued answers
// (the first button when none is queued).
class ScheduleReporter : public Reporter
{
public:
    void showStatus(const QString &text, int panel) override
    {
        if (panel == 1)
            statuses.append(text);
    }
    void addLogLine(const QString &prefix, const QString &text) override { logs.append(prefix + text); }
    int showMessageBox(const MessageBoxRequest &request) override
    {
        boxes.append(request);
        if (answers.empty())
            return MbFirst;
        const int a = answers.front();
        answers.pop_front();
        return a;
    }
    QString lastStatus() const { return statuses.isEmpty() ? QString() : statuses.last(); }
    QStringList statuses;
    QStringList logs;
    QList<MessageBoxRequest> boxes;
    std::deque<int> answers;
};

// A program folder of its own with the data folders, English captions and the
// default kind names; the schedule is set up as New leaves it.
class ScheduleTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        exeDir = home.path() + QLatin1Char('/');
        for (const char *d : {"Data/Text", "Data/Image", "Data/Movie", "Data/Sch"})
            QDir().mkpath(exeDir + QLatin1String(d));
        language.loadBuiltIn(false, QStringLiteral("1.0.0.1"));
        setup.FormWidth = 2;
        setup.ScheduleTime = false;
        setup.LimitSchCnt = 60;
        setup.ModuleWidth = 6;
        setup.ModuleHeight = 2;
        setup.LastSchName = exeDir + QStringLiteral("Data/Sch/Lumor.Sch");
        schedule.Folders.ExeDir = exeDir;
        schedule.Names = ScheduleNames::from(defaultKindNames(), language);
        newGrid();
    }

    static QStringList defaultKindNames()
    {
        QStringList n{QStringLiteral("Text File"), QStringLiteral("MiddleText"), QStringLiteral("SmallText"),
                      QStringLiteral("Image File"), QStringLiteral("Frame File")};
        for (int i = 1; i <= 9; ++i)
            n << QStringLiteral("Message%1").arg(i);
        n << QStringLiteral("MessageEnd") << QStringLiteral("이산화질소") << QStringLiteral("오  존")
          << QStringLiteral("일산화탄소") << QStringLiteral("아황산가스") << QStringLiteral("미세먼지")
          << QStringLiteral("총 먼지") << QStringLiteral("Info7 File") << QStringLiteral("Info8 File")
          << QStringLiteral("Info9 File") << QStringLiteral("InfoEnd File");
        return n;
    }

    // The grid as New leaves it: the layout of the settings, row 1 numbered
    // and filled with the default row.
    void newGrid()
    {
        schedule.setUpGrid();
        schedule.Grid.setCell(0, 1, QStringLiteral("1"), 1);
        schedule.fillDefaultRow(1);
    }

    QString path(const QString &relative) const { return exeDir + relative; }

    void writeFile(const QString &relative, const QByteArray &bytes) const
    {
        QFile f(path(relative));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }

    QByteArray readFile(const QString &relative) const { return readAll(path(relative)); }

    // A text's layout record with the given page count, part count and side width.
    void writeLayout(const QString &textName, int pages, int parts = 1, int side = 0) const
    {
        QByteArray rbc(124, '\0');
        rbc[10] = char(pages);
        rbc[11] = char(parts);
        rbc[12] = char(side);
        writeFile(QStringLiteral("Data/Text/") + textName, rbc);
    }

    // Gives rows 1..names.size() the item names (rows are added as needed).
    void setItems(const QStringList &names)
    {
        schedule.Grid.setRowCount(int(names.size()) + 1);
        for (int r = 1; r <= names.size(); ++r) {
            schedule.Grid.setCell(0, r, QString::number(r), r);
            schedule.fillDefaultRow(r);
            schedule.Grid.setCell(1, r, names[r - 1]);
        }
    }

    QTemporaryDir home;
    QString exeDir;
    ScheduleReporter reporter;
    FLanguage language;
    _STSetup setup;
    Schedule schedule{setup, language, reporter};
};
