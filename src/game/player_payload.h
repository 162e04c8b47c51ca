#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <system_error>

#include "files/file_access.h"
#include "raster/color.h"

namespace mosvik {

// A player file is the player stub, the picture file and a PlayerTrailer, back to back. Nothing
// marks the payload: the trailer is the last PlayerTrailerSize bytes and the picture the
// PictureSize bytes before it.
inline constexpr std::size_t PlayerTrailerSize = 280;
// The message field holds the text and its terminating zero byte.
inline constexpr std::size_t MessageFieldSize = 255;
inline constexpr std::size_t MaxMessageBytes = MessageFieldSize - 1;
// The picture is copied into a player file in pieces of this many bytes.
inline constexpr std::size_t PictureChunkSize = 1024;
// The highest zoom a player accepts from a trailer; the lowest is 1.
inline constexpr std::int32_t MaxTrailerZoom = 150;

// Appended to a proposed player file name: programs carry no suffix on Linux.
#ifdef _WIN32
inline constexpr std::string_view ExecutableSuffix = ".exe";
#else
inline constexpr std::string_view ExecutableSuffix = "";
#endif

// The record at the end of a player file: the sender's message and the settings the recipient
// plays with. Integers are little-endian two's complement.
struct PlayerTrailer {
    // UTF-8, line breaks as CR LF; Encode stores it as EncodeMessage does, Decode reads it back
    // through DecodeMessage.
    std::string Message;
    // 1 Beginner to 4 Advanced; one byte, read back as a signed number.
    std::int8_t Level = 1;
    // The length of the picture section in bytes.
    std::int32_t PictureSize = 0;
    // Non-zero when the picture is a Windows bitmap, 0 for a JPEG.
    std::int32_t PictureIsBitmap = 0;
    // 1 arrange in grid, 2 random scatter.
    std::int32_t Placement = 1;
    std::int32_t ZoomPercent = 100;
    Color BackgroundColor = 0;

