#pragma once

#include <QObject>
#include <QPointer>
#include <cstdint>
#include <functional>
#include <memory>

#include "game/game.h"
#include "game/host.h"
#include "ui/thumbnail_window.h"

class QMainWindow;
class QTimer;

namespace mosvik {

class PlayAreaWidget;
class ProgressWindow;

// The part of a program's main window that plays the game, shared by both programs. It owns the
// game, the play area (the window's central widget), the progress window, the tick source with its
// 250 ms timer and the thumbnail window, and it is the game's Host. Whatever changes in the game
// reaches the windows that show it through one signal, Changed; the owner only turns commands into
// game calls and shows what Changed tells it.
class PlayWindow : public QObject, public Host {
    Q_OBJECT
  public:
    // Returns milliseconds of a steady clock, wrapping around at 2^32.
    using TickSource = std::function<std::uint32_t()>;

    // Builds the play area as window's central widget, then the game on it, seeded with seed. The
    // window must outlive this object; ticks defaults to the steady clock.
    PlayWindow(QMainWindow& window, GameVariant variant, std::uint32_t seed, TickSource ticks = {});
    ~PlayWindow() override;

    Game& Jigsaw() { return *Play; }
    const Game& Jigsaw() const { return *Play; }
    PlayAreaWidget* PlayArea() const { return Area; }
    QTimer* Timer() const { return ClockTimer; }
    // The open thumbnail window, or null.
    ThumbnailWindow* OrgWindow() const { return Thumbnail; }
    ProgressWindow* FormProgress() const { return Progress.get(); }

    // Opens the thumbnail window on the current picture, or closes it when it is open.
    void ShowThumbnailMenuClick();

    // Host
    Answer Ask(std::string_view text, Icon icon, Buttons buttons) override;
    void ProgressBegin(int maximum) override;
    void ProgressSet(int position) override;
    void ProgressEnd() override;
    void Invalidate() override;
    void ShowRect(const Image32& from, const Rect& area) override;
    void ConfineCursor(const Rect& area) override;
    void ReleaseCursor() override;
    std::uint32_t TickCount() override;
    void GameChanged(Change what) override;
    void PuzzleSolved() override;

  signals:
    // Something the windows show changed in the game.
    void Changed(mosvik::Change what);
    // The puzzle is solved and its clock stopped; the program congratulates.
    void Solved();
    // The thumbnail window opened or went away (its own close box included).
    void ThumbnailShown(bool shown);

  protected:
    // Pauses the clock while the main window is not active.
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    QMainWindow& Window;
    TickSource Ticks;
    PlayAreaWidget* Area = nullptr;
    QTimer* ClockTimer = nullptr;
    std::unique_ptr<ProgressWindow> Progress;
    QPointer<ThumbnailWindow> Thumbnail;
    // Created last: it reaches the widgets above through Host.
    std::unique_ptr<Game> Play;
    // True between losing and regaining activation.
    bool ClockPausedByFocus = false;

    void CloseThumbnail();
};

} // namespace mosvik
