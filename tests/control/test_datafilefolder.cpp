// The polled data file's name taken by a folder: each poll skips it, and the
// log says so once, in words that name a folder, not at every poll.
#include "feedtesthelpers.h"
#include "support/feedprobes.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

TEST(DataFileAsAFolder, IsLoggedOnceAsAFolderAndPollingGoesOn)
{
    FeedHarness h;
    h.startFeeds(0);
    const QString path = h.dir.filePath(QStringLiteral("text.dat"));
    ASSERT_TRUE(QDir().mkpath(path));
    h.setup.DataFile = path;
    h.setup.ReceiveGolfTime = 3;
    h.setup.ReceiveAuto = true;
    h.setup.DataTime = QStringLiteral("20000101000000");
    DataFileFeed feed(*h.context);
    feed.setTimerOn(true);
    for (int poll = 0; poll < 3; ++poll) {
        QSignalSpy polled(&feed, &DataFileFeed::polled);
        for (int i = 0; i < 10 && polled.isEmpty(); ++i)
            feed.GolfTimerTimer();
        ASSERT_EQ(polled.size(), 1);
    }
    EXPECT_EQ(h.reporter.logs, QStringList{QStringLiteral("Data file is a folder, not read: ") + path});
    EXPECT_TRUE(DataFileFeedProbe::timerOn(feed));
    EXPECT_EQ(feed.LoadDataFile(), DataFileFeed::LoadResult::NotRegular);
    EXPECT_EQ(h.reporter.logs.size(), 1);
}
