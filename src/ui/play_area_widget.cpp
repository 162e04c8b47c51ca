#include "ui/play_area_widget.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <cmath>
#include <cstring>

#include "game/game.h"
#include "puzzle/outline_strips.h"
#include "ui/qt_color.h"

namespace mosvik {

PlayAreaWidget::PlayAreaWidget(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    TidyTimer = new QTimer(this);
    TidyTimer->setInterval(0);
    connect(TidyTimer, &QTimer::timeout, this, [this] {
        if (!TheGame || !TheGame->TidyPlayArea()) TidyTimer->stop();
    });
}

void PlayAreaWidget::SetGame(Game* game) {
    TheGame = game;
    if (TheGame && isVisible()) RecreateBuffers();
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
    // The image is in device pixels; the widget is repainted in logical ones, rounded outwards.
    const int s = FrontScale();
    const int left = r.Left / s, top = r.Top / s;
    update(QRect(left, top, (r.Right + s - 1) / s - left, (r.Bottom + s - 1) / s - top));
}

int PlayAreaWidget::FrontScale() const {
    return TheGame ? std::max(TheGame->Surface().Scale(), 1) : 1;
}

// A fractional ratio is drawn at the next whole scale and the finished image scaled down smoothly
// by Qt when painting: the outlines are designed at whole scales only.
int PlayAreaWidget::ScreenScale() const {
    return std::clamp(int(std::ceil(DrawnRatio() - 0.01)), 1, LargestStripScale);
}

// The window's own ratio is the one its pixels are drawn at. The screen's may differ for a while: a
// Wayland window keeps its scale until the compositor moves it to the output's new one.
qreal PlayAreaWidget::DrawnRatio() const {
    const QWindow* native = window()->windowHandle();
    return native ? native->devicePixelRatio() : devicePixelRatioF();
}

void PlayAreaWidget::ConfineCursor(const Rect& area) {
    Confinement = area;
}

void PlayAreaWidget::ReleaseCursor() {
    Confinement.reset();
}

void PlayAreaWidget::paintEvent(QPaintEvent* event) {
    // Every change of the device pixel ratio repaints the window at the new ratio, whatever caused
    // it (a move to another screen, a compositor's new scale, a new DPI setting): the game is drawn
    // again at the new scale before it is shown.
    FollowScreenScale();
    QPainter painter(this);
    const QColor around = Printing ? QColor(Qt::white) : ToQColor(Background());
    QRegion uncovered = event->region();
    const int s = FrontScale();
    if (Front.Width() > 0 && Front.Height() > 0 && s == 1) {
        const QImage image(Front.Bits(), Front.Width(), Front.Height(), Front.Stride(), QImage::Format_RGB32);
        for (const QRect& dirty : event->region()) {
            const QRect source = dirty & image.rect();
            if (!source.isEmpty()) painter.drawImage(source.topLeft(), image, source);
        }
        uncovered -= image.rect();
    } else if (Front.Width() > 0 && Front.Height() > 0) {
        // Device pixels, s of them per logical pixel: where the screen has exactly s, they are copied
        // one to one; otherwise Qt scales them to the screen smoothly.
        QImage image(Front.Bits(), Front.Width(), Front.Height(), Front.Stride(), QImage::Format_RGB32);
        image.setDevicePixelRatio(s);
        painter.setRenderHint(QPainter::SmoothPixmapTransform, std::abs(DrawnRatio() - s) > 0.01);
        const QRect logical(0, 0, Front.Width() / s, Front.Height() / s);
        for (const QRect& dirty : event->region()) {
            const QRect target = dirty & logical;
            if (target.isEmpty()) continue;
            const QRectF source(target.x() * s, target.y() * s, target.width() * s, target.height() * s);
            painter.drawImage(QRectF(target), image, source);
        }
        uncovered -= logical;
    }
    for (const QRect& rest : uncovered)
        painter.fillRect(rest, around);
}

Color PlayAreaWidget::Background() const {
    return TheGame ? TheGame->BackgroundColor() : Color(0);
}

void PlayAreaWidget::HoldGame(bool hold) {
    Held = hold;
    if (!Held)
        QTimer::singleShot(0, this, [this] {
            if (isVisible()) RecreateStaleBuffers();
        });
}

void PlayAreaWidget::RecreateBuffers() {
    if (!TheGame || Held) return;
    TheGame->SetDeviceScale(ScreenScale());
    TheGame->RecreateBuffers(width(), height());
}

void PlayAreaWidget::FollowScreenScale() {
    if (TheGame && isVisible() && ScreenScale() != TheGame->DeviceScale()) RecreateBuffers();
}

void PlayAreaWidget::WatchScreen() {
    QWindow* native = window()->windowHandle();
    if (!native || native == Watched) return;
    Watched = native;
    connect(native, &QWindow::screenChanged, this, &PlayAreaWidget::FollowScreenScale);
}

void PlayAreaWidget::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (isVisible()) RecreateBuffers();
}

void PlayAreaWidget::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    WatchScreen();
    // A resize while hidden is not acted on; the first showing at a new size is.
    RecreateStaleBuffers();
}

void PlayAreaWidget::RecreateStaleBuffers() {
    if (TheGame && (!TheGame->PlayBuffer() || TheGame->PlayWidth() != width() ||
                    TheGame->PlayHeight() != height() || TheGame->DeviceScale() != ScreenScale()))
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
    if (!TheGame) return;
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
    TheGame->MouseDown(button, p.x(), p.y());
    if (button == MouseButton::Right) TidyTimer->start();
}

void PlayAreaWidget::mouseMoveEvent(QMouseEvent* event) {
    if (!TheGame) return;
    const QPoint p = PlayPoint(event);
    TheGame->MouseMove(p.x(), p.y());
}

void PlayAreaWidget::mouseReleaseEvent(QMouseEvent* event) {
    if (!TheGame) return;
    const QPoint p = PlayPoint(event);
    TheGame->MouseUp(p.x(), p.y());
    TidyTimer->start();
}

} // namespace mosvik
