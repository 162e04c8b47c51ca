#pragma once

// The "Set Music" dialog and the music it plays. The main window
//   - creates it once, right after itself, and keeps it until the program ends:
//       MusicDialog(ProgramFolder, std::make_unique<FluidSynthPlayer>(), showError, this)
//     where showError puts a text into an error box captioned "Mosvik";
//   - fills it after LoadSettings with SetPlaylist(settings.Playlist) and reads it back with
//     Playlist() before SaveSettings;
//   - runs SetMusic() for "Set &music..." and the Set music tool button;
//   - calls GameStarted() once a new or loaded game is ready.

#include <QDialog>
#include <QStringList>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ui/music/music_player.h"
#include "ui/music/synthesiser.h"

class QLabel;
class QListWidget;
class QPushButton;
class QTimer;

namespace mosvik {

// The playlist dialog: a list of MIDI files whose buttons change the playlist at once; OK restarts
// the music from the selected entry (or stops it when the list is empty), Cancel leaves playback
// alone but keeps the edits.
class MusicDialog : public QDialog {
    Q_OBJECT
  public:
    using MessageFunction = MusicPlayer::MessageFunction;
    // Returns the files chosen in a file dialog, in its order; empty when the user cancels.
    using FileChooser = std::function<QStringList(QWidget* parent, const QString& startFolder)>;
    // Returns true for Yes.
    using Question = std::function<bool(QWidget* parent, const QString& text)>;

    // musicFolder holds the default music and is where Browse starts. The dialog owns synthesiser;
    // showMessage receives the failures of playback (one sentence each).
    MusicDialog(std::filesystem::path musicFolder, std::unique_ptr<Synthesiser> synthesiser,
                MessageFunction showMessage, QWidget* parent = nullptr);
    ~MusicDialog() override;

    // Replaces the playlist (full paths in playing order) and selects no entry.
    void SetPlaylist(const std::vector<std::string>& files);
    const std::vector<std::string>& Playlist() const { return Music.List.Items(); }

    // The Set music command: shows the dialog modally, then applies the rules of OK.
    void SetMusic();
    // Starts the playlist from its first entry unless music is playing already.
    void GameStarted();
    MusicPlayer& Player() { return Music; }

    void BrowseForFiles();
    void MoveSelectedUp();
    void MoveSelectedDown();
    void RemoveSelected();
    void ClearPlaylist();

    // Replaceable for tests: the file dialog of Browse and the question of Clear.
    FileChooser ChooseFiles;
    Question AskYesNo;

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    // Each control carries its member name as its object name.
    QLabel* LabelMusic = nullptr;
    QListWidget* PlaylistView = nullptr;
    QPushButton* BrowseButton = nullptr;
    QPushButton* UpButton = nullptr;
    QPushButton* DownButton = nullptr;
    QPushButton* RemoveButton = nullptr;
    QPushButton* ClearButton = nullptr;
    QPushButton* OkButton = nullptr;
    QPushButton* CancelButton = nullptr;

    std::filesystem::path MusicFolder;
    std::unique_ptr<Synthesiser> Synth;
    MusicPlayer Music;
    QTimer* TrackEndTimer = nullptr;

    // Shows the playlist and its selection in PlaylistView.
    void ShowList();
    void ShowSelection();
};

} // namespace mosvik
