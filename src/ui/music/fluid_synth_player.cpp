#include "ui/music/fluid_synth_player.h"

#include <algorithm>
#include <fluidsynth.h>
#include <utility>

#include "raster/file_access.h"
#include "ui/music/midi_file.h"

namespace mosvik {

namespace {

std::string Quoted(const std::filesystem::path& file) {
    const std::u8string name = file.u8string();
    return "\"" + std::string(name.begin(), name.end()) + "\"";
}

} // namespace

FluidSynthPlayer::FluidSynthPlayer(std::filesystem::path soundFont, Output output)
    : SoundFont(std::move(soundFont)), Kind(output) {
    // FluidSynth writes its complaints to the terminal; ours reach the user as messages instead.
    for (int level : {FLUID_PANIC, FLUID_ERR, FLUID_WARN, FLUID_INFO, FLUID_DBG})
        fluid_set_log_function(level, nullptr, nullptr);
    Settings = new_fluid_settings();
    fluid_settings_setnum(Settings, "synth.sample-rate", SampleRate);
    fluid_settings_setnum(Settings, "synth.gain", 0.7);
    Synth = new_fluid_synth(Settings);
}

FluidSynthPlayer::~FluidSynthPlayer() {
    if (SetupThread.joinable()) SetupThread.join();
    if (Driver) delete_fluid_audio_driver(Driver);
    if (Player) delete_fluid_player(Player);
    delete_fluid_synth(Synth);
    delete_fluid_settings(Settings);
}

bool FluidSynthPlayer::Open(const std::filesystem::path& file, std::string& error) {
    Stop();
    Track.clear();
    std::error_code code;
    if (!std::filesystem::is_regular_file(file, code)) {
        error = "The music file " + Quoted(file) + " cannot be found.";
        return false;
    }
    const RegularFile in = OpenRegularFile(file);
    std::vector<std::uint8_t> bytes(in.Stream ? in.Size : 0);
    if (!in.Stream || std::fread(bytes.data(), 1, bytes.size(), in.Stream.get()) != bytes.size()) {
        error = "The music file " + Quoted(file) + " cannot be read.";
        return false;
    }
    std::string why;
    if (!ReadMidiFileInfo(bytes, why)) {
        error = "The music file " + Quoted(file) + " cannot be played: " + why + ".";
        return false;
    }
    Track = std::move(bytes);
    return true;
}

bool FluidSynthPlayer::Play(std::string& error) {
    if (Track.empty()) return false;
    if (SetupState == State::NotStarted) StartSetup();
    switch (SetupState.load()) {
    case State::Failed:
        error = FailureTold ? std::string() : SetupError;
        FailureTold = true;
        return false;
    case State::Ready:
        StartPlayer();
        return true;
    default:
        PlayPending = true;
        return true;
    }
}

void FluidSynthPlayer::Stop() {
    PlayPending = false;
    StopPlayer();
}

TrackProgress FluidSynthPlayer::Progress() {
    if (PlayPending && SetupState == State::Ready) {
        PlayPending = false;
        StartPlayer();
    }
    TrackProgress progress;
    if (PlayPending && SetupState == State::Failed) progress.Done = true;
    std::lock_guard guard(Lock);
    if (Player) {
        progress.Tick = fluid_player_get_current_tick(Player);
        progress.TotalTicks = fluid_player_get_total_ticks(Player);
        progress.Done = fluid_player_get_status(Player) == FLUID_PLAYER_DONE;
    }
    return progress;
}

std::string FluidSynthPlayer::TakeFailure() {
    if (!PlayPending || SetupState != State::Failed) return {};
    PlayPending = false;
    if (FailureTold) return {};
    FailureTold = true;
    return SetupError;
}

void FluidSynthPlayer::Render(std::span<float> left, std::span<float> right) {
    if (Kind != Output::Manual || SetupState != State::Ready) {
        std::fill(left.begin(), left.end(), 0.0f);
        std::fill(right.begin(), right.end(), 0.0f);
        return;
    }
    const int frames = int(std::min(left.size(), right.size()));
    std::lock_guard guard(Lock);
    fluid_synth_write_float(Synth, frames, left.data(), 0, 1, right.data(), 0, 1);
}

void FluidSynthPlayer::StartSetup() {
    SetupState = State::Starting;
    if (Kind == Output::Manual)
        Setup();
    else
        SetupThread = std::thread([this] { Setup(); });
}

void FluidSynthPlayer::Setup() {
    std::error_code code;
    if (!std::filesystem::is_regular_file(SoundFont, code) ||
        fluid_synth_sfload(Synth, SoundFont.string().c_str(), 1) == FLUID_FAILED) {
        SetupError = "The sound font " + Quoted(SoundFont) + " cannot be loaded, so no music can be played.";
        SetupState = State::Failed;
        return;
    }
    if (Kind == Output::Device) {
        // Both give up at once when no sound server or card answers; JACK is left out, as it may
        // start a server of its own and wait for it.
        for (const char* name : {"pulseaudio", "alsa"}) {
            fluid_settings_setstr(Settings, "audio.driver", name);
            Driver = new_fluid_audio_driver2(Settings, &FluidSynthPlayer::RenderCallback, this);
            if (Driver) break;
        }
        if (!Driver) {
            SetupError = "No sound output could be opened (neither PulseAudio nor ALSA answered), so no "
                         "music can be played.";
            SetupState = State::Failed;
            return;
        }
    }
    SetupState = State::Ready;
}

int FluidSynthPlayer::RenderCallback(void* self, int length, int effectCount, float* effects[], int outCount,
                                     float* out[]) {
    auto& player = *static_cast<FluidSynthPlayer*>(self);
    // FluidSynth mixes into the buffers it is given.
    for (int i = 0; i < outCount; ++i)
        std::fill(out[i], out[i] + length, 0.0f);
    for (int i = 0; i < effectCount; ++i)
        std::fill(effects[i], effects[i] + length, 0.0f);
    std::lock_guard guard(player.Lock);
    return fluid_synth_process(player.Synth, length, effectCount, effects, outCount, out);
}

void FluidSynthPlayer::StartPlayer() {
    std::lock_guard guard(Lock);
    if (Player) delete_fluid_player(Player);
    fluid_synth_system_reset(Synth);
    Player = new_fluid_player(Synth);
    fluid_player_add_mem(Player, Track.data(), Track.size());
    fluid_player_play(Player);
}

void FluidSynthPlayer::StopPlayer() {
    if (SetupState != State::Ready) return;
    std::lock_guard guard(Lock);
    if (!Player) return;
    fluid_player_stop(Player);
    delete_fluid_player(Player);
    Player = nullptr;
    fluid_synth_all_sounds_off(Synth, -1);
}

} // namespace mosvik
