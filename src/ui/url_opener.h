#pragma once

#include <QUrl>
#include <functional>

namespace mosvik {

// Hands an address to the desktop (the user's browser, or the viewer of a local file) and returns at
// once; what the desktop makes of it is not examined. Replaceable so tests can see what was opened.
using UrlOpener = std::function<void(const QUrl&)>;

// Returns the opener that uses QDesktopServices::openUrl.
UrlOpener DesktopUrlOpener();

} // namespace mosvik
