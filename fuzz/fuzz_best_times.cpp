// Feeds arbitrary bytes as a best-times ".ini" file to the table: every entry is read, the best
// time tested and recorded, and the profile module's own promises are checked on the same text.
// An input starting with the four bytes "\0PAD" and one more byte n stands for a file near the
// reader's size limit: the rest of the input followed by a comment section that brings the file
// to MaxProfileFileSize - n bytes, so small inputs reach the limit the writer must respect.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "game/best_times.h"
#include "game/profile_file.h"

namespace {

// Kept for the whole run: nothing of it depends on the input.
std::filesystem::path Folder;
std::filesystem::path File;
mosvik::BestTimesTable Table;

void Check(bool condition) {
    if (!condition) std::abort();
}

// The table file's bytes, read in one piece (a loop over characters would cost more than the target).
std::string FileText() {
    std::ifstream in(File, std::ios::binary | std::ios::ate);
    std::string text(std::size_t(std::max<std::streamoff>(in.tellg(), 0)), '\0');
    in.seekg(0);
    in.read(text.data(), std::streamsize(text.size()));
    text.resize(std::size_t(in.gcount()));
    return text;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Every input is written and read back several times: a folder in memory saves the disk.
    std::error_code error;
    const std::filesystem::path base = std::filesystem::is_directory("/dev/shm", error)
                                           ? "/dev/shm"
                                           : std::filesystem::temp_directory_path();
    Folder = base / ("mosvik-fuzz-ini-" + std::to_string(getpid()));
    std::filesystem::create_directories(Folder);
    std::atexit([] {
        std::error_code ignored;
        std::filesystem::remove_all(Folder, ignored);
    });
    File = Folder / "Scoresp.ini";
    Table.SetTable(Folder, "/x/p.jpg");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace mosvik;
    std::string text(reinterpret_cast<const char*>(data), size);
    const bool padded = size >= 5 && std::memcmp(data, "\0PAD", 4) == 0;
    if (padded) {
        text.erase(0, 5);
        const std::string head = "\r\n[padding]\r\n;";
        const std::size_t wanted = MaxProfileFileSize - data[4];
        if (text.size() + head.size() < wanted)
            text += head + std::string(wanted - text.size() - head.size(), '-');
    }
    std::ofstream(File, std::ios::binary | std::ios::trunc).write(text.data(), std::streamsize(text.size()));

    const BestTimesTable& table = Table;
    // A padded file is only there for the writer's limit: every read of it costs megabytes.
    const std::vector<BestTimeRow> rows = padded ? std::vector<BestTimeRow>() : table.Rows();
    for (int i = 0; i <= int(rows.size()) && !padded; ++i) {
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
    Check(after.size() <= MaxProfileFileSize);
    table.Rewrite(table.Rows());
    Check(FileText().size() <= MaxProfileFileSize);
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
