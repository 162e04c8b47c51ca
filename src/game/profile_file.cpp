/*
 * Parses and edits private-profile text held as a list of lines, and loads and stores it through a
 * ProfileStore. ProfileText keeps each line as read, and every query or edit scans the lines
 * again: a trimmed line starting with "[" opens a section, and "key=value" lines inside it are
 * entries. Names are compared with ASCII case folding. The free functions read a whole file
 * through the store, change one ProfileText and pass its CRLF text back to the store's Replace,
 * refusing text longer than SizeLimit().
 */
#include "game/profile_file.h"

#include <algorithm>

#include "files/file_access.h"

namespace mosvik {

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

std::string_view Trim(std::string_view text) {
    while (!text.empty() && IsBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

// Only A to Z are folded, so bytes of non-ASCII characters must match exactly.
char Fold(char c) {
    return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
}

std::string Folded(std::string_view text) {
    std::string folded(text);
    std::transform(folded.begin(), folded.end(), folded.begin(), Fold);
    return folded;
}

// A value as it can stand on one line: CR, LF and NUL become spaces. It is written untrimmed, as
// the Windows functions write it; reading trims it.
std::string OneLineValue(std::string_view text) {
    std::string line(text);
    std::replace_if(
        line.begin(), line.end(), [](char c) { return c == '\r' || c == '\n' || c == '\0'; }, ' ');
    return line;
}

// A section or key name as it can stand on one line, trimmed as names are compared.
std::string OneLine(std::string_view text) {
    return std::string(Trim(OneLineValue(text)));
}

// Folding keeps the length, so names of different sizes never match and the size test can come
// first.
bool SameName(std::string_view a, std::string_view b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return Fold(x) == Fold(y); });
}

// The name of a section line, or nothing. The name runs to the last "]" so that a picture path
// holding "]" still names its own section.
std::optional<std::string_view> SectionOf(std::string_view line) {
    std::string_view t = Trim(line);
    if (t.empty() || t.front() != '[') return std::nullopt;
    // Taking the last "]" makes "[a]b]" name the section "a]b"; text after it is dropped, so "[a]
    // x" names "a". A line without "]" is no section.
    std::size_t close = t.rfind(']');
    if (close == std::string_view::npos || close == 0) return std::nullopt;
    return Trim(t.substr(1, close - 1));
}

struct KeyLine {
    std::string_view Key;
    std::string_view Value;
};

// A "key=value" line (a line starting with ";" is a comment), or nothing.
std::optional<KeyLine> KeyOf(std::string_view line) {
    std::string_view t = Trim(line);
    if (t.empty() || t.front() == ';') return std::nullopt;
    // The first "=" splits, so a key never holds one but a value may: "a=b=c" gives key "a" and
    // value "b=c".
    std::size_t equals = t.find('=');
    if (equals == std::string_view::npos) return std::nullopt;
    return KeyLine{Trim(t.substr(0, equals)), Trim(t.substr(equals + 1))};
}

} // namespace

