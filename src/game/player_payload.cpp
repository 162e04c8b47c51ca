/*
 * Builds and reads player files: a stub program, then a picture, then a trailer of
 * PlayerTrailerSize bytes at the very end. BuildPlayerFile copies the stub and the picture into a
 * FileReplacement, appends PlayerTrailer::Encode's bytes and commits only after all of it is
 * written. ReadPlayerPayload reads the last PlayerTrailerSize bytes and checks them with
 * ParsePlayerTrailer; the picture's offset follows from its recorded size, and ExtractPicture
 * copies that many bytes from there into a new file. The message field holds Windows-1252 or
 * UTF-8, chosen on encoding and told apart on decoding by whether the bytes are valid UTF-8.
 * TemporaryPicture gives an extracted picture a locked private folder and removes what it made
 * when destroyed.
 */
#include "game/player_payload.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <system_error>
#include <vector>

#include "files/file_access.h"
#include "game/windows1252.h"

namespace mosvik {

namespace {

// Byte offsets within the trailer; the message field starts at byte 0, and each 32-bit field takes
// four bytes through Put32 and Get32.
constexpr std::size_t LevelOffset = 255;
// Size of each of the three stream buffers BuildPlayerFile hands to setvbuf.
constexpr std::size_t StreamBufferSize = 64 * 1024;
constexpr std::size_t PictureSizeOffset = 256;
constexpr std::size_t PictureIsBitmapOffset = 260;
constexpr std::size_t PlacementOffset = 264;
constexpr std::size_t ZoomOffset = 268;
constexpr std::size_t ColorOffset = 276;

// Stores the least significant byte first: 0x11223344 becomes 44 33 22 11 at at, at+1, at+2 and
// at+3.
void Put32(std::array<std::uint8_t, PlayerTrailerSize>& bytes, std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i)
        bytes[at + std::size_t(i)] = std::uint8_t(value >> (8 * i));
}

// Reverses Put32: bytes 44 33 22 11 give back 0x11223344.
std::uint32_t Get32(std::span<const std::uint8_t, PlayerTrailerSize> bytes, std::size_t at) {
    std::uint32_t value = 0;
    for (int i = 0; i < 4; ++i)
        value |= std::uint32_t(bytes[at + std::size_t(i)]) << (8 * i);
    return value;
}

// UTF-8 continuation bytes have the form 10xxxxxx: for example, 0xA9 & 0xC0 is 0x80.
bool IsContinuation(char c) {
    return (std::uint8_t(c) & 0xC0) == 0x80;
}

// Where the character that starts at text[at] ends.
std::size_t CharacterEnd(std::string_view text, std::size_t at) {
    // Steps past the lead byte, then past any continuation bytes. For "é" (C3 A9) starting at 0,
    // it returns 2. at must lie inside text.
    ++at;
    while (at < text.size() && IsContinuation(text[at]))
        ++at;
    return at;
}

// Where the character that ends at text[end] starts.
std::size_t CharacterStart(std::string_view text, std::size_t end) {
    // end must be above 0. The scan stops at 0 even when text[0] is itself a continuation byte.
    --end;
    while (end > 0 && IsContinuation(text[end]))
        --end;
    return end;
}

// The field's bytes for message whole: Windows-1252 when it holds every character and its bytes
// cannot be taken for UTF-8 by the reader, UTF-8 otherwise.
std::string WholeField(std::string_view message) {
    // Pure ASCII reads the same either way, so it is kept single-byte. Other Windows-1252 bytes
    // that happen to form valid UTF-8 would be read back by DecodeMessage as UTF-8, so the UTF-8
    // original is kept then. "é" becomes the single byte 0xE9, which is not valid UTF-8.
    if (auto single = ToWindows1252(message)) {
        const bool ascii =
            std::all_of(single->begin(), single->end(), [](char c) { return std::uint8_t(c) < 0x80; });
        if (ascii || !IsValidUtf8(*single)) return *single;
    }
    return std::string(message);
}

enum class CopyResult { Copied, ReadFailed, WriteFailed };

// Copies the rest of from to to in pieces of PictureChunkSize bytes, at most limit bytes; counts
// what was copied in copied.
CopyResult CopyChunks(std::FILE* from, std::FILE* to, std::uint64_t limit, std::uint64_t& copied) {
    // One buffer of PictureChunkSize bytes on the stack, reused for every round.
    std::array<char, PictureChunkSize> chunk;
    copied = 0;
    while (copied < limit) {
        const std::size_t want = std::size_t(std::min<std::uint64_t>(chunk.size(), limit - copied));
        const std::size_t got = std::fread(chunk.data(), 1, want, from);
        // A short write counts as a failure, even if part of the chunk went out.
        if (got > 0 && std::fwrite(chunk.data(), 1, got, to) != got) return CopyResult::WriteFailed;
        copied += got;
        // A short read ends the copy. It is Copied at end of file and ReadFailed on a stream
        // error; either way, copied includes the bytes just read. A limit of 0 copies nothing.
        if (got < want) return std::ferror(from) ? CopyResult::ReadFailed : CopyResult::Copied;
    }
    return CopyResult::Copied;
}

} // namespace

