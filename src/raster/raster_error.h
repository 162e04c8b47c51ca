#pragma once

#include <stdexcept>
#include <string>

namespace mosvik {

// Raised when a picture or bitmap file cannot be read or an image cannot be created.
class RasterError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Raised for a picture refused for its size alone: more pixels than the reader takes, a side longer
// than it takes, or more memory than could be had. The size is that of the upright picture.
class PictureTooLarge : public RasterError {
  public:
    PictureTooLarge(const std::string& what, long long width, long long height)
        : RasterError(what + ": " + std::to_string(width) + " x " + std::to_string(height) + " pixels"),
          Width(width), Height(height) {}
    long long Width;
    long long Height;
};

} // namespace mosvik
