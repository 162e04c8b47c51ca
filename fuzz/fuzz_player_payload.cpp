// Feeds arbitrary bytes as a player file to the payload reader the player runs on its own file:
// the trailer check in memory, then the same bytes as a file through the reader and the picture
// extraction. Whatever the bytes, an accepted payload must point inside the file and carry a zoom the
// game can use and a message that is text, and the extracted picture must be exactly the section it
// points at.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <span>
#include <string>
#include <unistd.h>

#include "game/player_payload.h"
#include "game/windows1252.h"

namespace {

// Kept for the whole run: nothing of it depends on the input.
std::filesystem::path Folder;

void Check(bool condition) {
    if (!condition) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    std::error_code ignored;
    const std::filesystem::path shm("/dev/shm");
    const std::filesystem::path base =
        std::filesystem::is_directory(shm, ignored) ? shm : std::filesystem::temp_directory_path();
    Folder = base / ("mosvik-fuzz-payload-" + std::to_string(getpid()));
    std::filesystem::create_directories(Folder);
    std::atexit([] {
        std::error_code error;
        std::filesystem::remove_all(Folder, error);
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace mosvik;
    const std::span<const std::uint8_t> bytes(data, size);
    const std::optional<PlayerTrailer> parsed = ParsePlayerTrailer(bytes, size);
    if (parsed) {
        Check(size >= PlayerTrailerSize);
        Check(parsed->PictureSize > 0 && std::uint64_t(parsed->PictureSize) <= size - PlayerTrailerSize);
        Check(parsed->ZoomPercent >= 1 && parsed->ZoomPercent <= MaxTrailerZoom);
        // The message reads as UTF-8 text, and one that fits the field again is stored back as
        // the same text.
        Check(IsValidUtf8(parsed->Message));
        if (MessageFieldBytes(parsed->Message) <= MaxMessageBytes)
            Check(DecodeMessage(EncodeMessage(parsed->Message)) == parsed->Message);
    }

    const std::filesystem::path player = Folder / "player";
    const std::filesystem::path picture = Folder / "mosvik.jpg";
    {
        std::ofstream out(player, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
    }
    const PlayerPayload payload = ReadPlayerPayload(player);
    // The file reader and the check in memory agree on every input.
    Check((payload.Error == PayloadError::None) == parsed.has_value());
    if (payload.Error == PayloadError::None) {
        Check(payload.PictureOffset + std::uint64_t(payload.Trailer.PictureSize) + PlayerTrailerSize == size);
        std::error_code ignored;
        std::filesystem::remove(picture, ignored);
        if (ExtractPicture(player, payload, picture) == PayloadError::None) {
            std::ifstream in(picture, std::ios::binary);
            const std::string written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            Check(written.size() == std::size_t(payload.Trailer.PictureSize));
            Check(std::memcmp(written.data(), data + payload.PictureOffset, written.size()) == 0);
        }
        std::filesystem::remove(picture, ignored);
    }
    return 0;
}
