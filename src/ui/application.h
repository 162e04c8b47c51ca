#pragma once

#include <QApplication>

namespace mosvik {

// The application object of both programs. An exception that escapes an event handler is shown in
// an error box captioned with the application name, and the event loop goes on.
class Application : public QApplication {
    Q_OBJECT
  public:
    // Sets the application and organisation names the settings and message boxes use.
    Application(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;

    // Shows the error box for an exception's message; a second one while the first is open is dropped,
    // so a handler that throws while the box repaints cannot stack boxes forever.
    static void ShowException(const QString& message);
};

} // namespace mosvik
