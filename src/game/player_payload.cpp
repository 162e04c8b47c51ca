#include "game/player_payload.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <system_error>
#include <vector>

#ifdef _WIN32
#include <cwchar>
#else
#include <csignal>
#include <fcntl.h>
#include <unistd.h>
#endif

#include "game/safe_file.h"

namespace mosvik {

namespace {

constexpr std::size_t LevelOffset = 255;
constexpr std::size_t StreamBufferSize = 64 * 1024;
constexpr std::size_t PictureSizeOffset = 256;
constexpr std::size_t PictureIsBitmapOffset = 260;
constexpr std::size_t PlacementOffset = 264;
constexpr std::size_t ZoomOffset = 268;
constexpr std::size_t ColorOffset = 276;

void Put32(std::array<std::uint8_t, PlayerTrailerSize>& bytes, std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i)
        bytes[at + std::size_t(i)] = std::uint8_t(value >> (8 * i));
}

std::uint32_t Get32(std::span<const std::uint8_t, PlayerTrailerSize> bytes, std::size_t at) {
    std::uint32_t value = 0;
    for (int i = 0; i < 4; ++i)
        value |= std::uint32_t(bytes[at + std::size_t(i)]) << (8 * i);
    return value;
}

// The longest prefix of text of at most limit bytes that does not end inside a UTF-8 sequence.
std::size_t Utf8Prefix(std::string_view text, std::size_t limit) {
    if (text.size() <= limit) return text.size();
    std::size_t end = limit;
    // Continuation bytes are 10xxxxxx; back off to the lead byte of the character cut in two.
    while (end > 0 && (std::uint8_t(text[end]) & 0xC0) == 0x80)
        --end;
    return end;
}

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

File OpenForReading(const std::filesystem::path& path) {
#ifdef _WIN32
    return File(_wfopen(path.c_str(), L"rb"));
#else
    return File(std::fopen(path.c_str(), "rb"));
#endif
}

// Creates path as a new file, failing when anything of that name exists. Mode is the permission a
// new file gets on POSIX systems, less the umask.
std::FILE* CreateNew(const std::filesystem::path& path, [[maybe_unused]] unsigned mode) {
#ifdef _WIN32
    return _wfopen(path.c_str(), L"wbx");
#else
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode_t(mode));
    if (fd < 0) return nullptr;
    std::FILE* file = ::fdopen(fd, "wb");
    if (!file) ::close(fd);
    return file;
#endif
}

// Flushes a written file to the disk and closes it; false when any of it failed.
bool Finish(std::FILE* file) {
    bool ok = std::fflush(file) == 0;
#ifndef _WIN32
    ok = ::fsync(::fileno(file)) == 0 && ok;
#endif
    return std::fclose(file) == 0 && ok;
}

enum class CopyResult { Copied, ReadFailed, WriteFailed };

// Copies the rest of from to to in pieces of PictureChunkSize bytes, at most limit bytes; counts
// what was copied in copied.
CopyResult CopyChunks(std::FILE* from, std::FILE* to, std::uint64_t limit, std::uint64_t& copied) {
    std::array<char, PictureChunkSize> chunk;
    copied = 0;
    while (copied < limit) {
        const std::size_t want = std::size_t(std::min<std::uint64_t>(chunk.size(), limit - copied));
        const std::size_t got = std::fread(chunk.data(), 1, want, from);
        if (got > 0 && std::fwrite(chunk.data(), 1, got, to) != got) return CopyResult::WriteFailed;
        copied += got;
        if (got < want) return std::ferror(from) ? CopyResult::ReadFailed : CopyResult::Copied;
    }
    return CopyResult::Copied;
}

bool IsRegularFile(const std::filesystem::path& path) {
    std::error_code error;
    return std::filesystem::is_regular_file(path, error);
}

// The file a write to path lands in: a symbolic link is replaced by what it names.
std::filesystem::path WriteTarget(const std::filesystem::path& path) {
    std::error_code error;
    if (!std::filesystem::is_symlink(path, error)) return path;
    const std::filesystem::path resolved = std::filesystem::canonical(path, error);
    return error ? path : resolved;
}

