#pragma once

#include "control/datafilefeed.h"
#include "control/dataserverfeed.h"
#include "control/weatherfeed.h"

#include <functional>
#include <utility>

// What the tests look at inside the feeds, and the seam they change a data
// file through while it is being read.
class DataServerFeedProbe
{
public:
    static bool hasClient(const DataServerFeed &feed) { return feed.hasClient(); }
    // Lines read and not yet handled and answered.
    static int waitingLines(const DataServerFeed &feed) { return feed.m_waiting; }
    static int heldConnections(const DataServerFeed &feed) { return feed.heldConnections(); }
};

class DataFileFeedProbe
{
public:
    static bool timerOn(const DataFileFeed &feed) { return feed.timerOn(); }
    // A poll is waiting for the changed file to hold still.
    static bool settling(const DataFileFeed &feed) { return feed.m_wait.has_value(); }
    // The short timer that looks at the file while it is waited for runs.
    static bool watching(const DataFileFeed &feed) { return feed.m_watchTimer.isActive(); }
    // The watch of the data file's folder, while the polling is on.
    static const RenamedInWatch *arrivals(const DataFileFeed &feed) { return feed.m_arrivals.get(); }
    // Runs between the read of the data file and the look that checks it did not change.
    static void afterRead(DataFileFeed &feed, std::function<void()> seam) { feed.m_afterRead = std::move(seam); }
};

class WeatherFeedProbe
{
public:
    static const std::vector<_STWeatherItem> &WeatherItems(const WeatherFeed &feed) { return feed.WeatherItems(); }
    static bool bootTimerOn(const WeatherFeed &feed) { return feed.bootTimerOn(); }
};
