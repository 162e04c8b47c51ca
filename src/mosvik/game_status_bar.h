#pragma once

#include <QStatusBar>

class QLabel;

namespace mosvik {

class Game;

// The main window's status bar: three sunken panels, the elapsed time ("ElapsedPanel", 200 pixels),
// the grid ("GridPanel", 200 pixels) and the picture's path ("PicturePanel", the rest). A message
// shown for a while covers them until it goes.
class GameStatusBar : public QStatusBar {
    Q_OBJECT
  public:
    explicit GameStatusBar(QWidget* parent = nullptr);

    // Rewrites every panel from the game.
    void ShowGame(const Game& game);
    // Rewrites the elapsed time alone, as the clock ticks.
    void ShowElapsed(const Game& game);

  private:
    QLabel* ElapsedPanel = nullptr;
    QLabel* GridPanel = nullptr;
    QLabel* PicturePanel = nullptr;
};

} // namespace mosvik
