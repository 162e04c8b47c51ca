#include "player/player_window.h"

#include <QAction>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QMenuBar>
#include <QScreen>
#include <QTimer>
#include <ctime>

#include "ui/about_box.h"
#include "ui/busy_cursor.h"
#include "ui/play_window.h"

namespace mosvik::player {

namespace {

// One fixed border, no maximize box: the window keeps the size of the work area.
constexpr Qt::WindowFlags SingleBorder = Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                         Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                                         Qt::WindowCloseButtonHint;

// Before the payload is read the play area shows teal.
constexpr Color InitialBackground = 0x808000;

} // namespace

PlayerWindow::PlayerWindow(std::filesystem::path playerFile, QWidget* parent)
    : QMainWindow(parent, SingleBorder),
      Play(new PlayWindow(*this, GameVariant::Player(), std::uint32_t(std::time(nullptr)))),
      Jigsaw(Play->Jigsaw()), PlayerFile(std::move(playerFile)) {
    setWindowTitle(QStringLiteral("Mosvik Lite Edition"));
    Jigsaw.SetPlacement(PiecePlacement::Random);
    Jigsaw.SetBackgroundColor(InitialBackground);
    // Always replaced from the payload.
    Jigsaw.SetZoom(0);
    CreateMenus();
    connect(Play, &PlayWindow::Solved, this, &PlayerWindow::PuzzleSolved);
    connect(Play, &PlayWindow::ThumbnailShown, this,
            [this](bool shown) { ShowThumbnailMenu->setChecked(shown); });
}

PlayerWindow::~PlayerWindow() {
    // The game goes first, while every window that shows it still exists.
    delete Play;
    Play = nullptr;
}

void PlayerWindow::CreateMenus() {
    QMenuBar* bar = menuBar();
    GameMenu = bar->addMenu(QStringLiteral("&Game"));
    NewGameMenu = GameMenu->addAction(QStringLiteral("&New game"));
    NewGameMenu->setShortcut(Qt::Key_F2);
    GameMenu->addSeparator();
    ExitMenu = GameMenu->addAction(QStringLiteral("E&xit"));
    OptionsMenu = bar->addMenu(QStringLiteral("&Options"));
    ShowThumbnailMenu = OptionsMenu->addAction(QStringLiteral("Show &thumbnail"));
    ShowThumbnailMenu->setCheckable(true);
    HelpMenu = bar->addMenu(QStringLiteral("&Help"));
    AboutMenu = HelpMenu->addAction(QStringLiteral("&About"));
    connect(NewGameMenu, &QAction::triggered, this, &PlayerWindow::NewGameMenuClick);
    connect(ExitMenu, &QAction::triggered, this, &PlayerWindow::ExitMenuClick);
    connect(ShowThumbnailMenu, &QAction::triggered, this, &PlayerWindow::ShowThumbnailMenuClick);
    connect(AboutMenu, &QAction::triggered, this, &PlayerWindow::AboutMenuClick);
}

void PlayerWindow::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (FirstShow) FormShow();
}

void PlayerWindow::FormShow() {
    FirstShow = false;
    FitToWorkArea();
    // The start-up shows message boxes; let the window appear at its size first.
    QTimer::singleShot(0, this, [this] {
        StartUp();
        if (OnStarted) OnStarted();
    });
}

void PlayerWindow::FitToWorkArea() {
    QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    if (!screen) return;
    const QRect area = screen->availableGeometry();
    // The frame is known only once the window system has decorated the window; before that the two
    // geometries are equal, and RefitToFrame fits the window again when the frame arrives.
    FittedFrame = frameGeometry().size() - geometry().size();
    setFixedSize(area.size() - FittedFrame);
    // A window of fixed size is not maximized by every window manager, and one placed by the
    // client area's corner would have its frame hang off the work area: the frame goes to the
    // corner itself.
    move(area.topLeft());
}

