// The files the feeds read: the weather and environment tables (their entries
// built for every region they name) and the measurement record of the polled
// data file.
#include "common/setup.h"
#include "control/envdisplay.h"
#include "control/weatherdata.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    // The check of a downloaded table: any bytes, never a read past them.
    WeatherData::checkWeatherTable(bytes);
    WeatherData::checkEnvTable(bytes);
    WeatherTables tables;
    tables.setWeatherBytes(bytes);
    tables.setEnvBytes(bytes.mid(bytes.size() / 2));
    std::vector<_STWeatherItem> items;
    for (int k = 0; k < 3; ++k) {
        if (tables.buildItems(tables.WeatherRecs()[k].RegionName, tables.EnvRecs()[k].RegionName, items)
            && WeatherData::weatherFrame(0, items).size() != WeatherData::FrameSize)
            std::abort();
    }
    if (bytes.size() >= _STMeasureRec::Size) {
        const QByteArray block = EnvDisplay::BuildEnvDisplay(_STMeasureRec::parse(QByteArrayView(bytes).last(80)),
                                                             EnvDisplay::Limits::from(_STSetup{}));
        if (block.size() != EnvDisplay::Size || block.contains('\0'))
            std::abort();
    }
    return 0;
}
