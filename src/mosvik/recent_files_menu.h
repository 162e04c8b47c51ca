#pragma once

#include <QMenu>
#include <array>

namespace mosvik {

class Settings;

// The Reopen submenu: the recent pictures numbered 1 to 4, then, once a saved game was opened or
// saved, a separator and the recent games numbered 5 to 8. It follows the recent lists of settings
// itself, and stays disabled until the first entry of either list exists.
class RecentFilesMenu : public QMenu {
    Q_OBJECT
  public:
    // Follows the lists of settings from now on; settings must exist until Detach or until the menu
    // is gone, whichever comes first.
    RecentFilesMenu(const QString& title, Settings& settings, QWidget* parent = nullptr);

    // Empties the menu and stops following the lists (the window is closing).
    void Detach();

  signals:
    // The entry at index tag of the recent pictures, or of the recent games, was chosen.
    void PictureChosen(int tag);
    void GameChosen(int tag);

  private:
    // The items of the four picture and four game entries; Tag i is the index into the lists. They
    // live in the menu only while their entry exists. Their object names are "PictureItem" and
    // "GameItem" followed by that index.
    std::array<QAction*, 4> PictureItems{};
    std::array<QAction*, 4> GameItems{};

    Settings* Lists;
    QAction* Separator = nullptr;

    void Rebuild();
};

} // namespace mosvik
