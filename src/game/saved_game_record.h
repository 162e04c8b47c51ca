#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "puzzle/piece_sides.h"

namespace mosvik {

// The ".mzk" layout: a 272-byte header, then one 28-byte record per piece in list order, all
// little-endian.
inline constexpr std::size_t GameHeaderSize = 272;
inline constexpr std::size_t PieceRecordSize = 28;
// The longest picture path the header holds, in bytes before its NUL.
inline constexpr std::size_t MaxSavedPicturePath = 254;
// The largest zoom a saved game may name; the game never produces more (its largest zoom item).
inline constexpr int MaxSavedZoom = 150;
// The most piece records read from a file; a grid never holds more, and the rest is ignored.
inline constexpr std::size_t MaxSavedPieces = 1 << 20;

// One piece record: where its box lies, where it comes from in the picture, its sides, its grid
// cell, group and screen. Right and Bottom are written from the box and ignored when read.
struct SavedPiece : PieceSides {
    // Stored as 16-bit numbers; a box moved past that range is written cut to 16 bits.
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;
    std::int16_t SourceX = 0;
    std::int16_t SourceY = 0;
    std::int16_t Column = 0;
    std::int16_t Row = 0;
    std::int16_t Group = 0;
    std::uint8_t Screen = 0;
    friend bool operator==(const SavedPiece&, const SavedPiece&) = default;
};

// A saved game as its file holds it.
struct SavedGame {
    // UTF-8, at most MaxSavedPicturePath bytes to be written.
    std::string PicturePath;
    // As stored: one byte, read back as a signed number.
    std::int8_t Level = 1;
    std::uint32_t ElapsedSeconds = 0;
    // 1 to MaxSavedZoom once read (a stored 0 reads as 100).
    int ZoomPercent = 100;
    // In list order: first drawn first.
    std::vector<SavedPiece> Pieces;
    friend bool operator==(const SavedGame&, const SavedGame&) = default;
};

enum class SavedGameError {
    None,
    // Missing, not a regular file, unreadable, or shorter than the header.
    CannotOpen,
    // Another program's file: the magic differs.
    NotOurs,
    // A path without its NUL or a zoom the game never writes. (The records can only be judged
    // against the grid, once the picture is loaded: see Game::Restore.)
    Corrupted,
};

// What reading a saved-game file gave: Game is meaningful only without Error.
struct SavedGameRead {
    SavedGameError Error = SavedGameError::None;
    SavedGame Game;
};

// Returns the bytes of a saved-game file. The picture path is cut to MaxSavedPicturePath bytes
// (WriteGameFile refuses a longer one first).
std::string EncodeSavedGame(const SavedGame& saved);
// Parses and checks the bytes of a saved-game file; nothing outside is touched. An incomplete last
// record is ignored, and at most MaxSavedPieces records are read.
SavedGameRead ParseSavedGame(std::string_view bytes);
// Moves every group whose pieces (boxes of pieceSize from their top-left) stick out past the right or
// bottom edge of a play area of the given size back inside; groups past the left or top edge stay
// where they are.
void BringGroupsBack(SavedGame& saved, int pieceSize, int width, int height);

} // namespace mosvik