// A new file beside target, for the player file until it is complete.
std::FILE* CreateTemporaryBeside(const std::filesystem::path& target, std::filesystem::path& temporary) {
    std::random_device seed;
    for (int attempt = 0; attempt < 8; ++attempt) {
        temporary = target;
        temporary += ".tmp" + std::to_string(seed());
        if (std::FILE* file = CreateNew(temporary, 0755)) return file;
        if (errno != EEXIST) break;
    }
    return nullptr;
}

#ifndef _WIN32
// What the termination handler removes. Written only while Armed is 0, read only by the handler.
char GuardedFile[4096];
char GuardedFolder[4096];
volatile std::sig_atomic_t Armed = 0;

extern "C" void RemoveGuardedPicture(int signal) {
    if (Armed) {
        ::unlink(GuardedFile);
        ::rmdir(GuardedFolder);
    }
    // The handler was installed to run once: the signal now ends the process as it would have.
    ::raise(signal);
}
#endif

} // namespace

std::array<std::uint8_t, PlayerTrailerSize> PlayerTrailer::Encode() const {
    std::array<std::uint8_t, PlayerTrailerSize> bytes{};
    const std::size_t length = Utf8Prefix(Message, MaxMessageBytes);
    std::memcpy(bytes.data(), Message.data(), length);
    bytes[LevelOffset] = std::uint8_t(Level);
    Put32(bytes, PictureSizeOffset, std::uint32_t(PictureSize));
    Put32(bytes, PictureIsBitmapOffset, std::uint32_t(PictureIsBitmap));
    Put32(bytes, PlacementOffset, std::uint32_t(Placement));
    Put32(bytes, ZoomOffset, std::uint32_t(ZoomPercent));
    Put32(bytes, ColorOffset, BackgroundColor);
    return bytes;
}

PlayerTrailer PlayerTrailer::Decode(std::span<const std::uint8_t, PlayerTrailerSize> bytes) {
    PlayerTrailer trailer;
    const auto* text = reinterpret_cast<const char*>(bytes.data());
    trailer.Message.assign(text, std::find(text, text + MessageFieldSize, '\0'));
    trailer.Level = std::int8_t(bytes[LevelOffset]);
    trailer.PictureSize = std::int32_t(Get32(bytes, PictureSizeOffset));
    trailer.PictureIsBitmap = std::int32_t(Get32(bytes, PictureIsBitmapOffset));
    trailer.Placement = std::int32_t(Get32(bytes, PlacementOffset));
    trailer.ZoomPercent = std::int32_t(Get32(bytes, ZoomOffset));
    trailer.BackgroundColor = Get32(bytes, ColorOffset);
    return trailer;
}

bool IsBitmapPicture(std::string_view path) {
    const std::size_t dot = path.rfind('.');
    if (dot == std::string_view::npos) return false;
    const std::string_view extension = path.substr(dot);
    constexpr std::string_view bitmap = ".BMP";
    return std::equal(extension.begin(), extension.end(), bitmap.begin(), bitmap.end(),
                      [](char a, char b) { return std::toupper(static_cast<unsigned char>(a)) == b; });
}

std::string ProposedPlayerName(std::string_view picturePath) {
#ifdef _WIN32
    const std::size_t nameStart = picturePath.find_last_of("\\/:") + 1;
#else
    const std::size_t nameStart = picturePath.rfind('/') + 1;
#endif
    const std::size_t dot = picturePath.rfind('.');
    std::string name(dot != std::string_view::npos && dot >= nameStart ? picturePath.substr(0, dot)
                                                                       : picturePath);
    name += ExecutableSuffix;
    return name;
}

