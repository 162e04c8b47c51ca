#include "ui/play_window.h"

#include <QEvent>
#include <QGuiApplication>
#include <QMainWindow>
#include <QTimer>
#include <chrono>

#include "ui/message_box.h"
#include "ui/play_area_widget.h"
#include "ui/progress_window.h"
#include "ui/thumbnail_window.h"

namespace mosvik {

namespace {

std::uint32_t SteadyMilliseconds() {
    using namespace std::chrono;
    return std::uint32_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

} // namespace

PlayWindow::PlayWindow(QMainWindow& window, GameVariant variant, std::uint32_t seed, TickSource ticks)
    : QObject(&window), Window(window), Ticks(ticks ? std::move(ticks) : TickSource(SteadyMilliseconds)) {
    Area = new PlayAreaWidget(&Window);
    Window.setCentralWidget(Area);
    ClockTimer = new QTimer(this);
    ClockTimer->setInterval(250);
    Play = std::make_unique<Game>(*this, variant, seed);
    Area->SetGame(Play.get());
    connect(ClockTimer, &QTimer::timeout, this, [this] { Play->TimerTimer(); });
    ClockTimer->start();
    Window.installEventFilter(this);
}

PlayWindow::~PlayWindow() {
    Window.removeEventFilter(this);
    CloseThumbnail();
    // The widgets may outlive the game by a little (the window deletes its children later).
    if (Area) Area->SetGame(nullptr);
    Progress.reset();
}

bool PlayWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == &Window && Play) {
        // The clock's resume adds the time since the last pause, so it must only follow a pause: a
        // window system may activate the window for the first time long after a game has started.
        if (event->type() == QEvent::WindowActivate && ClockPausedByFocus) {
            ClockPausedByFocus = false;
            Play->ResumeClock();
        } else if (event->type() == QEvent::WindowDeactivate && !ClockPausedByFocus) {
            ClockPausedByFocus = true;
            Play->PauseClock();
        }
    }
    return QObject::eventFilter(watched, event);
}

void PlayWindow::ShowThumbnailMenuClick() {
    if (Thumbnail) {
        CloseThumbnail();
        return;
    }
    Thumbnail = new ThumbnailWindow(&Window);
    connect(Thumbnail, &ThumbnailWindow::Closed, this, [this] {
        // Its close processing is still running: it goes once that is over.
        ThumbnailWindow* closing = Thumbnail;
        Thumbnail = nullptr;
        closing->deleteLater();
        emit ThumbnailShown(false);
    });
    Thumbnail->SetPicture(Play->ThumbnailPicture.get());
    Thumbnail->show();
    Window.activateWindow();
    Window.raise();
    emit ThumbnailShown(true);
}

void PlayWindow::CloseThumbnail() {
    if (!Thumbnail) return;
    ThumbnailWindow* open = Thumbnail;
    Thumbnail = nullptr;
    open->disconnect(this);
    delete open;
    emit ThumbnailShown(false);
}

// ---------------------------------------------------------------------------------------------
// Host

Answer PlayWindow::Ask(std::string_view text, Icon icon, Buttons buttons) {
    // The box may come up during busy work; its buttons want the normal cursor.
    QGuiApplication::setOverrideCursor(Qt::ArrowCursor);
    const Answer answer = AskUser(&Window, text, icon, buttons);
    QGuiApplication::restoreOverrideCursor();
    return answer;
}

void PlayWindow::ProgressBegin(int maximum) {
    Progress = std::make_unique<ProgressWindow>(&Window, maximum);
    Progress->ShowProgress();
}

void PlayWindow::ProgressSet(int position) {
    if (Progress) Progress->SetPosition(position);
}

void PlayWindow::ProgressEnd() {
    Progress.reset();
}

void PlayWindow::Invalidate() {
    if (Area && Play) Area->ShowWhole(Play->PlayBuffer.get());
}

void PlayWindow::ShowRect(const Image32& from, const Rect& area) {
    if (Area) Area->ShowRect(from, area);
}

void PlayWindow::ConfineCursor(const Rect& area) {
    if (Area) Area->ConfineCursor(area);
}

void PlayWindow::ReleaseCursor() {
    if (Area) Area->ReleaseCursor();
}

std::uint32_t PlayWindow::TickCount() {
    return Ticks();
}

void PlayWindow::GameChanged(Change what) {
    // The game is still being built while its constructor runs; nothing shows it yet.
    if (!Play) return;
    if (what == Change::Picture && Thumbnail) Thumbnail->SetPicture(Play->ThumbnailPicture.get());
    emit Changed(what);
}

void PlayWindow::PuzzleSolved() {
    emit Solved();
}

} // namespace mosvik
