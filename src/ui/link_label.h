#pragma once

#include <QLabel>
#include <QUrl>

#include "ui/url_opener.h"

namespace mosvik {

// A line of text that opens an address when clicked: blue, underlined, with the hand cursor.
class LinkLabel : public QLabel {
    Q_OBJECT
  public:
    LinkLabel(const QString& text, QUrl address, UrlOpener opener, QWidget* parent);

    const QUrl& Address() const { return Target; }

  protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    QUrl Target;
    UrlOpener Open;
};

} // namespace mosvik
