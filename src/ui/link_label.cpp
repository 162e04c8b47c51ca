/*
 * Draws a QLabel as a link: underlined, blue text and a hand cursor. It hands its stored address
 * to the opener on a left-button release inside the label, so a press dragged off the label opens
 * nothing.
 */
#include "ui/link_label.h"

#include <QMouseEvent>

namespace mosvik {

LinkLabel::LinkLabel(const QString& text, QUrl address, UrlOpener opener, QWidget* parent)
    : QLabel(text, parent), Target(std::move(address)), Open(std::move(opener)) {
    QFont underlined = font();
    underlined.setUnderline(true);
    setFont(underlined);
    QPalette blue = palette();
    blue.setColor(QPalette::WindowText, QColor(0, 0, 255));
    setPalette(blue);
    setCursor(Qt::PointingHandCursor);
}

void LinkLabel::mouseReleaseEvent(QMouseEvent* event) {
    QLabel::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && Open)
        Open(Target);
}

} // namespace mosvik
