#include "ui/game_window.h"

#include <QAction>
#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <chrono>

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
constexpr Qt::WindowFlags NoBorder = Qt::Window | Qt::FramelessWindowHint;

std::uint32_t SteadyMilliseconds() {
    using namespace std::chrono;
    return std::uint32_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

} // namespace

GameWindow::GameWindow(GameVariant variant, std::uint32_t seed, TickSource ticks, QWidget* parent)
    : QMainWindow(parent, SingleBorder), Ticks(ticks ? std::move(ticks) : TickSource(SteadyMilliseconds)),
      Clock(new QTimer(this)), ShowThumbnail(new QAction(QStringLiteral("Show &thumbnail"), this)),
      Area(new PlayAreaWidget(this)), Play(*this, *Area, variant, seed) {
    setCentralWidget(Area);
    Area->SetGame(&Play);
    Clock->setInterval(250);
    connect(Clock, &QTimer::timeout, this, [this] { Play.TimerTimer(); });
    Clock->start();
    ShowThumbnail->setCheckable(true);
    connect(ShowThumbnail, &QAction::triggered, this, &GameWindow::ToggleThumbnail);
}

GameWindow::~GameWindow() {
    // The play area outlives the game by a little (the window deletes its children last).
    Area->SetGame(nullptr);
}

bool GameWindow::StartGame(const std::optional<std::string>& path) {
    BusyCursor busy;
    return Play.StartGame(path);
}

bool GameWindow::event(QEvent* event) {
    // A modal box or dialog blocks the window at once, before the window system moves the
    // activation (if it does at all), and unblocks it when it closes; either keeps the clock paused.
    // A gain without a loss before it changes nothing: a window system may activate the window for
    // the first time long after a game has started.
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
        break;
    }
    const bool paused = ClockPausedByFocus || ClockPausedByDialog;
    if (paused && !pausedBefore)
        Play.PauseClock();
    else if (!paused && pausedBefore)
        Play.ResumeClock();
    return QMainWindow::event(event);
}

// ---------------------------------------------------------------------------------------------
// Fitting to the work area

void GameWindow::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (!FirstShow) return;
    FirstShow = false;
    FitToWorkArea();
    FirstShown();
}

void GameWindow::FitToWorkArea() {
    QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    if (!screen) return;
    const QRect area = BorderNone ? screen->geometry() : screen->availableGeometry();
    // The frame is known only once the window system has decorated the window; before that the two
    // geometries are equal, and RefitToFrame fits the window again when the frame arrives.
    const QSize frame = BorderNone ? QSize(0, 0) : frameGeometry().size() - geometry().size();
    FittedFrame = frame;
    setFixedSize(area.size() - frame);
    // Without a border the client area itself goes to the corner: the window system may still hold
    // the margins of the frame the window had before. With one, the frame goes to the corner: a
    // window of fixed size is not maximized by every window manager, and one placed by its client
    // area's corner would have its frame hang off the work area.
    if (BorderNone)
        setGeometry(area);
    else
        move(area.topLeft());
}

void GameWindow::RefitToFrame() {
    // A window without a border has no frame, whatever margins the window system last reported.
    if (FirstShow || !isVisible() || BorderNone) return;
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
    // Changing the frame hides the window; it comes back at the new size, and the play area rebuilds
    // its images on the resize. Qt drops the frameless hint while title-bar hints are set, so the
    // whole set is replaced.
    setWindowFlags(BorderNone ? NoBorder : SingleBorder);
    FitToWorkArea();
    show();
    if (ThumbnailShown) ThumbnailShown->FollowOwner();
    // Once shown again the window system has applied the new frame.
    QTimer::singleShot(50, this, &GameWindow::FitToWorkArea);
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
    ThumbnailShown->SetPicture(Play.ThumbnailPicture());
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
    if (what == Change::Picture && ThumbnailShown) ThumbnailShown->SetPicture(Play.ThumbnailPicture());
    emit Changed(what);
}

} // namespace mosvik
