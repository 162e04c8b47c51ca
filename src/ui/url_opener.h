#pragma once

#include <QUrl>
#include <functional>

class QWidget;

namespace mosvik {

// Hands an address to the desktop (the user's browser, or the viewer of a local file) and returns at
// once; what the browser then makes of it is not examined. Replaceable so tests can see what was
// opened.
using UrlOpener = std::function<void(const QUrl&)>;

// The message shown when no browser took the address (%s).
inline constexpr char CannotOpenAddress[] =
    QT_TRANSLATE_NOOP("mosvik::Messages", "Unable to open %s in a web browser.");

// Returns the opener that hands addresses over with hand (QDesktopServices::openUrl when empty) and,
// when hand reports that nothing took the address, says so in an error box over parent (which may
// be null, or gone by then).
UrlOpener DesktopUrlOpener(QWidget* parent = nullptr, std::function<bool(const QUrl&)> hand = {});

} // namespace mosvik
