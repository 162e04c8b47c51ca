/*
 * Kills the replace_writer helper at a random moment while it writes in a fresh temporary folder,
 * then sorts each entry it left as a leftover, a partial write, both or neither. The folder goes
 * with the TempDir when the function returns.
 */
#include "support/killed_writer.h"

#include <signal.h>

#include <fstream>
#include <iterator>
#include <thread>

#include "support/child_process.h"
#include "support/test_files.h"

namespace mosvik::test {

namespace {

namespace fs = std::filesystem;

bool IsTarget(const std::string& name) {
    if (name == "file") return true;
    // Only "file", or "file-" followed by at least one digit: "file-12" passes, "file-" and
    // "file-1a" do not.
    if (name.rfind("file-", 0) != 0 || name.size() == 5) return false;
    return name.find_first_not_of("0123456789", 5) == std::string::npos;
}

bool WholeWrite(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // The size test runs first, so an empty file never reaches bytes[0]; a whole write is
    // WrittenFileSize copies of one byte.
    return bytes.size() == WrittenFileSize && bytes.find_first_not_of(bytes[0]) == std::string::npos;
}

} // namespace

KilledWriter KillWriter(const fs::path& writer, const std::string& way, const std::string& targets,
                        std::chrono::microseconds maxDelay, std::mt19937& random) {
    TempDir dir;
    KilledWriter result;
    {
        ChildProcess child(writer, {way, targets, dir.Path().string()});
        if (child.ReadLine() != "writing") return result;
        // The delay is drawn evenly from 0 to maxDelay minus one microsecond.
        std::this_thread::sleep_for(std::chrono::microseconds(
            std::uniform_int_distribution<long long>(0, maxDelay.count() - 1)(random)));
        child.Kill(SIGKILL);
        // A writer that ended by itself had a write fail: that measures nothing.
        if (child.Wait() != -1) return result;
    }
    result.Ran = true;
    for (const fs::directory_entry& entry : fs::directory_iterator(dir.Path())) {
        const std::string name = entry.path().filename().string();
        if (!IsTarget(name)) result.Leftovers.push_back(name);
        // A temporary file cut short lands in both lists.
        if (!WholeWrite(entry.path())) result.Partial.push_back(name);
    }
    return result;
}

} // namespace mosvik::test
