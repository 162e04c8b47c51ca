#pragma once

#include <string>
#include <string_view>

namespace mosvik {

// Returns a message with its first "%s" replaced by value (a file name, UTF-8); a pattern without
// "%s" comes back unchanged.
inline std::string FormatMessage(std::string_view pattern, std::string_view value) {
    std::string text(pattern);
    const auto at = text.find("%s");
    if (at != std::string::npos) text.replace(at, 2, value);
    return text;
}

} // namespace mosvik
