#include "ui/url_opener.h"

#include <QDesktopServices>

namespace mosvik {

UrlOpener DesktopUrlOpener() {
    return [](const QUrl& url) { QDesktopServices::openUrl(url); };
}

} // namespace mosvik
