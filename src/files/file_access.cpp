#include "files/file_access.h"

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

#include <sys/stat.h>

#ifdef _WIN32
#include <cwchar>
#include <fcntl.h>
#include <io.h>
#include <process.h>
#include <share.h>
#include <sys/locking.h>
#else
#include <csignal>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#endif

namespace mosvik {

namespace {

namespace fs = std::filesystem;

// Symbolic links followed before giving up, as the system's own limit for path resolution.
constexpr int MaxLinks = 40;
// Tries at a free temporary name before giving up.
constexpr int NameAttempts = 8;

// The file a write to path replaces: path itself, or the end of its chain of symbolic links, so the
// link stays a link. Nothing for a loop or an unreadable link, with the reason in error.
std::optional<fs::path> ReplacedFile(const fs::path& path, std::error_code& error) {
    fs::path target = path;
    for (int i = 0; i < MaxLinks; ++i) {
        const fs::file_status link = fs::symlink_status(target, error);
        if (link.type() == fs::file_type::not_found) return target;
        if (error) return std::nullopt;
        if (!fs::is_symlink(link)) return target;
        const fs::path to = fs::read_symlink(target, error);
        if (error) return std::nullopt;
        target = to.is_absolute() ? to : target.parent_path() / to;
    }
    error = std::make_error_code(std::errc::too_many_symbolic_link_levels);
    return std::nullopt;
}

std::error_code LastError() {
    return std::error_code(errno, std::generic_category());
}

constexpr std::string_view TemporaryPrefix = ".mosvik-";
constexpr std::string_view TemporarySuffix = ".tmp";

// A name for a file of ours beside target, short enough for any folder that holds target. It
// carries the writing process's number, so that a later writer can tell a name left by one that
// has ended from one still in use.
fs::path TemporaryName(const fs::path& target, std::random_device& seed) {
#ifdef _WIN32
    const long process = long(::_getpid());
#else
    const long process = long(::getpid());
#endif
    return target.parent_path() / (std::string(TemporaryPrefix) + std::to_string(process) + "-" +
                                   std::to_string(seed() % 1'000'000'000u) + std::string(TemporarySuffix));
}

#ifndef _WIN32
// The number of the process that named a temporary file name, or nothing for any other name.
std::optional<long> TemporaryNameWriter(std::string_view name) {
    if (!name.starts_with(TemporaryPrefix) || !name.ends_with(TemporarySuffix)) return std::nullopt;
    name = name.substr(TemporaryPrefix.size(), name.size() - TemporaryPrefix.size() - TemporarySuffix.size());
    const std::size_t dash = name.find('-');
    if (dash == std::string_view::npos) return std::nullopt;
    const auto digits = [](std::string_view part) {
        return !part.empty() && part.size() <= 9 &&
               std::all_of(part.begin(), part.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
    const std::string_view process = name.substr(0, dash);
    if (!digits(process) || !digits(name.substr(dash + 1))) return std::nullopt;
    const long number = std::stol(std::string(process));
    return number > 0 ? std::optional<long>(number) : std::nullopt;
}

int Descriptor(const FileHandle& file) {
    return ::fileno(file.get());
}

// The folder a new file beside target goes to, as open() takes it.
std::string FolderOf(const fs::path& target) {
    const fs::path folder = target.parent_path();
    return folder.empty() ? std::string(".") : folder.native();
}

// What the termination handler removes. Written only while Armed is 0, read only by the handler.
char GuardedFile[4096];
char GuardedLock[4096];
char GuardedFolder[4096];
char GuardedParent[4096];
volatile std::sig_atomic_t Armed = 0;

extern "C" void RemoveGuardedFile(int signal) {
    if (Armed) {
        ::unlink(GuardedFile);
        ::unlink(GuardedLock);
        ::rmdir(GuardedFolder);
        if (GuardedParent[0]) ::rmdir(GuardedParent);
    }
    // The handler was installed to run once: the signal now ends the process as it would have.
    ::raise(signal);
}

// A file with no name yet in folder, or -1. Where the file system (or an old kernel) cannot make
// one, errno tells: the caller then falls back to a named file.
int CreateNameless([[maybe_unused]] const std::string& folder, [[maybe_unused]] mode_t mode) {
#ifdef O_TMPFILE
    // The file is later given its name through /proc, which must be there for this to be of use.
    static const bool procMounted = ::access("/proc/self/fd", X_OK) == 0;
    if (procMounted) return ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
    errno = EOPNOTSUPP;
#else
    errno = EOPNOTSUPP;
#endif
    return -1;
}

// True for the errors that say a nameless file cannot be made here, as opposed to the folder
// refusing any new file (missing, not a folder, no permission).
bool NamelessUnsupported(int error) {
    return error == EOPNOTSUPP || error == EISDIR || error == EINVAL;
}

// Gives the nameless file open as fd the name path; false with errno set when it cannot.
bool LinkNameless(int fd, const fs::path& path) {
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    return ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0;
}

// Closes a descriptor when it goes.
struct ScopedFd {
    int Fd;
    ~ScopedFd() {
        if (Fd >= 0) ::close(Fd);
    }
};

// The names in the folder open as fd, without "." and ".."; nothing when it cannot be listed.
std::optional<std::vector<std::string>> FolderNames(int fd) {
    const int listed = ::dup(fd);
    if (listed < 0) return std::nullopt;
    DIR* folder = ::fdopendir(listed);
    if (!folder) {
        ::close(listed);
        return std::nullopt;
    }
    ::rewinddir(folder);
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(folder)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") names.push_back(name);
    }
    ::closedir(folder);
    return names;
}

// Removes from folder the temporary names of writers that have ended. Each holds a whole file that
// a process killed before it could rename it over its target left behind. A name whose process
// still runs, here or as another user's, is a write under way and stays.
void RemoveLeftoverTemporaries(const std::string& folder) {
    const ScopedFd opened{::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
    if (opened.Fd < 0) return;
    const auto names = FolderNames(opened.Fd);
    if (!names) return;
    for (const std::string& name : *names) {
        const auto writer = TemporaryNameWriter(name);
        if (writer && ::kill(pid_t(*writer), 0) != 0 && errno == ESRCH)
            ::unlinkat(opened.Fd, name.c_str(), 0);
    }
}
#endif

bool TryLock(int fd) {
#ifdef _WIN32
    // Locks the first byte; the file may be empty, as locks may lie past its end.
    return ::_lseek(fd, 0, SEEK_SET) == 0 && ::_locking(fd, _LK_NBLCK, 1) == 0;
#else
    return ::flock(fd, LOCK_EX | LOCK_NB) == 0;
#endif
}

void CloseFile(int fd) {
#ifdef _WIN32
    ::_close(fd);
#else
    ::close(fd);
#endif
}

bool IsPrivateFolderName(std::string_view name, std::string_view prefix) {
    if (name.size() != prefix.size() + PrivateFolderNameChars || name.substr(0, prefix.size()) != prefix)
        return false;
    const std::string_view rest = name.substr(prefix.size());
    return std::all_of(rest.begin(), rest.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    });
}

} // namespace

RegularFile OpenRegularFile(const fs::path& path) {
    RegularFile result;
#ifdef _WIN32
    // Windows has no FIFOs in the file system; devices and folders fail the test or the open.
    std::error_code error;
    if (!fs::is_regular_file(path, error)) return result;
    std::FILE* file = _wfopen(path.c_str(), L"rb");
    if (!file) return result;
    result.Stream.reset(file);
    struct _stat64 info;
    if (_fstat64(_fileno(file), &info) != 0) return {};
    result.Size = std::uint64_t(info.st_size);
#else
    // O_NONBLOCK keeps open() from waiting for a FIFO's writer; fstat then decides on the file
    // actually opened, so the path cannot be swapped between a check and the open.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return result;
    struct stat info;
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return result;
    }
    // Reads of a regular file never block, but clear the flag so they behave as usual.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    std::FILE* file = ::fdopen(fd, "rb");
    if (!file) {
        ::close(fd);
        return result;
    }
    result.Stream.reset(file);
    result.Size = std::uint64_t(info.st_size);
#endif
    return result;
}

std::optional<std::string> ReadSmallFile(const fs::path& path, std::uintmax_t maxSize) {
    RegularFile file = OpenRegularFile(path);
    if (!file.Stream || file.Size > maxSize) return std::nullopt;
    // The size is only a hint (the file may change meanwhile): read at most maxSize + 1 bytes.
    std::string bytes(std::size_t(file.Size) + 1, '\0');
    std::size_t got = std::fread(bytes.data(), 1, bytes.size(), file.Stream.get());
    while (got == bytes.size() && bytes.size() <= maxSize) {
        bytes.resize(std::min<std::uintmax_t>(bytes.size() * 2, maxSize + 1));
        got += std::fread(bytes.data() + got, 1, bytes.size() - got, file.Stream.get());
    }
    if (std::ferror(file.Stream.get()) || got > maxSize) return std::nullopt;
    bytes.resize(got);
    return bytes;
}

FileHandle CreateNewFile(const fs::path& path, [[maybe_unused]] unsigned mode) {
#ifdef _WIN32
    return FileHandle(_wfopen(path.c_str(), L"wbx"));
#else
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode_t(mode));
    if (fd < 0) return nullptr;
    std::FILE* file = ::fdopen(fd, "wb");
    if (!file) ::close(fd);
    return FileHandle(file);
#endif
}

bool FinishFile(FileHandle file) {
    bool ok = std::fflush(file.get()) == 0 && !std::ferror(file.get());
#ifndef _WIN32
    ok = ::fsync(::fileno(file.get())) == 0 && ok;
#endif
    return std::fclose(file.release()) == 0 && ok;
}

FileReplacement::FileReplacement(const fs::path& target, std::optional<unsigned> mode) {
    if (target.filename().empty()) {
        Failure = std::make_error_code(std::errc::is_a_directory);
        return;
    }
    const auto resolved = ReplacedFile(target, Failure);
    if (!resolved) return;
    Failure.clear();
    Destination = *resolved;
    std::error_code error;
    const fs::file_status old = fs::status(Destination, error);
    // The permissions to copy, when the file replaced is to lend them.
    std::optional<fs::perms> kept;
    if (!mode && fs::is_regular_file(old)) kept = old.permissions() & fs::perms::all;
    std::random_device seed;
#ifdef _WIN32
    for (int attempt = 0; attempt < NameAttempts && !File; ++attempt) {
        Temporary = TemporaryName(Destination, seed);
        File.reset(_wfopen(Temporary.c_str(), L"wbx"));
        if (!File && errno != EEXIST) break;
    }
    if (!File) {
        Failure = LastError();
        Temporary.clear();
        return;
    }
    if (kept) fs::permissions(Temporary, *kept, fs::perm_options::replace, error);
#else
    // Until its permissions are set, the new file is the user's alone.
    const mode_t createMode = kept ? 0600 : mode_t(mode.value_or(0666));
    int fd = CreateNameless(FolderOf(Destination), createMode);
    if (fd < 0 && !NamelessUnsupported(errno)) {
        Failure = LastError();
        return;
    }
    if (fd < 0) RemoveLeftoverTemporaries(FolderOf(Destination));
    for (int attempt = 0; attempt < NameAttempts && fd < 0; ++attempt) {
        Temporary = TemporaryName(Destination, seed);
        fd = ::open(Temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, createMode);
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) {
        Failure = LastError();
        Temporary.clear();
        return;
    }
    std::FILE* file = ::fdopen(fd, "wb");
    if (!file) {
        Failure = LastError();
        ::close(fd);
        Discard();
        return;
    }
    File.reset(file);
    if (kept && ::fchmod(fd, mode_t(*kept)) != 0) {
        Failure = LastError();
        Discard();
    }
#endif
}

FileReplacement::~FileReplacement() {
    Discard();
}

void FileReplacement::Discard() {
    File.reset();
    if (Temporary.empty()) return;
    std::error_code ignored;
    fs::remove(Temporary, ignored);
    Temporary.clear();
}

bool FileReplacement::Commit() {
    if (!File) return false;
    bool written = std::fflush(File.get()) == 0;
    if (!written)
        Failure = LastError();
    else if (std::ferror(File.get())) {
        // An earlier write failed; its caller saw the reason, the stream kept only the fact.
        Failure = std::make_error_code(std::errc::io_error);
        written = false;
    }
    std::error_code error;
#ifdef _WIN32
    // Closes the file under its temporary name and renames that over the destination.
    const auto renameIntoPlace = [&](bool good) {
        if (std::fclose(File.release()) != 0 && good) {
            Failure = LastError();
            good = false;
        }
        if (good) fs::rename(Temporary, Destination, error);
        if (error) Failure = error;
        if (!good || error) {
            Discard();
            return false;
        }
        Temporary.clear();
        return true;
    };
    return renameIntoPlace(written);
#else
    // As careful editors do: the bytes reach the disk before a name points at them.
    if (written && ::fsync(Descriptor(File)) != 0) {
        Failure = LastError();
        written = false;
    }
    if (!written) {
        Discard();
        return false;
    }
    if (Temporary.empty()) {
        // Where nothing is in the way the nameless file becomes the target in one step. linkat
        // cannot replace a file, so over an existing one it takes a name of its own first; only a
        // process ended between that link and the rename leaves it behind, and the next writer
        // that takes such a name in the folder removes it.
        const bool linked = LinkNameless(Descriptor(File), Destination);
        if (linked) {
            File.reset();
            return true;
        }
        if (errno != EEXIST) {
            Failure = LastError();
            Discard();
            return false;
        }
        RemoveLeftoverTemporaries(FolderOf(Destination));
        std::random_device seed;
        for (int attempt = 0; attempt < NameAttempts && Temporary.empty(); ++attempt) {
            const fs::path name = TemporaryName(Destination, seed);
            if (LinkNameless(Descriptor(File), name))
                Temporary = name;
            else if (errno != EEXIST)
                break;
        }
        if (Temporary.empty()) {
            Failure = LastError();
            Discard();
            return false;
        }
    }
    // Renamed while still open: nothing but the rename itself lies between a temporary name and
    // the destination, so a process killed there leaves as little behind as it can.
    fs::rename(Temporary, Destination, error);
    if (error) {
        Failure = error;
        Discard();
        return false;
    }
    Temporary.clear();
    if (std::fclose(File.release()) == 0) return true;
    Failure = LastError();
    return false;
#endif
}

ReplaceResult ReplaceFile(const fs::path& path, std::string_view bytes) {
    std::error_code unresolved;
    const auto target = ReplacedFile(path, unresolved);
    if (!target) return ReplaceResult::CannotCreate;
    std::error_code error;
    const fs::file_status status = fs::status(*target, error);
    const bool exists = status.type() != fs::file_type::not_found;
    if (error && exists) return ReplaceResult::CannotCreate;
    if (exists && !fs::is_regular_file(status)) return ReplaceResult::CannotCreate;
    // Decided by the mode rather than by trying: root may write any file, but a file its owner
    // made read-only is one the game must not replace.
    if (exists && (status.permissions() & fs::perms::owner_write) == fs::perms::none)
        return ReplaceResult::CannotCreate;
    FileReplacement file(*target);
    if (!file.Stream()) return ReplaceResult::CannotCreate;
    // A size limit cuts a write short without an error on the stream, so the count is what tells.
    if (std::fwrite(bytes.data(), 1, bytes.size(), file.Stream()) != bytes.size())
        return ReplaceResult::CannotWrite;
    return file.Commit() ? ReplaceResult::Replaced : ReplaceResult::CannotWrite;
}

FileLock FileLock::Acquire(const fs::path& lockFile, std::chrono::milliseconds wait) {
#ifdef _WIN32
    int fd = -1;
    if (::_wsopen_s(&fd, lockFile.c_str(), _O_RDWR | _O_CREAT | _O_BINARY | _O_NOINHERIT, _SH_DENYNO,
                    _S_IREAD | _S_IWRITE) != 0)
        return {};
#else
    // O_NONBLOCK: whatever lies there, opening it never waits.
    const int fd =
        ::open(lockFile.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
    if (fd < 0) return {};
    struct stat info;
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return {};
    }
#endif
    // The lock is held for milliseconds (one read and one replace), so a short poll finds it free
    // soon after; blocking instead could hang the caller on a program that stopped holding it.
    const auto deadline = std::chrono::steady_clock::now() + wait;
    for (;;) {
        if (TryLock(fd)) return FileLock(fd);
        if (std::chrono::steady_clock::now() >= deadline) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    CloseFile(fd);
    FileLock busy;
    busy.HeldElsewhere = true;
    return busy;
}

FileLock FileLock::CreateLocked(const fs::path& lockFile) {
#ifdef _WIN32
    // Opened without sharing: until it is closed no one else can even open it.
    int fd = -1;
    if (::_wsopen_s(&fd, lockFile.c_str(), _O_RDWR | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT,
                    _SH_DENYRW, _S_IREAD | _S_IWRITE) != 0)
        return {};
    if (!TryLock(fd)) {
        ::_close(fd);
        std::error_code ignored;
        fs::remove(lockFile, ignored);
        return {};
    }
    return FileLock(fd);
#else
    // Made and locked under a name of its own, then linked to lockFile: whoever finds lockFile
    // finds it locked. A link never replaces an existing file.
    const fs::path made = lockFile.native() + ".new";
    const int fd = ::open(made.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return {};
    const bool placed = TryLock(fd) && ::link(made.c_str(), lockFile.c_str()) == 0;
    ::unlink(made.c_str());
    if (!placed) {
        ::close(fd);
        return {};
    }
    return FileLock(fd);
#endif
}

FileLock::~FileLock() {
    Release();
}

FileLock::FileLock(FileLock&& other) noexcept : Handle(other.Handle), HeldElsewhere(other.HeldElsewhere) {
    other.Handle = -1;
    other.HeldElsewhere = false;
}

FileLock& FileLock::operator=(FileLock&& other) noexcept {
    if (this != &other) {
        Release();
        Handle = other.Handle;
        HeldElsewhere = other.HeldElsewhere;
        other.Handle = -1;
        other.HeldElsewhere = false;
    }
    return *this;
}

void FileLock::Release() {
    if (Handle < 0) return;
#ifdef _WIN32
    ::_lseek(Handle, 0, SEEK_SET);
    ::_locking(Handle, _LK_UNLCK, 1);
#endif
    // Closing the only descriptor of the open file releases a flock.
    CloseFile(Handle);
    Handle = -1;
}

std::optional<fs::path> CreatePrivateFolder(const fs::path& parent, std::string_view prefix) {
#ifdef _WIN32
    static constexpr char Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::random_device seed;
    std::error_code error;
    for (int attempt = 0; attempt < NameAttempts; ++attempt) {
        std::string name(prefix);
        for (std::size_t i = 0; i < PrivateFolderNameChars; ++i)
            name += Alphabet[seed() % (sizeof Alphabet - 1)];
        fs::path folder = parent / name;
        if (fs::create_directory(folder, error)) return folder;
        if (error) break;
    }
    return std::nullopt;
#else
    // mkdtemp makes the folder with mode 0700 under a name no one else holds: six letters and
    // digits in place of the X's.
    static_assert(PrivateFolderNameChars == 6);
    std::string pattern = (parent / (std::string(prefix) + "XXXXXX")).native();
    if (!::mkdtemp(pattern.data())) return std::nullopt;
    return fs::path(pattern);
#endif
}

std::optional<fs::path> UserFolder([[maybe_unused]] const fs::path& parent,
                                   [[maybe_unused]] std::string_view prefix) {
#ifdef _WIN32
    return std::nullopt;
#else
    const fs::path folder = parent / (std::string(prefix) + std::to_string(::geteuid()));
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return std::nullopt;
    const ScopedFd opened{::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)};
    struct stat info;
    if (opened.Fd < 0 || ::fstat(opened.Fd, &info) != 0 || !S_ISDIR(info.st_mode) ||
        info.st_uid != ::geteuid() || (info.st_mode & 077) != 0)
        return std::nullopt;
    return folder;
#endif
}

int RemoveStaleFolders(const fs::path& parent, std::string_view prefix, std::string_view lockName) {
    const std::string lock(lockName);
    int removed = 0;
#ifdef _WIN32
    std::error_code error;
    std::vector<fs::path> folders;
    for (const fs::directory_entry& entry : fs::directory_iterator(parent, error))
        if (IsPrivateFolderName(entry.path().filename().string(), prefix)) folders.push_back(entry.path());
    for (const fs::path& folder : folders) {
        // A junction or a link reports another type than a folder, and is left alone.
        if (fs::symlink_status(folder, error).type() != fs::file_type::directory || error) continue;
        // A player holds its lock file open without sharing until it ends.
        int fd = -1;
        if (::_wsopen_s(&fd, (folder / lock).c_str(), _O_RDWR | _O_BINARY | _O_NOINHERIT, _SH_DENYRW, 0) != 0)
            continue;
        std::vector<fs::path> files;
        bool onlyFiles = true;
        for (const fs::directory_entry& entry : fs::directory_iterator(folder, error)) {
            if (entry.path().filename() == lock) continue;
            onlyFiles =
                onlyFiles && fs::symlink_status(entry.path(), error).type() != fs::file_type::directory;
            files.push_back(entry.path());
        }
        ::_close(fd);
        if (!onlyFiles || error) continue;
        for (const fs::path& file : files)
            fs::remove(file, error);
        fs::remove(folder / lock, error);
        if (fs::remove(folder, error)) ++removed;
    }
#else
    const ScopedFd parentFolder{::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
    if (parentFolder.Fd < 0) return 0;
    const auto names = FolderNames(parentFolder.Fd);
    if (!names) return 0;
    const uid_t user = ::geteuid();
    const auto ownPrivateFolder = [user](const struct stat& info) {
        return S_ISDIR(info.st_mode) && info.st_uid == user && (info.st_mode & 077) == 0;
    };
    const std::time_t abandoned = std::time(nullptr) - LockLessFolderAge.count();
    for (const std::string& name : *names) {
        if (!IsPrivateFolderName(name, prefix)) continue;
        // Other users' folders are told by their entry here and never opened, so however many
        // they leave, each costs one look.
        struct stat info;
        if (::fstatat(parentFolder.Fd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 ||
            !ownPrivateFolder(info))
            continue;
        // Everything below is reached through descriptors, so nothing can be swapped for a link
        // between a check and the use.
        const ScopedFd folder{
            ::openat(parentFolder.Fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)};
        if (folder.Fd < 0 || ::fstat(folder.Fd, &info) != 0 || !ownPrivateFolder(info)) continue;
        ScopedFd held{
            ::openat(folder.Fd, lock.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC)};
        // A folder without its lock file is one whose program ended between making the two, or
        // while removing them; unchanged for that long, it is taken over with a lock file of our
        // own, which also keeps another sweep out of it, and goes again when the folder stays.
        bool madeLock = false;
        if (held.Fd < 0 && errno == ENOENT && info.st_mtime < abandoned) {
            held.Fd =
                ::openat(folder.Fd, lock.c_str(),
                         O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0600);
            madeLock = held.Fd >= 0;
        }
        if (held.Fd < 0 || ::fstat(held.Fd, &info) != 0 || !S_ISREG(info.st_mode) || !TryLock(held.Fd))
            continue;
        // The lock is ours now: the program that made the folder has ended, and no other sweep
        // gets past this point until the folder is gone.
        const auto entries = FolderNames(folder.Fd);
        const bool onlyFiles =
            entries && std::all_of(entries->begin(), entries->end(), [&](const std::string& entry) {
                struct stat entryInfo;
                return ::fstatat(folder.Fd, entry.c_str(), &entryInfo, AT_SYMLINK_NOFOLLOW) == 0 &&
                       !S_ISDIR(entryInfo.st_mode);
            });
        if (!onlyFiles) {
            if (madeLock) ::unlinkat(folder.Fd, lock.c_str(), 0);
            continue;
        }
        for (const std::string& entry : *entries)
            if (entry != lock) ::unlinkat(folder.Fd, entry.c_str(), 0);
        ::unlinkat(folder.Fd, lock.c_str(), 0);
        if (::unlinkat(parentFolder.Fd, name.c_str(), AT_REMOVEDIR) == 0) ++removed;
    }
#endif
    return removed;
}

bool RemoveOnTermination([[maybe_unused]] const fs::path& file, [[maybe_unused]] const fs::path& lockFile,
                         [[maybe_unused]] const fs::path& folder,
                         [[maybe_unused]] const fs::path& emptyParent) {
#ifdef _WIN32
    return false;
#else
    const std::string& fileName = file.native();
    const std::string& lockName = lockFile.native();
    const std::string& folderName = folder.native();
    const std::string& parentName = emptyParent.native();
    if (fileName.size() >= sizeof GuardedFile || lockName.size() >= sizeof GuardedLock ||
        folderName.size() >= sizeof GuardedFolder || parentName.size() >= sizeof GuardedParent)
        return false;
    Armed = 0;
    std::memcpy(GuardedFile, fileName.c_str(), fileName.size() + 1);
    std::memcpy(GuardedLock, lockName.c_str(), lockName.size() + 1);
    std::memcpy(GuardedFolder, folderName.c_str(), folderName.size() + 1);
    std::memcpy(GuardedParent, parentName.c_str(), parentName.size() + 1);
    Armed = 1;
    struct sigaction action {};
    action.sa_handler = RemoveGuardedFile;
    sigemptyset(&action.sa_mask);
    // Reset to the default before the handler runs, so its raise ends the process; no defer, so
    // that raise takes effect at once.
    action.sa_flags = SA_RESETHAND | SA_NODEFER;
    for (int signal : {SIGTERM, SIGHUP, SIGINT})
        ::sigaction(signal, &action, nullptr);
    return true;
#endif
}

void StopRemovingOnTermination([[maybe_unused]] const fs::path& file) {
#ifndef _WIN32
    if (Armed && file.native() == GuardedFile) Armed = 0;
#endif
}

std::string PathText(const fs::path& path) {
    auto text = path.u8string();
    return std::string(text.begin(), text.end());
}

} // namespace mosvik
