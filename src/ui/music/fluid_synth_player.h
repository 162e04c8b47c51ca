#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <span>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "ui/music/midi_file.h"
#include "ui/music/synthesiser.h"

typedef struct _fluid_hashtable_t fluid_settings_t;
typedef struct _fluid_synth_t fluid_synth_t;
typedef struct _fluid_player_t fluid_player_t;
typedef struct _fluid_audio_driver_t fluid_audio_driver_t;

namespace mosvik {

// The General MIDI sound font the set-up installs.
inline const std::filesystem::path DefaultSoundFont = "/usr/share/sounds/sf2/default-GM.sf2";

// Plays MIDI files with FluidSynth. The sound output is opened at a Play while it is closed, and
// closed again by Close; the sound font is loaded once, after the first output opened, and no sound
// font is loaded when no output opens. Only the samples of the instruments
// the track being played selects are held in memory: each track's are loaded before it starts and
// those no longer needed are let go. Opening and loading run on a thread of their own, so a large
// sound font or a sound system that does not answer never holds up the UI thread; a track starts
// once its instruments are ready. When the output or the font cannot be opened the music stays
// silent for the rest of the run, and that is told once.
class FluidSynthPlayer : public Synthesiser {
  public:
    enum class Output {
        Device, // the sound system (PulseAudio, then ALSA)
        Manual  // no device: the caller pulls the sound through Render; everything runs on its thread
    };

    explicit FluidSynthPlayer(std::filesystem::path soundFont = DefaultSoundFont,
                              Output output = Output::Device);
    ~FluidSynthPlayer() override;
    FluidSynthPlayer(const FluidSynthPlayer&) = delete;
    FluidSynthPlayer& operator=(const FluidSynthPlayer&) = delete;

    bool Open(const std::filesystem::path& file, std::string& error) override;
    bool Play(std::string& error) override;
    void Stop() override;
    // Closes the output at once, or, while a loading runs, at its end unless Play came meanwhile.
    // The output's thread ends with it.
    void Close() override;
    TrackProgress Progress() override;
    std::string TakeFailure() override;

    // Output::Manual only: renders the next left.size() frames of stereo sound, in samples from -1
    // to 1, and moves the track on by as much. Renders silence before Play.
    void Render(std::span<float> left, std::span<float> right);
    // Frames a second of the rendered sound.
    static constexpr int SampleRate = 44100;

    // True once the sound font has been loaded.
    bool SoundFontLoaded() const { return FontId >= 0; }
    // True while the sound output is open; call it while no loading runs.
    bool OutputOpen() const { return Driver != nullptr; }
    // The instruments (bank, program) whose samples the last track's loading left in memory, in
    // order; call it while no loading runs (after a track has started).
    std::vector<std::pair<int, int>> LoadedInstruments() const;

  private:
    enum class State { NotStarted, Starting, Ready, Failed };
    struct Preset {
        int Bank = 0;
        int Program = 0;
        friend bool operator==(const Preset&, const Preset&) = default;
        friend auto operator<=>(const Preset&, const Preset&) = default;
    };

    std::filesystem::path SoundFont;
    Output Kind;
    fluid_settings_t* Settings = nullptr;
    fluid_synth_t* Synth = nullptr;
    fluid_audio_driver_t* Driver = nullptr;
    // Written by the loading before SetupState becomes Ready.
    std::atomic<int> FontId = -1;

    // Written by the loading; SetupError before SetupState becomes Failed.
    std::atomic<State> SetupState = State::NotStarted;
    std::string SetupError;
    bool FailureTold = false;

    // The loading for one track: the output and the font the first time, then the track's
    // instruments. Loader runs it for Output::Device; Loading is true from its start to its end.
    std::thread Loader;
    std::atomic<bool> Loading = false;
    // The presets whose samples the loading keeps, and those it was last asked for; written by the
    // loading only, read by others once it has ended.
    std::vector<Preset> Pinned;
    std::vector<Preset> Prepared;

    // The open file, checked to be a complete MIDI file, and the instruments it selects.
    std::vector<std::uint8_t> Track;
    std::vector<MidiInstrument> Instruments;
    // Play was asked for and waits for the loading.
    bool PlayPending = false;
    // Whether the output is to stay open when the loading ends; with Loading's end and the closing,
    // guarded by OutputLock.
    std::mutex OutputLock;
    bool OutputWanted = false;

    // Guards Player and the synthesiser against the sound output's thread.
    std::mutex Lock;
    fluid_player_t* Player = nullptr;

    static std::vector<Preset> PresetsOf(const std::vector<MidiInstrument>& instruments);
    // Starts loading for the open track: on Loader for Output::Device, at once otherwise.
    void StartLoading();
    void Load(std::vector<Preset> wanted);
    void Setup();
    void OpenOutput();
    void CloseOutput();
    // The font is loaded, the output open and the open track's instruments prepared.
    bool ReadyToStart() const;
    void JoinLoader();
    void StartPlayer();
    void StopPlayer();
    static int RenderCallback(void* self, int length, int effectCount, float* effects[], int outCount,
                              float* out[]);
};

} // namespace mosvik