BuildResult BuildPlayerFile(const std::filesystem::path& stub, const std::filesystem::path& picture,
                            const PlayerTrailer& settings, const std::filesystem::path& target) {
    // Declared before the streams, which use it until they are closed.
    std::vector<char> buffers(3 * StreamBufferSize);
    // Regular files only: reading a pipe or a device could block or never end.
    File stubFile = IsRegularFile(stub) ? OpenForReading(stub) : nullptr;
    if (!stubFile) return BuildResult::StubUnreadable;
    File pictureFile = IsRegularFile(picture) ? OpenForReading(picture) : nullptr;
    if (!pictureFile) return BuildResult::PictureUnreadable;

    if (target.filename().empty()) return BuildResult::CannotCreate;
    const std::filesystem::path destination = WriteTarget(target);
    std::filesystem::path temporary;
    File out(CreateTemporaryBeside(destination, temporary));
    if (!out) return BuildResult::CannotCreate;
    // The chunks stay small; the streams move them to and from the disk in larger blocks.
    char* buffer = buffers.data();
    for (std::FILE* stream : {stubFile.get(), pictureFile.get(), out.get()}) {
        std::setvbuf(stream, buffer, _IOFBF, StreamBufferSize);
        buffer += StreamBufferSize;
    }
    auto fail = [&](BuildResult result) {
        std::fclose(out.release());
        std::error_code ignored;
        std::filesystem::remove(temporary, ignored);
        return result;
    };

    std::uint64_t stubSize = 0;
    switch (CopyChunks(stubFile.get(), out.get(), std::numeric_limits<std::uint64_t>::max(), stubSize)) {
    case CopyResult::ReadFailed:
        return fail(BuildResult::StubUnreadable);
    case CopyResult::WriteFailed:
        return fail(BuildResult::WriteFailed);
    case CopyResult::Copied:
        break;
    }
    // One byte more than the size field holds tells a picture too large to send.
    constexpr std::uint64_t largest = std::uint64_t(std::numeric_limits<std::int32_t>::max());
    std::uint64_t pictureSize = 0;
    switch (CopyChunks(pictureFile.get(), out.get(), largest + 1, pictureSize)) {
    case CopyResult::ReadFailed:
        return fail(BuildResult::PictureUnreadable);
    case CopyResult::WriteFailed:
        return fail(BuildResult::WriteFailed);
    case CopyResult::Copied:
        break;
    }
    if (pictureSize > largest) return fail(BuildResult::PictureUnreadable);

    PlayerTrailer trailer = settings;
    trailer.PictureSize = std::int32_t(pictureSize);
    trailer.PictureIsBitmap = IsBitmapPicture(PathText(picture)) ? 1 : 0;
    const auto bytes = trailer.Encode();
    if (std::fwrite(bytes.data(), 1, bytes.size(), out.get()) != bytes.size())
        return fail(BuildResult::WriteFailed);
    const bool written = Finish(out.release());
    std::error_code error;
    if (written) std::filesystem::rename(temporary, destination, error);
    if (!written || error) {
        std::filesystem::remove(temporary, error);
        return BuildResult::WriteFailed;
    }
    return BuildResult::Built;
}

bool CanCreateNewFile(const std::filesystem::path& path) {
    std::FILE* file = CreateNew(path, 0644);
    if (!file) return false;
    std::fclose(file);
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
    return true;
}

std::optional<PlayerTrailer> ParsePlayerTrailer(std::span<const std::uint8_t> tail,
                                                std::uint64_t fileLength) {
    if (tail.size() < PlayerTrailerSize || fileLength < PlayerTrailerSize) return std::nullopt;
    const auto bytes = tail.last<PlayerTrailerSize>();
    if (std::find(bytes.begin(), bytes.begin() + MessageFieldSize, 0) == bytes.begin() + MessageFieldSize)
        return std::nullopt;
    PlayerTrailer trailer = PlayerTrailer::Decode(bytes);
    if (trailer.PictureSize <= 0 || std::uint64_t(trailer.PictureSize) > fileLength - PlayerTrailerSize)
        return std::nullopt;
    if (trailer.ZoomPercent < 1 || trailer.ZoomPercent > MaxTrailerZoom) return std::nullopt;
    return trailer;
}

PlayerPayload ReadPlayerPayload(const std::filesystem::path& playerFile) {
    PlayerPayload payload;
    // Regular files only: opening a pipe would wait for a writer.
    File file = IsRegularFile(playerFile) ? OpenForReading(playerFile) : nullptr;
    std::error_code error;
    const std::uintmax_t length = std::filesystem::file_size(playerFile, error);
    if (!file || error) {
        payload.Error = PayloadError::CannotOpen;
        return payload;
    }
    std::array<std::uint8_t, PlayerTrailerSize> tail;
    std::optional<PlayerTrailer> trailer;
    if (length >= PlayerTrailerSize &&
        length - PlayerTrailerSize <= std::uint64_t(std::numeric_limits<long>::max()) &&
        std::fseek(file.get(), long(length - PlayerTrailerSize), SEEK_SET) == 0 &&
        std::fread(tail.data(), 1, tail.size(), file.get()) == tail.size())
        trailer = ParsePlayerTrailer(tail, length);
    if (!trailer) {
        payload.Error = PayloadError::Corrupted;
        return payload;
    }
    payload.Trailer = std::move(*trailer);
    payload.PictureOffset = length - PlayerTrailerSize - std::uint64_t(payload.Trailer.PictureSize);
    return payload;
}

