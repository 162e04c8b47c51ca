/*
 * Helpers that GUI tests use to drive the program's windows the way a user would.
 * EnsureApplication must come first. It points the settings, the home folder and the language at a
 * temporary folder of the process's own, creates the single application object, and empties the
 * settings on every call. The other helpers then work through that application's event loop:
 * WhenModal polls it for dialogs, SendMouse and DropFile deliver events synchronously, and WaitFor
 * spins it until a condition holds.
 */
#include "ui/gui_test_support.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QDropEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "game/game.h"
#include "ui/application.h"

namespace mosvik::test {

// Walks the pieces from the end of the list backwards, so the first hit is the one the header
// calls topmost. The centre uses integer halves: Left 10 and Right 21 give x 15.
Grip TopmostGrip(const Game& game) {
    if (!game.Pieces()) return {};
    for (auto it = game.Pieces()->rbegin(); it != game.Pieces()->rend(); ++it) {
        const Rect b = (*it)->Bounds;
        const QPoint centre((b.Left + b.Right) / 2, (b.Top + b.Bottom) / 2);
        if ((*it)->HitTest(centre.x(), centre.y())) return {*it, centre};
    }
    return {};
}

QString SettingsFolder() {
    // Created on the first call and shared by every later one; the folder is removed when the
    // process ends.
    static QTemporaryDir folder;
    return folder.path();
}

void EnsureApplication(bool desktopLanguage) {
    if (!QApplication::instance()) {
        // The first of the languages asked for: the program's translations end their search there.
        if (!desktopLanguage) qputenv("LANGUAGE", "en");
        // Before any QSettings exists: the paths are fixed at the first use.
        QStandardPaths::setTestModeEnabled(true);
        // The user's data folder (the recovery file, the scores) is the process's own too: a game
        // kept by one test process is never offered to another.
        const QString home = SettingsFolder() + QStringLiteral("/home");
        QDir().mkpath(home);
        qputenv("HOME", home.toLocal8Bit());
        for (QSettings::Format format : {QSettings::NativeFormat, QSettings::IniFormat})
            QSettings::setPath(format, QSettings::UserScope, SettingsFolder());
        // QApplication keeps references to argc and argv, so they must outlive it; static storage
        // gives them the process's lifetime.
        static int argc = 1;
        static char name[] = "mosvik_gui_test";
        static char* argv[] = {name, nullptr};
        new Application(argc, argv);
    }
    QSettings(QStringLiteral("Corvane"), QStringLiteral("Mosvik")).clear();
}

std::shared_ptr<bool> WhenModal(std::function<void(QWidget*)> answer) {
    return WhenModal(std::move(answer), [](QWidget*) { return true; });
}

std::shared_ptr<bool> WhenModal(std::function<void(QWidget*)> answer, std::function<bool(QWidget*)> wanted) {
    auto done = std::make_shared<bool>(false);
    auto* timer = new QTimer(qApp);
    timer->setInterval(10);
    // Polls every 10 ms. While a modal dialog runs its own event loop the timer still fires, so
    // the answer runs inside that loop.
    QObject::connect(timer, &QTimer::timeout, timer, [timer, answer, wanted, done] {
        if (*done) { // called off
            timer->stop();
            // deleteLater is used because deleting the timer inside its own timeout slot would
            // destroy the sender while it is still signalling.
            timer->deleteLater();
            return;
        }
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || !wanted(modal)) return;
        // The timer is stopped and the flag set before answer runs, so a dialog or event loop the
        // answer itself starts cannot trigger a second answer.
        timer->stop();
        timer->deleteLater();
        *done = true;
        answer(modal);
    });
    timer->start();
    return done;
}

void SendMouse(QWidget* widget, QEvent::Type type, QPoint at, Qt::MouseButtons held) {
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, QPointF(at), QPointF(widget->mapToGlobal(at)), button, held, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

void DropFile(QWidget* target, const std::filesystem::path& file) {
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(QString::fromStdString(file.string()))});
    const QPointF at(target->width() / 2.0, target->height() / 2.0);
    QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    if (!enter.isAccepted()) throw std::logic_error("the drop was refused");
    QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
}

bool WaitFor(const std::function<bool()>& condition) {
    // Allows at most 2000 waits of 10 ms, about 20 seconds; the condition is checked once more
    // after the last wait.
    for (int i = 0; i < 2000 && !condition(); ++i)
        QTest::qWait(10);
    return condition();
}

QAction* Action(const QObject* window, const char* name) {
    return Child<QAction>(window, name);
}

} // namespace mosvik::test
