/*
 * Runs the game's main window on top of GameWindow: it builds the menus and toolbar, wires each
 * command to a game action, and keeps ticks, tooltips and status panels in line through
 * ShowChange, which answers every Changed report. The window owns the settings store, the
 * RecoveryKeeper that follows the same reports, the music dialog and the status bar. Commands that
 * would replace the game first call ConfirmDiscard, which may save, then start or load through
 * GameWindow and the shared game functions. Settings load when the window is first shown and are
 * saved on close or when a termination signal ends the session.
 */
#include "mosvik/main_window.h"

#include <QAction>
#include <QActionGroup>
#include <QCloseEvent>
#include <QColorDialog>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QInputDialog>
#include <QMenuBar>
#include <QMimeData>
#include <QSessionManager>
#include <QStandardPaths>
#include <QTimer>
#include <QToolBar>
#include <ctime>

#include "game/best_times.h"
#include "game/saved_game.h"
#include "game/web_page.h"
#include "mosvik/best_times_dialog.h"
#include "mosvik/game_file_dialogs.h"
#include "mosvik/game_status_bar.h"
#include "mosvik/music_dialog.h"
#include "mosvik/recent_files_menu.h"
#include "mosvik/recovery_keeper.h"
#include "mosvik/toolbar_icons.h"
#include "ui/about_box.h"
#include "ui/busy_cursor.h"
#include "ui/help_window.h"
#include "ui/message_box.h"
#include "ui/music/fluid_synth_player.h"
#include "ui/program_files.h"
#include "ui/program_icon.h"
#include "ui/qt_color.h"
#include "ui/termination_signals.h"
#include "ui/web_addresses.h"

namespace mosvik {

namespace {

// Decodes with the string's own length, so stored UTF-8 paths keep their non-ASCII characters.
QString FromUtf8(const std::string& text) {
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

// Goes through UTF-16 so std::filesystem converts the path to the platform's native form without
// losing non-ASCII characters.
std::filesystem::path ToPath(const QString& path) {
    return std::filesystem::path(path.toStdU16String());
}

// Gives an empty string for an empty list, which StartFolder then skips.
std::string FirstEntry(const RecentList& list) {
    return list.Entries().empty() ? std::string() : list.Entries().front();
}

} // namespace

// The game is seeded with the current time in seconds, cut to 32 bits. StartDirectory is taken
// here, before the constructor changes the current folder, so command-line paths resolve against
// where the program was started.
MainWindow::MainWindow(QStringList arguments, QWidget* parent, std::unique_ptr<Synthesiser> synthesiser)
    : GameWindow(GameVariant::Main(), std::uint32_t(std::time(nullptr)), {}, parent),
      SettingsKey(std::make_unique<QSettingsStore>()), ProgramSettings(*SettingsKey),
      StartDirectory(QDir::currentPath()), Arguments(std::move(arguments)) {
    setWindowTitle(QStringLiteral("Mosvik"));
    setWindowIcon(ProgramIcon());
    resize(597, 414);
    setAcceptDrops(true);

    // The program's own files: beside the executable in the build tree, share/mosvik once installed.
    ProgramFolder = ProgramDataFolder();
    // Changes the process's current folder for the rest of the run; relative paths read from here
    // on resolve inside the program's own files.
    QDir::setCurrent(QString::fromStdU16String(ProgramFolder.u16string()));
    const std::filesystem::path userData =
        ToPath(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation));
    // The user's, whichever copy runs: the program's folder is a build folder or a system folder.
    ScoresFolder = userData / "Scores";
    CarryOverScores(ProgramFolder / "Scores", ScoresFolder);
    HelpFolder = mosvik::HelpFolder();

    CreateMenus();
    CreateToolBar();
    Status = new GameStatusBar(this);
    setStatusBar(Status);

    // Made after the status bar, which its NotKept handler writes into.
    Keeper = std::make_unique<RecoveryKeeper>(CurrentGame(), *this, userData);
    connect(Keeper.get(), &RecoveryKeeper::NotKept, this,
            [this](const QString& why) { Status->showMessage(why, RecoveryNoticeMilliseconds); });
#ifndef QT_NO_SESSIONMANAGER
    // A logout: the desktop may end the program without closing its window.
    connect(qApp, &QGuiApplication::commitDataRequest, this, [this](QSessionManager&) { KeepGameNow(); });
#endif
    // A caller may pass its own synthesiser; otherwise the default player is built here.
    if (!synthesiser) synthesiser = std::make_unique<FluidSynthPlayer>();
    Music = new MusicDialog(
        ProgramFolder, std::move(synthesiser),
        [this](const std::string& text) { Ask(text, Icon::Error, Buttons::Ok); }, this);
    Music->setObjectName(QStringLiteral("MusicDialog"));
    // Skipped-track notices go to the status bar instead of a message box, so they do not
    // interrupt play.
    Music->Player().SkipNotice = [this](const std::string& text) {
        Status->showMessage(FromUtf8(text), SkippedTrackMilliseconds);
    };

