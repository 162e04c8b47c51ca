#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace mosvik {

enum class ReplaceResult { Replaced, CannotCreate, CannotWrite };

// Replaces the file at path with bytes the way a careful editor saves: the bytes go to a new
// temporary file in the same folder that is renamed over the old one only when all of them were
// written, so a failed write (full disk, file-size limit, vanished folder) leaves the old file as it
// was and no temporary file behind. A symbolic link is followed and the file it points to is
// replaced; a replaced file keeps its permissions. CannotCreate: path is a folder or another
// non-regular file, an existing file without its owner's write permission (refused even where
// the caller could write it anyway, as root can), or the temporary file could not be made;
// CannotWrite: writing, flushing or renaming failed.
ReplaceResult ReplaceFile(const std::filesystem::path& path, std::string_view bytes);

// Reads a whole regular file of at most maxSize bytes. Nothing when it is missing, not a regular
// file (a folder, a device or a pipe could block or never end; opening one never blocks), larger
// than maxSize or unreadable.
std::optional<std::string> ReadSmallFile(const std::filesystem::path& path, std::uintmax_t maxSize);

// Returns the path as UTF-8, the form messages and the game state hold.
std::string PathText(const std::filesystem::path& path);

} // namespace mosvik
