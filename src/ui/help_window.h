#pragma once

#include <QWidget>
#include <filesystem>

#include "ui/url_opener.h"

class QTextBrowser;

namespace mosvik {

// The help window: the HTML help shipped beside the program, with its own back and contents
// buttons. Links between help pages stay in the window; every other address goes to the opener.
class HelpWindow : public QWidget {
    Q_OBJECT
  public:
    // The contents page of the help in folder.
    static std::filesystem::path ContentsPage(const std::filesystem::path& folder);

    // Shows the contents page of the help in folder. folder must hold it (see ContentsPage).
    HelpWindow(QWidget* owner, const std::filesystem::path& folder, UrlOpener opener = DesktopUrlOpener());

    // Goes back to the contents page.
    void ShowContents();

    QTextBrowser* Browser = nullptr;

  private:
    QUrl Contents;
    UrlOpener Open;
};

} // namespace mosvik
