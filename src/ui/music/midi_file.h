#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace mosvik {

// What the player needs to know of a Standard MIDI File before playing it.
struct MidiFileInfo {
    int Tracks = 0;
    // The length in ticks of the longest track, up to and including its End of Track event.
    std::uint32_t TotalTicks = 0;
    // The same length in seconds, through the file's tempo map (120 beats a minute until the first
    // tempo event).
    double Seconds = 0;
};

// Reads the header and every track of a Standard MIDI File. Returns nothing and sets why to "it is
// not a MIDI file" or "it is damaged" when the bytes cannot be played.
std::optional<MidiFileInfo> ReadMidiFileInfo(std::span<const std::uint8_t> bytes, std::string& why);

} // namespace mosvik
