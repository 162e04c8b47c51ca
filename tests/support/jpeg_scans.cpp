#include "support/jpeg_scans.h"

#include <stdexcept>

namespace mosvik::test {

namespace {

// Start offsets of the scans' markers, and where the last one's data ends.
struct Scans {
    std::vector<std::size_t> Starts;
    std::size_t LastEnd = 0;
};

// Scan data runs to the next marker that is neither a stuffed byte nor a restart marker.
std::size_t ScanEnd(const std::vector<std::uint8_t>& b, std::size_t sos) {
    if (sos + 4 > b.size()) return b.size();
    for (std::size_t i = sos + 2 + std::size_t(b[sos + 2] << 8 | b[sos + 3]); i + 1 < b.size(); ++i)
        if (b[i] == 0xFF && b[i + 1] != 0 && !(b[i + 1] >= 0xD0 && b[i + 1] <= 0xD7)) return i;
    return b.size();
}

Scans FindScans(const std::vector<std::uint8_t>& b) {
    Scans scans;
    for (std::size_t i = 0; i + 1 < b.size(); ++i) {
        if (b[i] == 0xFF && b[i + 1] == 0xDA) {
            scans.Starts.push_back(i);
            scans.LastEnd = ScanEnd(b, i);
            i = scans.LastEnd - 1;
        }
    }
    return scans;
}

} // namespace

std::vector<std::uint8_t> WithScans(const std::vector<std::uint8_t>& jpeg, int scans) {
    const Scans found = FindScans(jpeg);
    if (found.Starts.empty()) throw std::invalid_argument("no scan in the JPEG data");
    const auto last = jpeg.begin() + std::ptrdiff_t(found.Starts.back());
    const auto end = jpeg.begin() + std::ptrdiff_t(found.LastEnd);
    std::vector<std::uint8_t> out(jpeg.begin(), end);
    for (int i = int(found.Starts.size()); i < scans; ++i)
        out.insert(out.end(), last, end);
    out.insert(out.end(), end, jpeg.end());
    return out;
}

int ScanCount(const std::vector<std::uint8_t>& jpeg) {
    return int(FindScans(jpeg).Starts.size());
}

} // namespace mosvik::test