    connect(this, &GameWindow::Changed, this, &MainWindow::ShowChange);
    // Connected after ShowChange, and Qt calls the slots in connection order, so the window is
    // updated before the keeper follows each change.
    connect(this, &GameWindow::Changed, Keeper.get(), &RecoveryKeeper::Follow);
    // The ticks show the game's options from the start; the status panels stay empty until the
    // first game.
    for (Change what : {Change::Options, Change::Screen})
        ShowChange(what);
    // Disables the picture commands until a game has a picture.
    ShowPictureCommands();
}

MainWindow::~MainWindow() = default;

// ---------------------------------------------------------------------------------------------
// Building the window

QAction* MainWindow::AddCommand(QMenu* menu, const char* name, const QString& text,
                                void (MainWindow::*command)(), const QKeySequence& shortcut) {
    QAction* action = menu->addAction(text);
    action->setObjectName(QString::fromLatin1(name));
    action->setShortcut(shortcut);
    // A null command leaves the action unconnected, for commands connected elsewhere: Save game,
    // Exit and the checkable choices.
    if (command) connect(action, &QAction::triggered, this, command);
    return action;
}

QActionGroup* MainWindow::AddChoices(const char* name) {
    // An exclusive group draws radio marks; a zoom left by the automatic zoom-out ticks none.
    auto* group = new QActionGroup(this);
    group->setObjectName(QString::fromLatin1(name));
    group->setExclusionPolicy(QActionGroup::ExclusionPolicy::Exclusive);
    return group;
}

QAction* MainWindow::AddChoice(QMenu* menu, QActionGroup* group, const char* name, const QString& text,
                               int value, void (MainWindow::*choose)(int), const QKeySequence& shortcut) {
    QAction* action = AddCommand(menu, name, text, nullptr, shortcut);
    action->setCheckable(true);
    // The value is what Tick compares and what choose receives; "Zoom in 125%" holds 125, and the
    // screen choices hold 0 and 1.
    action->setData(value);
    group->addAction(action);
    // Captures value by copy, so each action passes its own value to the shared member.
    connect(action, &QAction::triggered, this, [this, choose, value] { (this->*choose)(value); });
    return action;
}

void MainWindow::CreateMenus() {
    QMenuBar* bar = menuBar();

    QMenu* gameMenu = bar->addMenu(tr("&Game"));
    AddCommand(gameMenu, "NewGameAction", tr("&New game"), &MainWindow::NewGame, Qt::Key_F2);
    gameMenu->addSeparator();
    AddCommand(gameMenu, "OpenPictureAction", tr("&Open image..."), &MainWindow::OpenPicture,
               QKeySequence(Qt::CTRL | Qt::Key_O));
    AddCommand(gameMenu, "LoadGameAction", tr("&Load game..."), &MainWindow::LoadGame,
               QKeySequence(Qt::CTRL | Qt::Key_L));
    ReopenMenu = new RecentFilesMenu(tr("&Reopen"), ProgramSettings, this);
    ReopenMenu->setObjectName(QStringLiteral("ReopenMenu"));
    ReopenMenu->menuAction()->setObjectName(QStringLiteral("ReopenAction"));
    gameMenu->addMenu(ReopenMenu);
    connect(ReopenMenu, &RecentFilesMenu::PictureChosen, this, &MainWindow::ReopenPicture);
    connect(ReopenMenu, &RecentFilesMenu::GameChosen, this, &MainWindow::ReopenGame);
    gameMenu->addSeparator();
    QAction* saveGame = AddCommand(gameMenu, "SaveGameAction", tr("&Save game...."), nullptr,
                                   QKeySequence(Qt::CTRL | Qt::Key_S));
    // A lambda because SaveGame returns bool, which does not fit AddCommand's member-pointer type.
    connect(saveGame, &QAction::triggered, this, [this] { SaveGame(); });
    gameMenu->addSeparator();
    QAction* bestTimes =
        AddCommand(gameMenu, "BestTimesAction", tr("&Best times..."), &MainWindow::ShowBestTimes);
    gameMenu->addSeparator();
    QAction* print = AddCommand(gameMenu, "PrintAction", tr("&Print jigsaw..."), &MainWindow::PrintJigsaw,
                                QKeySequence(Qt::CTRL | Qt::Key_P));
    QAction* send =
        AddCommand(gameMenu, "SendAction", tr("Send jigsaw to &friend..."), &MainWindow::SendToFriend);
    gameMenu->addSeparator();
    // Ctrl+Q and F1 (below) as desktops have them; neither clashes with a key of ours.
    QAction* exit =
        AddCommand(gameMenu, "ExitAction", tr("E&xit"), nullptr, QKeySequence(Qt::CTRL | Qt::Key_Q));
    connect(exit, &QAction::triggered, this, &MainWindow::close);
    // Enabled and disabled together by ShowPictureCommands.
    PictureCommands = {saveGame, bestTimes, print, send};

    QMenu* levelMenu = bar->addMenu(tr("&Level"));
    LevelChoices = AddChoices("LevelChoices");
    AddChoice(levelMenu, LevelChoices, "BeginnerAction", tr("&Beginner"), 1, &MainWindow::ChooseLevel);
    AddChoice(levelMenu, LevelChoices, "NoviceAction", tr("&Novice"), 2, &MainWindow::ChooseLevel);
    AddChoice(levelMenu, LevelChoices, "IntermediateAction", tr("&Intermediate"), 3,
              &MainWindow::ChooseLevel);
    AddChoice(levelMenu, LevelChoices, "AdvancedAction", tr("&Advanced"), 4, &MainWindow::ChooseLevel);

    QMenu* resizeMenu = bar->addMenu(tr("&Resize"));
    ZoomChoices = AddChoices("ZoomChoices");
    AddChoice(resizeMenu, ZoomChoices, "NormalSizeAction", tr("&Normal size"), 100, &MainWindow::ChooseZoom);
    resizeMenu->addSeparator();
    AddChoice(resizeMenu, ZoomChoices, "Zoom125Action", tr("Zoom in 1&25%"), 125, &MainWindow::ChooseZoom);
    AddChoice(resizeMenu, ZoomChoices, "Zoom150Action", tr("Zoom in &150%"), 150, &MainWindow::ChooseZoom);
    resizeMenu->addSeparator();
    AddChoice(resizeMenu, ZoomChoices, "Zoom90Action", tr("Zoom out &90%"), 90, &MainWindow::ChooseZoom);
    AddChoice(resizeMenu, ZoomChoices, "Zoom80Action", tr("Zoom out &80%"), 80, &MainWindow::ChooseZoom);
    AddChoice(resizeMenu, ZoomChoices, "Zoom70Action", tr("Zoom out &70%"), 70, &MainWindow::ChooseZoom);
    AddChoice(resizeMenu, ZoomChoices, "Zoom60Action", tr("Zoom out &60%"), 60, &MainWindow::ChooseZoom);
    AddChoice(resizeMenu, ZoomChoices, "Zoom50Action", tr("Zoom out &50%"), 50, &MainWindow::ChooseZoom);

    QMenu* screenMenu = bar->addMenu(tr("&Screen"));
    ScreenChoices = AddChoices("ScreenChoices");
    // Screen values count from 0; the labels, tooltips and messages add 1.
    AddChoice(screenMenu, ScreenChoices, "Screen1Action", tr("Screen #&1"), 0, &MainWindow::ChooseScreen,
              QKeySequence(Qt::CTRL | Qt::Key_F1));
    AddChoice(screenMenu, ScreenChoices, "Screen2Action", tr("Screen #&2"), 1, &MainWindow::ChooseScreen,
              QKeySequence(Qt::CTRL | Qt::Key_F2));

    QMenu* piecesMenu = bar->addMenu(tr("&Pieces"));
    PlacementChoices = AddChoices("PlacementChoices");
    AddChoice(piecesMenu, PlacementChoices, "ArrangeInGridAction", tr("Arrange in &grid"),
              int(PiecePlacement::Grid), &MainWindow::ChoosePlacement);
    AddChoice(piecesMenu, PlacementChoices, "RandomAction", tr("&Random"), int(PiecePlacement::Random),
              &MainWindow::ChoosePlacement);
    piecesMenu->addSeparator();
    AddCommand(piecesMenu, "EdgePiecesFirstAction", tr("&Edge pieces first"), &MainWindow::ArrangeEdgesFirst,
               QKeySequence(Qt::CTRL | Qt::Key_E));
    EdgePiecesOnlyAction =
        AddCommand(piecesMenu, "EdgePiecesOnlyAction", tr("Edge pieces &only"),
                   &MainWindow::ShowEdgePiecesOnly, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_E));
    // Checkable, so the menu shows whether only edge pieces are shown; ShowChange sets the tick
    // from the game.
    EdgePiecesOnlyAction->setCheckable(true);

