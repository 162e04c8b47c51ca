// Feeds arbitrary bytes as a best-times ".ini" file to the table: every entry is read, the best
// time tested and recorded, and the profile module's own promises are checked on the same text.
// The table lives in a store in memory whose size limit is small, so inputs of a few hundred bytes
// already meet the limit the reader and the writer must respect. An input starting with the four
// bytes "\0PAD" and one more byte n stands for a file near that limit: the rest of the input
// followed by a comment section that brings the file to the limit less n bytes.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>

#include "game/best_times.h"
#include "game/profile_file.h"

namespace {

// Small enough that the fuzzer's own inputs pass it, large enough for a table of a dozen entries.
constexpr std::uintmax_t StoreLimit = 1024;

// Files as strings, refusing to read one larger than the limit as the disk store does.
class MemoryStore final : public mosvik::ProfileStore {
  public:
    std::uintmax_t SizeLimit() const override { return StoreLimit; }
    std::optional<std::string> Read(const std::filesystem::path& file) const override {
        const auto found = Files.find(file);
        if (found == Files.end()) return std::string();
        if (found->second.size() > StoreLimit) return std::nullopt;
        return found->second;
    }
    bool Replace(const std::filesystem::path& file, std::string_view text) override {
        Files[file] = std::string(text);
        return true;
    }

    std::map<std::filesystem::path, std::string> Files;
};

// Kept for the whole run: nothing of it depends on the input.
MemoryStore Store;
const mosvik::BestTimesTable Table = [] {
    mosvik::BestTimesTable table(Store);
    table.SetTable("/scores", "/x/p.jpg");
    return table;
}();

void Check(bool condition) {
    if (!condition) std::abort();
}

const std::string& FileText() {
    return Store.Files[Table.IniFileName()];
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace mosvik;
    std::string text(reinterpret_cast<const char*>(data), size);
    const bool padded = size >= 5 && std::memcmp(data, "\0PAD", 4) == 0;
    if (padded) {
        text.erase(0, 5);
        const std::string head = "\r\n[padding]\r\n;";
        const std::size_t wanted = StoreLimit - std::min<std::size_t>(data[4], StoreLimit);
        if (text.size() + head.size() < wanted)
            text += head + std::string(wanted - text.size() - head.size(), '-');
    }
    Store.Files.clear();
    Store.Files[Table.IniFileName()] = text;

    const BestTimesTable& table = Table;
    const std::vector<BestTimeRow> rows = table.Rows();
    for (int i = 0; i <= int(rows.size()); ++i) {
        auto entry = table.ReadEntry(i);
        Check(entry.has_value() == (i < int(rows.size())));
        if (entry) {
            const std::int32_t time = ParseTime(rows[std::size_t(i)].Time);
            Check(time >= 0 && ParseTime(FormatTime(time)) == time);
        }
    }
    // Sizes and a time taken from the input, so matching entries are found as well.
    const auto at = [&](std::size_t i) { return std::uint8_t(i < text.size() ? text[i] : 0); };
    const int rowsWanted = text.size() > 0 ? at(0) % 12 : 5, columnsWanted = text.size() > 1 ? at(1) % 12 : 8;
    const std::int32_t seconds = text.size() > 2 ? at(2) * 7 : 100;
    const bool best = table.IsBestTime(columnsWanted, rowsWanted, seconds);
    const bool kept = table.RecordTime(columnsWanted, rowsWanted, text.substr(0, 40), seconds);
    const std::string after = FileText();
    // Not a best time, or one that could not be kept: the file must be left exactly as it was.
    if (!best || !kept) Check(after == text);
    // Whatever was written, the game reads it again.
    Check(after.size() <= StoreLimit);
    table.Rewrite(table.Rows());
    Check(FileText().size() <= StoreLimit);
    if (padded) return 0;

    // The profile module: a written key reads back, in a reparse of the stored text too, and the
    // other sections' keys are untouched.
    ProfileText profile(text);
    const auto otherBefore = profile.Section("other");
    const std::string value = text.substr(0, 60);
    profile.Set("/x/p.jpg", "7", value);
    ProfileText reread(profile.Text());
    std::string expected = value;
    for (char& c : expected)
        if (c == '\r' || c == '\n' || c == '\0') c = ' ';
    expected.erase(0, expected.find_first_not_of(" \t"));
    expected.erase(expected.find_last_not_of(" \t") + 1);
    Check(profile.Get("/x/p.jpg", "7") == expected);
    Check(reread.Get("/x/p.jpg", "7") == expected);
    Check(reread.Section("other") == otherBefore);
    return 0;
}
