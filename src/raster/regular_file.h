#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>

namespace mosvik {

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using FileHandle = std::unique_ptr<std::FILE, FileCloser>;

// An open regular file and its length in bytes when it was opened.
struct RegularFile {
    FileHandle Stream;
    std::uint64_t Size = 0;
};

// Opens a file for binary reading only when it is a regular file. A FIFO, a device or a folder
// gives nothing, like a missing or unreadable file, and opening never waits for a FIFO's writer.
RegularFile OpenRegularFile(const std::filesystem::path& path);

} // namespace mosvik
