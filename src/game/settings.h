#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mosvik {

class Game;

// The five MIDI files shipped in the program folder, in playlist order; used when no playlist is
// stored.
inline constexpr std::array<std::string_view, 5> DefaultMusicFiles = {
    "mosvik1.mid", "mosvik2.mid", "mosvik3.mid", "mosvik4.mid", "mosvik5.mid"};
// Returns the default playlist as full paths in programFolder.
std::vector<std::string> DefaultPlaylist(const std::filesystem::path& programFolder);

// What "Send jigsaw to friend" writes: a web page, or a player program.
enum class SentPuzzleKind : std::uint32_t { WebPage = 1, Program = 2 };
// The name of the program's own DWORD value that keeps the kind last sent. It lies in the
// settings key but takes no part in LoadSettings: it never causes a reset.
inline constexpr std::string_view SentPuzzleKindValue = "SendKind";

// How a default track is stored in the playlist: this prefix and the track's file name. Every copy
// of the program reads it as that file in its own folder, so a playlist saved by one copy plays in
// another, and in the same one after its folder moved. No full path starts with it.
inline constexpr std::string_view DefaultTrackMarker = "default:";
// Returns the stored form of a playlist entry: DefaultTrackMarker + name for a default track in
// programFolder, any other entry as it is.
std::string StoredTrack(const std::string& entry, const std::filesystem::path& programFolder);
// Returns the entry a stored playlist value stands for: a default track marked as above becomes
// its full path in programFolder (a name that is no default track too, so nothing is lost); any
// other value is returned as it is.
std::string ResolvedTrack(const std::string& stored, const std::filesystem::path& programFolder);

// The settings key ("Software\Corvane\Mosvik"): named values that are either a DWORD or a string,
// and a value of the other type is told apart from a missing one.
class SettingsStore {
  public:
    enum class Status { Ok, Missing, WrongType };
    template <typename T> struct Read {
        Status State = Status::Missing;
        T Value{};
    };

    virtual ~SettingsStore() = default;
    // Opens (creating when needed) the key; false when it cannot be used, and reads and writes
    // must then not be made.
    virtual bool Open() = 0;
    virtual Read<std::uint32_t> ReadDWord(std::string_view name) = 0;
    // A string value (plain or expandable).
    virtual Read<std::string> ReadString(std::string_view name) = 0;
    virtual void WriteDWord(std::string_view name, std::uint32_t value) = 0;
    virtual void WriteString(std::string_view name, std::string_view value) = 0;
    // Puts what was written into lasting storage now (before the program ends abruptly).
    virtual void Flush() {}
};

// SettingsStore over QSettings("Corvane", "Mosvik") in the native format. Where that format keeps
// value types (the Windows registry) a DWORD is an integer value and a string a text value. Where
// it keeps only text (the ".conf" file elsewhere) each value lives in a group named after its type,
// "DWORD/Level" or "String/MRUL0", so a DWORD read finds a string of the same name as WrongType.
class QSettingsStore : public SettingsStore {
  public:
    QSettingsStore();
    // Uses an ".ini" file instead of the user's settings (with typed groups as above).
    explicit QSettingsStore(const std::filesystem::path& iniFile);
    ~QSettingsStore() override;

    bool Open() override;
    Read<std::uint32_t> ReadDWord(std::string_view name) override;
    Read<std::string> ReadString(std::string_view name) override;
    void WriteDWord(std::string_view name, std::uint32_t value) override;
    void WriteString(std::string_view name, std::string_view value) override;
    void Flush() override;

  private:
    struct Impl;
    std::unique_ptr<Impl> Data;
};

// A recent-file list: at most four non-empty, pairwise different (case-sensitive) paths, most
// recent first.
class RecentList {
  public:
    static constexpr int Capacity = 4;
    // Puts path at 1-based position (1 = front; a position past the end appends), taking out an
    // equal entry first and dropping the oldest when the list was full. An empty path does nothing.
    void Add(int position, const std::string& path);
    const std::vector<std::string>& Entries() const { return Items; }
    void Clear() { Items.clear(); }

  private:
    std::vector<std::string> Items;
};

// One item of the Reopen menu, as the window builds it.
struct ReopenItem {
    enum class Kind { Picture, Separator, Game };
    Kind Type;
    std::string Caption; // "&1 path" ... "&4 path" for pictures, "&5 path" ... "&8 path" for games, "-"
    int Tag;             // the entry index (0 to 3) the item opens; -1 for the separator
};

// Everything the settings key holds besides the fields of Game (Level, Placement,
// BackgroundColor): the full-screen flag, the recent lists and the playlist.
class Settings {
  public:
    explicit Settings(SettingsStore& store) : Store(store) {}

    bool FullScreen = false;
    RecentList RecentPictures;
    RecentList RecentGames;
    // Full paths, default tracks in the folder of the copy that runs.
    std::vector<std::string> Playlist;
    // The player ticked "Do not show this again" on the zoom-out notice (the DWORD
    // "HideZoomOutNotice", read apart from the values above: missing or mistyped, it reads as 0).
    bool HideZoomOutNotice = false;

    // Turns the zoom-out notice off and writes "HideZoomOutNotice" at once.
    void TurnOffZoomOutNotice();

    // Adds a picture or saved game to its recent list and writes the four values "MRUL" + k
    // (or "MRULGame" + k) at once.
    void AddRecentPicture(int position, const std::string& path);
    void AddRecentGame(int position, const std::string& path);

    // The items under Reopen: pictures numbered 1 to 4, then, once a game entry exists, a
    // separator and the games numbered 5 to 8.
    std::vector<ReopenItem> ReopenMenu() const;
    // Reopen stays disabled until the first entry of either list exists.
    bool ReopenEnabled() const { return ReopenWasEnabled; }

    SettingsStore& Store;
    // Called after either recent list changed; empty means nobody shows them.
    std::function<void()> RecentListsChanged;

  private:
    bool ReopenWasEnabled = false;
    void WriteList(const RecentList& list, std::string_view prefix);
};

// Reads the kind last sent; fallback when the key cannot be opened or the value is missing, of the
// other type or neither kind.
SentPuzzleKind ReadSentPuzzleKind(SettingsStore& store, SentPuzzleKind fallback);
// Keeps kind as the kind last sent; nothing when the key cannot be opened.
void WriteSentPuzzleKind(SettingsStore& store, SentPuzzleKind kind);

// Reads the settings at start-up into game (Level through SetLevel, Placement, BackgroundColor)
// and settings, in the stored order; a missing or mistyped value resets everything to the reset
// values (random placement, colour 0x808000, empty recent lists, the default playlist). Default
// tracks are found in programFolder (ResolvedTrack). When the key cannot be opened, everything
// keeps its current value.
void LoadSettings(Game& game, Settings& settings, const std::filesystem::path& programFolder);
// Writes FullScreen, Level, Placement, Color, NumOfMusic and the playlist, the default tracks of
// programFolder as markers (StoredTrack); not the recent lists, which are written whenever they
// change.
void SaveSettings(const Game& game, const Settings& settings, const std::filesystem::path& programFolder);

// Which items of the Options and Level menus carry a tick after LoadSettings.
struct SettingsTicks {
    bool FullScreen = false;
    int Level = 1;              // 1 Beginner ... 4 Advanced
    bool ArrangeInGrid = false; // Placement 1
    bool Random = false;        // Placement 2
};
SettingsTicks TicksFor(const Game& game, const Settings& settings);

} // namespace mosvik
