#pragma once

// Every file the programs read from outside or write is opened here, by one set of rules: a reader
// takes regular files only and never waits on a FIFO; a writer replaces a file whole or not at all,
// following a symbolic link to the file it names, and leaves no other file behind, even when the
// process dies half way. The platforms' differences stay inside this module.

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

namespace mosvik {

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using FileHandle = std::unique_ptr<std::FILE, FileCloser>;

// An open regular file and its length in bytes when it was opened.
struct RegularFile {
    FileHandle Stream;
    std::uint64_t Size = 0;
};

// Opens a file for binary reading only when it is a regular file. A FIFO, a device or a folder
// gives nothing, like a missing or unreadable file, and opening never waits for a FIFO's writer.
// Size comes from the file actually opened, so a path swapped meanwhile cannot mislead it.
RegularFile OpenRegularFile(const std::filesystem::path& path);

// Reads a whole regular file of at most maxSize bytes. Nothing when it is missing, not a regular
// file (a folder, a device or a pipe could block or never end; opening one never blocks), larger
// than maxSize or unreadable.
std::optional<std::string> ReadSmallFile(const std::filesystem::path& path, std::uintmax_t maxSize);

// Creates path as a new file for binary writing, failing when anything of that name exists (a
// symbolic link included, even one that points nowhere). Mode is the permission the file gets on
// POSIX systems, less the umask.
FileHandle CreateNewFile(const std::filesystem::path& path, unsigned mode);

// Flushes a written file to the disk and closes it; false when any of it failed.
bool FinishFile(FileHandle file);

// A new file that takes the place of target once it is complete. Until Commit succeeds, target
// stays as it was and no other file is visible in its folder: on Linux the new file has no name
// until it is whole, so it vanishes with the process if that dies first. Only between the two
// steps that put a complete file over an existing one does it briefly carry a temporary name of
// its own (".mosvik-<process>-<number>.tmp"), and where the file system cannot make nameless files
// it is written under that name throughout; a process killed then leaves it behind. On POSIX
// systems the next FileReplacement in that folder to take such a name removes every one whose
// process has ended.
// A symbolic link at target is followed and the file at the end of its chain is replaced; the
// link stays a link.
class FileReplacement {
  public:
    // Starts the new file in the folder of target. With mode, the new file gets that permission
    // less the umask; without, it keeps the permissions of the file it replaces, and a file made
    // where none was gets 0666 less the umask.
    explicit FileReplacement(const std::filesystem::path& target,
                             std::optional<unsigned> mode = std::nullopt);
    // Discards the new file unless it was committed.
    ~FileReplacement();
    FileReplacement(const FileReplacement&) = delete;
    FileReplacement& operator=(const FileReplacement&) = delete;

    // The stream to write the new file's bytes to; null when no new file could be made in the
    // target's folder (a missing or unwritable folder, a loop of symbolic links, no file name).
    std::FILE* Stream() const { return File.get(); }
    // The file that will be replaced: target with its symbolic links followed.
    const std::filesystem::path& Target() const { return Destination; }
    // Why no new file could be made, or why Commit failed, as the system gave it (no permission, a
    // missing folder, a full disk); a write through Stream that failed is only known as an
    // input/output error, so its caller should keep errno from the failed write. Empty otherwise.
    std::error_code Error() const { return Failure; }
    // Flushes the new file to the disk and puts it in the target's place. False when a write
    // failed earlier (a short count on the stream leaves its error flag set), flushing failed or
    // the target cannot be replaced (a folder of that name); target is then left as it was and
    // the new file is gone. The stream is closed either way.
    bool Commit();

  private:
    void Discard();

