#include "raster/qt_reader_limit.h"

#include <QImageReader>

#include <algorithm>
#include <climits>

namespace mosvik {

namespace {

std::mutex& LimitInUse() {
    static std::mutex inUse;
    return inUse;
}

} // namespace

QtReaderLimit::QtReaderLimit(long long bytes) : Hold(LimitInUse()) {
    constexpr long long Megabyte = 1 << 20;
    // Qt takes 0 for no limit at all; the smallest limit it knows is one megabyte.
    const long long megabytes =
        std::clamp((std::max(bytes, 0ll) + Megabyte - 1) / Megabyte, 1ll, (long long)INT_MAX);
    QImageReader::setAllocationLimit(int(megabytes));
}

} // namespace mosvik
