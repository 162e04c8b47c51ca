/*
 * Parses Standard MIDI Files held in memory. Reader walks the bytes and throws Damaged on any read
 * past the end or malformed value. WalkTrack decodes one track's events, with running status, and
 * hands meta events and channel messages to callbacks. ReadMidiFileInfo checks the header and
 * every track, taking the longest track's ticks and the tempo changes to work out the playing
 * time. InstrumentsOfMidiFile walks the tracks again, only after that check passes, to list the
 * bank and program each channel selects.
 */
#include "ui/music/midi_file.h"

#include <algorithm>
#include <map>

#include "game/message_text.h"

namespace mosvik {

namespace {

// Caught only in ReadMidiFileInfo; InstrumentsOfMidiFile walks the bytes only after that check has
// passed.
struct Damaged {};

class Reader {
  public:
    Reader(std::span<const std::uint8_t> bytes) : Bytes(bytes) {}

    bool AtEnd() const { return Position >= Bytes.size(); }
    std::size_t Left() const { return Bytes.size() - Position; }
    std::uint8_t Byte() {
        if (AtEnd()) throw Damaged{};
        return Bytes[Position++];
    }
    std::uint8_t Peek() const {
        if (AtEnd()) throw Damaged{};
        return Bytes[Position];
    }
    std::uint32_t Big(int count) {
        std::uint32_t value = 0;
        for (int i = 0; i < count; ++i)
            value = value << 8 | Byte();
        return value;
    }
    // A variable-length quantity: at most four bytes of seven bits.
    std::uint32_t Variable() {
        std::uint32_t value = 0;
        // Each byte adds its low seven bits, and a set top bit means another byte follows. So 81
        // 00 gives 128 and 87 68 gives 1000. A fourth byte with its top bit set is refused.
        for (int i = 0; i < 4; ++i) {
            const std::uint8_t b = Byte();
            value = value << 7 | (b & 0x7F);
            if (!(b & 0x80)) return value;
        }
        throw Damaged{};
    }
    void Skip(std::size_t count) {
        if (count > Left()) throw Damaged{};
        Position += count;
    }
    std::span<const std::uint8_t> Take(std::size_t count) {
        if (count > Left()) throw Damaged{};
        const auto part = Bytes.subspan(Position, count);
        Position += count;
        return part;
    }
    // Does not throw and moves on only on a match, so a caller can skip a chunk with another tag.
    bool Tag(const char* tag) {
        if (Left() < 4 || !std::equal(tag, tag + 4, Bytes.begin() + std::ptrdiff_t(Position))) return false;
        Position += 4;
        return true;
    }

