/*
 * Connects the saved-game record code to files, the game and the user. ReadSavedGame reads no more
 * bytes than a game can hold and passes them to ParseSavedGame. RestoreGameFile turns each read
 * error into a translated message shown through host. RestoreSavedGame moves groups back inside
 * the play area before calling Game::Restore. LoadGameFile and SaveGameAs add the game's file
 * name, the recent-games list and the clock around these steps, WriteGameFile turns ReplaceFile's
 * results into messages, and ConfirmDiscard is the question asked before unsaved changes are
 * thrown away.
 */
#include "game/saved_game.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "files/file_access.h"
#include "game/game.h"
#include "game/message_text.h"
#include "game/settings.h"

namespace mosvik {

namespace {

// Each message is only marked for translation here and translated where it is shown; its single %s
// is filled by FormatMessage with the path as UTF-8.
const char* const CannotSave = QT_TRANSLATE_NOOP("mosvik::Messages", "Unable to save to %s.");
const char* const CannotWrite = QT_TRANSLATE_NOOP("mosvik::Messages", "Unable to write to %s.");
const char* const PathTooLong = QT_TRANSLATE_NOOP(
    "mosvik::Messages", "Unable to save to %s because the picture's path is longer than 254 bytes.");
const char* const CannotOpen = QT_TRANSLATE_NOOP("mosvik::Messages", "Unable to open %s.");
const char* const NotOurs = QT_TRANSLATE_NOOP("mosvik::Messages", "File %s is not a Mosvik 5.0 file.");
const char* const Corrupted = QT_TRANSLATE_NOOP("mosvik::Messages", "File %s may be corrupted.");

} // namespace

SavedGameRead ReadSavedGame(const std::filesystem::path& path) {
    const RegularFile file = OpenRegularFile(path);
    if (!file.Stream) return {SavedGameError::CannotOpen, {}};
    // Records past the most a game holds are never looked at, so they are not read either.
    const std::uint64_t longest = GameHeaderSize + MaxSavedPieces * PieceRecordSize;
    // The buffer takes the reported size capped at longest (272 + 1,048,576 × 28 = 29,360,400
    // bytes) and is then shrunk to what fread really returned. A file that shrank meanwhile
    // therefore yields fewer bytes, and one shorter than the header is turned into CannotOpen by
    // ParseSavedGame.
    std::string bytes(std::size_t(std::min(file.Size, longest)), '\0');
    bytes.resize(std::fread(bytes.data(), 1, bytes.size(), file.Stream.get()));
    // A read error counts as an unopenable file; a short read without an error is left to the
    // parser.
    if (std::ferror(file.Stream.get())) return {SavedGameError::CannotOpen, {}};
    return ParseSavedGame(bytes);
}

bool RestoreSavedGame(Game& game, SavedGame saved, std::string_view fileName) {
    // The piece size comes from the saved level in the game's current variant, and the groups are
    // moved before Restore sees the pieces, so Restore only ever receives the moved positions.
    BringGroupsBack(saved, SizesOfLevel(LevelOf(saved.Level, game.Variant())).PieceSize, game.PlayWidth() + 1,
                    game.PlayHeight());
    return game.Restore(saved, fileName);
}

bool WriteGameFile(const SavedGame& saved, const std::filesystem::path& path, Host& host) {
    const std::string shown = PathText(path);
    // Checked before encoding because EncodeSavedGame quietly cuts a longer path to 254 bytes;
    // refusing here keeps a cut path out of the file.
    if (saved.PicturePath.size() > MaxSavedPicturePath) {
        host.Ask(FormatMessage(Translate(PathTooLong), shown), Icon::Error, Buttons::Ok);
        return false;
    }
    // Each ReplaceResult has its own message; the return after the switch is reached only by a
    // value outside the enum.
    switch (ReplaceFile(path, EncodeSavedGame(saved))) {
    case ReplaceResult::Replaced:
        return true;
    case ReplaceResult::CannotCreate:
        host.Ask(FormatMessage(Translate(CannotSave), shown), Icon::Error, Buttons::Ok);
        return false;
    case ReplaceResult::CannotWrite:
        host.Ask(FormatMessage(Translate(CannotWrite), shown), Icon::Error, Buttons::Ok);
        return false;
    }
    return false;
}

bool RestoreGameFile(Game& game, const std::filesystem::path& path, Host& host) {
    const std::string shown = PathText(path);
    SavedGameRead read = ReadSavedGame(path);
    if (read.Error != SavedGameError::None) {
        // NotOurs and Corrupted have their own messages; CannotOpen and any other error fall to
        // "Unable to open".
        const char* const message = read.Error == SavedGameError::NotOurs     ? NotOurs
                                    : read.Error == SavedGameError::Corrupted ? Corrupted
                                                                              : CannotOpen;
        host.Ask(FormatMessage(Translate(message), shown), Icon::Error, Buttons::Ok);
        return false;
    }
    return RestoreSavedGame(game, std::move(read.Game), shown);
}

bool LoadGameFile(Game& game, const std::filesystem::path& path, Host& host, Settings& settings) {
    const std::string shown = PathText(path);
    // Set before the read, so the chosen path becomes the game's file name even when the load
    // fails; SaveGameAs sets it after writing instead.
    game.SetGameFileName(shown);
    const bool restored = RestoreGameFile(game, path, host);
    // Position 1 puts the file at the top of the recent games.
    if (restored)
        settings.AddRecentGame(1, shown);
    else
        // The timer runs again whatever the file did; a game that is over ignores it.
        game.EnableClock();
    return restored;
}

bool SaveGameAs(Game& game, const std::filesystem::path& path, Host& host, Settings& settings) {
    // The game is captured at this moment; MarkSaved and the recent-games entry follow only a
    // successful write, while the file name is set either way.
    const bool written = WriteGameFile(game.Capture(), path, host);
    if (written) {
        game.MarkSaved();
        settings.AddRecentGame(1, PathText(path));
    }
    game.SetGameFileName(PathText(path));
    return written;
}

bool ConfirmDiscard(const Game& game, Host& host, const std::function<bool()>& saveGame) {
    // No question when no puzzle is in play or nothing has changed.
    if (!game.PuzzleInPlay() || !game.HasUnsavedChanges()) return true;
    switch (host.Ask(Translate(QT_TRANSLATE_NOOP("mosvik::Messages", "Do you want to save the game?")),
                     Icon::Question, Buttons::YesNoCancel)) {
    case Answer::Cancel:
        return false;
    case Answer::Yes:
        // A save dialog cancelled, or a save that failed and said so, keeps the game.
        return saveGame();
    // Covers No and any other answer host may return.
    default:
        return true;
    }
}

} // namespace mosvik
