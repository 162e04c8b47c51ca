#include "ui/music/fluid_synth_player.h"

#include <algorithm>
#include <fluidsynth.h>
#include <utility>

#include "files/file_access.h"
#include "game/message_text.h"
#include "ui/music/midi_file.h"

namespace mosvik {

namespace {

std::string Quoted(const std::filesystem::path& file) {
    const std::u8string name = file.u8string();
    return "\"" + std::string(name.begin(), name.end()) + "\"";
}

constexpr int MidiChannels = 16;
// The controller message that sets a channel's controllers back to their defaults.
constexpr int ResetAllControllers = 121;

} // namespace

FluidSynthPlayer::FluidSynthPlayer(std::filesystem::path soundFont, Output output)
    : SoundFont(std::move(soundFont)), Kind(output) {
    // FluidSynth writes its complaints to the terminal; ours reach the user as messages instead.
    for (int level : {FLUID_PANIC, FLUID_ERR, FLUID_WARN, FLUID_INFO, FLUID_DBG})
        fluid_set_log_function(level, nullptr, nullptr);
    Settings = new_fluid_settings();
    fluid_settings_setnum(Settings, "synth.sample-rate", SampleRate);
    fluid_settings_setnum(Settings, "synth.gain", 0.7);
    // A sound font's samples are read when an instrument is selected or pinned, not all at its load:
    // a General MIDI font of 150 MB would otherwise stay in memory whole for five short tracks.
    fluid_settings_setint(Settings, "synth.dynamic-sample-loading", 1);
    // The player's own reset at a song's start would select the piano and the drum kit on every
    // channel and load them; StartPlayer sets the channels up itself.
    fluid_settings_setint(Settings, "player.reset-synth", 0);
    Synth = new_fluid_synth(Settings);
}

FluidSynthPlayer::~FluidSynthPlayer() {
    JoinLoader();
    if (Driver) delete_fluid_audio_driver(Driver);
    if (Player) delete_fluid_player(Player);
    delete_fluid_synth(Synth);
    delete_fluid_settings(Settings);
}

bool FluidSynthPlayer::Open(const std::filesystem::path& file, std::string& error) {
    // The output stays open: the next track usually follows at once.
    Stop();
    Track.clear();
    Instruments.clear();
    std::error_code code;
    if (!std::filesystem::is_regular_file(file, code)) {
        error = FormatMessage(
            Translate(QT_TRANSLATE_NOOP("mosvik::Messages", "The music file %s cannot be found.")),
            Quoted(file));
        return false;
    }
    const RegularFile in = OpenRegularFile(file);
    std::vector<std::uint8_t> bytes(in.Stream ? in.Size : 0);
    if (!in.Stream || std::fread(bytes.data(), 1, bytes.size(), in.Stream.get()) != bytes.size()) {
        error = FormatMessage(
            Translate(QT_TRANSLATE_NOOP("mosvik::Messages", "The music file %s cannot be read.")),
            Quoted(file));
        return false;
    }
    std::string why;
    if (!ReadMidiFileInfo(bytes, why)) {
        error = FormatMessage(
            Translate(QT_TRANSLATE_NOOP("mosvik::Messages", "The music file %s cannot be played: %s.")),
            {Quoted(file), why});
        return false;
    }
    Track = std::move(bytes);
    Instruments = InstrumentsOfMidiFile(Track);
    return true;
}

bool FluidSynthPlayer::Play(std::string& error) {
    if (Track.empty()) return false;
    PlayPending = true;
    {
        std::lock_guard guard(OutputLock);
        OutputWanted = true;
    }
    if (!Loading) {
        JoinLoader();
        if (SetupState != State::Failed && !ReadyToStart()) StartLoading();
    }
    // Known by now when the loading ran at once, or failed in an earlier run.
    if (SetupState == State::Failed) {
        PlayPending = false;
        error = FailureTold ? std::string() : SetupError;
        FailureTold = true;
        return false;
    }
    if (!Loading && SetupState == State::Ready) {
        PlayPending = false;
        StartPlayer();
    }
    return true;
}

void FluidSynthPlayer::Stop() {
    PlayPending = false;
    StopPlayer();
}

void FluidSynthPlayer::Close() {
    Stop();
    std::lock_guard guard(OutputLock);
    OutputWanted = false;
    // A running loading closes it when it ends.
    if (Loading) return;
    JoinLoader();
    CloseOutput();
}

bool FluidSynthPlayer::ReadyToStart() const {
    return SetupState == State::Ready && (Kind == Output::Manual || Driver) &&
           Prepared == PresetsOf(Instruments);
}

TrackProgress FluidSynthPlayer::Progress() {
    if (PlayPending && !Loading) {
        JoinLoader();
        if (SetupState == State::Ready) {
            // The track may have changed while the loading ran for another one, and the output
            // may have been closed at its end.
            if (ReadyToStart()) {
                PlayPending = false;
                StartPlayer();
            } else {
                StartLoading();
            }
        }
    }
    TrackProgress progress;
    if (PlayPending && !Loading && SetupState == State::Failed) progress.Done = true;
    std::lock_guard guard(Lock);
    if (Player) {
        progress.Tick = fluid_player_get_current_tick(Player);
        progress.TotalTicks = fluid_player_get_total_ticks(Player);
        progress.Done = fluid_player_get_status(Player) == FLUID_PLAYER_DONE;
    }
    return progress;
}

std::string FluidSynthPlayer::TakeFailure() {
    if (!PlayPending || Loading || SetupState != State::Failed) return {};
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

std::vector<std::pair<int, int>> FluidSynthPlayer::LoadedInstruments() const {
    std::vector<std::pair<int, int>> loaded;
    for (const Preset& p : Pinned)
        loaded.emplace_back(p.Bank, p.Program);
    std::sort(loaded.begin(), loaded.end());
    return loaded;
}

std::vector<FluidSynthPlayer::Preset>
FluidSynthPlayer::PresetsOf(const std::vector<MidiInstrument>& instruments) {
    std::vector<Preset> presets;
    for (const MidiInstrument& i : instruments)
        presets.push_back({i.Bank, i.Program});
    std::sort(presets.begin(), presets.end());
    presets.erase(std::unique(presets.begin(), presets.end()), presets.end());
    return presets;
}

void FluidSynthPlayer::StartLoading() {
    std::vector<Preset> wanted = PresetsOf(Instruments);
    Loading = true;
    if (SetupState == State::NotStarted) SetupState = State::Starting;
    if (Kind == Output::Manual)
        Load(std::move(wanted));
    else
        Loader = std::thread([this, wanted = std::move(wanted)]() mutable { Load(std::move(wanted)); });
}

void FluidSynthPlayer::JoinLoader() {
    if (Loader.joinable()) Loader.join();
}

// Loading an instrument reads its samples from the font, which may take a tenth of a second; the
// sound output renders silence meanwhile, as no track plays.
void FluidSynthPlayer::Load(std::vector<Preset> wanted) {
    if (SetupState != State::Ready || (Kind == Output::Device && !Driver)) Setup();
    if (SetupState == State::Ready) {
        {
            // No channel holds an instrument now (StopPlayer let them go), so those the track does
            // not select are freed at once; the output must not render from them meanwhile.
            std::lock_guard guard(Lock);
            for (auto it = Pinned.begin(); it != Pinned.end();) {
                if (std::find(wanted.begin(), wanted.end(), *it) == wanted.end()) {
                    fluid_synth_unpin_preset(Synth, FontId, it->Bank, it->Program);
                    it = Pinned.erase(it);
                } else {
                    ++it;
                }
            }
        }
        // An instrument the font lacks is not pinned; FluidSynth picks another when the track
        // selects it.
        for (const Preset& p : wanted)
            if (std::find(Pinned.begin(), Pinned.end(), p) == Pinned.end() &&
                fluid_synth_pin_preset(Synth, FontId, p.Bank, p.Program) == FLUID_OK)
                Pinned.push_back(p);
        Prepared = std::move(wanted);
    }
    std::lock_guard guard(OutputLock);
    if (!OutputWanted) CloseOutput();
    Loading = false;
}

void FluidSynthPlayer::Setup() {
    if (Kind == Output::Device && !Driver) {
        OpenOutput();
        if (SetupState == State::Failed) return;
    }
    if (FontId >= 0) {
        SetupState = State::Ready;
        return;
    }
    // Only with an output to play on: the font's instrument list alone takes several megabytes. No
    // channel is given an instrument; each track's are loaded when it starts.
    std::error_code code;
    const int id = std::filesystem::is_regular_file(SoundFont, code)
                       ? fluid_synth_sfload(Synth, SoundFont.string().c_str(), 0)
                       : FLUID_FAILED;
    if (id == FLUID_FAILED) {
        CloseOutput();
        SetupError = FormatMessage(
            Translate(QT_TRANSLATE_NOOP("mosvik::Messages",
                                        "The sound font %s cannot be loaded, so no music can be played.")),
            Quoted(SoundFont));
        SetupState = State::Failed;
        return;
    }
    FontId = id;
    SetupState = State::Ready;
}

void FluidSynthPlayer::OpenOutput() {
    // Both give up at once when no sound server or card answers; JACK is left out, as it may start a
    // server of its own and wait for it.
    for (const char* name : {"pulseaudio", "alsa"}) {
        fluid_settings_setstr(Settings, "audio.driver", name);
        Driver = new_fluid_audio_driver2(Settings, &FluidSynthPlayer::RenderCallback, this);
        if (Driver) return;
    }
    SetupError = Translate(QT_TRANSLATE_NOOP(
        "mosvik::Messages", "No sound output could be opened (neither PulseAudio nor ALSA answered), "
                            "so no music can be played."));
    SetupState = State::Failed;
}

// Waits for the output's thread to end, which takes no longer than one period of sound.
void FluidSynthPlayer::CloseOutput() {
    if (!Driver) return;
    delete_fluid_audio_driver(Driver);
    Driver = nullptr;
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

// Each channel starts from its default controllers with the first instrument the track selects on it
// (loaded already), so a note before the track's own program change sounds as it would after a reset.
void FluidSynthPlayer::StartPlayer() {
    std::lock_guard guard(Lock);
    if (Player) delete_fluid_player(Player);
    fluid_synth_all_sounds_off(Synth, -1);
    for (int channel = 0; channel < MidiChannels; ++channel)
        fluid_synth_cc(Synth, channel, ResetAllControllers, 0);
    int last = -1;
    for (const MidiInstrument& i : Instruments) {
        if (i.Channel == last) continue;
        fluid_synth_program_select(Synth, i.Channel, FontId, i.Bank, i.Program);
        last = i.Channel;
    }
    Player = new_fluid_player(Synth);
    fluid_player_add_mem(Player, Track.data(), Track.size());
    fluid_player_play(Player);
}

// The channels let go of their instruments, so that the next track's loading can free those it does
// not select.
void FluidSynthPlayer::StopPlayer() {
    std::lock_guard guard(Lock);
    if (!Player) return;
    fluid_player_stop(Player);
    delete_fluid_player(Player);
    Player = nullptr;
    fluid_synth_all_sounds_off(Synth, -1);
    for (int channel = 0; channel < MidiChannels; ++channel)
        fluid_synth_unset_program(Synth, channel);
}

} // namespace mosvik
