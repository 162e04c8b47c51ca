#include "ui/game_window.h"

#include <QAction>
#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QWindow>
#include <chrono>
#include <cmath>

#include "game/picture_provider.h"
#include "ui/busy_cursor.h"
#include "ui/message_box.h"
#include "ui/play_area_widget.h"
#include "ui/progress_window.h"
#include "ui/thumbnail_window.h"

namespace mosvik {

namespace {

// One fixed border, no maximize box: the window keeps the size of the work area.
constexpr Qt::WindowFlags SingleBorder = Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                         Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                                         Qt::WindowCloseButtonHint;

std::uint32_t SteadyMilliseconds() {
    using namespace std::chrono;
    return std::uint32_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

} // namespace

bool ProgramPlacesWindows() {
    return !QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

GameWindow::GameWindow(GameVariant variant, std::uint32_t seed, TickSource ticks, QWidget* parent)
    : QMainWindow(parent, SingleBorder), Ticks(ticks ? std::move(ticks) : TickSource(SteadyMilliseconds)),
      ClockTick(new QTimer(this)), ShowThumbnail(new QAction(tr("Show &thumbnail"), this)),
      Area(new PlayAreaWidget(this)), Pictures(PictureFiles()),
      TheGame(*this, *Area, variant, seed, Pictures) {
    Pictures.OnWaiting([this](bool waiting) { Area->HoldGame(waiting); });
    setCentralWidget(Area);
    Area->SetGame(&TheGame);
    ClockTick->setInterval(250);
    connect(ClockTick, &QTimer::timeout, this, [this] { TheGame.TickClock(); });
    ClockTick->start();
    ShowThumbnail->setObjectName(QStringLiteral("ShowThumbnailAction"));
    ShowThumbnail->setCheckable(true);
    connect(ShowThumbnail, &QAction::triggered, this, &GameWindow::ToggleThumbnail);
}

GameWindow::~GameWindow() {
    // The play area outlives the game by a little (the window deletes its children last).
    Area->SetGame(nullptr);
}

bool GameWindow::StartGame(const std::optional<std::string>& path) {
    BusyCursor busy;
    return TheGame.StartGame(path);
}

bool GameWindow::event(QEvent* event) {
    // A modal box or dialog blocks the window at once, before the window system moves the
    // activation (if it does at all), and unblocks it when it closes; either keeps the clock paused.
    // A gain without a loss before it changes nothing: a window system may activate the window for
    // the first time long after a game has started.
    // Other events leave the game alone: the children the constructor makes send theirs before the
    // game exists.
    const bool pausedBefore = ClockPausedByFocus || ClockPausedByDialog;
    switch (event->type()) {
    case QEvent::WindowActivate:
        ClockPausedByFocus = false;
        break;
    case QEvent::WindowDeactivate:
        ClockPausedByFocus = true;
        break;
    case QEvent::WindowBlocked:
        ClockPausedByDialog = true;
        break;
    case QEvent::WindowUnblocked:
        ClockPausedByDialog = false;
        break;
    default:
        return QMainWindow::event(event);
    }
    const bool paused = ClockPausedByFocus || ClockPausedByDialog;
    if (paused && !pausedBefore)
        TheGame.PauseClock();
    else if (!paused && pausedBefore)
        TheGame.ResumeClock();
    return QMainWindow::event(event);
}

// ---------------------------------------------------------------------------------------------
// Fitting to the work area

void GameWindow::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    WatchScreen();
    if (!FirstShow) return;
    FirstShow = false;
    FitToWorkArea();
    FirstShown();
}

void GameWindow::FitToWorkArea() {
    // Full screen is the window system's state; it covers the screen without help.
    if (BorderNone) return;
    if (!ProgramPlacesWindows()) {
        // The compositor knows the work area and gives it to a maximized window; a fixed size would
        // make a tiling compositor float the window, above its own tool windows once it is active.
        setMinimumSize(0, 0);
        setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        if (!(windowState() & Qt::WindowMaximized)) setWindowState(Qt::WindowMaximized);
        return;
    }
    QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    if (!screen) return;
    const QRect area = screen->availableGeometry();
    // The frame is known only once the window system has decorated the window; before that the two
    // geometries are equal, and RefitToFrame fits the window again when the frame arrives. A window
    // of fixed size is not maximized by every window manager, and one placed by its client area's
    // corner would have its frame hang off the work area: the frame goes to the corner.
    const QSize frame = frameGeometry().size() - geometry().size();
    FittedFrame = frame;
    setFixedSize(area.size() - frame);
    move(area.topLeft());
}

void GameWindow::WatchScreen() {
    QWindow* native = windowHandle();
    if (!native || native == WatchedWindow) return;
    WatchedWindow = native;
    connect(native, &QWindow::screenChanged, this, &GameWindow::WatchRatioOf);
    WatchRatioOf(native->screen());
}

void GameWindow::WatchRatioOf(QScreen* screen) {
    if (WatchedScreen) WatchedScreen->disconnect(this);
    WatchedScreen = screen;
    if (!screen) return;
    // A new scale of the output changes its logical size and resolution.
    const auto follow = [this] { QTimer::singleShot(0, this, &GameWindow::FollowScreenRatio); };
    connect(screen, &QScreen::geometryChanged, this, follow);
    connect(screen, &QScreen::physicalDotsPerInchChanged, this, follow);
    connect(screen, &QScreen::logicalDotsPerInchChanged, this, follow);
    QTimer::singleShot(0, this, &GameWindow::FollowScreenRatio);
}

void GameWindow::FollowScreenRatio() {
    QWindow* native = windowHandle();
    if (!native || !native->screen() || !isVisible()) return;
    const qreal ratio = native->screen()->devicePixelRatio();
    // Once for each ratio: a window system whose windows never take the screen's ratio is not asked
    // again and again.
    if (std::abs(ratio - native->devicePixelRatio()) < 0.01 || ratio == RemadeForRatio) return;
    RemadeForRatio = ratio;
    // Qt's Wayland windows keep the scale they were made with when the output's scale changes, and
    // the compositor blows their pixels up: a new native window is made at the output's scale.
    // The thumbnail's native window would stay bound to the old one: it is opened anew.
    const Qt::WindowStates state = windowState();
    const bool thumbnail = ThumbnailShown != nullptr;
    hide();
    destroy(true, false);
    setWindowState(state);
    show();
    if (thumbnail) {
        CloseThumbnail();
        ToggleThumbnail();
    }
}

void GameWindow::RefitToFrame() {
    // A full-screen window has no frame, whatever margins the window system last reported.
    if (FirstShow || !isVisible() || BorderNone || !ProgramPlacesWindows()) return;
    if (frameGeometry().size() - geometry().size() != FittedFrame) FitToWorkArea();
}

void GameWindow::moveEvent(QMoveEvent* event) {
    QMainWindow::moveEvent(event);
    QTimer::singleShot(0, this, &GameWindow::RefitToFrame);
}

void GameWindow::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    QTimer::singleShot(0, this, &GameWindow::RefitToFrame);
}

void GameWindow::SetBorderNone(bool none) {
    BusyCursor busy;
    BorderNone = none;
    // Through the window system's own state: a compositor that places windows itself ignores a
    // borderless window sized to the screen. The play area rebuilds its images on the resize.
    if (BorderNone) {
        // A fixed size would hold the window to the work area.
        setMinimumSize(0, 0);
        setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        showFullScreen();
    } else {
        showNormal();
        FitToWorkArea();
    }
}

void GameWindow::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    if (event->type() != QEvent::WindowStateChange) return;
    // The window system may end full screen itself (a compositor's own key, another program taking
    // the screen): the command follows it.
    const bool fullScreen = windowState() & Qt::WindowFullScreen;
    if (fullScreen == BorderNone) return;
    BorderNone = fullScreen;
    if (!BorderNone) FitToWorkArea();
    FullScreenChanged();
}

