/*
 * Keeps the best solving time for each grid size and picture in ini-style profile files. There is
 * one file per first character of the picture's file name and one section per picture path.
 * Entries sit under keys 0, 1, 2… as rows~columns~name~seconds text; DisplayForm turns that into a
 * tab-separated display line, SplitDisplay turns that into a BestTimeRow, and every list ends at
 * the first missing or too short key. Readers take a Snapshot of the section, while writers take
 * the store's lock on the file, reread it and replace it whole. CarryOverScores merges an older
 * scores folder once, noting finished folders in a list file.
 */
#include "game/best_times.h"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <map>
#include <set>
#include <system_error>

#include "files/file_access.h"
#include "game/game.h"
#include "game/message_text.h"
#include "game/profile_file.h"

namespace mosvik {

namespace {

// Upper bound for every parsed time, so totals fit the int32 seconds the tables hold.
constexpr std::int32_t MaxSeconds = std::numeric_limits<std::int32_t>::max();

// The decimal number in at most the first two characters, as atoi reads it (leading spaces, a sign).
int TwoDigitNumber(std::string_view text) {
    // Only the first two characters count: " 4x 5" gives 4, "123" gives 12, and text without a
    // number gives 0.
    text = text.substr(0, 2);
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ')
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    int value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        value = value * 10 + (text[i] - '0');
    return negative ? -value : value;
}

// A non-negative decimal number after optional spaces, saturating; anything else reads as 0.
std::int64_t Decimal(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ')
        ++i;
    std::int64_t value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        value = std::min<std::int64_t>(value * 10 + (text[i] - '0'), MaxSeconds);
    return value;
}

std::string Printf2(int value) {
    char text[16];
    // Right-aligned to width two (5 becomes " 5"), the padding stored entries and ParseSize use;
    // larger values just widen.
    std::snprintf(text, sizeof text, "%2d", value);
    return text;
}

// The grid as the Pieces column shows it; ParseSize reads it back, so a translation keeps the "x".
std::string SizeText(GridSize size) {
    return FormatMessage(
        Translate(QT_TRANSLATE_NOOP("mosvik::Messages", "%s x %s (%s pieces)")),
        {Printf2(size.Rows), Printf2(size.Columns), std::to_string(size.Rows * size.Columns)});
}

std::string CleanName(std::string_view name) {
    std::string clean(name);
    std::replace_if(
        clean.begin(), clean.end(), [](char c) { return (unsigned char)c < 0x20 || c == 0x7F; }, ' ');
    return clean;
}

// Joins head, the cleaned name and tail, shortening the name at a UTF-8 character boundary so
// the whole stays within MaxEntryChars.
std::string FitName(const std::string& head, std::string_view name, const std::string& tail) {
    std::string clean = CleanName(name);
    // Room left for the name; zero when head and tail already fill MaxEntryChars.
    std::size_t room =
        MaxEntryChars > head.size() + tail.size() ? MaxEntryChars - head.size() - tail.size() : 0;
    if (clean.size() > room) {
        std::size_t cut = room;
        // clean[cut] is the first byte dropped; while it continues a multi-byte character, step
        // back so that character goes whole, e.g. room 5 with "abcdÅ" (Å is two bytes) keeps
        // "abcd".
        while (cut > 0 && (static_cast<unsigned char>(clean[cut]) & 0xC0) == 0x80)
            --cut;
        clean.resize(cut);
    }
    return head + clean + tail;
}

// Turns a stored value into the display form; nothing when it is too short to be an entry.
std::optional<std::string> DisplayForm(std::string s) {
    // Fewer than four characters, the "0" Stored gives for a missing key included, cannot hold a
    // size and a time, and this ends every scan over the entries.
    if (s.size() < 4) return std::nullopt;
    // A one-digit row count stored without padding ("4~5~Ann~75") gets a leading space, so the
    // rows take two characters as Printf2 writes them.
    if (s[1] == '~') s.insert(0, " ");
    const std::size_t first = s.find('~');
    if (first != std::string::npos) {
        // The first '~' separates rows from columns and the second comes before the name; after
        // these two replacements, the last '~' left is the one before the seconds.
        s[first] = 'x';
        if (std::size_t second = s.find('~', first + 1); second != std::string::npos) s[second] = '\t';
    }
    // E.g. " 4x 5 (20 pieces)\tAnn~123" becomes " 4x 5 (20 pieces)\tAnn\t00:02:03".
    if (std::size_t last = s.rfind('~'); last != std::string::npos) {
        s[last] = '\t';
        auto seconds = std::int32_t(Decimal(std::string_view(s).substr(last + 1)));
        s.resize(last + 1);
        s += FormatTime(seconds);
    } else {
        // No separator before a time is left, so the whole entry collapses to a zero time.
        s = FormatTime(0);
    }
    if (first != std::string::npos) {
        // The size part is rebuilt from the parsed numbers, so the short form gains its piece
        // count: " 4x5\tAnn\t00:01:15" becomes " 4 x  5 (20 pieces)\tAnn\t00:01:15".
        GridSize size = ParseSize(s);
        std::size_t tab = s.find('\t');
        std::string rest = tab == std::string::npos ? std::string() : s.substr(tab);
        s = s.substr(0, std::min(first, s.size())) + " x " + Printf2(size.Columns) + " (" +
            std::to_string(size.Rows * size.Columns) + " pieces)" + rest;
    }
    return s;
}

BestTimeRow SplitDisplay(const std::string& display) {
    BestTimeRow row;
    // The size text is rebuilt, translated, from the parsed grid rather than copied from the
    // display line.
    row.Size = SizeText(ParseSize(display));
    std::size_t firstTab = display.find('\t'), lastTab = display.rfind('\t');
    if (firstTab == std::string::npos) {
        row.Time = display;
    } else {
        // The name lies between the first and last tab; with only one tab it is empty and the time
        // follows that tab.
        row.Name = display.substr(firstTab + 1, lastTab - firstTab - (lastTab > firstTab ? 1 : 0));
        row.Time = display.substr(lastTab + 1);
    }
    return row;
}

// One reading of the table: the section's keys, looked up without rereading the file.
class Snapshot {
  public:
    explicit Snapshot(const BestTimesTable& table) {
        // Without a section there are no keys, and every lookup gives its default.
        if (!table.SectionName()) return;
        if (auto text = LoadProfileFile(table.IniFileName(), table.Store()))
            Keys = text->Section(*table.SectionName());
    }
    Snapshot(const ProfileText& text, std::string_view section) : Keys(text.Section(section)) {}

