#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "game/player_payload.h"
#include "ui/game_window.h"

class QAction;
class QMenu;

namespace mosvik::player {

// The player's main window: the game window with the one puzzle a player file carries, New game,
// Exit, the thumbnail and the About box. The play area covers the whole client area. The components
// are public so tests can reach them.
class PlayerWindow : public GameWindow {
    Q_OBJECT
  public:
    // playerFile is the file whose payload is played: the program's own file.
    explicit PlayerWindow(std::filesystem::path playerFile, QWidget* parent = nullptr);
    ~PlayerWindow() override;

    // Commands.
    void NewGameMenuClick();
    void ExitMenuClick();
    void AboutMenuClick();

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

  signals:
    // The start-up from the payload has ended, whichever way.
    void Started();

  protected:
    void FirstShown() override;
    void closeEvent(QCloseEvent* event) override;
    void PuzzleSolved() override;

  private:
    std::filesystem::path PlayerFile;

    void CreateMenus();
    void FormClose();
    // Reads the payload, writes its picture and plays it; stops at the first failure with its box.
    void StartUp();
    void Tell(const std::string& text, Icon icon);
};

} // namespace mosvik::player
