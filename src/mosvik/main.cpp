#include <QIcon>

#include <csignal>

#include "mosvik/main_window.h"
#include "ui/application.h"
#include "ui/termination_signals.h"

int main(int argc, char** argv) {
#ifdef SIGXFSZ
    // A file-size limit then fails a save with its message instead of ending the game.
    std::signal(SIGXFSZ, SIG_IGN);
#endif
    mosvik::Application app(argc, argv);
    // Without a desktop session Qt looks only at hicolor, which has no action icons.
    if (QIcon::themeName().isEmpty() || QIcon::themeName() == QLatin1String("hicolor"))
        QIcon::setThemeName(QStringLiteral("Adwaita"));
    int result = 0;
    try {
        mosvik::MainWindow window(app.arguments().mid(1));
        // A kill or a logout keeps the game in progress for the next start.
        mosvik::TerminationSignals terminations;
        QObject::connect(&terminations, &mosvik::TerminationSignals::Received, &window,
                         &mosvik::MainWindow::EndSession);
        window.show();
        result = app.exec();
    } catch (const std::exception& e) {
        mosvik::Application::ShowException(QString::fromUtf8(e.what()));
        result = 1;
    }
    return result;
}