    QMenu* optionsMenu = bar->addMenu(tr("&Options"));
    // The same thumbnail action also becomes a toolbar button below, so its state is shared.
    optionsMenu->addAction(ThumbnailAction());
    FullScreenAction = AddCommand(optionsMenu, "FullScreenAction", tr("&Full screen"),
                                  &MainWindow::ToggleFullScreen, Qt::Key_F12);
    FullScreenAction->setCheckable(true);
    optionsMenu->addSeparator();
    AddCommand(optionsMenu, "SetMusicAction", tr("Set &music..."), &MainWindow::SetMusic);
    optionsMenu->addSeparator();
    AddCommand(optionsMenu, "SetBackgroundAction", tr("Set background &color..."),
               &MainWindow::SetBackgroundColor);
    // Not in a menu: the window's own key, live only while there is a full screen to leave.
    LeaveFullScreenAction = new QAction(tr("Leave full screen"), this);
    LeaveFullScreenAction->setObjectName(QStringLiteral("LeaveFullScreenAction"));
    LeaveFullScreenAction->setShortcut(Qt::Key_Escape);
    LeaveFullScreenAction->setEnabled(false);
    // Added to the window itself, so Escape works as a shortcut though no menu holds the action.
    addAction(LeaveFullScreenAction);
    connect(LeaveFullScreenAction, &QAction::triggered, this, &MainWindow::ToggleFullScreen);

