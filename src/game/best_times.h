#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "game/profile_file.h"

namespace mosvik {

class Game;
class Host;

// The longest stored value ReadEntry looks at, in bytes; FormatEntry shortens names so that the
// whole entry fits (a longer one would lose its time when read back).
inline constexpr std::size_t MaxEntryChars = 98;

struct GridSize {
    int Rows = 0;
    int Columns = 0;
};

// Reads rows from the first two characters and columns from the two characters after the first
// "x" and any non-digits following it; a number that is missing reads as 0.
GridSize ParseSize(std::string_view text);
// Formats seconds as "%02d:%02d:%02d" (hours not limited); negative seconds count as 0.
std::string FormatTime(std::int32_t seconds);
// Reads "h:m:s" back into seconds (saturating at the largest int32); fields that are missing or
// not decimal read as 0.
std::int32_t ParseTime(std::string_view text);
// Returns the stored form "RR~CC (N pieces)~name~seconds". CR, LF, TAB and other control
// characters in the name become spaces (a line break would split the ".ini" line, a TAB the shown
// columns), and the name is shortened at a character boundary so the entry fits MaxEntryChars.
std::string FormatEntry(int rows, int columns, std::string_view name, std::int32_t seconds);
// Returns the shortened form the dialog's OK button writes: "RR~CC~name~seconds", name cleaned as above.
std::string FormatShortEntry(int rows, int columns, std::string_view name, std::int32_t seconds);

// Reads a size typed over a row's size text in the best-times dialog: rows, "x", columns (each 1
// to 99, one or two digits, spaces around them allowed), optionally followed by a text in
// parentheses such as "(40 pieces)". Returns the size text the dialog shows for that grid,
// "RR x CC (N pieces)", or nothing when the text reads as no grid.
std::optional<std::string> EditedSizeText(std::string_view typed);

// One line of the best-times dialog: "RR x CC (N pieces)", the name, and "hh:mm:ss".
struct BestTimeRow {
    std::string Size;
    std::string Name;
    std::string Time;
    // Where the row was read from: its key and the stored value as read (at most MaxEntryChars
    // bytes). Key is -1 for a row that comes from no stored entry.
    int Key = -1;
    std::string Stored;
};

// The best-times table of one picture: the section named by the picture path in the ".ini" file
// chosen by the first character of the picture's file name. Nothing is cached between calls. A
// missing or unreadable file or section reads as an empty table; writes say whether they were kept.
class BestTimesTable {
  public:
    // A table in the ".ini" files on disk.
    BestTimesTable() = default;
    // A table in the files of store, which must outlive the table.
    explicit BestTimesTable(ProfileStore& store) : Storage(&store) {}

    // Names the table: scoresFolder/"Scores" + first character of the file name + ".ini", and the
    // picture path as the section. Without a picture the table is empty and never written.
    void SetTable(const std::filesystem::path& scoresFolder, const std::optional<std::string>& picturePath);

    // Returns entry index in display form ("RR x CC (N pieces)\tname\thh:mm:ss"), or nothing when
    // the table ends there (missing key or a value shorter than 4 characters).
    std::optional<std::string> ReadEntry(int index) const;
    // True when no entry of the grid exists, its time is 0, or it is slower than seconds.
    bool IsBestTime(int columns, int rows, std::int32_t seconds) const;
    // Writes the entry if it is a best time: over the grid's entry, or into the first empty key.
    // The store's lock is held from reading the file to replacing it, so two programs recording at
    // once both keep their entries. False when a best time could not be kept: the lock could not be
    // taken, the file could not be read or replaced, or it would grow past MaxProfileFileSize (the
    // file is then left as it was).
    bool RecordTime(int columns, int rows, std::string_view name, std::int32_t seconds) const;

    // The table as the dialog lists it, in key order, up to its end.
    std::vector<BestTimeRow> Rows() const;
    // The dialog's OK button: unless rows is empty, writes rows in the given order, keys from "0",
    // in the short form, and after them every entry of the section that the rows do not stand
    // for, unchanged, so nothing is removed that was not shown: entries past a gap in the keys,
    // and entries recorded or changed since the rows were read (a row whose entry changed gives
    // way to the entry as it is now). A row whose size reads as 0 rows or 0 columns is dropped
    // without leaving a gap. Keys that name no entry stay as they are; values too short to be
    // entries go. Holds the store's lock from reading to replacing, as RecordTime does.
    // False when the lock could not be taken or the file could not be read or replaced (it is
    // then left as it was).
    bool Rewrite(const std::vector<BestTimeRow>& rows) const;

    const std::optional<std::string>& SectionName() const { return Section; }
    const std::filesystem::path& IniFileName() const { return File; }
    ProfileStore& Store() const { return *Storage; }

  private:
    ProfileStore* Storage = &DiskProfileStore();
    std::optional<std::string> Section;
    std::filesystem::path File;
};

// The file in a scores folder that lists, one a line, the folders whose tables were carried over.
inline constexpr std::string_view CarriedOverList = "carried-over.txt";

// Carries the tables an older copy of the program kept in oldFolder ("Scores" beside the program)
// into scoresFolder, once for each old folder: a file that scoresFolder does not hold yet is copied
// whole; into one it holds, every entry of the old file is recorded as RecordTime records a best
// time, so the faster time of each grid stays. oldFolder is only read (it may be read-only, and every
// user of that copy carries it over for themselves). scoresFolder is created when needed. A carry-over
// that could not finish (a lock not taken, a file not read or written) is not listed in
// CarriedOverList and is tried again the next time; true when nothing is left to carry over.
bool CarryOverScores(const std::filesystem::path& oldFolder, const std::filesystem::path& scoresFolder);

// What the solved-puzzle routine did, so the window knows whether to show the table.
enum class SolvedOutcome {
    Congratulated, // not a best time: the congratulation was shown
    Recorded,      // a best time was recorded: show the best-times dialog of ImageFileName
    NameCancelled, // a best time, but the player cancelled the name box: nothing recorded or shown
    NotKept,       // a best time whose file could not be written: reported, nothing else to show
};

// A puzzle just solved, as its best time is judged: the picture that names the table, the grid, and
// the seconds the stopped clock shows.
struct SolvedPuzzle {
    std::optional<std::string> PicturePath;
    int Columns = 0;
    int Rows = 0;
    std::int32_t Seconds = 0;
};

// Returns the solved puzzle of a game whose clock has stopped.
SolvedPuzzle SolvedPuzzleOf(const Game& game);

// Shows the input box captioned "Mosvik" with the prompt and initial text; nothing on cancel.
using NameBox = std::function<std::optional<std::string>(std::string_view prompt, std::string_view initial)>;

// The best-time part of PuzzleSolved, run after the clock was stopped: asks for a name when it beats the
// picture's table (offering lastPlayerName, which it updates) and records it, or congratulates through host.
// A best time that cannot be kept is reported through host ("Unable to save the best time to %s." with the
// table's file) and ends as NotKept.
SolvedOutcome RecordSolvedGame(const SolvedPuzzle& solved, Host& host,
                               const std::filesystem::path& scoresFolder, std::string& lastPlayerName,
                               const NameBox& askName);

} // namespace mosvik