std::error_code LastWriteError() {
    // Falls back to EIO when the failed write left errno at 0, so the error never reads as
    // success.
    return std::error_code(errno ? errno : EIO, std::generic_category());
}

std::array<std::uint8_t, PlayerTrailerSize> PlayerTrailer::Encode() const {
    // Zero-filled, so the message field is padded with zeros after the text; Decode and
    // ParsePlayerTrailer look for that zero.
    std::array<std::uint8_t, PlayerTrailerSize> bytes{};
    const std::string field = EncodeMessage(Message);
    std::memcpy(bytes.data(), field.data(), field.size());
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
    // The message ends at the first zero within MessageFieldSize bytes, or fills all of them.
    trailer.Message = DecodeMessage(
        std::string_view(text, std::size_t(std::find(text, text + MessageFieldSize, '\0') - text)));
    trailer.Level = std::int8_t(bytes[LevelOffset]);
    trailer.PictureSize = std::int32_t(Get32(bytes, PictureSizeOffset));
    trailer.PictureIsBitmap = std::int32_t(Get32(bytes, PictureIsBitmapOffset));
    trailer.Placement = std::int32_t(Get32(bytes, PlacementOffset));
    trailer.ZoomPercent = std::int32_t(Get32(bytes, ZoomOffset));
    trailer.BackgroundColor = Get32(bytes, ColorOffset);
    return trailer;
}

// Counts at most MaxMessageBytes characters, since each character takes at least one byte in
// either encoding. The loop below then drops whole characters from the end until WholeField's
// bytes fit. Dropping a character outside Windows-1252 may let the shorter prefix switch to the
// single-byte form and shrink at once.
std::string EncodeMessage(std::string_view message) {
    // No form holds more than MaxMessageBytes characters, so only prefixes of that many count.
    std::size_t end = 0;
    for (std::size_t characters = 0; end < message.size() && characters < MaxMessageBytes; ++characters)
        end = CharacterEnd(message, end);
    // Shorter prefixes until one fits (the empty one does); a character is dropped whole.
    for (;;) {
        std::string field = WholeField(message.substr(0, end));
        if (field.size() <= MaxMessageBytes) return field;
        // end is above 0 here, since the empty prefix always fits and returns first.
        end = CharacterStart(message, end);
    }
}

std::string DecodeMessage(std::string_view field) {
    // Matches WholeField's choice: valid UTF-8, including plain ASCII, is taken as it is; anything
    // else is read as Windows-1252.
    return IsValidUtf8(field) ? std::string(field) : FromWindows1252(field);
}

std::size_t MessageFieldBytes(std::string_view message) {
    // The size of the untruncated message's field, which may exceed MaxMessageBytes; a caller can
    // compare it to tell whether the message fits whole.
    return WholeField(message).size();
}

