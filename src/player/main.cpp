#include <QIcon>
#include <filesystem>

#include "player/player_window.h"
#include "ui/application.h"

int main(int argc, char** argv) {
    mosvik::Application app(argc, argv);
    int result = 0;
    try {
        // The payload is read from the program's own file; the command line is not looked at.
        mosvik::player::PlayerWindow window(
            std::filesystem::path(QCoreApplication::applicationFilePath().toStdU16String()));
        window.setWindowState(Qt::WindowMaximized);
        window.show();
        result = app.exec();
    } catch (const std::exception& e) {
        mosvik::Application::ShowException(QString::fromUtf8(e.what()));
        result = 1;
    }
    return result;
}
