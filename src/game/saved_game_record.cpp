/*
 * Converts a SavedGame to and from the bytes of a ".mzk" file. EncodeSavedGame fills a zeroed
 * 272-byte header (magic, NUL-ended picture path, level byte, 32-bit elapsed seconds, 16-bit zoom)
 * and then appends one zero-padded 28-byte record per piece. ParseSavedGame checks the length, the
 * magic, the path's terminator and the zoom before it reads the header fields and every whole
 * record. The Put and Get helpers fix little-endian order whatever the host's order is.
 * BringGroupsBack then works on a parsed game before it is restored, shifting whole groups back
 * inside the play area.
 */
#include "game/saved_game_record.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>

namespace mosvik {

namespace {

constexpr char Magic[6] = {'M', 'Z', 'K', '5', '0', '\0'};
// The path field covers bytes 6 to 260, which is up to 254 bytes plus their NUL; the level is at
// 261, the seconds at 264 to 267 and the zoom at 270 to 271. Bytes 262 to 263 and 268 to 269 are
// written as zero and never read.
constexpr std::size_t PathOffset = 6, PathField = 255, LevelOffset = 261, ElapsedOffset = 264,
                      ZoomOffset = 270;

void Put16(std::string& bytes, std::size_t at, std::uint16_t value) {
    bytes[at] = char(value & 0xFF);
    bytes[at + 1] = char(value >> 8);
}

void Put32(std::string& bytes, std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i)
        bytes[at + std::size_t(i)] = char((value >> (8 * i)) & 0xFF);
}

// The bytes are unsigned, so nothing is sign-extended before they are combined; callers cast to
// int16_t where a field is signed, so bytes FF FF give 65535, which is then read as -1.
std::uint16_t Get16(const unsigned char* bytes) {
    return std::uint16_t(bytes[0] | (bytes[1] << 8));
}

std::uint32_t Get32(const unsigned char* bytes) {
    return std::uint32_t(bytes[0]) | (std::uint32_t(bytes[1]) << 8) | (std::uint32_t(bytes[2]) << 16) |
           (std::uint32_t(bytes[3]) << 24);
}

// A record keeps the sides in one byte of its 16-bit field, the knobs in the high nibble, each nibble
// top, left, right, bottom from its highest bit down.
std::uint16_t SideFlags(const PieceSides& s) {
    // With only TopKnob and BottomFlat set, the field is 0x0081; the high byte is always zero.
    return std::uint16_t(s.TopKnob << 7 | s.LeftKnob << 6 | s.RightKnob << 5 | s.BottomKnob << 4 |
                         s.TopFlat << 3 | s.LeftFlat << 2 | s.RightFlat << 1 | int(s.BottomFlat));
}

// Only the low byte is tested, so anything in the high byte reads back as if it were zero.
PieceSides SidesOf(std::uint16_t flags) {
    PieceSides s;
    s.TopKnob = flags & 0x80;
    s.LeftKnob = flags & 0x40;
    s.RightKnob = flags & 0x20;
    s.BottomKnob = flags & 0x10;
    s.TopFlat = flags & 0x08;
    s.LeftFlat = flags & 0x04;
    s.RightFlat = flags & 0x02;
    s.BottomFlat = flags & 0x01;
    return s;
}

// Ten 16-bit fields fill bytes 0 to 19 and Screen goes to 20 with a zero byte at 21; bytes 22 to
// 27 stay zero. Wider values are cut to 16 bits, so Left = 70000 is stored as 4464.
void AppendRecord(std::string& bytes, const SavedPiece& p) {
    const std::size_t at = bytes.size();
    bytes.resize(at + PieceRecordSize, '\0');
    Put16(bytes, at + 0, std::uint16_t(p.Left));
    Put16(bytes, at + 2, std::uint16_t(p.Top));
    Put16(bytes, at + 4, std::uint16_t(p.Right));
    Put16(bytes, at + 6, std::uint16_t(p.Bottom));
    Put16(bytes, at + 8, std::uint16_t(p.SourceX));
    Put16(bytes, at + 10, std::uint16_t(p.SourceY));
    Put16(bytes, at + 12, SideFlags(p));
    Put16(bytes, at + 14, std::uint16_t(p.Column));
    Put16(bytes, at + 16, std::uint16_t(p.Row));
    Put16(bytes, at + 18, std::uint16_t(p.Group));
    Put16(bytes, at + 20, p.Screen);
}

SavedPiece ParseRecord(const unsigned char* r) {
    SavedPiece p;
    // The cast brings back negative coordinates: a stored 0xFFF6 reads as -10.
    p.Left = std::int16_t(Get16(r));
    p.Top = std::int16_t(Get16(r + 2));
    p.Right = std::int16_t(Get16(r + 4));
    p.Bottom = std::int16_t(Get16(r + 6));
    p.SourceX = std::int16_t(Get16(r + 8));
    p.SourceY = std::int16_t(Get16(r + 10));
    p.Sides() = SidesOf(Get16(r + 12));
    p.Column = std::int16_t(Get16(r + 14));
    p.Row = std::int16_t(Get16(r + 16));
    p.Group = std::int16_t(Get16(r + 18));
    // Only the low byte of the Screen field is read.
    p.Screen = std::uint8_t(r[20]);
    return p;
}

} // namespace

