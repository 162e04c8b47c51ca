#pragma once

#include <QMainWindow>
#include <QPointer>
#include <QStringList>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "game/game.h"
#include "game/settings.h"
#include "mosvik/send_dialog.h"
#include "ui/game_window.h"
#include "ui/music/synthesiser.h"
#include "ui/print_play_area.h"
#include "ui/url_opener.h"

class QAction;
class QActionGroup;
class QMenu;

namespace mosvik {

class GameRecovery;
class GameStatusBar;
class HelpWindow;
class MusicDialog;
class RecentFilesMenu;
class RecoveryKeeper;

// The main window of mosvik: the game window with its menus, toolbar and status bar. Each command is
// one QAction, shared by its menu item and its toolbar button and named after it ("NewGameAction",
// "OpenPictureAction", "Screen1Action", ...); the one-of choices (level, zoom, screen, placement)
// are exclusive action groups. A command changes the game; what the actions tick and enable, and
// what the status bar shows, follows the game's Changed signal in ShowChange alone.
class MainWindow : public GameWindow {
    Q_OBJECT
  public:
    // arguments are the command-line arguments after the program name; relative ones are resolved
    // against the current directory at construction, before the window makes the program folder
    // current.
    // synthesiser plays the music; null means FluidSynth.
    explicit MainWindow(QStringList arguments = {}, QWidget* parent = nullptr,
                        std::unique_ptr<Synthesiser> synthesiser = nullptr);
    ~MainWindow() override;

    // Starts a new game from a picture file (UTF-8; nullopt cuts the current picture again) under
    // the busy cursor and puts the picture at the head of the recent list. True when a playable
    // puzzle lies on the play area.
    bool StartGame(const std::optional<std::string>& path);
    // Asks whether to save the game in play when it has changes not saved (Yes runs the Save game
    // command); returns false when the player cancels the question or the save, and the command
    // that asked must then do nothing.
    bool ConfirmDiscard();
    // The Save game command: true when the player chose a file and the game was written to it.
    bool SaveGame();
    // Loads a saved game (UTF-8 or local path as Qt gives it) and brings the Reopen menu in line with
    // whatever the load left. True when a game was loaded.
    bool LoadGameFile(const QString& path);
    // What a solved puzzle does once the game has stopped the clock: the best-time name box and
    // table, or the congratulation.
    void PuzzleSolved() override;
    // The zoom-out notice with its "Do not show this again" box; once ticked, the notice stays away
    // in every later run.
    void TellZoomOut() override;

    // Keeping the game in progress for the next run (RecoveryKeeper). The folder of the recovery
    // file is the user's data folder unless set before the window is first shown.
    const std::filesystem::path& RecoveryFolder() const;
    void SetRecoveryFolder(std::filesystem::path folder);
    // The recovery file once the first showing claimed it; null before, or when another copy
    // holds it.
    GameRecovery* Recovery() const;
    // Writes the game in progress to the recovery file now and waits until it is there (the
    // session ending); nothing when the game has no changes to lose.
    void KeepGameNow();
    // SIGTERM or SIGHUP: keeps the game and the settings, then ends as the signal would have.
    void EndSession(int signal);

    // Where the Help menu and the About box send addresses.
    UrlOpener OpenUrl = DesktopUrlOpener(this);
    // The send command; its boxes and file chooser are replaceable.
    SendJigsaw Sender;
    // The print command's hint box and printer dialog; empty hooks mean the real ones.
    PrintDialogs PrintHooks;

    // Where the window finds and keeps its files; set before the first showing to use others.
    // The folder of the help pages.
    std::filesystem::path HelpFolder;
    // The folder of the executable: home of the default music and the player stub.
    std::filesystem::path ProgramFolder;
    // Where the best-times files live: "Scores" in the user's data folder, beside the recovery file,
    // for every copy of the program. Tables an older copy kept in "Scores" in the program folder are
    // carried over once, at start-up.
    std::filesystem::path ScoresFolder;
    // The settings key of the program and what it holds besides the game's own fields.
    std::unique_ptr<SettingsStore> SettingsKey;
    Settings ProgramSettings;
    // The name last entered in the best-time name box, offered again during this run only.
    std::string LastPlayerName;
    // The stored full-screen setting, kept as it was read and written back unchanged.
    bool FullScreen = false;

