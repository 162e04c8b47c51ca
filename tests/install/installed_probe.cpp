// Runs the main window as the installed program runs it, from wherever this executable was copied
// (the install test puts it beside the installed mosvik), opens a picture from the command line, and
// reports on standard output what the program found through the installed paths and the desktop's
// data folders (XDG_DATA_DIRS). One fact per line: "<key> <value>".
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QMessageBox>
#include <QMimeDatabase>
#include <QStandardPaths>
#include <filesystem>
#include <iostream>
#include <memory>

#include "game/settings.h"
#include "mosvik/main_window.h"
#include "mosvik/music_dialog.h"
#include "ui/application.h"
#include "ui/music/fake_synthesiser.h"
#include "ui/program_files.h"

namespace {

void Report(const std::string& key, const std::string& value) {
    std::cout << key << ' ' << value << '\n';
}

std::string Found(const std::filesystem::path& file) {
    std::error_code error;
    return (std::filesystem::is_regular_file(file, error) ? "found " : "missing ") + file.string();
}

} // namespace

// argv[1]: a file name for the picture the probe writes and opens; argv[2]: a folder for scratch files.
int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: installed_probe <picture.bmp> <scratch folder>\n";
        return 2;
    }
    mosvik::Application app(argc, argv);
    const QString picture = QString::fromLocal8Bit(argv[1]);
    const std::filesystem::path scratch = argv[2];
    QImage drawn(320, 240, QImage::Format_RGB32);
    for (int y = 0; y < drawn.height(); ++y)
        for (int x = 0; x < drawn.width(); ++x)
            drawn.setPixel(x, y, qRgb(x * 255 / 320, y * 255 / 240, (x ^ y) & 0xFF));
    if (!drawn.save(picture, "BMP")) return 2;

    const std::filesystem::path data = mosvik::ProgramDataFolder();
    Report("data", data.string());
    Report("stub", Found(data / "mosvik.e32"));
    for (const std::string& track : mosvik::DefaultPlaylist(data))
        Report("music", Found(std::filesystem::u8path(track)));
    Report("help", Found(mosvik::HelpFolder() / "index.html"));

    // What the desktop finds through its data folders.
    for (const char* size : {"16x16", "32x32", "48x48", "64x64", "128x128", "256x256"}) {
        const QString icon =
            QStandardPaths::locate(QStandardPaths::GenericDataLocation,
                                   QStringLiteral("icons/hicolor/%1/apps/mosvik.png").arg(size));
        Report("icon", std::string(size) + " " + (icon.isEmpty() ? std::string("missing") : [&] {
                           const QSize s = QImage(icon).size();
                           return std::to_string(s.width()) + "x" + std::to_string(s.height());
                       }()));
    }
    const QString desktop = QStandardPaths::locate(QStandardPaths::ApplicationsLocation,
                                                   QStringLiteral("org.example.Mosvik.desktop"));
    Report("desktop", desktop.isEmpty() ? "missing" : "found");
    QMimeDatabase mime;
    Report("mime-by-name",
           mime.mimeTypeForFile(QStringLiteral("a.mzk"), QMimeDatabase::MatchExtension).name().toStdString());
    const QString unnamed = QString::fromStdString((scratch / "saved-game").string());
    QFile saved(unnamed);
    if (!saved.open(QIODevice::WriteOnly) || saved.write("MZK50\0\0\0\0\0\0\0", 12) != 12) return 2;
    saved.close();
    Report("mime-by-content",
           mime.mimeTypeForFile(unnamed, QMimeDatabase::MatchContent).name().toStdString());

    // The main window with the picture on its command line; a message box would mean it failed.
    mosvik::MainWindow form({picture}, nullptr, std::make_unique<mosvik::test::FakeSynthesiser>());
    form.show();
    QElapsedTimer limit;
    limit.start();
    while (!form.CurrentGame().HasPieces() && limit.elapsed() < 30000) {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            Report("box", box->text().toStdString());
            box->close();
            break;
        }
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    Report("opened", form.CurrentGame().ImageFileName().value_or("none"));
    Report("pieces",
           std::to_string(form.CurrentGame().HasPieces() ? form.CurrentGame().Pieces()->size() : 0));
    Report("window-folder", form.ProgramFolder.string());
    Report("window-music", form.findChild<mosvik::MusicDialog*>()->Playlist().empty()
                               ? "none"
                               : form.findChild<mosvik::MusicDialog*>()->Playlist().front());
    return 0;
}
