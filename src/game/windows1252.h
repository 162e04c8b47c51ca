#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace mosvik {

// True when text is well-formed UTF-8: no stray continuation byte, no sequence cut short, no
// overlong form, no surrogate and nothing above U+10FFFF.
bool IsValidUtf8(std::string_view text);

// Returns text (UTF-8) in the Windows-1252 code page, one byte a character, or nothing when text is
// not valid UTF-8 or holds a character the code page cannot hold.
std::optional<std::string> ToWindows1252(std::string_view text);

// Returns Windows-1252 bytes as UTF-8. The five bytes the code page leaves undefined (0x81, 0x8D,
// 0x8F, 0x90, 0x9D) become U+FFFD, the replacement character.
std::string FromWindows1252(std::string_view bytes);

} // namespace mosvik
