#pragma once

// A writer of files killed outright at a random moment, and what it left behind: the measure of
// how a way of replacing files copes with a process that ends half way (POSIX). The writer is the
// replace_writer helper of tests/files.

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace mosvik::test {

// The size of every file the writer writes: large enough that a write takes a moment.
inline constexpr std::size_t WrittenFileSize = 64 * 1024;

// What one killed writer left in its folder.
struct KilledWriter {
    // False when the writer did not start, did not begin writing or ended before the kill.
    bool Ran = false;
    // The files that are not targets ("file", "file-<round>"): temporary files left behind.
    std::vector<std::string> Leftovers;
    // The files, targets or not, that do not hold one whole write: cut short or mixed.
    std::vector<std::string> Partial;
};

// Starts writer with way and targets (see replace_writer.cpp) in an empty folder of its own, kills it
// with SIGKILL a random time below maxDelay after it began writing, and looks at what it left.
KilledWriter KillWriter(const std::filesystem::path& writer, const std::string& way,
                        const std::string& targets, std::chrono::microseconds maxDelay, std::mt19937& random);

} // namespace mosvik::test