// ---------------------------------------------------------------------------------------------
// Thumbnail

void GameWindow::ToggleThumbnail() {
    if (ThumbnailShown) {
        CloseThumbnail();
        return;
    }
    ThumbnailShown = std::make_unique<ThumbnailWindow>(this);
    connect(ThumbnailShown.get(), &ThumbnailWindow::Closed, this, [this] {
        // Its close processing is still running: it goes once that is over.
        ThumbnailShown.release()->deleteLater();
        ShowThumbnail->setChecked(false);
    });
    ThumbnailShown->SetPicture(TheGame.ThumbnailPicture());
    ThumbnailShown->show();
    activateWindow();
    raise();
    ShowThumbnail->setChecked(true);
}

void GameWindow::CloseThumbnail() {
    if (!ThumbnailShown) return;
    ThumbnailShown->disconnect(this);
    ThumbnailShown.reset();
    ShowThumbnail->setChecked(false);
}

// ---------------------------------------------------------------------------------------------
// Host

Answer GameWindow::Ask(std::string_view text, Icon icon, Buttons buttons) {
    // The box may come up during busy work; its buttons want the normal cursor.
    QGuiApplication::setOverrideCursor(Qt::ArrowCursor);
    const Answer answer = AskUser(this, text, icon, buttons);
    QGuiApplication::restoreOverrideCursor();
    return answer;
}

void GameWindow::ProgressBegin(int maximum) {
    ProgressShown = std::make_unique<ProgressWindow>(this, maximum);
    ProgressShown->ShowProgress();
}

void GameWindow::ProgressSet(int position) {
    if (ProgressShown) ProgressShown->SetPosition(position);
}

void GameWindow::ProgressEnd() {
    ProgressShown.reset();
}

std::uint32_t GameWindow::TickCount() {
    return Ticks();
}

void GameWindow::GameChanged(Change what) {
    if (what == Change::Picture && ThumbnailShown) ThumbnailShown->SetPicture(TheGame.ThumbnailPicture());
    emit Changed(what);
}

} // namespace mosvik
