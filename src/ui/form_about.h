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
class TFormAbout : public QDialog {
    Q_OBJECT
  public:
    enum class Edition { Main, Player };

    TFormAbout(QWidget* owner, Edition edition, UrlOpener opener = DesktopUrlOpener());

    QLabel* Title = nullptr;
    // The maker's link.
    LinkLabel* Label4 = nullptr;
    // Main program: the three picture credits and the music credit. Player: Label7 is the link to
    // the full program, the others are null.
    LinkLabel* Label7 = nullptr;
    LinkLabel* Label8 = nullptr;
    LinkLabel* Label9 = nullptr;
    LinkLabel* Label11 = nullptr;
    QPushButton* BitBtn1 = nullptr;

  private:
    void BuildMain(const UrlOpener& opener);
    void BuildPlayer(const UrlOpener& opener);
    void WidenToFit();
};

} // namespace mosvik
