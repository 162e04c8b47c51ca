#pragma once

#include <filesystem>
#include <string>

namespace mosvik {

// How far the track that was last started has got.
struct TrackProgress {
    // Ticks played so far and the track's length; TotalTicks is 0 until the track is loaded.
    int Tick = 0;
    int TotalTicks = 0;
    // The synthesiser itself says the track is over (it may say so late, or never).
    bool Done = false;
};

// A MIDI player that plays one file at a time. Called on the UI thread only, and no call may wait
// for the sound output.
class Synthesiser {
  public:
    virtual ~Synthesiser() = default;
    // Opens a MIDI file, stopping and closing the one open before. Returns false and sets error to
    // a sentence for the user naming the file when it cannot be played.
    virtual bool Open(const std::filesystem::path& file, std::string& error) = 0;
    // Starts the open file from its beginning. Returns false when there is nothing to play with
    // (no sound font, no sound output); error is then a sentence for the user, or empty when this
    // cause was already told once.
    virtual bool Play(std::string& error) = 0;
    // Stops the sound at once; the track counts as not playing.
    virtual void Stop() = 0;
    // Lets the sound output go while nothing is to play (it holds the device and keeps a thread
    // busy): stops the track if one plays. The next Play opens the output again.
    virtual void Close() = 0;
    virtual TrackProgress Progress() = 0;
    // Returns, once, why a track that Play accepted could not go on (the sound output failed while
    // it was being opened); empty otherwise.
    virtual std::string TakeFailure() = 0;
};

} // namespace mosvik
