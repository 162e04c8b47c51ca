#include "game/saved_game.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <system_error>
#include <unordered_map>

#include "game/game.h"
#include "game/message_text.h"
#include "game/settings.h"
#include "raster/file_access.h"

namespace mosvik {

namespace {

constexpr char Magic[6] = {'M', 'Z', 'K', '5', '0', '\0'};
constexpr std::size_t PathOffset = 6, PathField = 255, LevelOffset = 261, ElapsedOffset = 264,
                      ZoomOffset = 270;

const char* const CannotSave = "Unable to save to %s.";
const char* const CannotWrite = "Unable to write to %s.";
const char* const PathTooLong = "Unable to save to %s because the picture's path is longer than 254 bytes.";
const char* const CannotOpen = "Unable to open %s.";
const char* const NotOurs = "File %s is not a Mosvik 5.0 file.";
const char* const Corrupted = "File %s may be corrupted.";

void Put16(std::string& bytes, std::size_t at, std::uint16_t value) {
    bytes[at] = char(value & 0xFF);
    bytes[at + 1] = char(value >> 8);
}

void Put32(std::string& bytes, std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i)
        bytes[at + std::size_t(i)] = char((value >> (8 * i)) & 0xFF);
}

std::uint16_t Get16(const unsigned char* bytes) {
    return std::uint16_t(bytes[0] | (bytes[1] << 8));
}

std::uint32_t Get32(const unsigned char* bytes) {
    return std::uint32_t(bytes[0]) | (std::uint32_t(bytes[1]) << 8) | (std::uint32_t(bytes[2]) << 16) |
           (std::uint32_t(bytes[3]) << 24);
}

std::uint16_t SideFlags(const Piece& p) {
    return std::uint16_t(p.TopKnob << 7 | p.LeftKnob << 6 | p.RightKnob << 5 | p.BottomKnob << 4 |
                         p.TopFlat << 3 | p.LeftFlat << 2 | p.RightFlat << 1 | int(p.BottomFlat));
}

std::string Record(const Piece& p) {
    std::string record(PieceRecordSize, '\0');
    Put16(record, 0, std::uint16_t(p.Bounds.Left));
    Put16(record, 2, std::uint16_t(p.Bounds.Top));
    Put16(record, 4, std::uint16_t(p.Bounds.Right));
    Put16(record, 6, std::uint16_t(p.Bounds.Bottom));
    Put16(record, 8, std::uint16_t(p.SourceX));
    Put16(record, 10, std::uint16_t(p.SourceY));
    Put16(record, 12, SideFlags(p));
    Put16(record, 14, std::uint16_t(p.Column));
    Put16(record, 16, std::uint16_t(p.Row));
    Put16(record, 18, std::uint16_t(p.Group));
    Put16(record, 20, p.Screen);
    return record;
}

// A piece from its record; Right and Bottom are ignored and the outline is not built yet.
std::unique_ptr<Piece> PieceOf(const unsigned char* r, int pieceSize) {
    auto p =
        std::make_unique<Piece>(std::int16_t(Get16(r)), std::int16_t(Get16(r + 2)), pieceSize, pieceSize);
    p->SourceX = std::int16_t(Get16(r + 8));
    p->SourceY = std::int16_t(Get16(r + 10));
    const std::uint16_t flags = Get16(r + 12);
    p->TopKnob = flags & 0x80;
    p->LeftKnob = flags & 0x40;
    p->RightKnob = flags & 0x20;
    p->BottomKnob = flags & 0x10;
    p->TopFlat = flags & 0x08;
    p->LeftFlat = flags & 0x04;
    p->RightFlat = flags & 0x02;
    p->BottomFlat = flags & 0x01;
    p->Column = std::int16_t(Get16(r + 14));
    p->Row = std::int16_t(Get16(r + 16));
    p->Group = std::int16_t(Get16(r + 18));
    p->Screen = std::uint8_t(r[20]);
    return p;
}

// A group of real pieces lies on one screen and spans at most the cut grid. Anything else comes
// from a damaged file, and a group spanning the whole 16-bit range would make picking it up
// allocate gigabytes; such a file is refused as corrupted.
bool PlausibleGroups(const PieceList& pieces, const Game& game) {
    struct Extent {
        Rect Box;
        std::uint8_t Screen;
    };
    std::unordered_map<std::int16_t, Extent> groups;
    for (const auto& p : pieces) {
        if (p->Screen > 1) return false;
        auto [it, added] = groups.try_emplace(p->Group, Extent{p->Bounds, p->Screen});
        if (added) continue;
        Extent& e = it->second;
        if (e.Screen != p->Screen) return false;
        e.Box = {std::min(e.Box.Left, p->Bounds.Left), std::min(e.Box.Top, p->Bounds.Top),
                 std::max(e.Box.Right, p->Bounds.Right), std::max(e.Box.Bottom, p->Bounds.Bottom)};
    }
    const long long maxWidth = (long long)game.Columns * game.PieceSize,
                    maxHeight = (long long)game.Rows * game.PieceSize;
    return std::all_of(groups.begin(), groups.end(), [&](const auto& g) {
        return g.second.Box.Width() <= maxWidth && g.second.Box.Height() <= maxHeight;
    });
}

// Moves every group that sticks out past the right or bottom edge of the play area back inside;
// groups past the left or top edge stay where they are.
void BringGroupsBack(PieceList& pieces, int width, int height) {
    std::unordered_map<std::int16_t, std::vector<Piece*>> groups;
    for (const auto& p : pieces)
        groups[p->Group].push_back(p.get());
    for (const auto& p : pieces) {
        const Rect box = p->Bounds;
        if (box.Right > width) {
            const int d = std::int16_t(box.Right - width);
            for (Piece* q : groups[p->Group])
                q->Bounds = q->Bounds.Translated(-d, 0);
        }
        if (box.Bottom > height) {
            const int d = std::int16_t(box.Bottom - height);
            for (Piece* q : groups[p->Group])
                q->Bounds = q->Bounds.Translated(0, -d);
        }
    }
}

} // namespace

