#pragma once

#include <QImage>
#include <QWidget>

class QTimer;

namespace mosvik {

class Picture;

// The thumbnail window: the whole picture of the current game, without the bevels, stretched to the
// client area. A small tool window of its owner, on top of it, placed at the bottom right of the
// work area. It only refers to the picture it shows; whoever replaces or frees that picture must
// call SetPicture first.
class ThumbnailWindow : public QWidget {
    Q_OBJECT
  public:
    explicit ThumbnailWindow(QWidget* owner);

    // Shows picture (null: white), sizes the client area to half the picture's size (rounded down)
    // and places the window at the bottom right of the work area.
    void SetPicture(const Picture* picture);
    const Picture* DisplayedPicture() const { return Shown; }

  signals:
    // The window's own close box was used; the owner deletes the window later.
    void Closed();

  protected:
    void showEvent(QShowEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

  private:
    const Picture* Shown = nullptr;
    // The frame's extra width and height when the window was last placed in the corner; while the
    // window system has not framed the window yet they are zero.
    QSize PlacedFrame;
    // Looks for the frame a few times a second after the window is shown, until it is known or a
    // few seconds have passed; FrameChecks counts the looks.
    QTimer* FrameWatch = nullptr;
    int FrameChecks = 0;
    // The picture stretched to the client size at the last paint; remade when either changes.
    QImage Stretched;

    void PlaceInCorner();
    // Places the window in the corner again once the window system reports another frame than the
    // one it was placed with; a window the user moved keeps its frame, and its place.
    void RefitToFrame();
    // The frame's extra width and height as the window system reports them now. The widget's own
    // frameGeometry() keeps the frame it saw at the last move or resize, which a window manager
    // that frames the window where it stands never causes.
    QSize FrameExtra() const;
};

} // namespace mosvik