void PlayerWindow::RefitToFrame() {
    if (FirstShow || !isVisible()) return;
    if (frameGeometry().size() - geometry().size() != FittedFrame) FitToWorkArea();
}

void PlayerWindow::moveEvent(QMoveEvent* event) {
    QMainWindow::moveEvent(event);
    QTimer::singleShot(0, this, &PlayerWindow::RefitToFrame);
}

void PlayerWindow::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    QTimer::singleShot(0, this, &PlayerWindow::RefitToFrame);
}

void PlayerWindow::StartUp() {
    const PlayerPayload payload = ReadPlayerPayload(PlayerFile);
    if (payload.Error == PayloadError::CannotOpen) {
        Tell("Cannot read the image. Please contact your vendor.", Icon::Error);
        return;
    }
    if (payload.Error != PayloadError::None) {
        Tell("Cannot read the image because the exe file could be corrupted.", Icon::Error);
        return;
    }
    const PlayerTrailer& trailer = payload.Trailer;
    Jigsaw.SetPlacement(PiecePlacement(std::uint32_t(trailer.Placement)));
    Jigsaw.SetLevel(trailer.Level);
    Jigsaw.SetBackgroundColor(trailer.BackgroundColor);
    Jigsaw.SetZoom(trailer.ZoomPercent);
    Message = trailer.Message;

    const bool bitmap = trailer.PictureIsBitmap != 0;
    PictureFile = TemporaryPicture::Create(bitmap);
    if (!PictureFile) {
        Tell(std::string("Cannot create file ") + (bitmap ? "mosvik.bmp" : "mosvik.jpg") + ".", Icon::Error);
        return;
    }
    PictureFile->RemoveOnTermination();
    switch (ExtractPicture(PlayerFile, payload, PictureFile->File())) {
    case PayloadError::None:
        break;
    case PayloadError::CannotOpen:
        Tell("Cannot read the image. Please contact your vendor.", Icon::Error);
        return;
    case PayloadError::Corrupted:
        Tell("Cannot read the image because the exe file could be corrupted.", Icon::Error);
        return;
    case PayloadError::CannotCreate:
        Tell("Cannot create file " + PictureFile->File().string() + ".", Icon::Error);
        return;
    }
    StartGame(PictureFile->File().string());
    Jigsaw.RenderPlayArea();
    if (!Message.empty()) {
        // Boxes break lines at LF alone.
        std::string shown = Message;
        for (std::size_t at = shown.find("\r\n"); at != std::string::npos; at = shown.find("\r\n", at))
            shown.erase(at, 1);
        Tell(shown, Icon::Information);
    }
    Play->Invalidate();
}

bool PlayerWindow::StartGame(const std::string& path) {
    BusyCursor busy;
    return Jigsaw.LoadPicture(path, true);
}

void PlayerWindow::NewGameMenuClick() {
    // A failed start-up or load leaves no picture to start again.
    if (!Jigsaw.ImageFileName) return;
    const std::string path = *Jigsaw.ImageFileName;
    StartGame(path);
    Jigsaw.RenderPlayArea();
    Play->Invalidate();
}

void PlayerWindow::ExitMenuClick() {
    close();
}

void PlayerWindow::ShowThumbnailMenuClick() {
    Play->ShowThumbnailMenuClick();
}

void PlayerWindow::AboutMenuClick() {
    AboutBox about(this, AboutBox::Edition::Player);
    about.exec();
}

void PlayerWindow::PuzzleSolved() {
    Tell("Congratulations. You've solved the puzzle.", Icon::Information);
}

void PlayerWindow::Tell(const std::string& text, Icon icon) {
    Play->Ask(text, icon, Buttons::Ok);
}

void PlayerWindow::closeEvent(QCloseEvent* event) {
    FormClose();
    QMainWindow::closeEvent(event);
}

void PlayerWindow::FormClose() {
    PictureFile.reset();
}

} // namespace mosvik::player