PayloadError ExtractPicture(const std::filesystem::path& playerFile, const PlayerPayload& payload,
                            const std::filesystem::path& picture) {
    if (payload.Error != PayloadError::None) return payload.Error;
    File in = OpenForReading(playerFile);
    if (!in) return PayloadError::CannotOpen;
    if (payload.PictureOffset > std::uint64_t(std::numeric_limits<long>::max()) ||
        std::fseek(in.get(), long(payload.PictureOffset), SEEK_SET) != 0)
        return PayloadError::Corrupted;
    File out(CreateNew(picture, 0600));
    if (!out) return PayloadError::CannotCreate;
    std::uint64_t copied = 0;
    const std::uint64_t size = std::uint64_t(payload.Trailer.PictureSize);
    const CopyResult result = CopyChunks(in.get(), out.get(), size, copied);
    const bool written = result != CopyResult::WriteFailed && Finish(out.release());
    PayloadError error = PayloadError::None;
    if (!written)
        error = PayloadError::CannotCreate;
    else if (result == CopyResult::ReadFailed || copied != size)
        error = PayloadError::Corrupted;
    if (error != PayloadError::None) {
        std::error_code ignored;
        std::filesystem::remove(picture, ignored);
    }
    return error;
}

std::unique_ptr<TemporaryPicture> TemporaryPicture::Create(bool isBitmap) {
    std::error_code error;
    const std::filesystem::path base = std::filesystem::temp_directory_path(error);
    if (error) return nullptr;
#ifdef _WIN32
    std::random_device seed;
    for (int attempt = 0; attempt < 8; ++attempt) {
        std::filesystem::path folder = base / ("mosvik-" + std::to_string(seed()));
        if (std::filesystem::create_directory(folder, error))
            return std::unique_ptr<TemporaryPicture>(new TemporaryPicture(folder, isBitmap));
        if (error) break;
    }
    return nullptr;
#else
    // mkdtemp makes the folder with mode 0700 under a name no one else holds.
    std::string pattern = (base / "mosvik-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) return nullptr;
    return std::unique_ptr<TemporaryPicture>(new TemporaryPicture(pattern, isBitmap));
#endif
}

TemporaryPicture::TemporaryPicture(std::filesystem::path folder, bool isBitmap)
    : Dir(std::move(folder)), PictureFile(Dir / (isBitmap ? "mosvik.bmp" : "mosvik.jpg")) {}

TemporaryPicture::~TemporaryPicture() {
#ifndef _WIN32
    if (Armed && PictureFile.native() == GuardedFile) Armed = 0;
#endif
    std::error_code ignored;
    std::filesystem::remove(PictureFile, ignored);
    std::filesystem::remove(Dir, ignored);
}

bool TemporaryPicture::RemoveOnTermination() const {
#ifdef _WIN32
    return false;
#else
    const std::string& file = PictureFile.native();
    const std::string& folder = Dir.native();
    if (file.size() >= sizeof GuardedFile || folder.size() >= sizeof GuardedFolder) return false;
    Armed = 0;
    std::memcpy(GuardedFile, file.c_str(), file.size() + 1);
    std::memcpy(GuardedFolder, folder.c_str(), folder.size() + 1);
    Armed = 1;
    struct sigaction action {};
    action.sa_handler = RemoveGuardedPicture;
    sigemptyset(&action.sa_mask);
    // Reset to the default before the handler runs, so its raise ends the process; no defer, so
    // that raise takes effect at once.
    action.sa_flags = SA_RESETHAND | SA_NODEFER;
    for (int signal : {SIGTERM, SIGHUP, SIGINT})
        ::sigaction(signal, &action, nullptr);
    return true;
#endif
}

} // namespace mosvik
