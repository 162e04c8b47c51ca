#pragma once

#include <QColor>

#include "raster/color.h"

namespace mosvik {

// Converts between the game's 0x00BBGGRR colour values and Qt colours.
inline QColor ToQColor(Color c) {
    return QColor(RedOf(c), GreenOf(c), BlueOf(c));
}
inline Color FromQColor(const QColor& c) {
    return MakeColor(std::uint8_t(c.red()), std::uint8_t(c.green()), std::uint8_t(c.blue()));
}

} // namespace mosvik
