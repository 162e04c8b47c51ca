#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <system_error>

#include "game/player_payload.h"

namespace mosvik {

// The page template the web build leaves beside the player stub.
inline constexpr std::string_view PageTemplateName = "mosvik-page.html";
// The text in the template that the puzzle's bytes, in base64, take the place of. It must occur
// exactly once.
inline constexpr std::string_view PagePlaceholder = "@@MOSVIK_PUZZLE@@";
// Appended to a proposed web page name.
inline constexpr std::string_view PageSuffix = ".html";
// A template larger than this is taken for something else.
inline constexpr std::size_t MaxPageTemplateSize = 16 << 20;

// Standard base64 (RFC 4648 alphabet, "=" padding, no line breaks), fed in pieces of any length:
// the output is the same as for the whole input at once.
class Base64Encoder {
  public:
    // Appends the characters for bytes to out, keeping up to two bytes back for the next call.
    void Add(std::span<const std::uint8_t> bytes, std::string& out);
    // Appends the characters for the bytes kept back, with padding, and starts afresh.
    void Finish(std::string& out);

  private:
    std::uint8_t Held[3] = {};
    std::size_t HeldCount = 0;
};

// Returns bytes in standard base64.
std::string Base64(std::span<const std::uint8_t> bytes);

// Returns the web page name offered for a picture (UTF-8): the picture's path with its extension
// replaced by PageSuffix, so /pictures/tiger.jpg offers /pictures/tiger.html.
std::string ProposedPageName(std::string_view picturePath);

// Writes a web page: pageTemplate with its one PagePlaceholder replaced by the base64 of the
// puzzle, which is the picture file's bytes followed by settings encoded as a PlayerTrailer, with
// PictureSize and PictureIsBitmap set as BuildPlayerFile sets them (the same bytes a player file
// ends with). StubUnreadable stands for the template: missing, unreadable, larger than
// MaxPageTemplateSize or without exactly one placeholder. The other results, the replacement of
// target (only once complete, following a symbolic link) and reason are as for BuildPlayerFile.
// The page is not executable: mode 0644 less the umask.
BuildResult BuildWebPage(const std::filesystem::path& pageTemplate, const std::filesystem::path& picture,
                         const PlayerTrailer& settings, const std::filesystem::path& target,
                         std::error_code* reason = nullptr);

} // namespace mosvik