    // The value of a key as a profile read with the default and buffer length gives it.
    std::string Value(int index, std::string_view defaultValue, std::size_t maxChars) const {
        auto it = Keys.find(std::to_string(index));
        std::string value = it == Keys.end() ? std::string(defaultValue) : it->second;
        if (value.size() > maxChars) value.resize(maxChars);
        return value;
    }
    std::string Stored(int index) const { return Value(index, "0", MaxEntryChars); }
    std::optional<std::string> Entry(int index) const { return DisplayForm(Stored(index)); }

    struct Match {
        int Index;
        std::int32_t Seconds;
    };
    std::optional<Match> Find(int columns, int rows) const {
        // Scans keys 0, 1, 2… up to the first missing or too short one, so an entry after such a
        // gap is never found.
        for (int i = 0;; ++i) {
            auto entry = Entry(i);
            if (!entry) return std::nullopt;
            GridSize size = ParseSize(*entry);
            if (size.Rows == rows && size.Columns == columns)
                return Match{i, ParseTime(SplitDisplay(*entry).Time)};
        }
    }

    // The keys that name entries ("0", "1", ... as ReadEntry looks them up), in numeric order,
    // with their whole values.
    std::map<int, std::string> EntryKeys() const {
        std::map<int, std::string> entries;
        for (const auto& [key, value] : Keys) {
            // Only keys of one to nine digits, so stoi cannot overflow, and without leading zeros:
            // "01" is skipped because lookups ask for "1".
            if (key.empty() || key.size() > 9 || !std::all_of(key.begin(), key.end(), IsDigit)) continue;
            const int index = std::stoi(key);
            if (std::to_string(index) == key) entries.emplace(index, value);
        }
        return entries;
    }

