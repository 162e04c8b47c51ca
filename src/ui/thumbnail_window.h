#pragma once

#include <QImage>
#include <QWidget>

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
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

  private:
    const Picture* Shown = nullptr;
    // The picture stretched to the client size at the last paint; remade when either changes.
    QImage Stretched;

    void PlaceInCorner();
};

} // namespace mosvik
