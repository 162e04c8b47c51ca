// Runs the main window as a copy of the program in whatever folder this executable was copied to
// (with a file named mosvik.e32 beside it, as in the build tree), optionally records a best time
// through the window's scores folder, starts the music, closes the window (which stores the
// settings) and reports on standard output what it found. One fact per line: "<key> <value>".
// A playlist entry whose file does not exist cannot be opened, as with the real synthesiser.
#include <QApplication>
#include <QElapsedTimer>
#include <QStatusBar>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>

#include "game/best_times.h"
#include "mosvik/main_window.h"
#include "mosvik/music_dialog.h"
#include "mosvik/recovery_keeper.h"
#include "ui/application.h"
#include "ui/music/fake_synthesiser.h"

namespace {

void Report(const std::string& key, const std::string& value) {
    std::cout << key << ' ' << value << '\n';
}

} // namespace

// argv[1]: "report", or "record" followed by picture path, columns, rows, name and seconds.
int main(int argc, char** argv) {
    const std::string action = argc > 1 ? argv[1] : "";
    if (!(action == "report" && argc == 2) && !(action == "record" && argc == 7)) {
        std::cerr << "usage: copies_probe report | record <picture> <columns> <rows> <name> <seconds>\n";
        return 2;
    }
    mosvik::Application app(argc, argv);
    auto synthesiser = std::make_unique<mosvik::test::FakeSynthesiser>();
    mosvik::test::FakeSynthesiser& synth = *synthesiser;
    mosvik::MainWindow form({}, nullptr, std::move(synthesiser));
    form.show();
    // The settings are read at the first showing, the recovery file claimed just after it.
    QElapsedTimer limit;
    limit.start();
    while (!form.Recovery() && limit.elapsed() < 10000)
        QApplication::processEvents(QEventLoop::AllEvents, 50);

    Report("program", form.ProgramFolder.string());
    Report("scores", form.ScoresFolder.string());
    for (const std::string& track : form.findChild<mosvik::MusicDialog*>()->Playlist()) {
        Report("playlist", track);
        std::error_code error;
        if (!std::filesystem::is_regular_file(std::filesystem::u8path(track), error))
            synth.Broken.insert(track);
    }
    if (action == "record") {
        const mosvik::SolvedPuzzle solved{std::string(argv[2]), std::stoi(argv[3]), std::stoi(argv[4]),
                                          std::stoi(argv[6])};
        std::string lastName;
        const std::string name = argv[5];
        const auto outcome =
            mosvik::RecordSolvedGame(solved, form, form.ScoresFolder, lastName,
                                     [&](std::string_view, std::string_view) { return std::optional(name); });
        Report("recorded", outcome == mosvik::SolvedOutcome::Recorded ? "yes" : "no");
    }
    form.findChild<mosvik::MusicDialog*>()->GameStarted();
    for (const std::string& played : synth.Played)
        Report("played", played);
    const QString notice = form.statusBar()->currentMessage();
    if (!notice.isEmpty()) Report("notice", notice.toStdString());
    if (!form.close()) return 3;
    return 0;
}
