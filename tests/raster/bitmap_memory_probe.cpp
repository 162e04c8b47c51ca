// Reads one bitmap file as the game does and prints what that cost: "read" or "refused", then how
// far the peak resident memory of the process (VmHWM) rose over the reading, in bytes (-1 when it
// cannot be read). The test of run-length bombs runs it as a process of its own, so that nothing
// the test did before weighs on the measure.
#include <cstdio>
#include <fstream>
#include <string>

#include "raster/bitmap_file.h"
#include "raster/raster_error.h"

namespace {

long long PeakResidentBytes() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmHWM:", 0) == 0) return std::stoll(line.substr(6)) * 1024;
    return -1;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s bitmap-file\n", argv[0]);
        return 2;
    }
    const long long before = PeakResidentBytes();
    const char* outcome = "read";
    try {
        mosvik::ReadBitmapFile(argv[1]);
    } catch (const mosvik::RasterError&) {
        outcome = "refused";
    }
    const long long after = PeakResidentBytes();
    std::printf("%s %lld\n", outcome, before < 0 || after < 0 ? -1 : after - before);
    return 0;
}
