#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "files/file_access.h"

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
    // Returns the name of every section, trimmed, in file order; a name that occurs twice (in any
    // case) is listed once, as it first occurs.
    std::vector<std::string> SectionNames() const;
    // Sets the key, replacing its first occurrence, or adding it after the section's last key, or
    // adding the section at the end of the text.
    void Set(std::string_view section, std::string_view key, std::string_view value);
    // Removes every line of the key in the first section of that name.
    void DeleteKey(std::string_view section, std::string_view key);
    // Removes every section of that name with all its lines.
    void DeleteSection(std::string_view section);
    // Returns the text to store, each line ended by CRLF.
    std::string Text() const;

  private:
    std::vector<std::string> Lines;
};

// The largest profile file we read on disk; a larger one reads as empty and is never rewritten, and
// a write that would make a file larger is refused, so the game never writes a file it would not read.
inline constexpr std::uintmax_t MaxProfileFileSize = 4u << 20;

// Where profile files are kept: the disk (DiskProfileStore), or anything else that holds whole
// texts under paths.
class ProfileStore {
  public:
    virtual ~ProfileStore() = default;
    // The largest file the store reads or writes, in bytes.
    virtual std::uintmax_t SizeLimit() const = 0;
    // The whole text of file: empty when there is no such file, nothing when it cannot be read or
    // is larger than SizeLimit().
    virtual std::optional<std::string> Read(const std::filesystem::path& file) const = 0;
    // Replaces file whole with text, which is never longer than SizeLimit(); false when that
    // failed, with the file left as it was.
    virtual bool Replace(const std::filesystem::path& file, std::string_view text) = 0;
    // Takes the lock that keeps every other program from changing file between a read of it and
    // the replace that follows; it is held until the returned object goes. Nothing when it cannot
    // be taken. This default, for stores that only one process reaches, holds nothing.
    virtual std::optional<FileLock> Lock(const std::filesystem::path& file);
};

// How long DiskProfileStore's Lock waits for another program to release a file.
inline constexpr std::chrono::milliseconds ProfileLockWait{5000};

// Returns the lock file of a profile file: its path with ".lock" appended.
std::filesystem::path ProfileLockFile(const std::filesystem::path& file);

// Profile files on disk, read through ReadSmallFile and replaced through ReplaceFile, of at most
// MaxProfileFileSize bytes; Lock takes a FileLock on ProfileLockFile, waiting up to ProfileLockWait.
ProfileStore& DiskProfileStore();

// Returns the value of a key trimmed and cut to at most maxChars bytes, or defaultValue (cut the
// same way) when the file, the section or the key is missing or the file cannot be read.
std::string ReadProfileString(const std::filesystem::path& file, std::string_view section,
                              std::string_view key, std::string_view defaultValue, std::size_t maxChars,
                              const ProfileStore& store = DiskProfileStore());
// Writes one key, creating the file and the section when needed; false when the file could not be
// read or replaced or would grow past the store's limit (the old file is then left as it was).
bool WriteProfileString(const std::filesystem::path& file, std::string_view section, std::string_view key,
                        std::string_view value, ProfileStore& store = DiskProfileStore());
// Removes a whole section; false when the file could not be read or replaced.
bool DeleteProfileSection(const std::filesystem::path& file, std::string_view section,
                          ProfileStore& store = DiskProfileStore());

// Reads a whole profile file; nothing when it exists but cannot be read or is too large.
std::optional<ProfileText> LoadProfileFile(const std::filesystem::path& file,
                                           const ProfileStore& store = DiskProfileStore());
// Replaces the file with the text, whole or not at all; false, with the file left as it was, when
// the text is longer than the store's limit or replacing fails.
bool StoreProfileFile(const std::filesystem::path& file, const ProfileText& text,
                      ProfileStore& store = DiskProfileStore());

} // namespace mosvik