bool WriteGameFile(const Game& game, const std::filesystem::path& path, const std::string& picturePath,
                   std::uint32_t elapsedSeconds, Host& host) {
    const std::string shown = PathText(path);
    if (picturePath.size() > MaxSavedPicturePath) {
        host.Ask(FormatMessage(PathTooLong, shown), Icon::Error, Buttons::Ok);
        return false;
    }
    std::string bytes(GameHeaderSize, '\0');
    std::memcpy(bytes.data(), Magic, sizeof Magic);
    std::memcpy(bytes.data() + PathOffset, picturePath.data(), picturePath.size());
    bytes[LevelOffset] = char(game.Level & 0xFF);
    Put32(bytes, ElapsedOffset, elapsedSeconds);
    Put16(bytes, ZoomOffset, std::uint16_t(game.ZoomPercent));
    if (game.Pieces)
        for (const auto& p : *game.Pieces)
            bytes += Record(*p);

    switch (ReplaceFile(path, bytes)) {
    case ReplaceResult::Replaced:
        return true;
    case ReplaceResult::CannotCreate:
        host.Ask(FormatMessage(CannotSave, shown), Icon::Error, Buttons::Ok);
        return false;
    case ReplaceResult::CannotWrite:
        host.Ask(FormatMessage(CannotWrite, shown), Icon::Error, Buttons::Ok);
        return false;
    }
    return false;
}

