// The player program as tests run it from outside: the real player window with a TestReport
// watching it. Player files for those tests are built on this program instead of the shipped stub.

#include <filesystem>

#include "player/player_window.h"
#include "tests/player/test_report.h"
#include "ui/application.h"

int main(int argc, char** argv) {
    mosvik::Application app(argc, argv);
    mosvik::player::PlayerWindow window(
        std::filesystem::path(QCoreApplication::applicationFilePath().toStdU16String()));
    mosvik::player::TestReport::Attach(window);
    window.setWindowState(Qt::WindowMaximized);
    window.show();
    return app.exec();
}
