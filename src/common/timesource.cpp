#include "common/timesource.h"

#include "common/systemtimesource.h"

TimeSource &TimeSource::system()
{
    // Never destroyed: objects that outlive the application may still hold it.
    static SystemTimeSource *source = new SystemTimeSource;
    return *source;
}