  private:
    static bool IsDigit(char c) { return c >= '0' && c <= '9'; }
    std::unordered_map<std::string, std::string> Keys;
};

std::size_t SkipSpaces(std::string_view text, std::size_t at) {
    while (at < text.size() && text[at] == ' ')
        ++at;
    return at;
}

// One or two digits at text[at] that no third digit follows, from 1 to 99; moves at past them.
std::optional<int> SmallNumber(std::string_view text, std::size_t& at) {
    int value = 0, digits = 0;
    for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at, ++digits)
        value = value * 10 + (text[at] - '0');
    // The loop takes every digit, so "123" fails rather than reading 12; 0 and 00 fail too, so
    // sizes run from 1 to 99.
    if (digits < 1 || digits > 2 || value < 1) return std::nullopt;
    return value;
}

} // namespace

GridSize ParseSize(std::string_view text) {
    GridSize size;
    // Columns follow the first 'x' after any non-digits, so " 4 x  5", " 4x5" and " 4x 5 (20
    // pieces)" all give 4 rows and 5 columns.
    size.Rows = TwoDigitNumber(text);
    std::size_t x = text.find('x');
    if (x != std::string_view::npos) {
        std::size_t i = x + 1;
        while (i < text.size() && !(text[i] >= '0' && text[i] <= '9'))
            ++i;
        size.Columns = TwoDigitNumber(text.substr(i));
    }
    return size;
}

std::string FormatTime(std::int32_t seconds) {
    // Negative times show as zero and hours are not wrapped: 3725 gives "01:02:05" and 360000
    // gives "100:00:00".
    seconds = std::max(seconds, 0);
    char text[32];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", int(seconds / 3600), int(seconds % 3600 / 60),
                  int(seconds % 60));
    return text;
}

std::int32_t ParseTime(std::string_view text) {
    std::size_t firstColon = text.find(':'), lastColon = text.rfind(':');
    // Without a colon the text is a plain count of seconds, as stored entries hold it.
    if (firstColon == std::string_view::npos) return std::int32_t(Decimal(text));
    std::int64_t hours = Decimal(text.substr(0, firstColon));
    std::int64_t minutes =
        lastColon > firstColon ? Decimal(text.substr(firstColon + 1, lastColon - firstColon - 1)) : 0;
    std::int64_t seconds = Decimal(text.substr(lastColon + 1));
    // With two colons, "01:02:05" gives 3600 + 120 + 5 = 3725; the sum is clamped to MaxSeconds.
    return std::int32_t(std::min<std::int64_t>(hours * 3600 + minutes * 60 + seconds, MaxSeconds));
}

std::optional<std::string> EditedSizeText(std::string_view typed) {
    // Accepts a size as typed, e.g. " 4 X 5 (anything)", and returns it in SizeText form; after
    // the columns there may be nothing or one parenthesized part.
    std::size_t at = SkipSpaces(typed, 0);
    const auto rows = SmallNumber(typed, at);
    at = SkipSpaces(typed, at);
    if (!rows || at == typed.size() || (typed[at] != 'x' && typed[at] != 'X')) return std::nullopt;
    at = SkipSpaces(typed, at + 1);
    const auto columns = SmallNumber(typed, at);
    if (!columns) return std::nullopt;
    std::string_view rest = typed.substr(SkipSpaces(typed, at));
    while (!rest.empty() && rest.back() == ' ')
        rest.remove_suffix(1);
    if (!rest.empty() && (rest.front() != '(' || rest.back() != ')')) return std::nullopt;
    return SizeText({*rows, *columns});
}