bool IsBitmapPicture(std::string_view path) {
    // Compares everything from the last dot, case-insensitively, with ".BMP". "a.bmp" is true,
    // while "a.bmp.jpg", "a.bitmap" and a path with no dot are false.
    const std::size_t dot = path.rfind('.');
    if (dot == std::string_view::npos) return false;
    const std::string_view extension = path.substr(dot);
    constexpr std::string_view bitmap = ".BMP";
    return std::equal(extension.begin(), extension.end(), bitmap.begin(), bitmap.end(),
                      [](char a, char b) { return std::toupper(static_cast<unsigned char>(a)) == b; });
}

std::string ProposedPlayerName(std::string_view picturePath) {
#ifdef _WIN32
    // With no separator, find_last_of gives npos, and npos + 1 wraps to 0, so the name starts at
    // the beginning.
    const std::size_t nameStart = picturePath.find_last_of("\\/:") + 1;
#else
    const std::size_t nameStart = picturePath.rfind('/') + 1;
#endif
    const std::size_t dot = picturePath.rfind('.');
    // A dot counts only inside the file name: "pics/cat.jpg" becomes "pics/cat" plus the suffix,
    // while "v1.2/cat" keeps all of it.
    std::string name(dot != std::string_view::npos && dot >= nameStart ? picturePath.substr(0, dot)
                                                                       : picturePath);
    name += ExecutableSuffix;
    return name;
}

BuildResult BuildPlayerFile(const std::filesystem::path& stub, const std::filesystem::path& picture,
                            const PlayerTrailer& settings, const std::filesystem::path& target,
                            std::error_code* reason) {
    // Declared before the streams, which use it until they are closed.
    std::vector<char> buffers(3 * StreamBufferSize);
    // Unreadable inputs return without setting reason; only CannotCreate and WriteFailed set it.
    const RegularFile stubFile = OpenRegularFile(stub);
    if (!stubFile.Stream) return BuildResult::StubUnreadable;
    const RegularFile pictureFile = OpenRegularFile(picture);
    if (!pictureFile.Stream) return BuildResult::PictureUnreadable;

    // Created with mode 0755, so the finished player can be run.
    FileReplacement out(target, 0755);
    // Read at once, before anything else can change errno.
    const auto failed = [&](BuildResult result, std::error_code error) {
        if (reason) *reason = error;
        return result;
    };
    const auto writeFailed = [&] { return failed(BuildResult::WriteFailed, LastWriteError()); };
    if (!out.Stream()) return failed(BuildResult::CannotCreate, out.Error());
    // The chunks stay small; the streams move them to and from the disk in larger blocks.
    char* buffer = buffers.data();
    // Each stream gets its own slice of buffers, in the order stub, picture, output.
    for (std::FILE* stream : {stubFile.Stream.get(), pictureFile.Stream.get(), out.Stream()}) {
        std::setvbuf(stream, buffer, _IOFBF, StreamBufferSize);
        buffer += StreamBufferSize;
    }

    // On every return before the commit the new file is discarded with out.
    std::uint64_t stubSize = 0;
    // The stub is copied whole, with no limit.
    switch (CopyChunks(stubFile.Stream.get(), out.Stream(), std::numeric_limits<std::uint64_t>::max(),
                       stubSize)) {
    case CopyResult::ReadFailed:
        return BuildResult::StubUnreadable;
    case CopyResult::WriteFailed:
        return writeFailed();
    case CopyResult::Copied:
        break;
    }
    // One byte more than the size field holds tells a picture too large to send.
    constexpr std::uint64_t largest = std::uint64_t(std::numeric_limits<std::int32_t>::max());
    std::uint64_t pictureSize = 0;
    // The limit is one byte above largest, so an oversized picture copies largest + 1 bytes and is
    // caught below. A picture of exactly largest bytes passes.
    switch (CopyChunks(pictureFile.Stream.get(), out.Stream(), largest + 1, pictureSize)) {
    case CopyResult::ReadFailed:
        return BuildResult::PictureUnreadable;
    case CopyResult::WriteFailed:
        return writeFailed();
    case CopyResult::Copied:
        break;
    }
    // An oversized picture is reported like an unreadable one, and the partial output is
    // discarded.
    if (pictureSize > largest) return BuildResult::PictureUnreadable;

    PlayerTrailer trailer = settings;
    // Fits the 32-bit field, since pictureSize is at most largest here.
    trailer.PictureSize = std::int32_t(pictureSize);
    // Decided by the picture's file extension, not by its contents.
    trailer.PictureIsBitmap = IsBitmapPicture(PathText(picture)) ? 1 : 0;
    const auto bytes = trailer.Encode();
    if (std::fwrite(bytes.data(), 1, bytes.size(), out.Stream()) != bytes.size()) return writeFailed();
    return out.Commit() ? BuildResult::Built : failed(BuildResult::WriteFailed, out.Error());
}

