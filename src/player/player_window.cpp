/*
 * Runs the player's main window. The constructor sets placeholder game settings and builds the
 * menus. Once the window is first shown, StartUp runs from a zero-delay timer: it reads the
 * payload from the player file, applies the trailer's settings, writes the picture to a temporary
 * file, starts the game and shows the sender's message. StartUp stops at the first failure,
 * showing one box that names it. The temporary picture stays in PictureFile until closeEvent drops
 * it.
 */
#include "player/player_window.h"

#include <QAction>
#include <QCloseEvent>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>
#include <ctime>

#include "ui/about_box.h"

namespace mosvik::player {

namespace {

// Before the payload is read the play area shows teal.
constexpr Color InitialBackground = 0x808000;

} // namespace

PlayerWindow::PlayerWindow(std::filesystem::path playerFile, QWidget* parent)
    : GameWindow(GameVariant::Player(), std::uint32_t(std::time(nullptr)), {}, parent),
      PlayerFile(std::move(playerFile)) {
    setWindowTitle(tr("Mosvik Lite Edition"));
    // Placement and background only hold until StartUp reads them from the trailer.
    CurrentGame().SetPlacement(PiecePlacement::Random);
    CurrentGame().SetBackgroundColor(InitialBackground);
    // Always replaced from the payload.
    CurrentGame().SetZoom(0);
    CreateMenus();
}

PlayerWindow::~PlayerWindow() = default;

void PlayerWindow::CreateMenus() {
    QMenuBar* bar = menuBar();
    QMenu* gameMenu = bar->addMenu(tr("&Game"));
    QAction* newGame = gameMenu->addAction(tr("&New game"), this, &PlayerWindow::NewGame);
    newGame->setObjectName(QStringLiteral("NewGameAction"));
    newGame->setShortcut(Qt::Key_F2);
    gameMenu->addSeparator();
    // Closing goes through closeEvent, which drops the temporary picture.
    QAction* exit = gameMenu->addAction(tr("E&xit"), this, &PlayerWindow::close);
    exit->setObjectName(QStringLiteral("ExitAction"));
    exit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    QMenu* optionsMenu = bar->addMenu(tr("&Options"));
    optionsMenu->addAction(ThumbnailAction());
    QMenu* helpMenu = bar->addMenu(tr("&Help"));
    helpMenu->addAction(tr("&About"), this, &PlayerWindow::ShowAbout)
        ->setObjectName(QStringLiteral("AboutAction"));
}

void PlayerWindow::FirstShown() {
    // The start-up shows message boxes; let the window appear at its size first.
    QTimer::singleShot(0, this, [this] {
        StartUp();
        // Started is emitted even when StartUp returned early on a failure.
        emit Started();
    });
}

void PlayerWindow::StartUp() {
    const PlayerPayload payload = ReadPlayerPayload(PlayerFile);
    // CannotOpen gets its own message; every other error is reported as a possibly corrupted file.
    if (payload.Error == PayloadError::CannotOpen) {
        Tell(tr("Cannot read the image. Please contact your vendor.").toStdString(), Icon::Error);
        return;
    }
    if (payload.Error != PayloadError::None) {
        Tell(tr("Cannot read the image because the exe file could be corrupted.").toStdString(), Icon::Error);
        return;
    }
    const PlayerTrailer& trailer = payload.Trailer;
    // The trailer's placement number is converted to the enum as it stands.
    CurrentGame().SetPlacement(PiecePlacement(std::uint32_t(trailer.Placement)));
    CurrentGame().SetLevel(trailer.Level);
    CurrentGame().SetBackgroundColor(trailer.BackgroundColor);
    CurrentGame().SetZoom(trailer.ZoomPercent);
    Message = trailer.Message;

    const bool bitmap = trailer.PictureIsBitmap != 0;
    // The bitmap flag also chooses which file name the failure message shows.
    PictureFile = TemporaryPicture::Create(bitmap);
    if (!PictureFile) {
        Tell(tr("Cannot create file %1.")
                 .arg(QLatin1String(bitmap ? "mosvik.bmp" : "mosvik.jpg"))
                 .toStdString(),
             Icon::Error);
        return;
    }
    PictureFile->RemoveOnTermination();
    // Each ExtractPicture error has its own box; CannotCreate names the real temporary path rather
    // than the short name used above.
    switch (ExtractPicture(PlayerFile, payload, PictureFile->File())) {
    case PayloadError::None:
        break;
    case PayloadError::CannotOpen:
        Tell(tr("Cannot read the image. Please contact your vendor.").toStdString(), Icon::Error);
        return;
    case PayloadError::Corrupted:
        Tell(tr("Cannot read the image because the exe file could be corrupted.").toStdString(), Icon::Error);
        return;
    case PayloadError::CannotCreate:
        Tell(tr("Cannot create file %1.")
                 .arg(QString::fromStdString(PictureFile->File().string()))
                 .toStdString(),
             Icon::Error);
        return;
    }
    StartGame(PictureFile->File().string());
    if (!Message.empty()) {
        // Boxes break lines at LF alone.
        std::string shown = Message;
        // The search resumes at the same index, which now holds the LF. Example: "a\r\n\r\nb"
        // becomes "a\n\r\nb", then "a\n\nb".
        for (std::size_t at = shown.find("\r\n"); at != std::string::npos; at = shown.find("\r\n", at))
            shown.erase(at, 1);
        Tell(shown, Icon::Information);
    }
}

void PlayerWindow::NewGame() {
    // A failed start-up or load leaves no picture to start again.
    if (!CurrentGame().ImageFileName()) return;
    // NewGame restarts from whatever image name the game holds, which is set only by a successful
    // start.
    const std::string path = *CurrentGame().ImageFileName();
    StartGame(path);
}

void PlayerWindow::ShowAbout() {
    AboutBox about(this, AboutBox::Edition::Player);
    about.exec();
}

void PlayerWindow::PuzzleSolved() {
    Tell(tr("Congratulations. You've solved the puzzle.").toStdString(), Icon::Information);
}

void PlayerWindow::Tell(const std::string& text, Icon icon) {
    // Only an OK button is offered, so the answer is ignored.
    Ask(text, icon, Buttons::Ok);
}

void PlayerWindow::closeEvent(QCloseEvent* event) {
    // The temporary picture is released before the base close runs, and Picture() returns null
    // from then on.
    PictureFile.reset();
    GameWindow::closeEvent(event);
}

} // namespace mosvik::player