GameFileRead ReadGameFile(Game& game, const std::filesystem::path& path, Host& host) {
    GameFileRead result;
    const std::string shown = PathText(path);
    auto report = [&](const char* message, const std::string& name) {
        host.Ask(FormatMessage(message, name), Icon::Error, Buttons::Ok);
    };

    // Only a regular file is read: a pipe or a device could block the game forever.
    std::error_code error;
    const RegularFile file = OpenRegularFile(path);
    if (!file.Stream) {
        report(CannotOpen, shown);
        return result;
    }
    std::FILE* in = file.Stream.get();
    unsigned char header[GameHeaderSize];
    if (std::fread(header, 1, GameHeaderSize, in) < GameHeaderSize) {
        report(CannotOpen, shown);
        return result;
    }
    if (std::memcmp(header, Magic, sizeof Magic) != 0) {
        report(NotOurs, shown);
        return result;
    }
    const auto* pathField = reinterpret_cast<const char*>(header + PathOffset);
    const void* end = std::memchr(pathField, '\0', PathField);
    int zoom = std::int16_t(Get16(header + ZoomOffset));
    if (zoom == 0) zoom = 100;
    // A path without its NUL or a zoom the game never writes: damaged, refused while the game on
    // screen is still untouched.
    if (!end || zoom < 1 || zoom > MaxSavedZoom) {
        report(Corrupted, shown);
        return result;
    }
    const std::string picturePath(pathField, static_cast<const char*>(end));
    const std::uint32_t elapsed = Get32(header + ElapsedOffset);

    game.SetLevel(std::int8_t(header[LevelOffset]));
    game.SetZoom(zoom);
    result.GameDiscarded = true;

    const std::filesystem::path picture = std::filesystem::u8path(picturePath);
    if (std::filesystem::exists(picture, error) && !std::filesystem::is_regular_file(picture, error)) {
        // The picture loader would open a pipe or a device and wait for it; fail as it fails.
        game.ShowScreen(0);
        game.ResetToNoGame();
        report(CannotOpen, picturePath);
        game.ForgetImageFileName();
        return result;
    }
    if (!game.LoadPicture(picturePath, false) || !game.Picture) return result;
    if (!game.FitGrid()) {
        game.DropPicture(); // the thumbnail goes with the picture
        return result;
    }

    game.RecreateBuffers(game.PlayWidth, game.PlayHeight);
    const int count = game.Columns * game.Rows;
    const int k = game.KnobSize, size = game.PieceSize;
    const Rect inner{k, k, size - k, size - k};
    host.ProgressBegin(count);
    PieceList pieces;
    OutlineShapes shapes;
    bool damaged = false;
    // Leaves no picture and no pieces, the play area empty and the progress window closed.
    auto discardLoaded = [&] {
        game.ResetToNoGame();
        return result;
    };
    try {
        int position = 0;
        unsigned char record[PieceRecordSize];
        for (int i = 0; i < count && !damaged; ++i) {
            if (position < i + 1) host.ProgressSet(position = i + 1);
            if (std::fread(record, 1, PieceRecordSize, in) < PieceRecordSize) {
                damaged = true;
                break;
            }
            auto piece = PieceOf(record, size);
            piece->BuildOutline(inner, game.Picture.get(), game.Level, game.RightMargin, game.BottomMargin,
                                &shapes, Piece::Bevel::Later);
            pieces.push_back(std::move(piece));
        }
        if (!damaged) shapes.BakeBevels(*game.Picture);
        if (!damaged) damaged = !PlausibleGroups(pieces, game);
    } catch (const std::exception&) {
        // A strip that cannot be loaded or memory that runs out: the same end as a failed cut.
        host.Ask("Cannot create puzzle.", Icon::Error, Buttons::Ok);
        return discardLoaded();
    }
    if (damaged) {
        report(Corrupted, shown);
        return discardLoaded();
    }
    host.ProgressEnd();

    BringGroupsBack(pieces, game.PlayBuffer->Width(), game.PlayBuffer->Height());
    game.RestorePieces(std::move(pieces));
    result.PicturePath = picturePath;
    result.ElapsedSeconds = elapsed;
    result.GameDiscarded = false;
    return result;
}

bool LoadGameFile(Game& game, const std::filesystem::path& path, Host& host, Settings& settings) {
    game.SetGameFileName(PathText(path));
    GameFileRead read = ReadGameFile(game, path, host);
    if (read.PicturePath) {
        settings.AddRecentGame(1, PathText(path));
        game.RestoreClock(read.ElapsedSeconds);
    } else {
        if (read.GameDiscarded) game.ForgetImageFileName();
        // The timer runs again whatever the file did; a game that is over ignores it.
        game.EnableClock();
    }
    return read.PicturePath.has_value();
}

bool SaveGameAs(Game& game, const std::filesystem::path& path, Host& host, Settings& settings) {
    const bool written =
        WriteGameFile(game, path, game.ImageFileName.value_or(std::string()), game.PlayedSeconds(), host);
    if (written) settings.AddRecentGame(1, PathText(path));
    game.SetGameFileName(PathText(path));
    return written;
}

bool ConfirmDiscard(const Game& game, Host& host, const std::function<void()>& saveGame) {
    if (game.GameOver) return true;
    switch (host.Ask("Do you want to save the game?", Icon::Question, Buttons::YesNoCancel)) {
    case Answer::Cancel:
        return false;
    case Answer::Yes:
        saveGame();
        return true;
    default:
        return true;
    }
}

} // namespace mosvik
