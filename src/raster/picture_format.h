#pragma once

#include <cstdint>
#include <filesystem>
#include <span>

namespace mosvik {

// The kinds of picture file the game reads, told apart by their first bytes.
enum class PictureFormat { Unknown, Bitmap, Jpeg, Png, Gif, WebP, Tiff };

// How many leading bytes FormatOfContent needs to tell every format.
inline constexpr std::size_t PictureSignatureSize = 12;

// Returns the format whose signature the bytes start with; Unknown for anything else, or for too few
// bytes.
PictureFormat FormatOfContent(std::span<const std::uint8_t> head);

// Returns the format of a file by its first bytes. Throws RasterError when the path is not a readable
// regular file (opening one never waits on a FIFO).
PictureFormat FormatOfFile(const std::filesystem::path& path);

} // namespace mosvik
