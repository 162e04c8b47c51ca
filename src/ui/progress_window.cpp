#include "ui/progress_window.h"

#include <QApplication>
#include <QProgressBar>
#include <QScreen>

namespace mosvik {

ProgressWindow::ProgressWindow(QWidget* blockedWindow, int maximum)
    // Owned by the window it blocks: it stays above that window and has no task-bar entry of its own.
    : QDialog(blockedWindow,
              Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint),
      BlockedWindow(blockedWindow) {
    setWindowTitle(tr("Mosvik - Rendering Puzzle..."));
    setFixedSize(370, 56);
    ProgressBar = new QProgressBar(this);
    ProgressBar->setGeometry(8, 16, 353, 25);
    ProgressBar->setTextVisible(false);
    ProgressBar->setRange(0, maximum);
    ProgressBar->setValue(0);
    qApp->installEventFilter(this);
}

ProgressWindow::~ProgressWindow() {
    qApp->removeEventFilter(this);
}

void ProgressWindow::ShowProgress() {
    QScreen* screen = BlockedWindow ? BlockedWindow->screen() : QGuiApplication::primaryScreen();
    if (screen) {
        QRect area = screen->availableGeometry();
        move(area.center() - QPoint(width() / 2, height() / 2));
    }
    show();
    raise();
    PaintNow();
}

void ProgressWindow::SetPosition(int position) {
    ProgressBar->setValue(position);
    const int range = ProgressBar->maximum() - ProgressBar->minimum();
    const int percent =
        range > 0 ? int(qint64(ProgressBar->value() - ProgressBar->minimum()) * 100 / range) : 100;
    if (percent == ShownPercent) return;
    ShownPercent = percent;
    PaintNow();
}

void ProgressWindow::PaintNow() {
    // The caller holds the thread until the work is done: let the window system map and expose this
    // window and deliver its paints, but keep user input queued until the work ends.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents | QEventLoop::ExcludeSocketNotifiers);
    if (isVisible()) ProgressBar->repaint();
}

bool ProgressWindow::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ContextMenu: {
        auto* widget = qobject_cast<QWidget*>(watched);
        if (BlockedWindow && widget && widget->window() == BlockedWindow->window()) return true;
        break;
    }
    case QEvent::ShortcutOverride:
        // Accepted here, the key goes on as a key press, which the case above swallows, instead of
        // triggering a shortcut of the blocked window.
        event->accept();
        return true;
    case QEvent::Shortcut:
        return true;
    default:
        break;
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace mosvik
