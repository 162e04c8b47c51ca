#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace mosvik {

class Game;
class Host;
class Settings;

// The ".mzk" layout: a 272-byte header, then one 28-byte record per piece in list order, all
// little-endian.
inline constexpr std::size_t GameHeaderSize = 272;
inline constexpr std::size_t PieceRecordSize = 28;
// The longest picture path the header holds, in bytes before its NUL.
inline constexpr std::size_t MaxSavedPicturePath = 254;
// The largest zoom a saved game may name; the game never produces more (its largest zoom item).
inline constexpr int MaxSavedZoom = 150;

// Writes the game to path through a temporary file renamed over it, so a failed save leaves any
// old file untouched. Reports through host and returns false when the picture path is longer than
// 254 bytes (nothing is written), the file cannot be created, or writing fails.
bool WriteGameFile(const Game& game, const std::filesystem::path& path, const std::string& picturePath,
                   std::uint32_t elapsedSeconds, Host& host);

// What ReadGameFile did.
struct GameFileRead {
    // The header's picture path, when a game was restored.
    std::optional<std::string> PicturePath;
    // The header's elapsed seconds when a game was restored, 0 otherwise.
    std::uint32_t ElapsedSeconds = 0;
    // True when the game on screen was discarded (the picture could not be used or the records
    // were damaged); false when the file was refused before anything changed.
    bool GameDiscarded = false;
};

// Restores the game from a ".mzk" file: checks the header before touching the game (a bad one is
// reported and leaves the game as it was), loads the picture without cutting, refits the grid,
// rebuilds every piece under the progress window, brings groups sticking out past the right or
// bottom edge back into the play area and renders. Every failure is reported through host with
// the messages of the saved-game rules. GameFileName and the clock are left to LoadGameFile; the
// picture loader sets or clears ImageFileName as it goes.
GameFileRead ReadGameFile(Game& game, const std::filesystem::path& path, Host& host);

// The whole load: remembers the path as GameFileName, reads the file and, on success, sets
// ImageFileName, adds the file to the recent games and restarts the clock from the stored seconds.
// When the game was discarded, ImageFileName is cleared. Enables the timer in every case. The
// window then refreshes its ticks, thumbnail, status bar, command states (Game::HasPicture) and music.
bool LoadGameFile(Game& game, const std::filesystem::path& path, Host& host, Settings& settings);

// The Save game command after its dialog returned a path: writes the file with the elapsed
// seconds now, adds it to the recent games when written, and makes it GameFileName either way.
bool SaveGameAs(Game& game, const std::filesystem::path& path, Host& host, Settings& settings);

// Asks "Do you want to save the game?" unless GameOver. Yes runs saveGame (the Save game command
// with its dialog) and returns true whatever it did; No returns true; Cancel returns false, and the
// calling command must then do nothing.
bool ConfirmDiscard(const Game& game, Host& host, const std::function<void()>& saveGame);

} // namespace mosvik