    // Returns the 280 bytes of the record; unused message bytes and the reserved field are zero.
    std::array<std::uint8_t, PlayerTrailerSize> Encode() const;
    // Reads the fields as they lie, judging nothing; a message without a terminator takes the whole
    // field.
    static PlayerTrailer Decode(std::span<const std::uint8_t, PlayerTrailerSize> bytes);
};

// Returns the bytes the trailer's message field holds for message (UTF-8), terminator left out.
// A message whose every character the Windows-1252 code page holds is stored in it, one byte a
// character, so 254 characters fit. Any other message is stored as UTF-8, so nothing of it is
// replaced or lost; so is one whose Windows-1252 bytes would read back as different UTF-8 text.
// A message longer than the field is cut after its last whole character that fits, in whichever
// of the two forms keeps more of it.
std::string EncodeMessage(std::string_view message);
// Returns the message (UTF-8) held in a message field's bytes before the terminator: taken as it
// is when they are valid UTF-8, read as Windows-1252 otherwise (files of the first players).
std::string DecodeMessage(std::string_view field);
// Returns the bytes the whole of message would take in the field, however many that is: the
// measure the field's limit of MaxMessageBytes applies to.
std::size_t MessageFieldBytes(std::string_view message);

// Returns true when a picture named path is read as a Windows bitmap: its text from the last "."
// on is ".BMP" in any case. Every other name is read as a JPEG.
bool IsBitmapPicture(std::string_view path);

// Returns the player file name offered for a picture (UTF-8): the picture's path with its
// extension replaced by ExecutableSuffix, so /pictures/tiger.jpg offers /pictures/tiger here.
std::string ProposedPlayerName(std::string_view picturePath);

enum class BuildResult {
    Built,
    // The stub is missing or unreadable.
    StubUnreadable,
    // The picture is missing, unreadable, or too large for the trailer's size field.
    PictureUnreadable,
    // No new file can be made in the target's folder (missing folder, no access).
    CannotCreate,
    // Writing or replacing the target failed (full disk, size limit, a folder of that name).
    WriteFailed,
};

// Writes a player file: a copy of stub, the picture copied in PictureChunkSize pieces, and
// settings as trailer with PictureSize and PictureIsBitmap set from the picture. Stub and picture
// must be regular files (a FIFO fails at once). Everything goes to a FileReplacement that replaces
// target only once it is complete, so on any failure, or when the process dies meanwhile, no file
// is added and an existing target is untouched. A symbolic link is followed to the file it names.
// The new file is executable: mode 0755 less the umask, whatever the mode of the file it replaces.
// For CannotCreate and WriteFailed, reason (when given) receives the system's reason.
BuildResult BuildPlayerFile(const std::filesystem::path& stub, const std::filesystem::path& picture,
                            const PlayerTrailer& settings, const std::filesystem::path& target,
                            std::error_code* reason = nullptr);

// Returns errno as the reason a write through a stream just failed; an input/output error when the
// stream left errno unset.
std::error_code LastWriteError();

// Returns true when path could be created as a new file; the file is removed again at once. False
// when something of that name exists or its folder does not let a file be made there.
bool CanCreateNewFile(const std::filesystem::path& path);
// Returns true when a file could be written at path now, whether or not one is there: a new file is
// begun in its folder as the builders begin one and discarded, leaving nothing behind. False when
// the folder is missing, is no folder or lets no file be made there (also for root, such as on a
// read-only file system).
bool CanWriteFile(const std::filesystem::path& path);

enum class PayloadError {
    None,
    // The player file cannot be opened for reading.
    CannotOpen,
    // No complete payload: too short, a size or zoom out of range, a message without terminator,
    // or the file changed while it was read.
    Corrupted,
    // The picture file cannot be written.
    CannotCreate,
};

// What a player finds at the end of its own file.
struct PlayerPayload {
    PayloadError Error = PayloadError::None;
    // Valid only without Error; Level, Placement, PictureIsBitmap and BackgroundColor as they lie.
    PlayerTrailer Trailer;
    // Where the picture section starts, in bytes from the beginning of the file.
    std::uint64_t PictureOffset = 0;
};

// Checks the last bytes of a file fileLength bytes long as a trailer: nothing when fewer than
// PlayerTrailerSize bytes are given, or PictureSize is not between 1 and fileLength - 280, or the
// zoom is outside 1 to MaxTrailerZoom, or the message has no terminator. Only the last
// PlayerTrailerSize bytes of tail are read.
std::optional<PlayerTrailer> ParsePlayerTrailer(std::span<const std::uint8_t> tail, std::uint64_t fileLength);

// Reads and checks the trailer at the end of a player file.
PlayerPayload ReadPlayerPayload(const std::filesystem::path& playerFile);

// Copies the picture section of a player file, as ReadPlayerPayload found it, to a new file
// picture (which must not exist). CannotOpen or Corrupted when the player file cannot be read
// again as found, CannotCreate when picture cannot be written; no picture file is left then.
PayloadError ExtractPicture(const std::filesystem::path& playerFile, const PlayerPayload& payload,
                            const std::filesystem::path& picture);

// The player's picture file, "mosvik.bmp" or "mosvik.jpg", in a fresh folder of its own that only
// the user can enter, inside the players' folder (see PlayersFolder). The folder also holds a lock
// file that stays locked while the object lives, so a player killed before it could clean up leaves
// a folder that the next player's Create knows to be stale. The file (once written), the lock file
// and the folder go with the object, and the players' folder too when nothing else is left in it.
class TemporaryPicture {
  public:
    // The folder's name: this prefix, then PrivateFolderNameChars letters and digits.
    static constexpr std::string_view FolderPrefix = "mosvik-";
    static constexpr std::string_view LockFileName = "mosvik.lock";
    // The players' folder's name: this prefix, then the user's number (POSIX).
    static constexpr std::string_view PlayersFolderPrefix = "mosvik-players-";

    // The folder the players' folders are made in: on POSIX a folder of the user's own in the
    // system's temporary folder, made when missing, so that what other users leave in the
    // temporary folder is never looked at; the temporary folder itself where that folder is
    // someone else's, a link or open to others, and on Windows, where the temporary folder is the
    // user's own. Nothing when there is no temporary folder.
    static std::optional<std::filesystem::path> PlayersFolder();

    // First removes the folders that ended players left in the players' folder (see
    // RemoveStaleFolders; a running player's folder stays), then makes the folder and takes its
    // lock; nothing when that cannot be done.
    static std::unique_ptr<TemporaryPicture> Create(bool isBitmap);
    ~TemporaryPicture();
    TemporaryPicture(const TemporaryPicture&) = delete;
    TemporaryPicture& operator=(const TemporaryPicture&) = delete;

    const std::filesystem::path& File() const { return PictureFile; }
    const std::filesystem::path& Folder() const { return Dir; }

    // Makes SIGTERM, SIGHUP and SIGINT remove the file and the folder before the process ends as
    // the signal would end it. One picture at a time is guarded; the destructor stops guarding it.
    // False when the paths are too long to keep for the signal handler (or on Windows).
    bool RemoveOnTermination() const;

  private:
    TemporaryPicture(std::filesystem::path folder, bool isBitmap, FileLock lock);
    // False where the folder lies in the temporary folder itself (see PlayersFolder).
    bool InPlayersFolder() const;
    std::filesystem::path Dir;
    std::filesystem::path PictureFile;
    FileLock Lock;
};

} // namespace mosvik
