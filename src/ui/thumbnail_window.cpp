#include "ui/thumbnail_window.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <cmath>

#include "raster/picture.h"
#include "raster/raster_ops.h"

namespace mosvik {

// A tool window of its owner stays above the owner (and goes with it), but not above other programs
// or the owner's own dialogs. Where the compositor places windows itself (Wayland) the place asked
// for is ignored, and the compositor's own goes.
ThumbnailWindow::ThumbnailWindow(QWidget* owner) : QWidget(owner, Qt::Tool) {
    setWindowTitle(tr("Thumbnail"));
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    // The main window keeps the keyboard.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setBackgroundRole(QPalette::Button);
    resize(150, 100);
    FrameWatch = new QTimer(this);
    FrameWatch->setInterval(100);
    connect(FrameWatch, &QTimer::timeout, this, [this] {
        if (FrameExtra() != QSize(0, 0) || ++FrameChecks >= 50) FrameWatch->stop();
        RefitToFrame();
    });
}

void ThumbnailWindow::SetPicture(const Picture* picture) {
    Shown = picture;
    Stretched = QImage();
    if (Shown) {
        resize(Shown->Width() / 2, Shown->Height() / 2);
        PlaceInCorner();
    }
    update();
}

void ThumbnailWindow::PlaceInCorner() {
    QScreen* screen = parentWidget() && parentWidget()->screen() ? parentWidget()->screen()
                                                                 : QGuiApplication::primaryScreen();
    if (!screen) return;
    const QRect work = screen->availableGeometry();
    // The frame is known once the window system has decorated the window, which may be well after
    // the window was shown; until then the two sizes are equal, and RefitToFrame places the window
    // again when the frame arrives.
    const QWindow* window = windowHandle();
    const QMargins margins = window ? window->frameMargins() : QMargins();
    PlacedFrame = QSize(margins.left() + margins.right(), margins.top() + margins.bottom());
    const QSize outer = size() + PlacedFrame;
    const QPoint frameCorner(work.x() + work.width() - outer.width() - 1,
                             work.y() + work.height() - outer.height() - 1);
    // The client's place, not move(): move() takes the frame from the widget's own copy of it,
    // which is not brought up to date when the window manager frames the window where it stands.
    if (window)
        setGeometry(QRect(frameCorner + QPoint(margins.left(), margins.top()), size()));
    else
        move(frameCorner);
}

QSize ThumbnailWindow::FrameExtra() const {
    const QWindow* window = windowHandle();
    if (!window) return frameGeometry().size() - geometry().size();
    const QMargins frame = window->frameMargins();
    return QSize(frame.left() + frame.right(), frame.top() + frame.bottom());
}

void ThumbnailWindow::RefitToFrame() {
    const QSize frame = FrameExtra();
    // Not framed (yet, or again after being shown anew): nothing is known to fit.
    if (!isVisible() || frame == QSize(0, 0)) return;
    if (frame != PlacedFrame) PlaceInCorner();
}

void ThumbnailWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    PlaceInCorner();
    // A busy window manager may frame the window seconds later, and tell of it by no event.
    FrameChecks = 0;
    FrameWatch->start();
}

// The window system reports its frame with a move or a resize; the check waits until the event is
// over, when the frame is known.
void ThumbnailWindow::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    QTimer::singleShot(0, this, &ThumbnailWindow::RefitToFrame);
}

void ThumbnailWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    update();
    QTimer::singleShot(0, this, &ThumbnailWindow::RefitToFrame);
}

void ThumbnailWindow::paintEvent(QPaintEvent*) {
    // A window system may frame the window around the place it was given without moving it; the
    // window is painted once it is shown framed.
    QTimer::singleShot(0, this, &ThumbnailWindow::RefitToFrame);
    QPainter painter(this);
    if (!Shown || Shown->IsEmpty() || width() <= 0 || height() <= 0) {
        painter.fillRect(rect(), Qt::white);
        return;
    }
    // Made at the screen's device pixels (its ratio rounded up), so a sharp screen shows a sharp
    // thumbnail; Qt brings a fractional ratio down smoothly.
    const int scale = std::max(1, int(std::ceil(devicePixelRatioF() - 0.01)));
    const QSize device = size() * scale;
    if (Stretched.size() != device) {
        // Rows and columns are dropped or repeated, never blended, as the picture was zoomed.
        Picture scaled(device.width(), device.height(), Picture::Uninitialized{});
        StretchColorOnColor(*Shown, scaled);
        Stretched =
            QImage(scaled.Row(0), scaled.Width(), scaled.Height(), scaled.Stride(), QImage::Format_BGR888)
                .copy();
        Stretched.setDevicePixelRatio(scale);
    }
    painter.setRenderHint(QPainter::SmoothPixmapTransform, std::abs(devicePixelRatioF() - scale) > 0.01);
    painter.drawImage(QRectF(0, 0, width(), height()), Stretched);
}

void ThumbnailWindow::closeEvent(QCloseEvent* event) {
    event->accept();
    emit Closed();
}

} // namespace mosvik