std::string FormatEntry(int rows, int columns, std::string_view name, std::int32_t seconds) {
    // E.g. 4 rows, 5 columns, "Ann" and 123 seconds give " 4~ 5 (20 pieces)~Ann~123", which
    // DisplayForm reads back.
    return FitName(Printf2(rows) + "~" + Printf2(columns) + " (" + std::to_string(rows * columns) +
                       " pieces)~",
                   name, "~" + std::to_string(seconds));
}

std::string FormatShortEntry(int rows, int columns, std::string_view name, std::int32_t seconds) {
    // Compact form " 4~ 5~Ann~123"; DisplayForm recomputes the piece count.
    return FitName(Printf2(rows) + "~" + Printf2(columns) + "~", name, "~" + std::to_string(seconds));
}

void BestTimesTable::SetTable(const std::filesystem::path& scoresFolder,
                              const std::optional<std::string>& picturePath) {
    Section = picturePath;
    // The file is "Scores" plus the first character of the picture's file name, so ".../Boat.jpg"
    // uses ScoresB.ini; a path without a separator, or ending in one, uses Scores.ini, and the
    // section is always the whole picture path.
    std::string name = "Scores";
    if (picturePath) {
        std::size_t slash = picturePath->find_last_of("/\\");
        if (slash != std::string::npos && slash + 1 < picturePath->size()) {
            // One character: a whole UTF-8 sequence, not a lone lead byte.
            std::size_t end = slash + 2;
            while (end < picturePath->size() &&
                   (static_cast<unsigned char>((*picturePath)[end]) & 0xC0) == 0x80)
                ++end;
            name += picturePath->substr(slash + 1, end - slash - 1);
        }
    }
    File = scoresFolder / std::filesystem::u8path(name + ".ini");
}

std::optional<std::string> BestTimesTable::ReadEntry(int index) const {
    // Each call rereads the file; no snapshot is cached.
    return Snapshot(*this).Entry(index);
}

bool BestTimesTable::IsBestTime(int columns, int rows, std::int32_t seconds) const {
    auto match = Snapshot(*this).Find(columns, rows);
    // Best when the grid has no entry yet, its stored time is zero, or the new time is strictly
    // faster; an equal time does not count.
    return !match || match->Seconds == 0 || match->Seconds > seconds;
}

bool BestTimesTable::RecordTime(int columns, int rows, std::string_view name, std::int32_t seconds) const {
    // Without a picture there is nothing to record, which counts as success.
    if (!Section) return true;
    // Held from the read to the replace: another program's record cannot fall between them.
    const auto lock = Storage->Lock(File);
    if (!lock) return false;
    auto text = LoadProfileFile(File, *Storage);
    if (!text) return false;
    const Snapshot table(*text, *Section);
    int key;
    if (auto match = table.Find(columns, rows)) {
        // Checked against the fresh read: if another program stored an equal or faster time
        // meanwhile, that time stays and the call still succeeds.
        if (match->Seconds != 0 && match->Seconds <= seconds) return true;
        key = match->Index;
    } else {
        key = 0;
        // A new grid takes the first key without a value; reading at most 8 characters is enough
        // to tell empty from not.
        while (!table.Value(key, "", 8).empty())
            ++key;
    }
    text->Set(*Section, std::to_string(key), FormatEntry(rows, columns, name, seconds));
    return StoreProfileFile(File, *text, *Storage);
}

std::vector<BestTimeRow> BestTimesTable::Rows() const {
    Snapshot table(*this);
    std::vector<BestTimeRow> rows;
    for (int i = 0;; ++i) {
        auto entry = table.Entry(i);
        if (!entry) return rows;
        BestTimeRow row = SplitDisplay(*entry);
        row.Key = i;
        // Each row keeps its key and stored text, so Rewrite can tell whether its entry changed
        // after it was read.
        row.Stored = table.Stored(i);
        rows.push_back(std::move(row));
    }
}