    QMenu* helpMenu = bar->addMenu(tr("&Help"));
    AddCommand(helpMenu, "HelpContentsAction", tr("Help &contents"), &MainWindow::ShowHelp, Qt::Key_F1);
    helpMenu->addSeparator();
    AddCommand(helpMenu, "CorvaneHomePageAction", tr("Corvane &home page"), &MainWindow::OpenCorvaneHomePage);
    AddCommand(helpMenu, "MosvikHomePageAction", tr("&Mosvik home page"), &MainWindow::OpenMosvikHomePage);
    AddCommand(helpMenu, "FreePicturesAction", tr("&Free pictures"), &MainWindow::OpenFreePicturesPage);
    helpMenu->addSeparator();
    AddCommand(helpMenu, "AboutAction", tr("&About"), &MainWindow::ShowAbout);
}

void MainWindow::AddButton(QAction* action, int image, const QString& hint) {
    action->setIcon(ToolbarIcon(ToolIcon(image)));
    action->setIconVisibleInMenu(false);
    action->setToolTip(hint);
    // Finds the toolbar by its object name, so CreateToolBar must add it first. Menu entry and
    // button share one QAction, and with it the enabling and the tick.
    findChild<QToolBar*>(QStringLiteral("Toolbar"))->addAction(action);
}

void MainWindow::CreateToolBar() {
    auto* toolbar = new QToolBar(tr("Toolbar"), this);
    toolbar->setObjectName(QStringLiteral("Toolbar"));
    toolbar->setMovable(false);
    toolbar->setFloatable(false);
    toolbar->setOrientation(Qt::Vertical);
    toolbar->setIconSize(QSize(24, 24));
    // The toolbar's width is fixed to the variant's panel width, since the play area's coordinates
    // depend on it.
    toolbar->setFixedWidth(CurrentGame().Variant().PanelWidth);
    toolbar->toggleViewAction()->setVisible(false);
    addToolBar(Qt::LeftToolBarArea, toolbar);

    // Looks actions up by the object names given in CreateMenus, which must run first; an unknown
    // name gives a null action.
    const auto command = [this](const char* name) { return findChild<QAction*>(QString::fromLatin1(name)); };
    AddButton(command("NewGameAction"), 0, tr("New game"));
    toolbar->addSeparator();
    AddButton(command("OpenPictureAction"), 1, tr("Open image"));
    AddButton(command("LoadGameAction"), 2, tr("Open game"));
    toolbar->addSeparator();
    AddButton(command("SaveGameAction"), 3, tr("Save game"));
    toolbar->addSeparator();
    AddButton(command("BestTimesAction"), 4, tr("Best times"));
    toolbar->addSeparator();
    // Their hints name the screen; ShowScreenHints adds the free pieces once there are pieces.
    AddButton(command("Screen1Action"), 5, tr("Screen #1"));
    AddButton(command("Screen2Action"), 6, tr("Screen #2"));
    toolbar->addSeparator();
    AddButton(ThumbnailAction(), 7, tr("Show thumbnail"));
    toolbar->addSeparator();
    AddButton(command("SetMusicAction"), 8, tr("Set music"));
    toolbar->addSeparator();
    AddButton(command("SetBackgroundAction"), 9, tr("Set background color"));
}