// A final LF ends the loop without adding an empty line, so "a\r\nb\n" gives the lines "a" and
// "b". Empty text gives no lines, while an empty line between two others is kept.
ProfileText::ProfileText(std::string_view text) {
    while (!text.empty()) {
        std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        Lines.emplace_back(line);
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
}

std::optional<std::string> ProfileText::Get(std::string_view section, std::string_view key) const {
    const std::string wantedSection = OneLine(section), wantedKey = OneLine(key);
    bool inside = false;
    for (const std::string& line : Lines) {
        if (auto name = SectionOf(line)) {
            // Reaching the next header after the matching section ends the search, so a later
            // section of the same name is never consulted.
            if (inside) return std::nullopt;
            inside = SameName(*name, wantedSection);
        } else if (inside) {
            if (auto entry = KeyOf(line); entry && SameName(entry->Key, wantedKey))
                return std::string(entry->Value);
        }
    }
    return std::nullopt;
}

std::unordered_map<std::string, std::string> ProfileText::Section(std::string_view section) const {
    const std::string wanted = OneLine(section);
    std::unordered_map<std::string, std::string> values;
    bool inside = false;
    for (const std::string& line : Lines) {
        if (auto name = SectionOf(line)) {
            if (inside) break;
            inside = SameName(*name, wanted);
        } else if (inside) {
            // try_emplace keeps the first value of a key that occurs twice.
            if (auto entry = KeyOf(line)) values.try_emplace(Folded(entry->Key), entry->Value);
        }
    }
    return values;
}

std::vector<std::string> ProfileText::SectionNames() const {
    std::vector<std::string> names;
    for (const std::string& line : Lines) {
        auto name = SectionOf(line);
        if (!name) continue;
        // Each new name is compared with every name kept so far, using the same case folding as
        // lookups.
        if (std::none_of(names.begin(), names.end(),
                         [&](const std::string& n) { return SameName(n, *name); }))
            names.emplace_back(*name);
    }
    return names;
}

void ProfileText::Set(std::string_view section, std::string_view key, std::string_view value) {
    const std::string wantedSection = OneLine(section), wantedKey = OneLine(key);
    std::string newLine = wantedKey + "=" + OneLineValue(value);
    bool inside = false;
    // insertAt ends up after the header or after the section's last non-blank line, comments
    // included. So "[s]", "a=1", "", "[t]" becomes "[s]", "a=1", "k=v", "", "[t]", and blank lines
    // stay before the next header.
    std::size_t insertAt = 0;
    for (std::size_t i = 0; i < Lines.size(); ++i) {
        if (auto name = SectionOf(Lines[i])) {
            if (inside) break;
            inside = SameName(*name, wantedSection);
            insertAt = i + 1;
        } else if (inside) {
            auto entry = KeyOf(Lines[i]);
            if (entry && SameName(entry->Key, wantedKey)) {
                Lines[i] = newLine;
                return;
            }
            if (!Trim(Lines[i]).empty()) insertAt = i + 1;
        }
    }
    // inside stays true both when the loop stopped at the next header and when the matching
    // section ran to the end of the text.
    if (inside) {
        Lines.insert(Lines.begin() + std::ptrdiff_t(insertAt), newLine);
        return;
    }
    // With no matching section, the trimmed name becomes a new section at the end. An empty text
    // gets just these two lines.
    Lines.push_back("[" + wantedSection + "]");
    Lines.push_back(newLine);
}

void ProfileText::DeleteKey(std::string_view section, std::string_view key) {
    const std::string wantedSection = OneLine(section), wantedKey = OneLine(key);
    // After keeps later sections of the same name untouched, since only the first one is edited.
    enum class Where { Before, Inside, After } where = Where::Before;
    std::vector<std::string> kept;
    for (std::string& line : Lines) {
        if (auto name = SectionOf(line)) {
            if (where == Where::Inside)
                where = Where::After;
            else if (where == Where::Before && SameName(*name, wantedSection))
                where = Where::Inside;
        } else if (where == Where::Inside) {
            if (auto entry = KeyOf(line); entry && SameName(entry->Key, wantedKey)) continue;
        }
        kept.push_back(std::move(line));
    }
    Lines = std::move(kept);
}

void ProfileText::DeleteSection(std::string_view section) {
    const std::string wanted = OneLine(section);
    std::vector<std::string> kept;
    bool dropping = false;
    for (std::string& line : Lines) {
        // Every header resets dropping, so each section of that name goes, while lines before the
        // first header are always kept.
        if (auto name = SectionOf(line)) dropping = SameName(*name, wanted);
        if (!dropping) kept.push_back(std::move(line));
    }
    Lines = std::move(kept);
}

// The last line also gets CRLF, so stored text always ends in a line break.
std::string ProfileText::Text() const {
    std::string text;
    for (const std::string& line : Lines)
        text += line + "\r\n";
    return text;
}

namespace {

class DiskStore final : public ProfileStore {
  public:
    std::uintmax_t SizeLimit() const override { return MaxProfileFileSize; }
    std::optional<std::string> Read(const std::filesystem::path& file) const override {
        std::error_code error;
        // A missing file reads as empty text, so a write creates it. Failing to tell whether the
        // file exists counts as unreadable.
        if (!std::filesystem::exists(file, error)) {
            if (error) return std::nullopt;
            return std::string();
        }
        return ReadSmallFile(file, MaxProfileFileSize);
    }
    bool Replace(const std::filesystem::path& file, std::string_view text) override {
        return ReplaceFile(file, text) == ReplaceResult::Replaced;
    }
    std::optional<FileLock> Lock(const std::filesystem::path& file) override {
        FileLock lock = FileLock::Acquire(ProfileLockFile(file), ProfileLockWait);
        if (!lock.Held()) return std::nullopt;
        return lock;
    }
};

} // namespace

// A FileLock that holds nothing is still returned as a value, so callers go on as if the lock were
// taken.
std::optional<FileLock> ProfileStore::Lock(const std::filesystem::path&) {
    return FileLock();
}

std::filesystem::path ProfileLockFile(const std::filesystem::path& file) {
    std::filesystem::path lock = file;
    lock += ".lock";
    return lock;
}

ProfileStore& DiskProfileStore() {
    // A function-local static gives one store for the whole process, made on the first call.
    static DiskStore store;
    return store;
}

std::optional<ProfileText> LoadProfileFile(const std::filesystem::path& file, const ProfileStore& store) {
    auto bytes = store.Read(file);
    if (!bytes) return std::nullopt;
    return ProfileText(*bytes);
}

bool StoreProfileFile(const std::filesystem::path& file, const ProfileText& text, ProfileStore& store) {
    const std::string bytes = text.Text();
    // The size is checked before Replace, so a text over the limit never touches the file.
    if (bytes.size() > store.SizeLimit()) return false;
    return store.Replace(file, bytes);
}

std::string ReadProfileString(const std::filesystem::path& file, std::string_view section,
                              std::string_view key, std::string_view defaultValue, std::size_t maxChars,
                              const ProfileStore& store) {
    // The found value is already trimmed by KeyOf, so both results are trimmed before being cut to
    // maxChars bytes.
    std::string value(Trim(defaultValue));
    if (auto text = LoadProfileFile(file, store))
        if (auto found = text->Get(section, key)) value = *found;
    if (value.size() > maxChars) value.resize(maxChars);
    return value;
}

bool WriteProfileString(const std::filesystem::path& file, std::string_view section, std::string_view key,
                        std::string_view value, ProfileStore& store) {
    // An unreadable file stops the write, so a file that exists but cannot be read is never
    // overwritten.
    auto text = LoadProfileFile(file, store);
    if (!text) return false;
    text->Set(section, key, value);
    return StoreProfileFile(file, *text, store);
}

bool DeleteProfileSection(const std::filesystem::path& file, std::string_view section, ProfileStore& store) {
    auto text = LoadProfileFile(file, store);
    if (!text) return false;
    text->DeleteSection(section);
    return StoreProfileFile(file, *text, store);
}

} // namespace mosvik
