#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "game/saved_game_record.h"

namespace mosvik {

class Game;
class Host;
class Settings;

// The file workflows of saved games: reading, writing, loading and saving through the settings. The
// record itself is read and written in saved_game_record.h.

// Reads a saved-game file (a regular file only: a pipe or a device could block the game forever)
// and parses it.
SavedGameRead ReadSavedGame(const std::filesystem::path& path);

// Restores game from a saved game that passed its reader's checks, with its groups first brought
// back inside the game's play area (see Game::Restore for the rest); fileName names the saved game
// in messages.
bool RestoreSavedGame(Game& game, SavedGame saved, std::string_view fileName);

// Writes the saved game to path through a temporary file renamed over it, so a failed save leaves
// any old file untouched. Reports through host and returns false when the picture path is longer
// than 254 bytes (nothing is written), the file cannot be created, or writing fails.
bool WriteGameFile(const SavedGame& saved, const std::filesystem::path& path, Host& host);

// Reads a saved-game file and restores game from it, as Load game does but without touching the
// game's file name, the recent games or the clock of a game the file could not replace. Every
// failure is reported through host with the saved-game messages; a file refused by its checks
// leaves the game as it was.
bool RestoreGameFile(Game& game, const std::filesystem::path& path, Host& host);

// The whole load: remembers the path as GameFileName, reads the file and, when it passes its
// checks, brings groups outside the play area back and restores the game from it (see
// Game::Restore); on success adds the file to the recent games. A file refused by its checks is
// reported and leaves the game as it was. Enables the timer in every case.
bool LoadGameFile(Game& game, const std::filesystem::path& path, Host& host, Settings& settings);

// The Save game command after its dialog returned a path: writes the game with the seconds played
// until now; when written, marks the game saved and adds the file to the recent games. Makes it
// GameFileName either way.
bool SaveGameAs(Game& game, const std::filesystem::path& path, Host& host, Settings& settings);

// Asks "Do you want to save the game?" while a game is in play with changes not saved (otherwise
// returns true at once). Yes runs saveGame (the Save game command with its dialog) and returns what
// it returns: true only when the game was written; No returns true; Cancel returns false. On false
// the calling command must do nothing.
bool ConfirmDiscard(const Game& game, Host& host, const std::function<bool()>& saveGame);

} // namespace mosvik