QMenu* MainWindow::createPopupMenu() {
    // No menu for hiding the toolbar: the play area's coordinates depend on its width.
    return nullptr;
}

// ---------------------------------------------------------------------------------------------
// Window events

void MainWindow::FirstShown() {
    // Settings are loaded now, before the deferred recovery offer and command-line file can start
    // a game under them.
    LoadSettings();
    // Opening may show message boxes; let the window appear first.
    QTimer::singleShot(0, this, [this] {
        Keeper->Offer();
        OpenCommandLine();
    });
}

void MainWindow::LoadSettings() {
    mosvik::LoadSettings(CurrentGame(), ProgramSettings, ProgramFolder);
    FullScreen = ProgramSettings.FullScreen;
    // Level and placement ticks follow the game's own change reports; the full-screen tick shows the
    // window, not the stored setting.
    Music->SetPlaylist(ProgramSettings.Playlist);
}

void MainWindow::SaveSettings() {
    ProgramSettings.FullScreen = FullScreen;
    ProgramSettings.Playlist = Music->Playlist();
    mosvik::SaveSettings(CurrentGame(), ProgramSettings, ProgramFolder);
}

void MainWindow::OpenCommandLine() {
    // A game brought back from the recovery file is asked about first.
    if (!Arguments.isEmpty() && ConfirmDiscard())
        OpenFile(QDir(StartDirectory).absoluteFilePath(Arguments.first()));
}

void MainWindow::OpenFile(const QString& path) {
    // Only '/' counts as a separator: "a.b/pic" is ignored for having no extension, "pic.MzK"
    // loads as a game, and "x.png" starts a game with that picture.
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    if (dot < 0 || dot < path.lastIndexOf(QLatin1Char('/'))) return;
    if (path.mid(dot).compare(QStringLiteral(".MZK"), Qt::CaseInsensitive) == 0)
        LoadGameFile(path);
    else
        StartGame(path.toStdString());
}

void MainWindow::dragEnterEvent(QDragEnterEvent* event) {
    const QList<QUrl> urls = event->mimeData()->urls();
    // Looks only at the first URL; a drag without a local file is refused.
    if (!urls.isEmpty() && urls.first().isLocalFile()) event->acceptProposedAction();
}

void MainWindow::dropEvent(QDropEvent* event) {
    const QList<QUrl> urls = event->mimeData()->urls();
    if (urls.isEmpty() || !urls.first().isLocalFile()) return;
    event->acceptProposedAction();
    const QString path = urls.first().toLocalFile();
    // The drop's own event must end before the question's box opens its event loop.
    QTimer::singleShot(0, this, [this, path] {
        if (ConfirmDiscard()) OpenFile(path);
    });
}

void MainWindow::closeEvent(QCloseEvent* event) {
    // Declining, or cancelling a save, keeps the window open.
    if (!ConfirmDiscard()) {
        event->ignore();
        return;
    }
    // The player has saved the game or let it go.
    Keeper->LetGo();
    SaveSettings();
    // Called before accepting, while the settings the menu was given still exist.
    ReopenMenu->Detach();
    event->accept();
}

// ---------------------------------------------------------------------------------------------
// Keeping the game for the next run

const std::filesystem::path& MainWindow::RecoveryFolder() const {
    return Keeper->FolderPath();
}

void MainWindow::SetRecoveryFolder(std::filesystem::path folder) {
    Keeper->SetFolder(std::move(folder));
}

GameRecovery* MainWindow::Recovery() const {
    return Keeper->Recovery();
}

