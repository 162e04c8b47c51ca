// How much memory the music keeps: the default playlist played through the FluidSynth player, five
// seconds of each track rendered without a sound device, measured as the growth of the resident
// memory of a process of its own (so that what an earlier case freed does not hide this one's). The
// reference case loads the whole sound font, as FluidSynth does without dynamic sample loading.
// Each case runs for the default sound font and, where it is installed, for FluidR3_GM (about 150 MB),
// which Debian makes the default General MIDI font when present.
//
// Counters: kept_MB, the growth once the five tracks have played (the player still open, as in a
// game with music); peak_MB, the largest growth seen after a track started.
#include <benchmark/benchmark.h>

#include <fluidsynth.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ui/music/fluid_synth_player.h"

namespace mosvik {
namespace {

const std::filesystem::path MusicFolder = MOSVIK_MUSIC_FOLDER;
const std::filesystem::path FluidR3 = "/usr/share/sounds/sf2/FluidR3_GM.sf2";

double ResidentMegabytes() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
    return 0;
}

struct Growth {
    double Kept = -1;
    double Peak = -1;
};

// Runs measure in a child process and returns what it measured.
template <class Measure> Growth InChild(Measure measure) {
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) return {};
    const pid_t child = fork();
    if (child == 0) {
        close(pipeEnds[0]);
        const Growth growth = measure();
        const bool written = write(pipeEnds[1], &growth, sizeof growth) == ssize_t(sizeof growth);
        _exit(written ? 0 : 1);
    }
    close(pipeEnds[1]);
    Growth growth;
    if (child < 0 || read(pipeEnds[0], &growth, sizeof growth) != ssize_t(sizeof growth)) growth = {};
    close(pipeEnds[0]);
    if (child > 0) waitpid(child, nullptr, 0);
    return growth;
}

Growth PlayTheDefaultPlaylist(const std::filesystem::path& font) {
    const double before = ResidentMegabytes();
    Growth growth;
    FluidSynthPlayer synth(font, FluidSynthPlayer::Output::Manual);
    std::vector<float> left(4410), right(4410);
    for (const char* track : {"mosvik1.mid", "mosvik2.mid", "mosvik3.mid", "mosvik4.mid", "mosvik5.mid"}) {
        std::string error;
        if (!synth.Open(MusicFolder / track, error) || !synth.Play(error)) return {};
        for (int block = 0; block < 50; ++block) {
            synth.Render(left, right);
            synth.Progress();
        }
        growth.Peak = std::max(growth.Peak, ResidentMegabytes() - before);
    }
    growth.Kept = ResidentMegabytes() - before;
    return growth;
}

// The whole font, each sample read at the load.
Growth LoadTheWholeFont(const std::filesystem::path& font) {
    for (int level : {FLUID_PANIC, FLUID_ERR, FLUID_WARN, FLUID_INFO, FLUID_DBG})
        fluid_set_log_function(level, nullptr, nullptr);
    const double before = ResidentMegabytes();
    fluid_settings_t* settings = new_fluid_settings();
    fluid_synth_t* synth = new_fluid_synth(settings);
    const bool loaded = fluid_synth_sfload(synth, font.c_str(), 1) != FLUID_FAILED;
    Growth growth;
    if (loaded) growth.Kept = growth.Peak = ResidentMegabytes() - before;
    delete_fluid_synth(synth);
    delete_fluid_settings(settings);
    return growth;
}

template <Growth (*Measure)(const std::filesystem::path&)>
void BM_Music(benchmark::State& state, const std::filesystem::path& font) {
    Growth growth;
    for (auto _ : state)
        growth = InChild([&] { return Measure(font); });
    if (growth.Kept < 0) {
        state.SkipWithError(("cannot play with " + font.string()).c_str());
        return;
    }
    state.counters["kept_MB"] = growth.Kept;
    state.counters["peak_MB"] = growth.Peak;
}

void Register() {
    std::vector<std::filesystem::path> fonts = {DefaultSoundFont};
    std::error_code error;
    if (std::filesystem::is_regular_file(FluidR3, error) &&
        !std::filesystem::equivalent(FluidR3, DefaultSoundFont, error))
        fonts.push_back(FluidR3);
    for (const auto& font : fonts) {
        const std::string name = font.filename().string();
        benchmark::RegisterBenchmark(("BM_PlaylistPlayed/" + name).c_str(), BM_Music<PlayTheDefaultPlaylist>,
                                     font)
            ->Iterations(1)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("BM_WholeFontLoaded/" + name).c_str(), BM_Music<LoadTheWholeFont>, font)
            ->Iterations(1)
            ->Unit(benchmark::kMillisecond);
    }
}

const int Registered = (Register(), 0);

} // namespace
} // namespace mosvik
