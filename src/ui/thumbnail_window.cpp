#include "ui/thumbnail_window.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QTimer>

#include "raster/picture.h"
#include "raster/raster_ops.h"

namespace mosvik {

// A tool window of its owner stays above the owner (and goes with it), but not above other programs
// or the owner's own dialogs.
ThumbnailWindow::ThumbnailWindow(QWidget* owner) : QWidget(owner, Qt::Tool) {
    setWindowTitle(QStringLiteral("Thumbnail"));
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    // The main window keeps the keyboard.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setBackgroundRole(QPalette::Button);
    resize(150, 100);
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
    // The frame is known once the window system has decorated the window; until then the two
    // sizes are equal and the window is placed again after its first showing.
    const QSize outer = size() + (frameGeometry().size() - geometry().size());
    move(work.x() + work.width() - outer.width() - 1, work.y() + work.height() - outer.height() - 1);
}

void ThumbnailWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    PlaceInCorner();
    QTimer::singleShot(100, this, &ThumbnailWindow::PlaceInCorner);
}

void ThumbnailWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    update();
}

void ThumbnailWindow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    if (!Shown || Shown->IsEmpty() || width() <= 0 || height() <= 0) {
        painter.fillRect(rect(), Qt::white);
        return;
    }
    if (Stretched.size() != size()) {
        // Rows and columns are dropped or repeated, never blended, as the picture was zoomed.
        Picture scaled(width(), height(), Picture::Uninitialized{});
        StretchColorOnColor(*Shown, scaled);
        Stretched =
            QImage(scaled.Row(0), scaled.Width(), scaled.Height(), scaled.Stride(), QImage::Format_BGR888)
                .copy();
    }
    painter.drawImage(0, 0, Stretched);
}

void ThumbnailWindow::closeEvent(QCloseEvent* event) {
    event->accept();
    emit Closed();
}

} // namespace mosvik