bool CanCreateNewFile(const std::filesystem::path& path) {
    // Probes by actually creating the file, then removing it again; a failed removal is ignored.
    if (!CreateNewFile(path, 0644)) return false;
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
    return true;
}

bool CanWriteFile(const std::filesystem::path& path) {
    // The replacement is dropped without a commit, so the file at path is left as it was.
    return FileReplacement(path, 0600).Stream() != nullptr;
}

std::optional<PlayerTrailer> ParsePlayerTrailer(std::span<const std::uint8_t> tail,
                                                std::uint64_t fileLength) {
    // The trailer is taken from the end of tail. It is rejected when the message field has no
    // zero, the picture size is not positive or exceeds the bytes before the trailer, or the zoom
    // lies outside 1 to MaxTrailerZoom.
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
    const RegularFile file = OpenRegularFile(playerFile);
    if (!file.Stream) {
        payload.Error = PayloadError::CannotOpen;
        return payload;
    }
    const std::uint64_t length = file.Size;
    std::array<std::uint8_t, PlayerTrailerSize> tail;
    std::optional<PlayerTrailer> trailer;
    // The offset must fit in a long for fseek. A failed seek or a short read leaves trailer empty,
    // and the file counts as Corrupted.
    if (length >= PlayerTrailerSize &&
        length - PlayerTrailerSize <= std::uint64_t(std::numeric_limits<long>::max()) &&
        std::fseek(file.Stream.get(), long(length - PlayerTrailerSize), SEEK_SET) == 0 &&
        std::fread(tail.data(), 1, tail.size(), file.Stream.get()) == tail.size())
        trailer = ParsePlayerTrailer(tail, length);
    if (!trailer) {
        payload.Error = PayloadError::Corrupted;
        return payload;
    }
    payload.Trailer = std::move(*trailer);
    // The picture ends right where the trailer starts. ParsePlayerTrailer has already bounded
    // PictureSize by length - PlayerTrailerSize, so the offset cannot go below 0.
    payload.PictureOffset = length - PlayerTrailerSize - std::uint64_t(payload.Trailer.PictureSize);
    return payload;
}

PayloadError ExtractPicture(const std::filesystem::path& playerFile, const PlayerPayload& payload,
                            const std::filesystem::path& picture) {
    // A payload that already failed to read passes its error through unchanged.
    if (payload.Error != PayloadError::None) return payload.Error;
    const RegularFile in = OpenRegularFile(playerFile);
    if (!in.Stream) return PayloadError::CannotOpen;
    if (payload.PictureOffset > std::uint64_t(std::numeric_limits<long>::max()) ||
        std::fseek(in.Stream.get(), long(payload.PictureOffset), SEEK_SET) != 0)
        return PayloadError::Corrupted;
    FileHandle out = CreateNewFile(picture, 0600);
    if (!out) return PayloadError::CannotCreate;
    std::uint64_t copied = 0;
    const std::uint64_t size = std::uint64_t(payload.Trailer.PictureSize);
    const CopyResult result = CopyChunks(in.Stream.get(), out.get(), size, copied);
    // FinishFile runs unless a write already failed. A failure to finish the file takes priority
    // over a read error, and copied != size catches a file that ends early.
    const bool written = result != CopyResult::WriteFailed && FinishFile(std::move(out));
    PayloadError error = PayloadError::None;
    if (!written)
        error = PayloadError::CannotCreate;
    else if (result == CopyResult::ReadFailed || copied != size)
        error = PayloadError::Corrupted;
    if (error != PayloadError::None) {
        std::error_code ignored;
        // A partial or unfinished picture is removed, so only a complete one is left behind.
        std::filesystem::remove(picture, ignored);
    }
    return error;
}

