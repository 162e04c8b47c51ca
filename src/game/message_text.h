#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

// Texts the core forms for a window are marked for lupdate with QT_TRANSLATE_NOOP in the context
// "mosvik::Messages". Without Qt (the web page) the mark is defined here, token for token as Qt
// defines it, so either definition may come first.
#ifndef QT_TRANSLATE_NOOP
#define QT_TRANSLATE_NOOP(scope, x) x
#endif

namespace mosvik {

// Looks up a text of the context "mosvik::Messages" in the user's language. The window layer sets it
// at start-up; left unset (the web page, the core's tests) texts stay English.
using MessageTranslator = std::string (*)(const char* text);
inline MessageTranslator MessageTranslation = nullptr;

// A marked text in the user's language. A pattern is translated before its values go in, never after.
inline std::string Translate(const char* text) {
    return MessageTranslation ? MessageTranslation(text) : std::string(text);
}

// Returns a message with each "%s" replaced by the next of values (file names, UTF-8, numbers as
// text); a "%s" past the last value stays, and a "%s" inside a value is never replaced.
inline std::string FormatMessage(std::string_view pattern, std::initializer_list<std::string_view> values) {
    std::string text;
    auto next = values.begin();
    std::size_t from = 0;
    for (std::size_t at = pattern.find("%s"); at != std::string_view::npos && next != values.end();
         at = pattern.find("%s", from)) {
        text.append(pattern.substr(from, at - from));
        text.append(*next++);
        from = at + 2;
    }
    text.append(pattern.substr(from));
    return text;
}

// Returns a message with its first "%s" replaced by value (a file name, UTF-8); a pattern without
// "%s" comes back unchanged.
inline std::string FormatMessage(std::string_view pattern, std::string_view value) {
    return FormatMessage(pattern, {value});
}

} // namespace mosvik
