/*
 * Wraps an address handler, QDesktopServices::openUrl by default, so that when it reports failure
 * the user sees an error box naming the address over the owner widget.
 */
#include "ui/url_opener.h"

#include <QDesktopServices>
#include <QPointer>
#include <QWidget>

#include "game/message_text.h"
#include "ui/message_box.h"

namespace mosvik {

UrlOpener DesktopUrlOpener(QWidget* parent, std::function<bool(const QUrl&)> hand) {
    if (!hand) hand = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
    // A QPointer owner becomes null if the parent is deleted before an address is opened, instead
    // of dangling.
    return [owner = QPointer<QWidget>(parent), hand = std::move(hand)](const QUrl& url) {
        if (hand(url)) return;
        const QByteArray address = url.toDisplayString().toUtf8();
        AskUser(owner,
                FormatMessage(Translate(CannotOpenAddress),
                              std::string_view(address.data(), std::size_t(address.size()))),
                Icon::Error, Buttons::Ok);
    };
}

} // namespace mosvik
