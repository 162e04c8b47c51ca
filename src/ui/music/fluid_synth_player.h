#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "ui/music/synthesiser.h"

typedef struct _fluid_hashtable_t fluid_settings_t;
typedef struct _fluid_synth_t fluid_synth_t;
typedef struct _fluid_player_t fluid_player_t;
typedef struct _fluid_audio_driver_t fluid_audio_driver_t;

namespace mosvik {

// The General MIDI sound font the set-up installs.
inline const std::filesystem::path DefaultSoundFont = "/usr/share/sounds/sf2/default-GM.sf2";

// Plays MIDI files with FluidSynth. The sound font and the sound output are opened once, at the
// first Play, on a thread of their own, so a large sound font or a sound system that does not answer
// never holds up the UI thread; a track played before they are ready starts when they are. When they
// cannot be opened the music stays silent for the rest of the run, and that is told once.
class FluidSynthPlayer : public Synthesiser {
  public:
    enum class Output {
        Device, // the sound system (PulseAudio, then ALSA)
        Manual  // no device: the caller pulls the sound through Render
    };

    explicit FluidSynthPlayer(std::filesystem::path soundFont = DefaultSoundFont,
                              Output output = Output::Device);
    ~FluidSynthPlayer() override;
    FluidSynthPlayer(const FluidSynthPlayer&) = delete;
    FluidSynthPlayer& operator=(const FluidSynthPlayer&) = delete;

    bool Open(const std::filesystem::path& file, std::string& error) override;
    bool Play(std::string& error) override;
    void Stop() override;
    TrackProgress Progress() override;
    std::string TakeFailure() override;

    // Output::Manual only: renders the next left.size() frames of stereo sound, in samples from -1
    // to 1, and moves the track on by as much. Renders silence before Play.
    void Render(std::span<float> left, std::span<float> right);
    // Frames a second of the rendered sound.
    static constexpr int SampleRate = 44100;

  private:
    enum class State { NotStarted, Starting, Ready, Failed };

    std::filesystem::path SoundFont;
    Output Kind;
    fluid_settings_t* Settings = nullptr;
    fluid_synth_t* Synth = nullptr;
    fluid_audio_driver_t* Driver = nullptr;

    // Set by the set-up (on its own thread for Output::Device); SetupError is written before
    // SetupState becomes Failed.
    std::atomic<State> SetupState = State::NotStarted;
    std::string SetupError;
    std::thread SetupThread;
    bool FailureTold = false;

    // The open file, checked to be a complete MIDI file.
    std::vector<std::uint8_t> Track;
    // Play was asked for while the set-up was still running.
    bool PlayPending = false;

    // Guards Player and the synthesiser against the sound output's thread.
    std::mutex Lock;
    fluid_player_t* Player = nullptr;

    void StartSetup();
    void Setup();
    void StartPlayer();
    void StopPlayer();
    static int RenderCallback(void* self, int length, int effectCount, float* effects[], int outCount,
                              float* out[]);
};

} // namespace mosvik
