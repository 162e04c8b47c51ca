#include "game/safe_file.h"

#include <QFile>
#include <QSaveFile>
#include <QString>

#include <algorithm>
#include <cstdio>
#include <random>
#include <system_error>

#ifndef _WIN32
#include <unistd.h>
#endif

#include "raster/regular_file.h"

namespace mosvik {

namespace {

namespace fs = std::filesystem;

// Symbolic links followed before giving up, as the system's own limit for path resolution.
constexpr int MaxLinks = 40;
// What QSaveFile appends to the file name for its temporary file (".XXXXXX").
constexpr std::size_t SaveFileSuffix = 7;

QString ToQString(const fs::path& path) {
#ifdef _WIN32
    return QString::fromStdWString(path.wstring());
#else
    return QFile::decodeName(path.c_str());
#endif
}

// The file a save writes: path itself, or the end of its chain of symbolic links, so the link
// stays a link. Nothing for a loop or an unreadable link.
std::optional<fs::path> SaveTarget(const fs::path& path) {
    fs::path target = path;
    std::error_code error;
    for (int i = 0; i < MaxLinks; ++i) {
        const fs::file_status link = fs::symlink_status(target, error);
        if (link.type() == fs::file_type::not_found) return target;
        if (error) return std::nullopt;
        if (!fs::is_symlink(link)) return target;
        const fs::path to = fs::read_symlink(target, error);
        if (error) return std::nullopt;
        target = to.is_absolute() ? to : target.parent_path() / to;
    }
    return std::nullopt;
}

// The longest file name the folder takes, in the units of fs::path::native().
std::size_t NameLimit(const fs::path& folder) {
#ifdef _WIN32
    (void)folder;
    return 255;
#else
    const long limit = ::pathconf(folder.empty() ? "." : folder.c_str(), _PC_NAME_MAX);
    return limit > 0 ? std::size_t(limit) : 255;
#endif
}

// Writes every byte and flushes; false when the device took fewer (a size limit cuts a write short
// without an error on the device, so the count is what tells).
bool WriteAll(QFileDevice& file, std::string_view bytes) {
    return file.write(bytes.data(), qint64(bytes.size())) == qint64(bytes.size()) && file.flush();
}

ReplaceResult ReplaceWithSaveFile(const fs::path& target, std::string_view bytes) {
    QSaveFile file(ToQString(target));
    file.setDirectWriteFallback(false);
    if (!file.open(QIODevice::WriteOnly)) return ReplaceResult::CannotCreate;
    // A failed write makes commit() discard the temporary file instead of renaming it.
    if (!WriteAll(file, bytes)) file.cancelWriting();
    return file.commit() ? ReplaceResult::Replaced : ReplaceResult::CannotWrite;
}

// For a name so long that QSaveFile's temporary name would pass the folder's limit: the same
// steps with a short temporary name of our own.
ReplaceResult ReplaceWithShortTemporary(const fs::path& target, std::string_view bytes, bool exists,
                                        fs::perms permissions) {
    std::random_device seed;
    fs::path temporary;
    QFile file;
    for (int attempt = 0; attempt < 8 && !file.isOpen(); ++attempt) {
        temporary = target.parent_path() / (".mosvik-" + std::to_string(seed() % 1'000'000'000u) + ".tmp");
        file.setFileName(ToQString(temporary));
        file.open(QIODevice::WriteOnly | QIODevice::NewOnly);
    }
    if (!file.isOpen()) return ReplaceResult::CannotCreate;
    bool written = WriteAll(file, bytes);
#ifndef _WIN32
    // As QSaveFile does: the bytes reach the disk before the name points at them.
    written = written && ::fsync(file.handle()) == 0;
#endif
    file.close();
    written = written && file.error() == QFileDevice::NoError;
    std::error_code error;
    if (written && exists) fs::permissions(temporary, permissions, fs::perm_options::replace, error);
    if (written && !error) fs::rename(temporary, target, error);
    if (!written || error) {
        fs::remove(temporary, error);
        return ReplaceResult::CannotWrite;
    }
    return ReplaceResult::Replaced;
}

} // namespace

ReplaceResult ReplaceFile(const fs::path& path, std::string_view bytes) {
    const auto target = SaveTarget(path);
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
    if (target->filename().native().size() + SaveFileSuffix > NameLimit(target->parent_path()))
        return ReplaceWithShortTemporary(*target, bytes, exists, status.permissions());
    return ReplaceWithSaveFile(*target, bytes);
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

std::string PathText(const fs::path& path) {
    auto text = path.u8string();
    return std::string(text.begin(), text.end());
}

} // namespace mosvik
