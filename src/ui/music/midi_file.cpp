#include "ui/music/midi_file.h"

#include <algorithm>
#include <map>

namespace mosvik {

namespace {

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
    bool Tag(const char* tag) {
        if (Left() < 4 || !std::equal(tag, tag + 4, Bytes.begin() + std::ptrdiff_t(Position))) return false;
        Position += 4;
        return true;
    }

  private:
    std::span<const std::uint8_t> Bytes;
    std::size_t Position = 0;
};

// Reads one track's events; returns its length in ticks and adds its tempo changes to tempi.
std::uint32_t ReadTrack(Reader track, std::map<std::uint64_t, std::uint32_t>& tempi) {
    std::uint64_t tick = 0;
    std::uint8_t running = 0;
    while (!track.AtEnd()) {
        tick += track.Variable();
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
            if (type == 0x51 && length == 3)
                tempi[tick] = std::uint32_t(data[0]) << 16 | std::uint32_t(data[1]) << 8 | data[2];
            if (type == 0x2F) break;
        } else if (status == 0xF0 || status == 0xF7) {
            track.Skip(track.Variable());
        } else if (status >= 0xF0) {
            throw Damaged{};
        } else {
            running = status;
            const int dataBytes = (status & 0xF0) == 0xC0 || (status & 0xF0) == 0xD0 ? 1 : 2;
            for (int i = 0; i < dataBytes; ++i)
                if (track.Byte() & 0x80) throw Damaged{};
        }
    }
    if (tick > 0xFFFFFFF) throw Damaged{};
    return std::uint32_t(tick);
}

} // namespace

std::optional<MidiFileInfo> ReadMidiFileInfo(std::span<const std::uint8_t> bytes, std::string& why) {
    Reader file(bytes);
    if (!file.Tag("MThd")) {
        why = "it is not a MIDI file";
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
        why = "it is damaged";
        return std::nullopt;
    }
}

} // namespace mosvik
