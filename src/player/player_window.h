#pragma once

#include <QMainWindow>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "game/game.h"
#include "game/player_payload.h"

class QAction;
class QMenu;

namespace mosvik {

class PlayWindow;

namespace player {

// The player's main window: the one puzzle a player file carries, with New game, Exit, the
// thumbnail and the About box. Its PlayWindow owns the game and the play area, which covers the
// whole client area. The components are public so tests can reach them.
class PlayerWindow : public QMainWindow {
    Q_OBJECT
  public:
    // playerFile is the file whose payload is played: the program's own file.
    explicit PlayerWindow(std::filesystem::path playerFile, QWidget* parent = nullptr);
    ~PlayerWindow() override;

    // Loads and cuts a picture file (UTF-8) under the busy cursor; true when a playable puzzle lies
    // on the play area.
    bool StartGame(const std::string& path);

    // Commands.
    void NewGameMenuClick();
    void ExitMenuClick();
    void ShowThumbnailMenuClick();
    void AboutMenuClick();

    // Runs once the start-up has ended, whichever way; for tests that watch the program.
    std::function<void()> OnStarted;

    // Declared first: the game below lives in it.
    PlayWindow* Play = nullptr;
    Game& Jigsaw;
    // The sender's message as the payload carries it, CR LF line breaks.
    std::string Message;
    // The picture written from the payload, removed with the window's close.
    std::unique_ptr<TemporaryPicture> PictureFile;

    QMenu* GameMenu = nullptr;
    QAction* NewGameMenu = nullptr;
    QAction* ExitMenu = nullptr;
    QMenu* OptionsMenu = nullptr;
    QAction* ShowThumbnailMenu = nullptr;
    QMenu* HelpMenu = nullptr;
    QAction* AboutMenu = nullptr;

    bool FirstShow = true;

  protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    std::filesystem::path PlayerFile;
    // The frame the window size was last fitted for.
    QSize FittedFrame;

    // Makes the whole window, frame included, as large as the work area and keeps it that size.
    void FitToWorkArea();
    // Fits the window again once the window system has put a different frame around it.
    void RefitToFrame();

    void CreateMenus();
    void FormShow();
    void FormClose();
    // Reads the payload, writes its picture and plays it; stops at the first failure with its box.
    void StartUp();
    void Tell(const std::string& text, Icon icon);
    void PuzzleSolved();
};

} // namespace player
} // namespace mosvik
