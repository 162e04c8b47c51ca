// Feeds arbitrary bytes as a best-times ".ini" file to the table: every entry is read, the best
// time tested and recorded, and the profile module's own promises are checked on the same text.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "game/best_times.h"
#include "game/profile_file.h"

namespace {

std::filesystem::path Folder;

void Check(bool condition) {
    if (!condition) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    Folder = std::filesystem::temp_directory_path() / ("mosvik-fuzz-ini-" + std::to_string(getpid()));
    std::filesystem::create_directories(Folder);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace mosvik;
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::ofstream(Folder / "Scoresp.ini", std::ios::binary | std::ios::trunc)
        .write(text.data(), std::streamsize(size));

    BestTimesTable table;
    table.SetTable(Folder, "/x/p.jpg");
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
    const int rowsWanted = size > 0 ? data[0] % 12 : 5, columnsWanted = size > 1 ? data[1] % 12 : 8;
    const std::int32_t seconds = size > 2 ? data[2] * 7 : 100;
    const bool best = table.IsBestTime(columnsWanted, rowsWanted, seconds);
    table.RecordTime(columnsWanted, rowsWanted, text.substr(0, 40), seconds);
    if (!best) {
        // Not a best time: the file must be left exactly as it was.
        std::ifstream in(Folder / "Scoresp.ini", std::ios::binary);
        std::string after((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        Check(after == text);
    }
    table.Rewrite(table.Rows());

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
