#include "raster/regular_file.h"

#ifdef _WIN32
#include <system_error>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace mosvik {

RegularFile OpenRegularFile(const std::filesystem::path& path) {
    RegularFile result;
#ifdef _WIN32
    // Windows has no FIFOs in the file system; devices and folders fail the test or the open.
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) return result;
    std::FILE* file = _wfopen(path.c_str(), L"rb");
    if (!file) return result;
    result.Stream.reset(file);
    struct _stat64 info;
    if (_fstat64(_fileno(file), &info) != 0) return {};
    result.Size = std::uint64_t(info.st_size);
#else
    // O_NONBLOCK keeps open() from waiting for a FIFO's writer; fstat then decides on the file
    // actually opened, so the path cannot be swapped between a check and the open.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return result;
    struct stat info;
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return result;
    }
    // Reads of a regular file never block, but clear the flag so they behave as usual.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    std::FILE* file = ::fdopen(fd, "rb");
    if (!file) {
        ::close(fd);
        return result;
    }
    result.Stream.reset(file);
    result.Size = std::uint64_t(info.st_size);
#endif
    return result;
}

} // namespace mosvik