std::string EncodeSavedGame(const SavedGame& saved) {
    // The header starts zeroed, so the field's bytes after the path are its NUL: a 254-byte path
    // leaves byte 260 zero, which ParseSavedGame requires within the 255-byte field.
    std::string bytes(GameHeaderSize, '\0');
    std::memcpy(bytes.data(), Magic, sizeof Magic);
    std::memcpy(bytes.data() + PathOffset, saved.PicturePath.data(),
                std::min(saved.PicturePath.size(), MaxSavedPicturePath));
    bytes[LevelOffset] = char(saved.Level);
    Put32(bytes, ElapsedOffset, saved.ElapsedSeconds);
    Put16(bytes, ZoomOffset, std::uint16_t(saved.ZoomPercent));
    bytes.reserve(GameHeaderSize + saved.Pieces.size() * PieceRecordSize);
    for (const SavedPiece& p : saved.Pieces)
        AppendRecord(bytes, p);
    return bytes;
}

SavedGameRead ParseSavedGame(std::string_view bytes) {
    SavedGameRead read;
    // A file shorter than the header gets the same error as an unreadable one.
    if (bytes.size() < GameHeaderSize) {
        read.Error = SavedGameError::CannotOpen;
        return read;
    }
    const auto* header = reinterpret_cast<const unsigned char*>(bytes.data());
    // All six magic bytes are compared, including its trailing NUL.
    if (std::memcmp(header, Magic, sizeof Magic) != 0) {
        read.Error = SavedGameError::NotOurs;
        return read;
    }
    const auto* pathField = reinterpret_cast<const char*>(header + PathOffset);
    // The NUL must lie within the 255-byte field; without it the path has no end and the file is
    // Corrupted.
    const void* end = std::memchr(pathField, '\0', PathField);
    // Read as signed, so 0xFFFF becomes -1 and is refused, while a stored 0 is taken as 100 before
    // the range check.
    int zoom = std::int16_t(Get16(header + ZoomOffset));
    if (zoom == 0) zoom = 100;
    if (!end || zoom < 1 || zoom > MaxSavedZoom) {
        read.Error = SavedGameError::Corrupted;
        return read;
    }
    SavedGame& game = read.Game;
    game.PicturePath.assign(pathField, static_cast<const char*>(end));
    game.Level = std::int8_t(header[LevelOffset]);
    game.ElapsedSeconds = Get32(header + ElapsedOffset);
    game.ZoomPercent = zoom;
    // Only whole records count: a file of 272 + 94 bytes gives 94 / 28 = 3 records and the last 10
    // bytes are ignored.
    const std::size_t records = std::min((bytes.size() - GameHeaderSize) / PieceRecordSize, MaxSavedPieces);
    game.Pieces.reserve(records);
    for (std::size_t i = 0; i < records; ++i)
        game.Pieces.push_back(ParseRecord(header + GameHeaderSize + i * PieceRecordSize));
    return read;
}

// The map keeps pointers into saved.Pieces, which is not resized here, so they stay valid. Pieces
// are checked in list order, and each shift moves the whole group before its later pieces are
// checked. With pieceSize 50 and width 400, a piece at Left 380 sticks out by 30 and the group
// moves 30 left; a groupmate that was at 390 is now at 360 and still sticks out by 10, so the
// group moves again, 40 in all.
void BringGroupsBack(SavedGame& saved, int pieceSize, int width, int height) {
    std::unordered_map<std::int16_t, std::vector<SavedPiece*>> groups;
    for (SavedPiece& p : saved.Pieces)
        groups[p.Group].push_back(&p);
    for (SavedPiece& p : saved.Pieces) {
        // The box as restored: the piece size from its top-left, whatever the record's right and
        // bottom say.
        const int right = p.Left + pieceSize, bottom = p.Top + pieceSize;
        if (right > width) {
            const int d = std::int16_t(right - width);
            for (SavedPiece* q : groups[p.Group])
                q->Left -= d;
        }
        if (bottom > height) {
            const int d = std::int16_t(bottom - height);
            for (SavedPiece* q : groups[p.Group])
                q->Top -= d;
        }
    }
}

} // namespace mosvik