bool BestTimesTable::Rewrite(const std::vector<BestTimeRow>& rows) const {
    // An empty list leaves the file untouched.
    if (rows.empty() || !Section) return true;
    const auto lock = Storage->Lock(File);
    if (!lock) return false;
    auto text = LoadProfileFile(File, *Storage);
    if (!text) return false;
    const Snapshot now(*text, *Section);
    // The entries the rows stand for: those still stored as they were read.
    std::set<int> shown;
    for (const BestTimeRow& row : rows)
        if (row.Key >= 0 && now.Stored(row.Key) == row.Stored) shown.insert(row.Key);
    std::vector<std::string> kept;
    // Every entry key is deleted and the section renumbered from 0, because scans stop at the
    // first missing key; entries that no unchanged row stands for, if long enough to be entries,
    // are written after the rows.
    for (const auto& [index, value] : now.EntryKeys()) {
        if (!shown.count(index) && value.size() >= 4) kept.push_back(value);
        text->DeleteKey(*Section, std::to_string(index));
    }
    int key = 0;
    for (const BestTimeRow& row : rows) {
        // A row whose entry another program changed since Rows read it is dropped, and that newer
        // entry is kept instead.
        if (row.Key >= 0 && !shown.count(row.Key)) continue;
        const GridSize size = ParseSize(row.Size);
        // Rows whose size text does not parse to a grid are left out.
        if (size.Rows == 0 || size.Columns == 0) continue;
        text->Set(*Section, std::to_string(key++),
                  FormatShortEntry(size.Rows, size.Columns, row.Name, ParseTime(row.Time)));
    }
    for (const std::string& value : kept)
        text->Set(*Section, std::to_string(key++), value);
    return StoreProfileFile(File, *text, *Storage);
}

namespace {

// The lines of CarriedOverList.
std::vector<std::string> Lines(std::string_view text) {
    std::vector<std::string> lines;
    while (!text.empty()) {
        // Splits on '\n' and drops empty lines; a last line without '\n' still counts.
        const std::size_t end = std::min(text.find('\n'), text.size());
        if (end > 0) lines.emplace_back(text.substr(0, end));
        text.remove_prefix(std::min(end + 1, text.size()));
    }
    return lines;
}

// Records every entry of the old file's sections in the tables of scoresFolder; false when one of
// them could not be kept.
bool MergeScores(const ProfileText& old, const std::filesystem::path& scoresFolder) {
    bool kept = true;
    for (const std::string& section : old.SectionNames()) {
        const Snapshot entries(old, section);
        BestTimesTable table;
        // The section is the picture path, so each entry goes to the file that path selects,
        // whatever the old file was called.
        table.SetTable(scoresFolder, section);
        for (int i = 0;; ++i) {
            const auto entry = entries.Entry(i);
            if (!entry) break;
            const GridSize size = ParseSize(*entry);
            if (size.Rows <= 0 || size.Columns <= 0) continue;
            const BestTimeRow row = SplitDisplay(*entry);
            // RecordTime runs before the &&, so every entry is tried even after a failure; it
            // keeps only better times, so merging twice changes nothing.
            kept = table.RecordTime(size.Columns, size.Rows, row.Name, ParseTime(row.Time)) && kept;
        }
    }
    return kept;
}

// Copies the old file whole when scoresFolder holds no file of its name (or an empty one), under
// that file's lock; nothing when it holds one. False when that could not be found out or done.
bool CopyScoresIfNew(const ProfileText& old, const std::filesystem::path& target, bool& copied) {
    ProfileStore& store = DiskProfileStore();
    copied = false;
    // Locked before reading, so no other program can write the target between the emptiness check
    // and the copy.
    const auto lock = store.Lock(target);
    if (!lock) return false;
    const auto now = store.Read(target);
    if (!now) return false;
    // A target that already holds text is merged entry by entry by the caller instead.
    if (!now->empty()) return true;
    copied = StoreProfileFile(target, old, store);
    return copied;
}

} // namespace

