#include "game/safe_file.h"

#include <cstdio>
#include <fstream>
#include <random>
#include <system_error>

namespace mosvik {

namespace {

std::FILE* OpenNew(const std::filesystem::path& path) {
#ifdef _WIN32
    return _wfopen(path.c_str(), L"wbx");
#else
    return std::fopen(path.c_str(), "wbx");
#endif
}

} // namespace

ReplaceResult ReplaceFile(const std::filesystem::path& path, std::string_view bytes) {
    // Not QSaveFile: it commits a file cut short by a failed flush (a size limit) as if complete.
    std::random_device seed;
    std::filesystem::path temporary;
    std::FILE* file = nullptr;
    for (int attempt = 0; attempt < 8 && !file; ++attempt) {
        temporary = path;
        temporary += ".tmp" + std::to_string(seed());
        file = OpenNew(temporary);
    }
    if (!file) return ReplaceResult::CannotCreate;
    bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    written = std::fflush(file) == 0 && written;
    written = std::fclose(file) == 0 && written;
    std::error_code error;
    if (written) std::filesystem::rename(temporary, path, error);
    if (!written || error) {
        std::filesystem::remove(temporary, error);
        return ReplaceResult::CannotWrite;
    }
    return ReplaceResult::Replaced;
}

std::optional<std::string> ReadSmallFile(const std::filesystem::path& path, std::uintmax_t maxSize) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) return std::nullopt;
    std::uintmax_t size = std::filesystem::file_size(path, error);
    if (error || size > maxSize) return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    // The size is only a hint (the file may change meanwhile): read at most maxSize + 1 bytes.
    std::string bytes;
    bytes.resize(std::size_t(size));
    in.read(bytes.data(), std::streamsize(size));
    bytes.resize(std::size_t(in.gcount()));
    if (in.bad()) return std::nullopt;
    if (in.peek() != std::char_traits<char>::eof()) return std::nullopt;
    return bytes;
}

std::string PathText(const std::filesystem::path& path) {
    auto text = path.u8string();
    return std::string(text.begin(), text.end());
}

} // namespace mosvik