    // How long the status bar tells where a right click sent a group, names a music file that was
    // skipped, and says that the game is not being kept, in milliseconds.
    static constexpr int SentMessageMilliseconds = 4000;
    static constexpr int SkippedTrackMilliseconds = 8000;
    static constexpr int RecoveryNoticeMilliseconds = 15000;

  protected:
    void FirstShown() override;
    void FullScreenChanged() override;
    // A picture or saved game dropped on the window opens as the command line opens it, after the
    // save question.
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    QMenu* createPopupMenu() override;

  private:
    // The directory the program was started in, for the command-line argument.
    QString StartDirectory;
    QStringList Arguments;

    RecentFilesMenu* ReopenMenu = nullptr;
    QActionGroup* LevelChoices = nullptr;
    QActionGroup* ZoomChoices = nullptr;
    QActionGroup* ScreenChoices = nullptr;
    QActionGroup* PlacementChoices = nullptr;
    QAction* EdgePiecesOnlyAction = nullptr;
    QAction* FullScreenAction = nullptr;
    // Escape: leaves full screen; enabled only then.
    QAction* LeaveFullScreenAction = nullptr;
    // The commands that need a picture: save, best times, print and send.
    std::vector<QAction*> PictureCommands;
    GameStatusBar* Status = nullptr;
    // The playlist dialog and the music it plays; it lives as long as the window.
    MusicDialog* Music = nullptr;
    // The open help window, or null; it deletes itself when closed, and goes with the window.
    QPointer<HelpWindow> Help;
    // Goes before the game it keeps, as the window's own members do.
    std::unique_ptr<RecoveryKeeper> Keeper;

    void CreateMenus();
    void CreateToolBar();
    // A command's action, named name, added to menu; its text is what the menu shows. Without
    // command the caller connects it.
    QAction* AddCommand(QMenu* menu, const char* name, const QString& text, void (MainWindow::*command)(),
                        const QKeySequence& shortcut = {});
    // One action of a one-of choice: checkable, in group, carrying value; choosing it calls choose.
    QAction* AddChoice(QMenu* menu, QActionGroup* group, const char* name, const QString& text, int value,
                       void (MainWindow::*choose)(int), const QKeySequence& shortcut = {});
    QActionGroup* AddChoices(const char* name);
    // Puts action on the toolbar with the toolbar picture image and the hint the button shows; the
    // menu shows no picture.
    void AddButton(QAction* action, int image, const QString& hint);
    void LoadSettings();
    void SaveSettings();

    // Shows a change of the game: ticks, enabled commands, hints and status panels.
    void ShowChange(Change what);
    // Enables the commands that need a picture while the game has one.
    void ShowPictureCommands();
    // Puts into each Screen button's hint how many free pieces its screen holds.
    void ShowScreenHints();
    // Ticks the action of group whose value is value; none when no action has it.
    static void Tick(QActionGroup* group, int value);

    void OpenCommandLine();
    // Opens a picture, or a saved game by its ".mzk" extension (any case); a name without an
    // extension opens nothing.
    void OpenFile(const QString& path);
    // A picture chosen by the player: put at the head of the recent list and cut at normal size,
    // as a picture of no saved game.
    void OpenChosenPicture(const std::string& path);

    // Commands.
    void NewGame();
    void OpenPicture();
    void LoadGame();
    // index is the index into RecentPictures / RecentGames, 0 to 3.
    void ReopenPicture(int index);
    void ReopenGame(int index);
    void ShowBestTimes();
    void PrintJigsaw();
    void SendToFriend();
    void ChooseLevel(int level);
    void ChooseZoom(int percent);
    // screen is 0 or 1.
    void ChooseScreen(int screen);
    void ChoosePlacement(int placement);
    void ArrangeEdgesFirst();
    void ShowEdgePiecesOnly();
    void ToggleFullScreen();
    void SetMusic();
    void SetBackgroundColor();
    void ShowHelp();
    void OpenCorvaneHomePage();
    void OpenMosvikHomePage();
    void OpenFreePicturesPage();
    void ShowAbout();
};

} // namespace mosvik