bool CarryOverScores(const std::filesystem::path& oldFolder, const std::filesystem::path& scoresFolder) {
    std::error_code error;
    std::filesystem::create_directories(scoresFolder, error);
    // There is nothing to carry from a missing old folder or from the scores folder itself; an
    // error from equivalent counts as not the same.
    if (!std::filesystem::is_directory(oldFolder, error) ||
        std::filesystem::equivalent(oldFolder, scoresFolder, error))
        return true;
    // The canonical UTF-8 text names the old folder in the list, so different spellings of its
    // path match one line.
    const auto canonical = std::filesystem::weakly_canonical(oldFolder, error).u8string();
    const std::string source(canonical.begin(), canonical.end());
    ProfileStore& store = DiskProfileStore();
    const std::filesystem::path list = scoresFolder / std::string(CarriedOverList);
    {
        const auto listed = store.Read(list);
        if (!listed) return false;
        const std::vector<std::string> done = Lines(*listed);
        if (std::find(done.begin(), done.end(), source) != done.end()) return true;
    }

    bool complete = true;
    std::filesystem::directory_iterator files(oldFolder, error);
    if (error) return false;
    for (const std::filesystem::directory_entry& file : files) {
        const std::string name = file.path().filename().string();
        // Only regular files named Scores*.ini, the names SetTable gives.
        if (!name.starts_with("Scores") || !name.ends_with(".ini") || !file.is_regular_file(error)) continue;
        const auto old = LoadProfileFile(file.path());
        if (!old) {
            complete = false;
            continue;
        }
        bool copied = false;
        if (!CopyScoresIfNew(*old, scoresFolder / file.path().filename(), copied))
            complete = false;
        else if (!copied)
            complete = MergeScores(*old, scoresFolder) && complete;
    }
    // Any failure leaves the folder unlisted, so the next call tries again; merges already done
    // repeat without effect.
    if (!complete) return false;

    // Locked and reread, so lines another program appended meanwhile are kept.
    const auto lock = store.Lock(list);
    if (!lock) return false;
    const auto listed = store.Read(list);
    if (!listed) return false;
    return store.Replace(list, *listed + source + "\n");
}

SolvedPuzzle SolvedPuzzleOf(const Game& game) {
    // The frozen clock's seconds are the time the solve took.
    return {game.ImageFileName(), game.Columns(), game.Rows(), game.Clock().FrozenSeconds()};
}

SolvedOutcome RecordSolvedGame(const SolvedPuzzle& solved, Host& host,
                               const std::filesystem::path& scoresFolder, std::string& lastPlayerName,
                               const NameBox& askName) {
    const std::int32_t seconds = solved.Seconds;
    BestTimesTable table;
    bool best = false;
    // A game without a picture path has no table, so it is only congratulated.
    if (solved.PicturePath) {
        table.SetTable(scoresFolder, solved.PicturePath);
        best = table.IsBestTime(solved.Columns, solved.Rows, seconds);
    }
    if (!best) {
        host.Ask(Translate(QT_TRANSLATE_NOOP("mosvik::Messages", "Congratulations. You solved the puzzle.")),
                 Icon::Information, Buttons::Ok);
        return SolvedOutcome::Congratulated;
    }
    auto name = askName(
        Translate(QT_TRANSLATE_NOOP("mosvik::Messages", "You have the best time. Please enter your name:")),
        lastPlayerName);
    if (!name) return SolvedOutcome::NameCancelled;
    // Remembered before saving, so the name is offered again even if the save fails.
    lastPlayerName = *name;
    // Also true when another program recorded a faster time meanwhile and this one was not stored.
    if (!table.RecordTime(solved.Columns, solved.Rows, *name, seconds)) {
        host.Ask(FormatMessage(
                     Translate(QT_TRANSLATE_NOOP("mosvik::Messages", "Unable to save the best time to %s.")),
                     PathText(table.IniFileName())),
                 Icon::Error, Buttons::Ok);
        return SolvedOutcome::NotKept;
    }
    return SolvedOutcome::Recorded;
}

} // namespace mosvik
