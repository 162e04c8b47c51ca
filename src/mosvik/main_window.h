#pragma once

#include <QElapsedTimer>
#include <QMainWindow>
#include <QPointer>
#include <QStringList>
#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "game/game.h"
#include "game/settings.h"
#include "mosvik/game_recovery.h"
#include "mosvik/send_dialog.h"
#include "ui/game_window.h"
#include "ui/help_window.h"
#include "ui/music/synthesiser.h"
#include "ui/print_play_area.h"
#include "ui/url_opener.h"

class QAction;
class QActionGroup;
class QLabel;
class QMenu;
class QTimer;
class QToolBar;

namespace mosvik {

class HelpWindow;
class MusicDialog;
class PlayAreaWidget;
class RecentFilesMenu;

// The main window of mosvik: the game window with its menus, toolbar and status bar. It turns menu
// and toolbar commands into game calls and shows whatever the game reports changed in its ticks,
// buttons and status panels. The components are public so tests can trigger and inspect them.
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
    // Shows a change of the game: ticks, buttons, command states and status panels.
    void ShowChange(Change what);
    // Rewrites the three status panels from the game.
    void UpdateStatus();
    void CheckLevelItem();
    // Ticks the zoom item whose Tag is percent; any other value leaves none ticked.
    void CheckZoomItem(int percent);
    // Ticks the screen's menu item and presses its button; screen is 0 or 1.
    void CheckScreenItem(int screen);
    void CheckPlacementItem();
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

    // Keeping the game in progress for the next run (see GameRecovery).
    // Offers to continue a game an earlier run left in the recovery file, once the folder's lock is
    // ours: Yes restores it as Load game would, No (or a file that cannot be restored) removes it.
    // From then on the game is kept there while it has changes not saved.
    void OfferRecovery();
    // Writes the game in progress to the recovery file now and waits until it is there (the
    // session ending); nothing when the game has no changes to lose.
    void KeepGameNow();
    // SIGTERM or SIGHUP: keeps the game and the settings, then ends as the signal would have.
    void EndSession(int signal);

    // Commands.
    void NewGameMenuClick();
    void OpenImageMenuClick();
    void LoadGameMenuClick();
    // tag is the index into RecentPictures / RecentGames, 0 to 3.
    void ReopenMenuClick(int tag);
    void ReopenGameMenuClick(int tag);
    void SaveGameMenuClick();
    void BestTimesMenuClick();
    void PrintMenuClick();
    void SendMenuClick();
    void ExitMenuClick();
    // item is one of the four level items; its Tag is the level.
    void BeginnerMenuClick(QAction* item);
    // item is one of the eight zoom items; its Tag is the zoom in percent.
    void NormalMenuClick(QAction* item);
    void Screen1MenuClick();
    void Screen2MenuClick();
    void ArrangeGridMenuClick();
    void RandomMenuClick();
    void EdgePiecesFirstMenuClick();
    void EdgePiecesOnlyMenuClick();
    void FullScreenMenuClick();
    void SetMusicMenuClick();
    void SetBackgroundMenuClick();
    void HelpContentsMenuClick();
    void CorvaneHomePageMenuClick();
    void MosvikHomePageMenuClick();
    void FreePicturesMenuClick();
    void AboutMenuClick();

    // The filter of the open-picture dialog, in the "description|patterns" form.
    static const QString PictureFilter;
    // The filter of the saved-game dialogs, in the same form.
    static const QString GameFilter;