void MainWindow::KeepGameNow() {
    Keeper->KeepNow();
}

void MainWindow::EndSession(int signal) {
    // Keeps the game and flushes the settings to storage first; the signal is handed on only once
    // everything is written.
    KeepGameNow();
    SaveSettings();
    SettingsKey->Flush();
    TerminationSignals::EndAs(signal);
}

// ---------------------------------------------------------------------------------------------
// The game shown in the window

bool MainWindow::StartGame(const std::optional<std::string>& path) {
    const bool ok = GameWindow::StartGame(path);
    // Only a game that started adds its picture to the recent list.
    if (ok) ProgramSettings.AddRecentPicture(1, CurrentGame().ImageFileName().value_or(std::string()));
    return ok;
}

void MainWindow::Tick(QActionGroup* group, int value) {
    // Ticks the action whose data equals value and unticks the rest; when none matches, such as a
    // zoom the menu does not offer, no tick shows.
    for (QAction* action : group->actions())
        action->setChecked(action->data().toInt() == value);
}

void MainWindow::ShowChange(Change what) {
    const Game& game = CurrentGame();
    switch (what) {
    case Change::Clock:
        Status->ShowElapsed(game);
        break;
    case Change::Screen:
        Tick(ScreenChoices, game.CurrentScreen());
        break;
    case Change::Filter:
        EdgePiecesOnlyAction->setChecked(game.EdgePiecesOnly());
        break;
    case Change::Pieces:
        ShowScreenHints();
        break;
    case Change::GroupSent: {
        const Game::SentGroup& sent = game.LastSentGroup();
        // One piece gets the singular sentence; "3 pieces went to Screen #2." is what a group of
        // three sent to screen value 1 shows.
        Status->showMessage(sent.Pieces == 1
                                ? tr("1 piece went to Screen #%1.").arg(sent.Screen + 1)
                                : tr("%1 pieces went to Screen #%2.").arg(sent.Pieces).arg(sent.Screen + 1),
                            SentMessageMilliseconds);
        ShowScreenHints();
        break;
    }
    case Change::Options:
        Tick(LevelChoices, game.Level());
        Tick(ZoomChoices, game.ZoomPercent());
        Tick(PlacementChoices, int(game.Placement()));
        break;
    case Change::GameStarted:
        Music->GameStarted();
        // A new game also rewrites everything a picture or state change does.
        [[fallthrough]];
    case Change::Picture:
    case Change::GameState:
        Status->ShowGame(game);
        ShowPictureCommands();
        ShowScreenHints();
        break;
    }
}

void MainWindow::ShowPictureCommands() {
    for (QAction* command : PictureCommands)
        command->setEnabled(CurrentGame().HasPicture());
}

void MainWindow::ShowScreenHints() {
    const bool pieces = CurrentGame().HasPieces();
    for (QAction* button : ScreenChoices->actions()) {
        const int screen = button->data().toInt();
        // FreePieces is asked only when there are pieces.
        const int free = pieces ? CurrentGame().FreePieces(screen) : 0;
        if (!pieces)
            button->setToolTip(tr("Screen #%1").arg(screen + 1));
        else if (free == 1)
            button->setToolTip(tr("Screen #%1: 1 free piece").arg(screen + 1));
        else
            button->setToolTip(tr("Screen #%1: %2 free pieces").arg(screen + 1).arg(free));
    }
}

void MainWindow::FullScreenChanged() {
    // Follows the window's actual border state rather than the stored setting, whether the change
    // came from the menu, F12 or Escape.
    FullScreenAction->setChecked(IsBorderNone());
    LeaveFullScreenAction->setEnabled(IsBorderNone());
}

bool MainWindow::ConfirmDiscard() {
    // SaveGame is passed as the way to save; it returns false when the player cancels the save
    // dialog, and the discard is then refused.
    return mosvik::ConfirmDiscard(CurrentGame(), *this, [this] { return SaveGame(); });
}

bool MainWindow::LoadGameFile(const QString& path) {
    bool loaded;
    {
        // The busy cursor lasts only for the load itself, and is gone before the music starts.
        BusyCursor busy;
        loaded = mosvik::LoadGameFile(CurrentGame(), ToPath(path), *this, ProgramSettings);
    }
    // A restored game starts the music through its start; a failed load starts it too.
    if (!loaded) Music->GameStarted();
    return loaded;
}

