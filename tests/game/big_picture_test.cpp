// Big pictures from small files: what opening them costs the game, measured in processes of their
// own (the picture memory probe), against what Qt's reader alone costs for the same file.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "support/big_pictures.h"
#include "support/child_process.h"
#include "support/test_files.h"

namespace mosvik {
namespace {

using test::TempDir;

// What opening a picture cost in a process of its own.
struct ProbeReading {
    std::string Outcome;       // "read" or "refused"; empty when the probe did not run
    long long PeakGrowth = -1; // bytes the peak resident memory rose by; -1 when not measurable
    long long Kept = 0;        // bytes of what the opening keeps
};

ProbeReading OpenInProbe(const char* mode, const std::filesystem::path& file) {
    const test::ProgramRun run = test::RunProgram(MOSVIK_PICTURE_MEMORY_PROBE, {mode, file.string()});
    ProbeReading reading;
    char outcome[16] = {};
    if (run.ExitCode == 0 &&
        std::sscanf(run.Output.c_str(), "%15s %lld %lld", outcome, &reading.PeakGrowth, &reading.Kept) == 3)
        reading.Outcome = outcome;
    return reading;
}

// Each file decodes to 36 million pixels from a few hundred kilobytes at most. Opening it once cost
// the game 2.4 to 3.7 times the full-size picture: what the reader made, a converted copy of it and
// a full-size copy in the game's layout, all at once. Now the game may take no more than the reader
// needs for its own picture and half as much again as it keeps.
TEST(BigPictureTest, OpeningCostsWhatTheReaderNeedsAndLittleMore) {
    constexpr int Side = 6000;
    struct Case {
        const char* Name;
        std::function<void(const std::filesystem::path&)> Write;
    };
    const Case cases[] = {
        {"rgba.png",
         [](const auto& p) { test::WriteFlatPng(p, Side, Side, test::PngLayout::Rgba8, 0x80C86432); }},
        {"grey.png",
         [](const auto& p) { test::WriteFlatPng(p, Side, Side, test::PngLayout::Grey8, 0xFF808080); }},
        {"deflate.tif", [](const auto& p) { test::WriteFlatTiff(p, Side, Side, 0xC86432); }},
        {"lossless.webp", [](const auto& p) { test::WriteFlatWebp(p, Side, Side, 0x80C86432); }},
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        c.Write(dir / c.Name);
        const ProbeReading reader = OpenInProbe("reader", dir / c.Name);
        const ProbeReading game = OpenInProbe("game", dir / c.Name);
        ASSERT_EQ(reader.Outcome, "read");
        ASSERT_EQ(game.Outcome, "read");
        ASSERT_GE(reader.PeakGrowth, 0) << "the probe could not measure its memory";
        ASSERT_GE(game.PeakGrowth, 0) << "the probe could not measure its memory";
        // Zoomed to 20 % for the 1920 x 1080 play area: the picture and its thumbnail.
        EXPECT_EQ(game.Kept, 2ll * 3 * (Side / 5) * (Side / 5));
        EXPECT_LE(game.PeakGrowth, reader.PeakGrowth + game.Kept * 3 / 2)
            << "reader " << reader.PeakGrowth / 1e6 << " MB, game " << game.PeakGrowth / 1e6 << " MB, kept "
            << game.Kept / 1e6 << " MB";
        std::filesystem::remove(dir / c.Name);
    }
}

} // namespace
} // namespace mosvik