    // Where the Help menu and the About box send addresses; tests replace it.
    UrlOpener OpenUrl = DesktopUrlOpener(this);
    // The folder of the help pages.
    std::filesystem::path HelpFolder;
    // The open help window, or null; it deletes itself when closed, and goes with the window.
    QPointer<HelpWindow> Help;
    // The playlist dialog and the music it plays; it lives as long as the window.
    MusicDialog* Music = nullptr;
    // The send command; its boxes and file chooser are replaceable for tests.
    SendJigsaw Sender;
    // The print command's hint box and printer dialog; empty hooks mean the real ones.
    PrintDialogs PrintHooks;
    // The settings key of the program and what it holds besides the game's own fields.
    std::unique_ptr<SettingsStore> SettingsKey;
    Settings ProgramSettings;
    // The folder of the executable: start folder of the saved-game dialogs, home of the default music.
    std::filesystem::path ProgramFolder;
    // Where the best-times files live: "Scores" in the user's data folder, beside the recovery file,
    // for every copy of the program. Tables an older copy kept in "Scores" in the program folder are
    // carried over once, at start-up.
    std::filesystem::path ScoresFolder;
    // The name last entered in the best-time name box, offered again during this run only.
    std::string LastPlayerName;
    // Where the recovery file lives: the user's data folder, unless changed before the window is
    // first shown.
    std::filesystem::path RecoveryFolder;
    // The recovery file once OfferRecovery claimed it; null before, or when another copy holds it.
    std::unique_ptr<GameRecovery> Recovery;
    // Runs when a change not yet kept is due to be written, or again RecoveryRetry ms later while a
    // group is held.
    QTimer* RecoveryTimer = nullptr;
    // The least time between two writes of the recovery file: a change is written at once when
    // the last write is this old, else when it gets this old (or at the next drop after that).
    static constexpr int RecoveryDelay = 2000;
    static constexpr int RecoveryRetry = 250;
    // How long the status bar says that the game is not being kept, in milliseconds.
    static constexpr int RecoveryNoticeMilliseconds = 15000;

    QMenu* GameMenu = nullptr;
    QAction* NewGameMenu = nullptr;
    QAction* OpenImageMenu = nullptr;
    QAction* LoadGameMenu = nullptr;
    RecentFilesMenu* ReopenSubmenu = nullptr;
    QAction* ReopenMenu = nullptr;
    QAction* SaveGameMenu = nullptr;
    QAction* BestTimesMenu = nullptr;
    QAction* PrintMenu = nullptr;
    QAction* SendMenu = nullptr;
    QAction* ExitMenu = nullptr;
    QMenu* LevelMenu = nullptr;
    QAction* BeginnerMenu = nullptr;
    QAction* NoviceMenu = nullptr;
    QAction* IntermediateMenu = nullptr;
    QAction* AdvancedMenu = nullptr;
    QMenu* ResizeMenu = nullptr;
    QAction* NormalMenu = nullptr;
    QAction* Zoom125Menu = nullptr;
    QAction* Zoom150Menu = nullptr;
    QAction* Zoom90Menu = nullptr;
    QAction* Zoom80Menu = nullptr;
    QAction* Zoom70Menu = nullptr;
    QAction* Zoom60Menu = nullptr;
    QAction* Zoom50Menu = nullptr;
    QMenu* ScreenMenu = nullptr;
    QAction* Screen1Menu = nullptr;
    QAction* Screen2Menu = nullptr;
    QMenu* PiecesMenu = nullptr;
    QAction* ArrangeGridMenu = nullptr;
    QAction* RandomMenu = nullptr;
    QAction* EdgePiecesFirstMenu = nullptr;
    // Checkable: ticked while only the edge pieces are shown.
    QAction* EdgePiecesOnlyMenu = nullptr;
    // The one-of choices: each menu's items show radio marks.
    QActionGroup* LevelItems = nullptr;
    QActionGroup* ZoomItems = nullptr;
    QActionGroup* ScreenItems = nullptr;
    QActionGroup* PlacementItems = nullptr;
    QMenu* OptionsMenu = nullptr;
    QAction* ShowThumbnailMenu = nullptr;
    // Ticked while the window is full screen.
    QAction* FullScreenMenu = nullptr;
    // Escape: leaves full screen; enabled only then.
    QAction* LeaveFullScreen = nullptr;
    QAction* SetMusicMenu = nullptr;
    QAction* SetBackgroundMenu = nullptr;
    QMenu* HelpMenu = nullptr;
    QAction* HelpContentsMenu = nullptr;
    QAction* CorvaneHomePageMenu = nullptr;
    QAction* MosvikHomePageMenu = nullptr;
    QAction* FreePicturesMenu = nullptr;
    QAction* AboutMenu = nullptr;

