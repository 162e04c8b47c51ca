#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace mosvik {

// The text of a private-profile (".ini") file, read and changed with the semantics of the Windows
// profile functions: "[section]" lines open sections, "key=value" lines inside them hold values,
// section and key names match without regard to ASCII case, names and values are trimmed of spaces
// and tabs, and every line that is not touched is kept as it was. When a name occurs twice, the
// first occurrence counts. Lines are read up to LF (a CR before it is dropped) and written with CRLF.
// A name or value cannot hold a line break: CR, LF and NUL in what is written or looked up are
// turned into spaces, so a hostile name can never start a line of its own.
class ProfileText {
  public:
    ProfileText() = default;
    // Parses the whole text; never fails (a line that is neither a section nor a key is kept as is).
    explicit ProfileText(std::string_view text);

    // Returns the trimmed value of the key, or nothing when the section or the key is missing.
    std::optional<std::string> Get(std::string_view section, std::string_view key) const;
    // Returns every key of the first matching section, folded to lower case, with its trimmed
    // value (first occurrence wins); empty when the section is missing.
    std::unordered_map<std::string, std::string> Section(std::string_view section) const;
    // Sets the key, replacing its first occurrence, or adding it after the section's last key, or
    // adding the section at the end of the text.
    void Set(std::string_view section, std::string_view key, std::string_view value);
    // Removes every section of that name with all its lines.
    void DeleteSection(std::string_view section);
    // Returns the text to store, each line ended by CRLF.
    std::string Text() const;

  private:
    std::vector<std::string> Lines;
};

// The largest profile file we read; a larger one reads as empty and is never rewritten, and a write
// that would make a file larger is refused, so the game never writes a file it would not read.
inline constexpr std::uintmax_t MaxProfileFileSize = 4u << 20;

// Returns the value of a key trimmed and cut to at most maxChars bytes, or defaultValue (cut the
// same way) when the file, the section or the key is missing or the file cannot be read.
std::string ReadProfileString(const std::filesystem::path& file, std::string_view section,
                              std::string_view key, std::string_view defaultValue, std::size_t maxChars);
// Writes one key, creating the file and the section when needed; false when the file could not be
// read or replaced or would grow past MaxProfileFileSize (the old file is then left as it was).
bool WriteProfileString(const std::filesystem::path& file, std::string_view section, std::string_view key,
                        std::string_view value);
// Removes a whole section; false when the file could not be read or replaced.
bool DeleteProfileSection(const std::filesystem::path& file, std::string_view section);

// Reads a whole profile file; nothing when it exists but cannot be read or is too large.
std::optional<ProfileText> LoadProfileFile(const std::filesystem::path& file);
// Replaces the file with the text through a temporary file in the same folder; false, with the
// file left as it was, when the text is longer than MaxProfileFileSize or replacing fails.
bool StoreProfileFile(const std::filesystem::path& file, const ProfileText& text);

} // namespace mosvik