void MainWindow::PuzzleSolved() {
    // The game has stopped the clock, and the status bar shows the final time while the boxes are up.
    const NameBox askName = [this](std::string_view prompt,
                                   std::string_view initial) -> std::optional<std::string> {
        QInputDialog box(this);
        box.setWindowTitle(QStringLiteral("Mosvik"));
        box.setLabelText(QString::fromUtf8(prompt.data(), qsizetype(prompt.size())));
        box.setTextValue(QString::fromUtf8(initial.data(), qsizetype(initial.size())));
        // Cancel gives nullopt; an accepted empty text gives an empty string.
        if (box.exec() != QDialog::Accepted) return std::nullopt;
        return box.textValue().toStdString();
    };
    // The best times are shown only when the solve was recorded.
    if (RecordSolvedGame(SolvedPuzzleOf(CurrentGame()), *this, ScoresFolder, LastPlayerName, askName) ==
        SolvedOutcome::Recorded)
        ShowBestTimes();
}

void MainWindow::TellZoomOut() {
    if (ProgramSettings.HideZoomOutNotice) return;
    // The box may come up during busy work; its button wants the normal cursor.
    QGuiApplication::setOverrideCursor(Qt::ArrowCursor);
    const bool turnedOff = TellUnlessTurnedOff(this, Translate(ZoomOutNotice.data()));
    QGuiApplication::restoreOverrideCursor();
    // The notice is turned off only when the player asked for that in the box.
    if (turnedOff) ProgramSettings.TurnOffZoomOutNotice();
}

// ---------------------------------------------------------------------------------------------
// Commands

void MainWindow::NewGame() {
    // Restarts with the same picture, or with none when there is none.
    if (ConfirmDiscard()) StartGame(CurrentGame().ImageFileName());
}

void MainWindow::OpenChosenPicture(const std::string& path) {
    // A freshly chosen picture starts at normal size and is no longer tied to a saved game file.
    CurrentGame().SetZoom(100);
    CurrentGame().SetGameFileName(std::nullopt);
    StartGame(path);
}

void MainWindow::OpenPicture() {
    if (!ConfirmDiscard()) return;
    const QString path =
        ChoosePictureToOpen(this, CurrentGame().ImageFileName(), FirstEntry(ProgramSettings.RecentPictures));
    if (path.isEmpty()) return;
    // Recorded before opening, so the picture stays in the recent list even if the start fails.
    ProgramSettings.AddRecentPicture(1, path.toStdString());
    OpenChosenPicture(path.toStdString());
}

void MainWindow::LoadGame() {
    if (!ConfirmDiscard()) return;
    const QString path =
        ChooseGameToLoad(this, CurrentGame().GameFileName(), FirstEntry(ProgramSettings.RecentGames));
    if (!path.isEmpty()) LoadGameFile(path);
}

void MainWindow::ReopenPicture(int index) {
    if (!ConfirmDiscard()) return;
    const auto& entries = ProgramSettings.RecentPictures.Entries();
    // An index out of range does nothing; a negative int becomes a huge size_t and fails the check
    // as well.
    if (std::size_t(index) < entries.size()) OpenChosenPicture(entries[std::size_t(index)]);
}

void MainWindow::ReopenGame(int index) {
    if (!ConfirmDiscard()) return;
    const auto& entries = ProgramSettings.RecentGames.Entries();
    if (std::size_t(index) < entries.size()) LoadGameFile(FromUtf8(entries[std::size_t(index)]));
}

bool MainWindow::SaveGame() {
    const QString path =
        ChooseGameToSave(this, CurrentGame().GameFileName(), FirstEntry(ProgramSettings.RecentGames));
    // True only when a path was chosen and the save succeeded.
    return !path.isEmpty() && SaveGameAs(CurrentGame(), ToPath(path), *this, ProgramSettings);
}

void MainWindow::ShowBestTimes() {
    // The best-times table is named by the picture's file name, so there is nothing to show
    // without one.
    if (!CurrentGame().HasPicture() || !CurrentGame().ImageFileName()) return;
    BestTimesDialog times(this);
    times.SetTable(ScoresFolder, CurrentGame().ImageFileName());
    // Modal; the dialog reads the table afresh as it is shown.
    times.exec();
}

void MainWindow::PrintJigsaw() {
    PrintPlayArea(this, CurrentGame(), PlayArea(), PrintHooks);
}

