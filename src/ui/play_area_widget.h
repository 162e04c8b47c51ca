#pragma once

#include <QPointer>
#include <QWidget>
#include <optional>

#include "game/play_surface.h"
#include "raster/color.h"
#include "raster/image32.h"
#include "raster/rect.h"

class QWindow;

class QTimer;

namespace mosvik {

class Game;

// The play area: shows the game's play-area image and passes the mouse to the game. The widget's own
// coordinates are play-area coordinates. It keeps a front copy of what is on screen, so painting is a
// single copy and never touches the game's images, which may be half-composed at that moment.
class PlayAreaWidget : public QWidget, public PlayAreaView {
    Q_OBJECT
  public:
    explicit PlayAreaWidget(QWidget* parent = nullptr);

    // Hands the widget the game it shows and feeds with the mouse; the widget does not own it, and
    // until a game is set it shows a black area and ignores the mouse. Null detaches it.
    void SetGame(Game* game);

    // Copies the whole buffer to the screen; null shows the plain background colour.
    void ShowWhole(const Image32* buffer) override;
    // Copies the part area (device pixels of from, clipped to both images) of from to the screen.
    void ShowRect(const Image32& from, const Rect& area) override;
    // Keeps the positions passed to the game inside area (play-area coordinates, Right and Bottom
    // exclusive) until ReleaseCursor.
    void ConfineCursor(const Rect& area) override;
    void ReleaseCursor() override;
    // Returns the rectangle positions are kept in, or nothing while the cursor is free.
    const std::optional<Rect>& CursorConfinement() const { return Confinement; }

    // While held, a change of size or screen is not passed to the game, which is in the middle of
    // loading a picture; once released, the game's images are brought up to date from the event loop.
    void HoldGame(bool hold);

    // True while the puzzle is printed: what the front image does not cover is white instead of the
    // background colour.
    bool Printing = false;

    const Image32& FrontImage() const { return Front; }

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    Game* TheGame = nullptr;
    Image32 Front;
    std::optional<Rect> Confinement;
    bool Held = false;

    // Runs while the event queue is idle after a drop, until the game has nothing left to tidy.
    QTimer* TidyTimer = nullptr;
    // The native window whose moves between screens are followed.
    QPointer<QWindow> Watched;

    void RecreateBuffers();
    // Draws the game again when the screen's scale is no longer the one it was drawn at.
    void FollowScreenScale();
    void WatchScreen();
    // Remakes the game's images when their size or scale is not the widget's.
    void RecreateStaleBuffers();
    // Device pixels per logical pixel of the front image.
    int FrontScale() const;
    // The scale the game is drawn at on the widget's screen: its device pixel ratio rounded up.
    int ScreenScale() const;
    // Device pixels per logical pixel of the window, fractional or not.
    qreal DrawnRatio() const;
    Color Background() const;
    QPoint PlayPoint(const QMouseEvent* event) const;
};

} // namespace mosvik
