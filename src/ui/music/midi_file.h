#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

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

// An instrument a file selects on a channel: the General MIDI bank (128 on the percussion channel,
// channel 9 counted from 0) and program.
struct MidiInstrument {
    int Channel = 0;
    int Bank = 0;
    int Program = 0;
    friend bool operator==(const MidiInstrument&, const MidiInstrument&) = default;
};

// Returns the instruments a Standard MIDI File selects, channel by channel in channel order and, for
// each channel, in the order of time without repeats. A channel whose first note comes before any
// program change starts with the General MIDI default: the piano, or the standard drum kit on the
// percussion channel. Empty for a file that ReadMidiFileInfo refuses.
std::vector<MidiInstrument> InstrumentsOfMidiFile(std::span<const std::uint8_t> bytes);

// Reads the header and every track of a Standard MIDI File. Returns nothing and sets why to "it is
// not a MIDI file" or "it is damaged" when the bytes cannot be played.
std::optional<MidiFileInfo> ReadMidiFileInfo(std::span<const std::uint8_t> bytes, std::string& why);

} // namespace mosvik
