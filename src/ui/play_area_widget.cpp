#include "ui/play_area_widget.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <algorithm>
#include <cstring>

#include "game/game.h"
#include "ui/qt_color.h"

namespace mosvik {

PlayAreaWidget::PlayAreaWidget(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void PlayAreaWidget::SetGame(Game* game) {
    Jigsaw = game;
    if (Jigsaw && isVisible()) RecreateBuffers();
}

void PlayAreaWidget::ShowWhole(const Image32* buffer) {
    if (buffer)
        Front = *buffer;
    else
        Front = Image32();
    update();
}

void PlayAreaWidget::ShowRect(const Image32& from, const Rect& area) {
    if (Front.Width() != from.Width() || Front.Height() != from.Height()) {
        // Nothing of this size was shown yet: start from the background so the rest of the area
        // is not left black.
        Front = Image32(from.Width(), from.Height());
        const std::uint32_t background = ToPixel(Background());
        for (int y = 0; y < Front.Height(); ++y)
            std::fill_n(Front.Row(y), Front.Width(), background);
    }
    const Rect r = Intersect(area, from.Bounds());
    if (r.IsEmpty()) return;
    for (int y = r.Top; y < r.Bottom; ++y)
        std::memcpy(Front.Row(y) + r.Left, from.Row(y) + r.Left, std::size_t(r.Width()) * 4);
    update(QRect(r.Left, r.Top, r.Width(), r.Height()));
}

void PlayAreaWidget::ConfineCursor(const Rect& area) {
    Confinement = area;
}

void PlayAreaWidget::ReleaseCursor() {
    Confinement.reset();
}

void PlayAreaWidget::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    const QColor around = Printing ? QColor(Qt::white) : ToQColor(Background());
    QRegion uncovered = event->region();
    if (Front.Width() > 0 && Front.Height() > 0) {
        const QImage image(Front.Bits(), Front.Width(), Front.Height(), Front.Stride(), QImage::Format_RGB32);
        for (const QRect& dirty : event->region()) {
            const QRect source = dirty & image.rect();
            if (!source.isEmpty()) painter.drawImage(source.topLeft(), image, source);
        }
        uncovered -= image.rect();
    }
    for (const QRect& rest : uncovered)
        painter.fillRect(rest, around);
}

Color PlayAreaWidget::Background() const {
    return Jigsaw ? Jigsaw->BackgroundColor() : Color(0);
}

void PlayAreaWidget::RecreateBuffers() {
    if (Jigsaw) Jigsaw->RecreateBuffers(width(), height());
}

void PlayAreaWidget::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (isVisible()) RecreateBuffers();
}

void PlayAreaWidget::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // A resize while hidden is not acted on; the first showing at a new size is.
    if (Jigsaw &&
        (!Jigsaw->PlayBuffer() || Jigsaw->PlayWidth() != width() || Jigsaw->PlayHeight() != height()))
        RecreateBuffers();
}

QPoint PlayAreaWidget::PlayPoint(const QMouseEvent* event) const {
    QPoint p = event->position().toPoint();
    if (Confinement) {
        const Rect& c = *Confinement;
        p.setX(std::clamp(p.x(), c.Left, std::max(c.Left, c.Right - 1)));
        p.setY(std::clamp(p.y(), c.Top, std::max(c.Top, c.Bottom - 1)));
    }
    return p;
}

void PlayAreaWidget::mousePressEvent(QMouseEvent* event) {
    if (!Jigsaw) return;
    MouseButton button;
    switch (event->button()) {
    case Qt::LeftButton:
        button = MouseButton::Left;
        break;
    case Qt::RightButton:
        button = MouseButton::Right;
        break;
    case Qt::MiddleButton:
        button = MouseButton::Middle;
        break;
    default:
        return;
    }
    const QPoint p = PlayPoint(event);
    Jigsaw->MouseDown(button, p.x(), p.y());
}

void PlayAreaWidget::mouseMoveEvent(QMouseEvent* event) {
    if (!Jigsaw) return;
    const QPoint p = PlayPoint(event);
    Jigsaw->MouseMove(p.x(), p.y());
}

void PlayAreaWidget::mouseReleaseEvent(QMouseEvent* event) {
    if (!Jigsaw) return;
    const QPoint p = PlayPoint(event);
    Jigsaw->MouseUp(p.x(), p.y());
}

} // namespace mosvik
