#pragma once

#include <QMainWindow>
#include <QPointer>
#include <QSize>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "game/game.h"
#include "game/host.h"
#include "ui/picture_worker.h"

class QAction;
class QScreen;
class QTimer;
class QWindow;

namespace mosvik {

class PlayAreaWidget;
class ProgressWindow;
class ThumbnailWindow;

// False where the compositor places every window itself and ignores where a program puts its own
// (Wayland); the window system's states (maximized, full screen) and owned tool windows still work.
bool ProgramPlacesWindows();

// The window both programs show: it owns the game, the play area (its central widget), the clock's
// 250 ms timer, the progress window and the thumbnail window, and it is the game's Host. It fits
// itself to the work area, pauses the clock while another window is active or a modal one blocks
// it, keeps the thumbnail command's tick in step with the thumbnail window, and announces every
// change of the game through Changed. MainWindow and PlayerWindow add their menus, toolbar, status
// bar and commands.
class GameWindow : public QMainWindow, public Host {
    Q_OBJECT
  public:
    // Returns milliseconds of a steady clock, wrapping around at 2^32.
    using TickSource = std::function<std::uint32_t()>;

    // Builds the play area and the game on it, seeded with seed; ticks defaults to the steady clock.
    GameWindow(GameVariant variant, std::uint32_t seed, TickSource ticks = {}, QWidget* parent = nullptr);
    ~GameWindow() override;

    // Reads the time from ticks from now on (a test's scripted clock); a game already running
    // would jump, so set it before the first game starts.
    void UseTicks(TickSource ticks) { Ticks = std::move(ticks); }

    Game& CurrentGame() { return TheGame; }
    const Game& CurrentGame() const { return TheGame; }
    PlayAreaWidget* PlayArea() const { return Area; }
    // The open thumbnail window, or null.
    ThumbnailWindow* Thumbnail() const { return ThumbnailShown.get(); }
    // Where the game takes its pictures from.
    PictureWorker& PictureSource() { return Pictures; }
    // The open progress window, or null.
    ProgressWindow* Progress() const { return ProgressShown.get(); }
    // "Show &thumbnail": checkable, ticked exactly while the thumbnail window is open.
    QAction* ThumbnailAction() const { return ShowThumbnail; }

    // Starts a new game from a picture file (UTF-8; nullopt cuts the current picture again) under
    // the busy cursor; true when a playable puzzle lies on the play area.
    bool StartGame(const std::optional<std::string>& path);
    // Opens the thumbnail window on the current picture, or closes it when it is open.
    void ToggleThumbnail();
    // Returns true while the window is full screen (the full-screen command, or the window system).
    bool IsBorderNone() const { return BorderNone; }

    // Host
    Answer Ask(std::string_view text, Icon icon, Buttons buttons) override;
    void ProgressBegin(int maximum) override;
    void ProgressSet(int position) override;
    void ProgressEnd() override;
    std::uint32_t TickCount() override;
    void GameChanged(Change what) override;

  signals:
    // Something the windows show changed in the game.
    void Changed(mosvik::Change what);

  protected:
    // Runs once, at the first showing, after the window was fitted to the work area.
    virtual void FirstShown() {}
    // Puts the window into the window system's full-screen state, or back to the work area.
    void SetBorderNone(bool none);
    // The window system entered or left full screen on its own; IsBorderNone tells which.
    virtual void FullScreenChanged() {}
    // True until the window was first shown.
    bool FirstShow = true;

    bool event(QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    // True between losing and regaining activation. Set before the members below: event() reads
    // them, and the children the constructor makes already send the window events.
    bool ClockPausedByFocus = false;
    // True while a modal window blocks this one.
    bool ClockPausedByDialog = false;
    TickSource Ticks;
    QTimer* ClockTick = nullptr;
    QAction* ShowThumbnail = nullptr;
    // Owned by the window as its central widget: it outlives every member.
    PlayAreaWidget* Area = nullptr;
    // Where the game's pictures come from: decoded on a thread of their own.
    PictureWorker Pictures;
    // Draws on the play area; made once the play area exists.
    Game TheGame;
    // They show the game's pictures, so they go before the game.
    std::unique_ptr<ProgressWindow> ProgressShown;
    std::unique_ptr<ThumbnailWindow> ThumbnailShown;
    bool BorderNone = false;
    // The frame size the window was last fitted for; the window system may report the real one later.
    QSize FittedFrame;

    // Covers the screen's work area and fixes the size there; where the compositor places windows,
    // asks it to maximize the window instead. Nothing while full screen.
    void FitToWorkArea();
    // Fits the window again when its frame is no longer the one it was fitted with.
    void RefitToFrame();
    void CloseThumbnail();

    // Follows the device pixel ratio of the screen the window is on.
    QPointer<QWindow> WatchedWindow;
    QPointer<QScreen> WatchedScreen;
    // The screen's ratio the native window was last made anew for.
    qreal RemadeForRatio = 0;
    void WatchScreen();
    void WatchRatioOf(QScreen* screen);
    // Makes the native window anew when its ratio is not its screen's.
    void FollowScreenRatio();
};

} // namespace mosvik
