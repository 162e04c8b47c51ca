#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace mosvik {

enum class ReplaceResult { Replaced, CannotCreate, CannotWrite };

// Writes bytes to a new temporary file beside path and renames it over path, so a failed
// write (full disk, size limit, vanished folder) leaves the old file as it was. CannotCreate: the
// temporary file could not be made; CannotWrite: writing or renaming failed.
ReplaceResult ReplaceFile(const std::filesystem::path& path, std::string_view bytes);

// Reads a whole regular file of at most maxSize bytes. Nothing when it is missing, not a regular
// file (a folder, a device or a pipe could block or never end), larger than maxSize or unreadable.
std::optional<std::string> ReadSmallFile(const std::filesystem::path& path, std::uintmax_t maxSize);

// Returns the path as UTF-8, the form messages and the game state hold.
std::string PathText(const std::filesystem::path& path);

} // namespace mosvik