    // The toolbar panel at the left edge, Game::Variant().PanelWidth pixels wide. The thumbnail
    // button is ShowThumbnailMenu itself.
    QToolBar* PanelToolbar = nullptr;
    QAction* ButtonNewGame = nullptr;
    QAction* ButtonOpenImage = nullptr;
    QAction* ButtonLoadGame = nullptr;
    QAction* ButtonSaveGame = nullptr;
    QAction* ButtonBestTimes = nullptr;
    QAction* ButtonScreen1 = nullptr;
    QAction* ButtonScreen2 = nullptr;
    QAction* ButtonThumbnail = nullptr;
    QAction* ButtonSetMusic = nullptr;
    QAction* ButtonSetBackground = nullptr;
    QActionGroup* ScreenButtons = nullptr;

    // Panel 0 the elapsed time, 1 the grid size, 2 the picture path.
    std::array<QLabel*, 3> StatusPanels{};

    // The stored full-screen setting, kept as it was read and written back unchanged.
    bool FullScreen = false;
    // How long the status bar tells where a right click sent a group, in milliseconds.
    static constexpr int SentMessageMilliseconds = 4000;
    // How long the status bar names a music file that was skipped, in milliseconds.
    static constexpr int SkippedTrackMilliseconds = 8000;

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

    void FormCreate(std::unique_ptr<Synthesiser> synthesiser);
    void FormClose();
    void CreateMenus();
    void CreateToolBar();
    void CreateStatusBar();
    QAction* AddItem(QMenu* menu, const QString& caption, const QKeySequence& shortcut = {});
    QAction* AddButton(const QString& hint, int image, void (MainWindow::*handler)());
    // Enables the commands that need a picture: save, best times, print and send.
    void EnableGameCommands();
    void OpenCommandLine();
    // Opens a picture, or a saved game by its ".mzk" extension (any case); a name without an
    // extension opens nothing.
    void OpenFile(const QString& path);
    void SelectScreen(int screen);
    // Puts into each Screen button's hint how many free pieces its screen holds.
    void UpdateScreenHints();
    // Groups the items as one-of choices; none need be ticked.
    QActionGroup* OneOf(std::initializer_list<QAction*> items);

    void LoadSettings();
    void SaveSettings();

    // True once the player answered the recovery question (or there was none to ask).
    bool RecoveryArmed = false;
    // True while the recovery file holds (or is about to hold) the game in play.
    bool RecoveryKept = false;
    // True while a change of the pieces waits to be written.
    bool RecoveryPending = false;
    // Since the last write was handed to the writer; invalid before the first.
    QElapsedTimer LastRecoveryWrite;
    // Why the game is not being kept, when it is not; the status bar has said so once.
    GameRecovery::Problem RecoveryProblem = GameRecovery::Problem::None;
    bool RecoveryNoticeShown = false;
    // Brings the recovery file in line with the game after a change: a write soon while the game
    // has changes not saved, the file removed once it has none.
    void UpdateRecovery(Change what);
    // Writes the game now when it has a change waiting, no group is held and the last write is
    // RecoveryDelay old; otherwise sets the timer to try again when that may be so. Never writes
    // while a group is held: its drop comes back here.
    void KeepForRecovery();
    // A write's outcome, from the writer's thread through the event loop.
    void RecoveryWritten(GameRecovery::Problem problem);
    // Says once in the status bar that the game is not being kept, and why.
    void ShowRecoveryNotice();
};

} // namespace mosvik
