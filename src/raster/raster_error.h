#pragma once

#include <stdexcept>

namespace mosvik {

// Raised when a picture or bitmap file cannot be read or an image cannot be created.
class RasterError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

} // namespace mosvik
