#include "player/player_window.h"

#include <QAction>
#include <QCloseEvent>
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
    Jigsaw().SetPlacement(PiecePlacement::Random);
    Jigsaw().SetBackgroundColor(InitialBackground);
    // Always replaced from the payload.
    Jigsaw().SetZoom(0);
    CreateMenus();
}

PlayerWindow::~PlayerWindow() = default;

void PlayerWindow::CreateMenus() {
    QMenuBar* bar = menuBar();
    GameMenu = bar->addMenu(tr("&Game"));
    NewGameMenu = GameMenu->addAction(tr("&New game"));
    NewGameMenu->setShortcut(Qt::Key_F2);
    GameMenu->addSeparator();
    ExitMenu = GameMenu->addAction(tr("E&xit"));
    ExitMenu->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    OptionsMenu = bar->addMenu(tr("&Options"));
    ShowThumbnailMenu = ThumbnailAction();
    OptionsMenu->addAction(ShowThumbnailMenu);
    HelpMenu = bar->addMenu(tr("&Help"));
    AboutMenu = HelpMenu->addAction(tr("&About"));
    connect(NewGameMenu, &QAction::triggered, this, &PlayerWindow::NewGameMenuClick);
    connect(ExitMenu, &QAction::triggered, this, &PlayerWindow::ExitMenuClick);
    connect(AboutMenu, &QAction::triggered, this, &PlayerWindow::AboutMenuClick);
}

void PlayerWindow::FirstShown() {
    // The start-up shows message boxes; let the window appear at its size first.
    QTimer::singleShot(0, this, [this] {
        StartUp();
        emit Started();
    });
}

void PlayerWindow::StartUp() {
    const PlayerPayload payload = ReadPlayerPayload(PlayerFile);
    if (payload.Error == PayloadError::CannotOpen) {
        Tell(tr("Cannot read the image. Please contact your vendor.").toStdString(), Icon::Error);
        return;
    }
    if (payload.Error != PayloadError::None) {
        Tell(tr("Cannot read the image because the exe file could be corrupted.").toStdString(), Icon::Error);
        return;
    }
    const PlayerTrailer& trailer = payload.Trailer;
    Jigsaw().SetPlacement(PiecePlacement(std::uint32_t(trailer.Placement)));
    Jigsaw().SetLevel(trailer.Level);
    Jigsaw().SetBackgroundColor(trailer.BackgroundColor);
    Jigsaw().SetZoom(trailer.ZoomPercent);
    Message = trailer.Message;

    const bool bitmap = trailer.PictureIsBitmap != 0;
    PictureFile = TemporaryPicture::Create(bitmap);
    if (!PictureFile) {
        Tell(tr("Cannot create file %1.")
                 .arg(QLatin1String(bitmap ? "mosvik.bmp" : "mosvik.jpg"))
                 .toStdString(),
             Icon::Error);
        return;
    }
    PictureFile->RemoveOnTermination();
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
        for (std::size_t at = shown.find("\r\n"); at != std::string::npos; at = shown.find("\r\n", at))
            shown.erase(at, 1);
        Tell(shown, Icon::Information);
    }
}

void PlayerWindow::NewGameMenuClick() {
    // A failed start-up or load leaves no picture to start again.
    if (!Jigsaw().ImageFileName()) return;
    const std::string path = *Jigsaw().ImageFileName();
    StartGame(path);
}

void PlayerWindow::ExitMenuClick() {
    close();
}

void PlayerWindow::AboutMenuClick() {
    AboutBox about(this, AboutBox::Edition::Player);
    about.exec();
}

void PlayerWindow::PuzzleSolved() {
    Tell(tr("Congratulations. You've solved the puzzle.").toStdString(), Icon::Information);
}

void PlayerWindow::Tell(const std::string& text, Icon icon) {
    Ask(text, icon, Buttons::Ok);
}

void PlayerWindow::closeEvent(QCloseEvent* event) {
    FormClose();
    GameWindow::closeEvent(event);
}

void PlayerWindow::FormClose() {
    PictureFile.reset();
}

} // namespace mosvik::player
