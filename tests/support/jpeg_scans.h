#pragma once

#include <cstdint>
#include <vector>

namespace mosvik::test {

// Returns a copy of a progressive JPEG file whose last scan is repeated until the file has scans
// scans (a file that already has as many comes back unchanged). libjpeg only warns about the
// repeats, and each one costs a pass over the picture: the shape of a small file asking for a lot
// of work.
std::vector<std::uint8_t> WithScans(const std::vector<std::uint8_t>& jpeg, int scans);

// Counts the scans (start-of-scan markers outside entropy-coded data) of a JPEG file.
int ScanCount(const std::vector<std::uint8_t>& jpeg);

} // namespace mosvik::test
