/*
 * Tells picture formats apart by their leading bytes. FormatOfContent tests fixed signatures in
 * turn and returns Unknown when none matches or the bytes run short. FormatOfFile opens a regular
 * file, reads at most PictureSignatureSize bytes and passes on only those actually read.
 */
#include "raster/picture_format.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "files/file_access.h"
#include "raster/raster_error.h"

namespace mosvik {

namespace {

// Fails when head cannot hold the signature at the given offset. The WebP check at 8 needs 12
// bytes.
bool StartsWith(std::span<const std::uint8_t> head, std::initializer_list<std::uint8_t> signature,
                std::size_t at = 0) {
    return head.size() >= at + signature.size() &&
           std::equal(signature.begin(), signature.end(), head.begin() + at);
}

} // namespace

PictureFormat FormatOfContent(std::span<const std::uint8_t> head) {
    if (StartsWith(head, {0xFF, 0xD8, 0xFF})) return PictureFormat::Jpeg;
    if (StartsWith(head, {'B', 'M'})) return PictureFormat::Bitmap;
    if (StartsWith(head, {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'})) return PictureFormat::Png;
    if (StartsWith(head, {'G', 'I', 'F', '8', '7', 'a'}) || StartsWith(head, {'G', 'I', 'F', '8', '9', 'a'}))
        return PictureFormat::Gif;
    // A RIFF container is WebP only when "WEBP" follows its four-byte size field.
    if (StartsWith(head, {'R', 'I', 'F', 'F'}) && StartsWith(head, {'W', 'E', 'B', 'P'}, 8))
        return PictureFormat::WebP;
    // The byte order mark is followed by 42 in that same order.
    if (StartsWith(head, {'I', 'I', 42, 0}) || StartsWith(head, {'M', 'M', 0, 42}))
        return PictureFormat::Tiff;
    return PictureFormat::Unknown;
}

PictureFormat FormatOfFile(const std::filesystem::path& path) {
    const RegularFile file = OpenRegularFile(path);
    if (!file.Stream) throw RasterError("cannot open " + path.string());
    std::array<std::uint8_t, PictureSignatureSize> head{};
    // A short file or a read error gives fewer bytes. Trimming to got keeps the zero fill of head
    // from taking part in the match.
    const std::size_t got = std::fread(head.data(), 1, head.size(), file.Stream.get());
    return FormatOfContent(std::span(head.data(), got));
}

} // namespace mosvik
