#pragma once

#include <QDialog>

#include "ui/url_opener.h"

class QLabel;
class QPushButton;

namespace mosvik {

class LinkLabel;

// The About box of either program: a fixed dialog with the program's name and version, the maker's
// link and, in the main program, the credits; in the player, what the full program offers. Links
// open their address through the opener and leave the box open. Build one for each showing.
class AboutBox : public QDialog {
    Q_OBJECT
  public:
    enum class Edition { Main, Player };

    AboutBox(QWidget* owner, Edition edition, UrlOpener opener = DesktopUrlOpener());

    QLabel* Title = nullptr;
    // The maker's link.
    LinkLabel* MakerLink = nullptr;
    // Main program only: the three picture credits and the music credit; null in the player.
    LinkLabel* PictureCredit1 = nullptr;
    LinkLabel* PictureCredit2 = nullptr;
    LinkLabel* PictureCredit3 = nullptr;
    LinkLabel* MusicCredit = nullptr;
    // Player only: the link to the full program; null in the main program.
    LinkLabel* FullVersionLink = nullptr;
    QPushButton* OkButton = nullptr;

  private:
    void BuildMain(const UrlOpener& opener);
    void BuildPlayer(const UrlOpener& opener);
    void WidenToFit();
};

} // namespace mosvik