std::optional<std::filesystem::path> TemporaryPicture::PlayersFolder() {
    std::error_code error;
    // The players' folder is a per-user folder under the temporary directory when UserFolder gives
    // one; otherwise it is the temporary directory itself.
    const std::filesystem::path base = std::filesystem::temp_directory_path(error);
    if (error) return std::nullopt;
    return UserFolder(base, PlayersFolderPrefix).value_or(base);
}

std::unique_ptr<TemporaryPicture> TemporaryPicture::Create(bool isBitmap) {
    // A player ending meanwhile may remove the players' folder just made or found; it is made again.
    for (int attempt = 0; attempt < 3; ++attempt) {
        const auto parent = PlayersFolder();
        if (!parent) return nullptr;
        // Leftover folders with this prefix and lock file name are swept before the new folder is
        // made.
        RemoveStaleFolders(*parent, FolderPrefix, LockFileName);
        auto folder = CreatePrivateFolder(*parent, FolderPrefix);
        if (!folder) continue;
        FileLock lock = FileLock::CreateLocked(*folder / LockFileName);
        // Failing to take the lock removes the fresh folder and gives up, with no further attempt.
        if (!lock.Held()) {
            std::error_code error;
            std::filesystem::remove(*folder, error);
            return nullptr;
        }
        return std::unique_ptr<TemporaryPicture>(
            new TemporaryPicture(std::move(*folder), isBitmap, std::move(lock)));
    }
    return nullptr;
}

TemporaryPicture::TemporaryPicture(std::filesystem::path folder, bool isBitmap, FileLock lock)
    : Dir(std::move(folder)), PictureFile(Dir / (isBitmap ? "mosvik.bmp" : "mosvik.jpg")),
      Lock(std::move(lock)) {}

TemporaryPicture::~TemporaryPicture() {
    // The picture's removal at termination is cancelled first, then the picture is removed here.
    StopRemovingOnTermination(PictureFile);
    std::error_code ignored;
    std::filesystem::remove(PictureFile, ignored);
    // The lock file goes while it is still locked, so a sweep that finds the folder meanwhile
    // finds no lock file and leaves it alone. Where an open file cannot be removed (Windows), it
    // goes once the lock is released.
    std::filesystem::remove(Dir / LockFileName, ignored);
    Lock = FileLock();
    std::filesystem::remove(Dir / LockFileName, ignored);
    // Removing the folder succeeds only once it is empty; any error is ignored.
    std::filesystem::remove(Dir, ignored);
    // The players' folder goes with its last player; it stays while it holds anything.
    if (InPlayersFolder()) std::filesystem::remove(Dir.parent_path(), ignored);
}

bool TemporaryPicture::InPlayersFolder() const {
    // True when Dir's parent name starts with PlayersFolderPrefix, as it does for a per-user
    // players' folder.
    return Dir.parent_path().filename().string().rfind(PlayersFolderPrefix, 0) == 0;
}

bool TemporaryPicture::RemoveOnTermination() const {
    // An empty path is passed for the parent when Dir is not in a players' folder, so the parent
    // is not removed.
    return mosvik::RemoveOnTermination(PictureFile, Dir / LockFileName, Dir,
                                       InPlayersFolder() ? Dir.parent_path() : std::filesystem::path());
}

} // namespace mosvik
