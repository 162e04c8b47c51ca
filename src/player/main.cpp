#include <QIcon>
#include <filesystem>

#include "player/player_window.h"
#include "player/test_report.h"
#include "ui/application.h"

int main(int argc, char** argv) {
    mosvik::Application app(argc, argv);
    int result = 0;
    try {
        // The payload is read from the program's own file; the command line is not looked at.
        mosvik::player::PlayerWindow formMain(
            std::filesystem::path(QCoreApplication::applicationFilePath().toStdU16String()));
        mosvik::player::TestReport::Attach(formMain);
        formMain.setWindowState(Qt::WindowMaximized);
        formMain.show();
        result = app.exec();
    } catch (const std::exception& e) {
        mosvik::Application::ShowException(QString::fromUtf8(e.what()));
        result = 1;
    }
    return result;
}