  private:
    std::span<const std::uint8_t> Bytes;
    std::size_t Position = 0;
};

// Walks one track's events up to its End of Track: meta(tick, type, data) for meta events,
// channel(tick, status, data) for channel messages (one or two data bytes). Returns the track's
// length in ticks.
template <class Meta, class Channel> std::uint32_t WalkTrack(Reader track, Meta meta, Channel channel) {
    std::uint64_t tick = 0;
    std::uint8_t running = 0;
    while (!track.AtEnd()) {
        tick += track.Variable();
        // A byte below 0x80 is data under running status: the last channel status is reused and
        // the byte is left to be read as data. With no earlier channel status it is damage.
        std::uint8_t status = track.Peek();
        if (status & 0x80)
            track.Byte();
        else if (running)
            status = running;
        else
            throw Damaged{};
        if (status == 0xFF) {
            const std::uint8_t type = track.Byte();
            const std::uint32_t length = track.Variable();
            const auto data = track.Take(length);
            meta(tick, type, data);
            // End of Track (0x2F) ends the walk even if bytes follow in the chunk.
            if (type == 0x2F) break;
        } else if (status == 0xF0 || status == 0xF7) {
            track.Skip(track.Variable());
        } else if (status >= 0xF0) {
            throw Damaged{};
        } else {
            running = status;
            // Program change (0xC_) and channel pressure (0xD_) carry one data byte, and other
            // channel messages carry two.
            const int dataBytes = (status & 0xF0) == 0xC0 || (status & 0xF0) == 0xD0 ? 1 : 2;
            std::uint8_t data[2] = {0, 0};
            for (int i = 0; i < dataBytes; ++i)
                if ((data[i] = track.Byte()) & 0x80) throw Damaged{};
            channel(tick, status, data);
        }
    }
    // The sum is kept in 64 bits and refused above 0x0FFFFFFF ticks, so it fits the return type.
    if (tick > 0xFFFFFFF) throw Damaged{};
    return std::uint32_t(tick);
}

// Reads one track's events; returns its length in ticks and adds its tempo changes to tempi.
std::uint32_t ReadTrack(Reader track, std::map<std::uint64_t, std::uint32_t>& tempi) {
    return WalkTrack(
        track,
        [&](std::uint64_t tick, std::uint8_t type, std::span<const std::uint8_t> data) {
            // Set Tempo holds microseconds per quarter note in three big-endian bytes, so 07 A1 20
            // is 500000. A later track's change at the same tick overwrites an earlier one.
            if (type == 0x51 && data.size() == 3)
                tempi[tick] = std::uint32_t(data[0]) << 16 | std::uint32_t(data[1]) << 8 | data[2];
        },
        [](std::uint64_t, std::uint8_t, const std::uint8_t*) {});
}

// Calls each(chunk) for every track chunk of a file whose header ReadMidiFileInfo accepts.
template <class Each> void ForEachTrack(Reader& file, Each each) {
    if (!file.Tag("MThd")) throw Damaged{};
    const std::uint32_t headerLength = file.Big(4);
    if (headerLength < 6) throw Damaged{};
    file.Big(2);
    const std::uint32_t tracks = file.Big(2);
    file.Big(2);
    file.Skip(headerLength - 6);
    // Chunks with another tag are skipped by their stated length and not counted.
    for (std::uint32_t found = 0; found < tracks;) {
        const bool isTrack = file.Tag("MTrk");
        if (!isTrack) file.Skip(4);
        const std::uint32_t length = file.Big(4);
        const auto chunk = file.Take(length);
        if (isTrack) {
            each(chunk);
            ++found;
        }
    }
}

} // namespace

std::vector<MidiInstrument> InstrumentsOfMidiFile(std::span<const std::uint8_t> bytes) {
    std::string why;
    if (!ReadMidiFileInfo(bytes, why)) return {};
    // Program changes (with the bank their track selected last) and first notes, in the order of
    // time; at one tick a program change comes before a note, and the tracks keep their order.
    struct Event {
        std::uint64_t Tick;
        int Channel;
        int Bank; // -1 for a note
        int Program;
    };
    std::vector<Event> events;
    Reader file(bytes);
    ForEachTrack(file, [&](std::span<const std::uint8_t> chunk) {
        // Bank selects (controller 0) are kept per channel within this track, starting at 0, and
        // tag later program changes.
        int banks[16] = {};
        WalkTrack(
            Reader(chunk), [](std::uint64_t, std::uint8_t, std::span<const std::uint8_t>) {},
            [&](std::uint64_t tick, std::uint8_t status, const std::uint8_t* data) {
                // A program change on channel 9 gets bank 128 whatever was selected. A note-on
                // with velocity 0 is not a note.
                const int channel = status & 0x0F;
                if ((status & 0xF0) == 0xB0 && data[0] == 0)
                    banks[channel] = data[1];
                else if ((status & 0xF0) == 0xC0)
                    events.push_back({tick, channel, channel == 9 ? 128 : banks[channel], data[0]});
                else if ((status & 0xF0) == 0x90 && data[1] > 0)
                    events.push_back({tick, channel, -1, 0});
            });
    });
    // Ties keep the tracks' order. At one tick a program change sorts before a note, so the note
    // then adds nothing.
    std::stable_sort(events.begin(), events.end(), [](const Event& a, const Event& b) {
        if (a.Tick != b.Tick) return a.Tick < b.Tick;
        return (a.Bank >= 0) > (b.Bank >= 0);
    });
    std::vector<MidiInstrument> found[16];
    for (const Event& e : events) {
        auto& list = found[e.Channel];
        MidiInstrument instrument{e.Channel, e.Bank, e.Program};
        // A note counts only while its channel has selected nothing, and stands for bank 0, or 128
        // on channel 9, program 0. Notes on channel 2 with no program change give {2, 0, 0}.
        if (e.Bank < 0) {
            if (!list.empty()) continue;
            instrument.Bank = e.Channel == 9 ? 128 : 0;
        }
        if (std::find(list.begin(), list.end(), instrument) == list.end()) list.push_back(instrument);
    }
    std::vector<MidiInstrument> instruments;
    // The result is grouped by channel, each channel's instruments in order of first selection
    // without duplicates.
    for (const auto& list : found)
        instruments.insert(instruments.end(), list.begin(), list.end());
    return instruments;
}

std::optional<MidiFileInfo> ReadMidiFileInfo(std::span<const std::uint8_t> bytes, std::string& why) {
    Reader file(bytes);
    if (!file.Tag("MThd")) {
        why = Translate(QT_TRANSLATE_NOOP("mosvik::Messages", "it is not a MIDI file"));
        return std::nullopt;
    }
    try {
        const std::uint32_t headerLength = file.Big(4);
        if (headerLength < 6) throw Damaged{};
        const std::uint32_t format = file.Big(2);
        const std::uint32_t tracks = file.Big(2);
        const std::uint16_t division = std::uint16_t(file.Big(2));
        file.Skip(headerLength - 6);
        if (format > 2 || tracks == 0 || division == 0) throw Damaged{};

        MidiFileInfo info;
        std::map<std::uint64_t, std::uint32_t> tempi;
        while (info.Tracks < int(tracks)) {
            const bool isTrack = file.Tag("MTrk");
            if (!isTrack) file.Skip(4);
            const std::uint32_t length = file.Big(4);
            const auto chunk = file.Take(length);
            if (isTrack) {
                info.TotalTicks = std::max(info.TotalTicks, ReadTrack(Reader(chunk), tempi));
                ++info.Tracks;
            }
        }

        if (division & 0x8000) {
            // SMPTE time: frames a second (as a negative byte) times ticks a frame.
            const int framesPerSecond = -int(std::int8_t(division >> 8));
            const int ticksPerFrame = division & 0xFF;
            if (framesPerSecond <= 0 || ticksPerFrame == 0) throw Damaged{};
            info.Seconds = double(info.TotalTicks) / (framesPerSecond * ticksPerFrame);
        } else {
            // The tempo is 500000 microseconds a quarter note until the first Set Tempo. At a
            // division of 480, 960 ticks at that tempo and then 480 at 250000 give 1.0 + 0.25 =
            // 1.25 seconds. Changes at or past the end are ignored.
            std::uint64_t tick = 0;
            double microsecondsPerTick = 500000.0 / division;
            for (const auto& [at, tempo] : tempi) {
                if (at >= info.TotalTicks) break;
                info.Seconds += double(at - tick) * microsecondsPerTick / 1e6;
                tick = at;
                microsecondsPerTick = double(tempo) / division;
            }
            info.Seconds += double(info.TotalTicks - tick) * microsecondsPerTick / 1e6;
        }
        return info;
    } catch (const Damaged&) {
        why = Translate(QT_TRANSLATE_NOOP("mosvik::Messages", "it is damaged"));
        return std::nullopt;
    }
}

} // namespace mosvik