void MainWindow::SendToFriend() {
    const Game& game = CurrentGame();
    if (!game.HasPicture() || !game.ImageFileName()) return;
    SendRequest request;
    request.ImageFileName = *game.ImageFileName();
    request.Level = game.Level();
    request.Placement = std::int32_t(game.Placement());
    request.ZoomPercent = game.ZoomPercent();
    request.BackgroundColor = game.BackgroundColor();
    request.StubPath = ProgramFolder / "mosvik.e32";
    // The page is offered only when the build sets MOSVIK_WEB_PAGE to a nonzero value.
    request.OfferPage = MOSVIK_WEB_PAGE != 0;
    request.PageTemplatePath = ProgramFolder / PageTemplateName;
    // The sender gets the settings store before each run.
    Sender.SettingsKey = SettingsKey.get();
    Sender.Run(this, request);
}

void MainWindow::ChooseLevel(int level) {
    if (ConfirmDiscard()) {
        CurrentGame().SetLevel(level);
        StartGame(CurrentGame().ImageFileName());
    } else {
        // The click has ticked the choice already: the ticks show the game again.
        ShowChange(Change::Options);
    }
}

void MainWindow::ChooseZoom(int percent) {
    if (ConfirmDiscard()) {
        CurrentGame().SetZoom(percent);
        StartGame(CurrentGame().ImageFileName());
    } else {
        // The click has ticked the new zoom already; this puts the ticks back to the game's zoom.
        ShowChange(Change::Options);
    }
}

void MainWindow::ChooseScreen(int screen) {
    // The busy cursor covers the switch and goes when this scope ends.
    BusyCursor busy;
    CurrentGame().ShowScreen(screen);
}

void MainWindow::ChoosePlacement(int placement) {
    Game& game = CurrentGame();
    // The placement is stored even without pieces, so the next game uses it.
    game.SetPlacement(PiecePlacement(placement));
    if (!game.HasPicture() || !game.HasPieces()) return;
    if (game.Placement() == PiecePlacement::Grid)
        game.ArrangeInGrid();
    else
        game.ScatterPieces();
}

void MainWindow::ArrangeEdgesFirst() {
    if (CurrentGame().HasPicture() && CurrentGame().HasPieces()) CurrentGame().ArrangeEdgesFirst();
}

void MainWindow::ShowEdgePiecesOnly() {
    // The click has toggled the tick already; the game's report brings it in line.
    CurrentGame().ShowEdgePiecesOnly(!CurrentGame().EdgePiecesOnly());
    ShowChange(Change::Filter);
}

void MainWindow::ToggleFullScreen() {
    // Shared by the F12 command and Escape, which both flip the current state.
    SetBorderNone(!IsBorderNone());
    FullScreenChanged();
}

void MainWindow::SetMusic() {
    Music->SetMusic();
}

void MainWindow::SetBackgroundColor() {
    const QColor chosen = QColorDialog::getColor(ToQColor(CurrentGame().BackgroundColor()), this);
    // The colour is invalid when the player cancels, and the background then stays as it was.
    if (chosen.isValid()) CurrentGame().SetBackgroundColor(FromQColor(chosen));
}

void MainWindow::ShowHelp() {
    // Without the help pages there is nothing to show, and the game goes on undisturbed.
    std::error_code error;
    // The error_code form makes a missing or unreadable page give false instead of throwing.
    if (!std::filesystem::is_regular_file(HelpWindow::ContentsPage(HelpFolder), error)) return;
    if (!Help) {
        Help = new HelpWindow(this, HelpFolder, OpenUrl);
        Help->setAttribute(Qt::WA_DeleteOnClose);
    } else {
        // A help window that is already open goes back to its contents page and is brought forward
        // instead of being made again.
        Help->ShowContents();
    }
    Help->show();
    Help->raise();
    Help->activateWindow();
}

void MainWindow::OpenCorvaneHomePage() {
    // Each of these page commands hands a fixed address to OpenUrl.
    OpenUrl(QUrl(QString::fromUtf8(MakerHomePageUrl)));
}

void MainWindow::OpenMosvikHomePage() {
    OpenUrl(QUrl(QString::fromUtf8(ProductPageUrl)));
}

void MainWindow::OpenFreePicturesPage() {
    OpenUrl(QUrl(QString::fromUtf8(FreePicturesPageUrl)));
}

void MainWindow::ShowAbout() {
    // Shown modally and destroyed when it closes.
    AboutBox about(this, AboutBox::Edition::Main, OpenUrl);
    about.exec();
}

} // namespace mosvik
