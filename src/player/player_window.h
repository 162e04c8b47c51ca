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
// Exit, the thumbnail and the About box. The play area covers the whole client area. Its actions are
// named ("NewGameAction", "ExitAction", "ShowThumbnailAction", "AboutAction").
class PlayerWindow : public GameWindow {
    Q_OBJECT
  public:
    // playerFile is the file whose payload is played: the program's own file.
    explicit PlayerWindow(std::filesystem::path playerFile, QWidget* parent = nullptr);
    ~PlayerWindow() override;

    // The picture written from the payload, or null before the start-up wrote it and after the
    // window's close removed it.
    const TemporaryPicture* Picture() const { return PictureFile.get(); }

  signals:
    // The start-up from the payload has ended, whichever way.
    void Started();

  protected:
    void FirstShown() override;
    void closeEvent(QCloseEvent* event) override;
    void PuzzleSolved() override;

  private:
    std::filesystem::path PlayerFile;
    // The sender's message as the payload carries it, CR LF line breaks.
    std::string Message;
    std::unique_ptr<TemporaryPicture> PictureFile;

    void CreateMenus();
    // Commands.
    void NewGame();
    void ShowAbout();
    // Reads the payload, writes its picture and plays it; stops at the first failure with its box.
    void StartUp();
    void Tell(const std::string& text, Icon icon);
};

} // namespace mosvik::player
