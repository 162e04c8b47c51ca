#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "support/test_files.h"

namespace mosvik::test {

// What a careful save meets where it writes, and what it must do there.
enum class SaveTargetKind {
    ReadOnlyFile,   // mode 0444: refused, even for root, and left as it was
    SymbolicLink,   // a relative link into a subfolder: the file it points to is replaced
    OwnPermissions, // mode 0640: replaced and still 0640
    LongName,       // a file name of 250 bytes, near the usual limit of 255: saved
    Folder,         // a folder where the file should be: refused and left as it was
};

struct SaveTargetCase {
    const char* Name;
    SaveTargetKind Kind;
    bool Saves;
};

// Every kind, for a table of cases.
std::vector<SaveTargetCase> SaveTargetCases();

// Prepares the kind of target in dir, holding old where it is a file, and returns the path to save to.
std::filesystem::path MakeSaveTarget(SaveTargetKind kind, const TempDir& dir,
                                     const std::vector<std::uint8_t>& old);

// Returns what is wrong in dir after a save to the target that returned saved (empty when nothing
// is): the outcome, the file's bytes (isNew must accept what the save wrote), the link, the mode,
// the folder, and any file left beside them such as a temporary file.
std::string SaveTargetFault(const SaveTargetCase& c, const TempDir& dir, const std::vector<std::uint8_t>& old,
                            bool saved, const std::function<bool(const std::vector<std::uint8_t>&)>& isNew);

// Runs body in a child process that ignores SIGXFSZ and may write files of at most limitBytes, and
// returns the child's exit code: body's result, or 100 + the signal that ended it. POSIX only.
int RunWithFileSizeLimit(long limitBytes, const std::function<int()>& body);

// The names of the entries of a folder, sorted.
std::vector<std::string> FolderEntries(const std::filesystem::path& folder);

} // namespace mosvik::test
