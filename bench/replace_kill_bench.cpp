// What a process killed outright while it replaces files leaves behind, for three ways of writing
// them: ours (FileReplacement: a nameless file, linked into place), Qt's QSaveFile, and a named
// temporary file renamed over the target (what both fall back to where the file system makes no
// nameless files). Each iteration starts the replace_writer helper in an empty folder, kills it
// with SIGKILL at a random moment up to 20 ms after it began (several rounds of writing), and
// counts the files left that are not targets ("leftover_files") and the files that do not hold one
// whole write ("partial_files"); both are totals over the iterations, "kills" is their number.
// "new" writes a new file each round, "existing" replaces the same one.

#include <benchmark/benchmark.h>

#include <random>
#include <string>

#include "support/killed_writer.h"

namespace mosvik {
namespace {

void BM_KilledWriter(benchmark::State& state, const std::string& way, const std::string& targets) {
    std::mt19937 random(std::random_device{}());
    double kills = 0, leftovers = 0, partial = 0;
    for (auto _ : state) {
        const test::KilledWriter left =
            test::KillWriter(MOSVIK_REPLACE_WRITER, way, targets, std::chrono::microseconds(20000), random);
        if (!left.Ran) {
            state.SkipWithError("the writer did not run until killed");
            break;
        }
        ++kills;
        leftovers += double(left.Leftovers.size());
        partial += double(left.Partial.size());
    }
    state.counters["kills"] = kills;
    state.counters["leftover_files"] = leftovers;
    state.counters["partial_files"] = partial;
}

constexpr int Kills = 200;

BENCHMARK_CAPTURE(BM_KilledWriter, ours_new, std::string("ours"), std::string("new"))
    ->Iterations(Kills)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_KilledWriter, ours_existing, std::string("ours"), std::string("existing"))
    ->Iterations(Kills)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_KilledWriter, qsavefile_new, std::string("qsavefile"), std::string("new"))
    ->Iterations(Kills)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_KilledWriter, qsavefile_existing, std::string("qsavefile"), std::string("existing"))
    ->Iterations(Kills)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_KilledWriter, named_new, std::string("named"), std::string("new"))
    ->Iterations(Kills)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_KilledWriter, named_existing, std::string("named"), std::string("existing"))
    ->Iterations(Kills)
    ->Unit(benchmark::kMillisecond);

} // namespace
} // namespace mosvik