    FileHandle File;
    std::filesystem::path Destination;
    // Empty while the new file has no name.
    std::filesystem::path Temporary;
    std::error_code Failure;
};

enum class ReplaceResult { Replaced, CannotCreate, CannotWrite };

// Replaces the file at path with bytes the way a careful editor saves, through a FileReplacement
// that keeps the replaced file's permissions: a failed write (full disk, file-size limit, vanished
// folder) leaves the old file as it was and no temporary file behind. CannotCreate: path is a
// folder or another non-regular file, an existing file without its owner's write permission
// (refused even where the caller could write it anyway, as root can), or the new file could not
// be made; CannotWrite: writing, flushing or replacing failed.
ReplaceResult ReplaceFile(const std::filesystem::path& path, std::string_view bytes);

// An exclusive advisory lock on a lock file, held while the object lives and released when it goes
// or when the process ends, however it ends: the system lets go of it for a process killed
// outright, so a lock file left behind never needs to be judged stale, and whoever comes next takes
// it at once. Two copies of a program on one computer exclude each other, and on Linux so do two
// computers sharing a home folder over NFS (the client passes the lock on to the server). Programs that
// change a shared file take the lock first and keep it from reading the file to replacing it, so
// their changes cannot interleave; a program that owns a file for as long as it runs keeps the lock
// that long. A file replaced by a FileReplacement is a new file each time, so the lock is never
// taken on the shared file itself but on a lock file beside it, which stays: removing it while
// someone waits for it would let a third program lock a new one at the same time.
class FileLock {
  public:
    // Holds nothing.
    FileLock() = default;
    // Opens lockFile, creating it when missing, and waits at most wait for the lock. Holds nothing
    // when the lock was not free in time or lockFile cannot be opened: a symbolic link in its place
    // is never followed, and anything but a regular file is refused.
    static FileLock Acquire(const std::filesystem::path& lockFile, std::chrono::milliseconds wait);
    // Creates lockFile, which must not exist yet, already locked: no other program can find it
    // unlocked while this object lives. Holds nothing when it cannot be made.
    static FileLock CreateLocked(const std::filesystem::path& lockFile);
    ~FileLock();
    FileLock(FileLock&& other) noexcept;
    FileLock& operator=(FileLock&& other) noexcept;

    // True while the lock is held.
    bool Held() const { return Handle >= 0; }
    // True when Acquire opened the lock file but another holder kept the lock past the wait; false
    // when the lock is held or the lock file could not be opened.
    bool Busy() const { return HeldElsewhere; }

  private:
    explicit FileLock(int handle) : Handle(handle) {}
    void Release();
    int Handle = -1;
    bool HeldElsewhere = false;
};

// The characters CreatePrivateFolder puts after its prefix: this many ASCII letters and digits.
inline constexpr std::size_t PrivateFolderNameChars = 6;

// Makes a new folder inside parent that only the user can enter, named prefix followed by
// PrivateFolderNameChars letters and digits that no other folder there holds; nothing when it
// cannot be made.
std::optional<std::filesystem::path> CreatePrivateFolder(const std::filesystem::path& parent,
                                                         std::string_view prefix);

// Returns the folder parent/prefix followed by the user's number, made when missing, that belongs to
// the user and that no one else may enter; nothing when the name is taken by anything else (another
// user's folder, a link, a folder open to others) or cannot be made, and on Windows.
std::optional<std::filesystem::path> UserFolder(const std::filesystem::path& parent, std::string_view prefix);

// How long a private folder without its lock file must have been left unchanged before
// RemoveStaleFolders takes it for abandoned.
inline constexpr std::chrono::seconds LockLessFolderAge{24 * 60 * 60};

// Removes the folders in parent that programs made with CreatePrivateFolder(parent, prefix) and left
// behind when they ended: a folder counts only when its name is prefix and PrivateFolderNameChars
// letters and digits, it is a folder itself (a symbolic link is never followed), it belongs to the
// user and no one else may enter it, it holds a regular file lockName whose lock (see FileLock) is
// free (or, on POSIX, no lockName at all and was last changed LockLessFolderAge ago or longer), and
// everything else in it is a file. A folder whose lock is held is in use and stays, and so does
// every other entry of parent; other users' folders are judged by their entry in parent alone,
// never opened (POSIX). Returns how many folders were removed.
int RemoveStaleFolders(const std::filesystem::path& parent, std::string_view prefix,
                       std::string_view lockName);

// Makes SIGTERM, SIGHUP and SIGINT remove file, then lockFile, then folder, then emptyParent (unless
// empty) if nothing else is left in it, before the process ends as the signal would end it. One file at a
// time is guarded: a later call takes the place of an earlier one. False when the paths are too long to keep
// for the signal handler, or where the system has no such signals (Windows).
bool RemoveOnTermination(const std::filesystem::path& file, const std::filesystem::path& lockFile,
                         const std::filesystem::path& folder, const std::filesystem::path& emptyParent = {});
// Stops guarding file when it is the one guarded.
void StopRemovingOnTermination(const std::filesystem::path& file);

// Returns the path as UTF-8, the form messages and the game state hold.
std::string PathText(const std::filesystem::path& path);

} // namespace mosvik
