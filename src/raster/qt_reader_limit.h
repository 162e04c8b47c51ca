#pragma once

#include <mutex>

namespace mosvik {

// Qt's image readers share one allocation limit for the whole program. An object of this class
// sets it to a number of bytes (rounded up to whole megabytes) and keeps every other such object,
// on any thread, waiting until it is gone: a read started under it keeps its own limit.
class QtReaderLimit {
  public:
    explicit QtReaderLimit(long long bytes);
    QtReaderLimit(const QtReaderLimit&) = delete;
    QtReaderLimit& operator=(const QtReaderLimit&) = delete;

  private:
    std::lock_guard<std::mutex> Hold;
};

} // namespace mosvik
