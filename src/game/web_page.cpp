/*
 * Builds a web page that carries a puzzle. It reads the template and finds its single placeholder,
 * then writes the template text before it into a replacement file. The picture is streamed in
 * chunks through one Base64Encoder, followed by the encoded trailer and the rest of the template,
 * and the file is committed only at the end. The encoder holds up to two bytes between Add calls,
 * so chunk edges leave no mark in the output, and Finish must come last to encode and pad what is
 * held.
 */
#include "game/web_page.h"

#include <array>
#include <cstdio>
#include <limits>
#include <optional>
#include <vector>

#include "files/file_access.h"

namespace mosvik {

namespace {

constexpr std::string_view Alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
// The picture is read in pieces of this many bytes, a multiple of three so nothing is kept back.
constexpr std::size_t ReadChunkSize = 48 * 1024;

// The three bytes form a 24-bit group, split into four 6-bit alphabet indices, high first: 0x4D
// 0x61 0x6E give group 0x4D616E, so indices 19, 22, 5 and 46, so "TWFu".
void EncodeGroup(std::uint8_t a, std::uint8_t b, std::uint8_t c, std::string& out) {
    const std::uint32_t group = (std::uint32_t(a) << 16) | (std::uint32_t(b) << 8) | c;
    out += Alphabet[(group >> 18) & 63];
    out += Alphabet[(group >> 12) & 63];
    out += Alphabet[(group >> 6) & 63];
    out += Alphabet[group & 63];
}

// Where the one placeholder of a template starts; nothing when it has none or more than one.
std::optional<std::size_t> PlaceholderAt(std::string_view page) {
    const std::size_t at = page.find(PagePlaceholder);
    if (at == std::string_view::npos) return std::nullopt;
    // The second search starts one past the first match, so an overlapping second occurrence also
    // counts as a duplicate.
    if (page.find(PagePlaceholder, at + 1) != std::string_view::npos) return std::nullopt;
    return at;
}

bool Write(std::FILE* stream, std::string_view text) {
    return std::fwrite(text.data(), 1, text.size(), stream) == text.size();
}

} // namespace

void Base64Encoder::Add(std::span<const std::uint8_t> bytes, std::string& out) {
    std::size_t i = 0;
    // Bytes held from the previous call are topped up first, so whole groups taken straight from
    // the input stay aligned with the overall stream.
    while (HeldCount > 0 && i < bytes.size()) {
        Held[HeldCount++] = bytes[i++];
        if (HeldCount == 3) {
            EncodeGroup(Held[0], Held[1], Held[2], out);
            HeldCount = 0;
        }
    }
    // Each whole group adds four characters; the extra four leave room for the final padded group.
    out.reserve(out.size() + (bytes.size() - i) / 3 * 4 + 4);
    for (; i + 3 <= bytes.size(); i += 3)
        EncodeGroup(bytes[i], bytes[i + 1], bytes[i + 2], out);
    // Fewer than three bytes are left here, so Held never overflows.
    for (; i < bytes.size(); ++i)
        Held[HeldCount++] = bytes[i];
}

void Base64Encoder::Finish(std::string& out) {
    // One held byte is encoded with two zero bytes and its last two characters become padding:
    // 0x4D gives "TQAA", then "TQ==".
    if (HeldCount == 1) {
        EncodeGroup(Held[0], 0, 0, out);
        out.replace(out.size() - 2, 2, "==");
    } else if (HeldCount == 2) {
        EncodeGroup(Held[0], Held[1], 0, out);
        out.back() = '=';
    }
    HeldCount = 0;
}

std::string Base64(std::span<const std::uint8_t> bytes) {
    std::string out;
    Base64Encoder encoder;
    encoder.Add(bytes, out);
    encoder.Finish(out);
    return out;
}

std::string ProposedPageName(std::string_view picturePath) {
    std::string name = ProposedPlayerName(picturePath);
    // The player name is taken to end with ExecutableSuffix; that many characters are cut off
    // before PageSuffix goes on.
    name.resize(name.size() - ExecutableSuffix.size());
    name += PageSuffix;
    return name;
}

BuildResult BuildWebPage(const std::filesystem::path& pageTemplate, const std::filesystem::path& picture,
                         const PlayerTrailer& settings, const std::filesystem::path& target,
                         std::error_code* reason) {
    const std::optional<std::string> page = ReadSmallFile(pageTemplate, MaxPageTemplateSize);
    if (!page) return BuildResult::StubUnreadable;
    const std::optional<std::size_t> at = PlaceholderAt(*page);
    if (!at) return BuildResult::StubUnreadable;
    const RegularFile pictureFile = OpenRegularFile(picture);
    if (!pictureFile.Stream) return BuildResult::PictureUnreadable;

    FileReplacement out(target, 0644);
    const auto failed = [&](BuildResult result, std::error_code error) {
        if (reason) *reason = error;
        return result;
    };
    // Read at once, before anything else can change errno.
    const auto writeFailed = [&] { return failed(BuildResult::WriteFailed, LastWriteError()); };
    if (!out.Stream()) return failed(BuildResult::CannotCreate, out.Error());

    // On every return before the commit the new file is discarded with out.
    const std::string_view text(*page);
    if (!Write(out.Stream(), text.substr(0, *at))) return writeFailed();
    // The trailer keeps the size as std::int32_t, so a larger picture is refused rather than
    // narrowed.
    constexpr std::uint64_t largest = std::uint64_t(std::numeric_limits<std::int32_t>::max());
    std::vector<std::uint8_t> chunk(ReadChunkSize);
    std::string encoded;
    Base64Encoder encoder;
    std::uint64_t pictureSize = 0;
    for (;;) {
        const std::size_t got = std::fread(chunk.data(), 1, chunk.size(), pictureFile.Stream.get());
        pictureSize += got;
        if (pictureSize > largest) return BuildResult::PictureUnreadable;
        // Only this chunk's characters are written; the encoder itself keeps any leftover bytes.
        encoded.clear();
        encoder.Add(std::span(chunk.data(), got), encoded);
        if (!Write(out.Stream(), encoded)) return writeFailed();
        // A short read ends the loop; the error check after it tells end of file from a read
        // error.
        if (got < chunk.size()) break;
    }
    if (std::ferror(pictureFile.Stream.get())) return BuildResult::PictureUnreadable;

    PlayerTrailer trailer = settings;
    trailer.PictureSize = std::int32_t(pictureSize);
    trailer.PictureIsBitmap = IsBitmapPicture(PathText(picture)) ? 1 : 0;
    const auto bytes = trailer.Encode();
    encoded.clear();
    // The trailer goes through the same encoder, so it continues the picture's stream without
    // padding in between; only Finish pads, at the very end.
    encoder.Add(bytes, encoded);
    encoder.Finish(encoded);
    if (!Write(out.Stream(), encoded)) return writeFailed();
    if (!Write(out.Stream(), text.substr(*at + PagePlaceholder.size()))) return writeFailed();
    // The file appears at target only when Commit succeeds.
    return out.Commit() ? BuildResult::Built : failed(BuildResult::WriteFailed, out.Error());
}

} // namespace mosvik
