#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <ostream>

#include <QEvent>
#include <QObject>
#include <QPoint>
#include <QString>
#include <stdexcept>
#include <string>

class QAction;
class QWidget;

// Failures show the texts, not their bytes.
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

namespace mosvik {
class Game;
class Piece;
} // namespace mosvik

namespace mosvik::test {

// Creates the program's application object once per test process (GUI tests run offscreen). The
// program's settings live in a folder of the process's own, never in the user's configuration,
// and are emptied at every call, so each test starts as a first run. The windows speak English, the
// texts the tests compare, whatever the desktop's language, unless desktopLanguage asks for it (the
// first call decides).
void EnsureApplication(bool desktopLanguage = false);
// The folder that holds the settings file while the tests run.
QString SettingsFolder();

// Calls answer with the next modal window that opens, once, from the event loop that runs it.
// Returns a flag that turns true once answer has run; setting it calls the answer off.
std::shared_ptr<bool> WhenModal(std::function<void(QWidget*)> answer);
// The same for the next modal window wanted accepts; others are left to whoever answers them.
std::shared_ptr<bool> WhenModal(std::function<void(QWidget*)> answer, std::function<bool(QWidget*)> wanted);

// The same for the next modal window of class T (a QFileDialog, a QMessageBox): a window that is
// still closing after its answer is not taken for the next one.
template <class T> std::shared_ptr<bool> WhenModalOf(std::function<void(T*)> answer) {
    return WhenModal([answer](QWidget* modal) { answer(static_cast<T*>(modal)); },
                     [](QWidget* modal) { return qobject_cast<T*>(modal) != nullptr; });
}

// Sends one mouse event to a widget at a position in its own coordinates: a press or release of the
// left button, or a move; held is the set of buttons down after the event.
void SendMouse(QWidget* widget, QEvent::Type type, QPoint at, Qt::MouseButtons held);

// The topmost piece whose bounds' centre lies on the piece itself, and that centre: a press there
// picks it up. Held is null when no piece has its centre on itself.
struct Grip {
    const Piece* Held = nullptr;
    QPoint At;
};
Grip TopmostGrip(const Game& game);

// Drops a file on a widget as a file manager would (throws when the widget refuses it).
void DropFile(QWidget* target, const std::filesystem::path& file);

// The child of parent of class T with the object name name; throws when there is none, so a test
// that looks for a control the window no longer has fails at once, naming it.
template <class T> T* Child(const QObject* parent, const char* name) {
    T* child = parent->findChild<T*>(QString::fromLatin1(name));
    if (!child) throw std::runtime_error(std::string("no child named ") + name);
    return child;
}
// A window's command by its object name ("NewGameAction", ...).
QAction* Action(const QObject* window, const char* name);

// Runs the event loop until condition holds or a generous limit passes; returns the condition.
bool WaitFor(const std::function<bool()>& condition);

} // namespace mosvik::test
