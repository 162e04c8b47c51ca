#include "mosvik/main_window.h"

#include <QAction>
#include <QActionGroup>
#include <QCloseEvent>
#include <QColorDialog>
#include <QCoreApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QInputDialog>
#include <QLabel>
#include <QMenuBar>
#include <QMimeData>
#include <QScreen>
#include <QSessionManager>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <chrono>
#include <ctime>

#include "files/file_access.h"
#include "game/best_times.h"
#include "game/saved_game.h"
#include "game/web_page.h"
#include "mosvik/best_times_dialog.h"
#include "mosvik/music_dialog.h"
#include "mosvik/recent_files_menu.h"
#include "mosvik/toolbar_icons.h"
#include "ui/about_box.h"
#include "ui/busy_cursor.h"
#include "ui/file_filter.h"
#include "ui/help_window.h"
#include "ui/message_box.h"
#include "ui/music/fluid_synth_player.h"
#include "ui/play_area_widget.h"
#include "ui/program_files.h"
#include "ui/program_icon.h"
#include "ui/qt_color.h"
#include "ui/termination_signals.h"
#include "ui/web_addresses.h"

namespace mosvik {

const QString MainWindow::PictureFilter = QStringLiteral(QT_TRANSLATE_NOOP(
    "mosvik::MainWindow",
    "All (*.jpg;*.jpeg;*.png;*.webp;*.tif;*.tiff;*.gif;*.bmp)|"
    "*.jpg;*.jpeg;*.png;*.webp;*.tif;*.tiff;*.gif;*.bmp|JPEG Image File (*.jpg)|*.jpg|"
    "JPEG Image File (*.jpeg)|*.jpeg|PNG Image File (*.png)|*.png|WebP Image File (*.webp)|*.webp|"
    "TIFF Image File (*.tif;*.tiff)|*.tif;*.tiff|GIF Image File (*.gif)|*.gif|Bitmaps (*.bmp)|*.bmp"));
const QString MainWindow::GameFilter =
    QStringLiteral(QT_TRANSLATE_NOOP("mosvik::MainWindow", "Mosvik files (*.mzk)|*.mzk"));

namespace {

QString FromUtf8(const std::string& text) {
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

std::filesystem::path ToPath(const QString& path) {
    return std::filesystem::path(path.toStdU16String());
}

// Returns the folder of the first of files whose folder still exists, else the user's folder of
// the given kind (the home folder when there is none). The program's own folder is never offered:
// it is the build folder or a system folder.
QString StartFolder(std::initializer_list<std::string> files, QStandardPaths::StandardLocation kind) {
    for (const std::string& file : files) {
        if (file.empty()) continue;
        const QFileInfo info(FromUtf8(file));
        if (info.absoluteDir().exists()) return info.absolutePath();
    }
    const QString user = QStandardPaths::writableLocation(kind);
    return !user.isEmpty() && QDir(user).exists() ? user : QDir::homePath();
}

std::string FirstEntry(const RecentList& list) {
    return list.Entries().empty() ? std::string() : list.Entries().front();
}

// The saved-game dialogs share their filter and extension; title and mode tell them apart. They
// start at the current game file, else in the folder of the last game saved or loaded.
void SetUpGameDialog(QFileDialog& dialog, const std::optional<std::string>& gameFileName,
                     const std::string& lastGame) {
    dialog.setNameFilters(ToQtNameFilters(MainWindow::tr(qUtf8Printable(MainWindow::GameFilter))));
    dialog.setDefaultSuffix(QStringLiteral("mzk"));
    dialog.setDirectory(
        StartFolder({gameFileName.value_or(std::string()), lastGame}, QStandardPaths::DocumentsLocation));
    if (gameFileName && !gameFileName->empty())
        dialog.selectFile(QFileInfo(FromUtf8(*gameFileName)).fileName());
}

} // namespace

MainWindow::MainWindow(QStringList arguments, QWidget* parent, std::unique_ptr<Synthesiser> synthesiser)
    : GameWindow(GameVariant::Main(), std::uint32_t(std::time(nullptr)), {}, parent),
      SettingsKey(std::make_unique<QSettingsStore>()), ProgramSettings(*SettingsKey),
      StartDirectory(QDir::currentPath()), Arguments(std::move(arguments)) {
    setWindowTitle(QStringLiteral("Mosvik"));
    setWindowIcon(ProgramIcon());
    resize(597, 414);
    setAcceptDrops(true);
    CreateMenus();
    CreateToolBar();
    CreateStatusBar();
    connect(this, &GameWindow::Changed, this, &MainWindow::ShowChange);
    connect(this, &GameWindow::Changed, this, &MainWindow::UpdateRecovery);
    // The status panels stay empty until the first game.
    for (Change what : {Change::Options, Change::Screen})
        ShowChange(what);
    FormCreate(std::move(synthesiser));
}

MainWindow::~MainWindow() = default;

// ---------------------------------------------------------------------------------------------
// Building the window

QAction* MainWindow::AddItem(QMenu* menu, const QString& caption, const QKeySequence& shortcut) {
    QAction* item = menu->addAction(caption);
    item->setShortcut(shortcut);
    return item;
}

QActionGroup* MainWindow::OneOf(std::initializer_list<QAction*> items) {
    // An exclusive group draws radio marks; a zoom left by the automatic zoom-out ticks none.
    auto* group = new QActionGroup(this);
    group->setExclusionPolicy(QActionGroup::ExclusionPolicy::Exclusive);
    for (QAction* item : items) {
        item->setCheckable(true);
        group->addAction(item);
    }
    return group;
}

void MainWindow::CreateMenus() {
    QMenuBar* bar = menuBar();

    GameMenu = bar->addMenu(tr("&Game"));
    NewGameMenu = AddItem(GameMenu, tr("&New game"), Qt::Key_F2);
    GameMenu->addSeparator();
    OpenImageMenu = AddItem(GameMenu, tr("&Open image..."), QKeySequence(Qt::CTRL | Qt::Key_O));
    LoadGameMenu = AddItem(GameMenu, tr("&Load game..."), QKeySequence(Qt::CTRL | Qt::Key_L));
    ReopenSubmenu = new RecentFilesMenu(tr("&Reopen"), ProgramSettings, this);
    GameMenu->addMenu(ReopenSubmenu);
    ReopenMenu = ReopenSubmenu->menuAction();
    connect(ReopenSubmenu, &RecentFilesMenu::PictureChosen, this, &MainWindow::ReopenMenuClick);
    connect(ReopenSubmenu, &RecentFilesMenu::GameChosen, this, &MainWindow::ReopenGameMenuClick);
    GameMenu->addSeparator();
    SaveGameMenu = AddItem(GameMenu, tr("&Save game...."), QKeySequence(Qt::CTRL | Qt::Key_S));
    GameMenu->addSeparator();
    BestTimesMenu = AddItem(GameMenu, tr("&Best times..."));
    GameMenu->addSeparator();
    PrintMenu = AddItem(GameMenu, tr("&Print jigsaw..."), QKeySequence(Qt::CTRL | Qt::Key_P));
    SendMenu = AddItem(GameMenu, tr("Send jigsaw to &friend..."));
    GameMenu->addSeparator();
    // Ctrl+Q and F1 (below) as desktops have them; neither clashes with a key of ours.
    ExitMenu = AddItem(GameMenu, tr("E&xit"), QKeySequence(Qt::CTRL | Qt::Key_Q));
    for (QAction* item : {SaveGameMenu, BestTimesMenu, PrintMenu, SendMenu})
        item->setEnabled(false);
    connect(NewGameMenu, &QAction::triggered, this, &MainWindow::NewGameMenuClick);
    connect(OpenImageMenu, &QAction::triggered, this, &MainWindow::OpenImageMenuClick);
    connect(LoadGameMenu, &QAction::triggered, this, &MainWindow::LoadGameMenuClick);
    connect(SaveGameMenu, &QAction::triggered, this, &MainWindow::SaveGameMenuClick);
    connect(BestTimesMenu, &QAction::triggered, this, &MainWindow::BestTimesMenuClick);
    connect(PrintMenu, &QAction::triggered, this, &MainWindow::PrintMenuClick);
    connect(SendMenu, &QAction::triggered, this, &MainWindow::SendMenuClick);
    connect(ExitMenu, &QAction::triggered, this, &MainWindow::ExitMenuClick);

    LevelMenu = bar->addMenu(tr("&Level"));
    BeginnerMenu = AddItem(LevelMenu, tr("&Beginner"));
    NoviceMenu = AddItem(LevelMenu, tr("&Novice"));
    IntermediateMenu = AddItem(LevelMenu, tr("&Intermediate"));
    AdvancedMenu = AddItem(LevelMenu, tr("&Advanced"));
    int level = 1;
    for (QAction* item : {BeginnerMenu, NoviceMenu, IntermediateMenu, AdvancedMenu}) {
        item->setData(level++);
        connect(item, &QAction::triggered, this, [this, item] { BeginnerMenuClick(item); });
    }
    LevelItems = OneOf({BeginnerMenu, NoviceMenu, IntermediateMenu, AdvancedMenu});

    ResizeMenu = bar->addMenu(tr("&Resize"));
    NormalMenu = AddItem(ResizeMenu, tr("&Normal size"));
    ResizeMenu->addSeparator();
    Zoom125Menu = AddItem(ResizeMenu, tr("Zoom in 1&25%"));
    Zoom150Menu = AddItem(ResizeMenu, tr("Zoom in &150%"));
    ResizeMenu->addSeparator();
    Zoom90Menu = AddItem(ResizeMenu, tr("Zoom out &90%"));
    Zoom80Menu = AddItem(ResizeMenu, tr("Zoom out &80%"));
    Zoom70Menu = AddItem(ResizeMenu, tr("Zoom out &70%"));
    Zoom60Menu = AddItem(ResizeMenu, tr("Zoom out &60%"));
    Zoom50Menu = AddItem(ResizeMenu, tr("Zoom out &50%"));
    const std::pair<QAction*, int> zooms[] = {{NormalMenu, 100}, {Zoom125Menu, 125}, {Zoom150Menu, 150},
                                              {Zoom90Menu, 90},  {Zoom80Menu, 80},   {Zoom70Menu, 70},
                                              {Zoom60Menu, 60},  {Zoom50Menu, 50}};
    for (auto [item, percent] : zooms) {
        item->setData(percent);
        connect(item, &QAction::triggered, this, [this, item = item] { NormalMenuClick(item); });
    }
    ZoomItems = OneOf(
        {NormalMenu, Zoom125Menu, Zoom150Menu, Zoom90Menu, Zoom80Menu, Zoom70Menu, Zoom60Menu, Zoom50Menu});

    ScreenMenu = bar->addMenu(tr("&Screen"));
    Screen1Menu = AddItem(ScreenMenu, tr("Screen #&1"), QKeySequence(Qt::CTRL | Qt::Key_F1));
    Screen2Menu = AddItem(ScreenMenu, tr("Screen #&2"), QKeySequence(Qt::CTRL | Qt::Key_F2));
    ScreenItems = OneOf({Screen1Menu, Screen2Menu});
    connect(Screen1Menu, &QAction::triggered, this, &MainWindow::Screen1MenuClick);
    connect(Screen2Menu, &QAction::triggered, this, &MainWindow::Screen2MenuClick);

    PiecesMenu = bar->addMenu(tr("&Pieces"));
    ArrangeGridMenu = AddItem(PiecesMenu, tr("Arrange in &grid"));
    RandomMenu = AddItem(PiecesMenu, tr("&Random"));
    PlacementItems = OneOf({ArrangeGridMenu, RandomMenu});
    PiecesMenu->addSeparator();
    EdgePiecesFirstMenu = AddItem(PiecesMenu, tr("&Edge pieces first"), QKeySequence(Qt::CTRL | Qt::Key_E));
    EdgePiecesOnlyMenu =
        AddItem(PiecesMenu, tr("Edge pieces &only"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_E));
    EdgePiecesOnlyMenu->setCheckable(true);
    connect(ArrangeGridMenu, &QAction::triggered, this, &MainWindow::ArrangeGridMenuClick);
    connect(RandomMenu, &QAction::triggered, this, &MainWindow::RandomMenuClick);
    connect(EdgePiecesFirstMenu, &QAction::triggered, this, &MainWindow::EdgePiecesFirstMenuClick);
    connect(EdgePiecesOnlyMenu, &QAction::triggered, this, &MainWindow::EdgePiecesOnlyMenuClick);

    OptionsMenu = bar->addMenu(tr("&Options"));
    ShowThumbnailMenu = ThumbnailAction();
    OptionsMenu->addAction(ShowThumbnailMenu);
    FullScreenMenu = AddItem(OptionsMenu, tr("&Full screen"), Qt::Key_F12);
    OptionsMenu->addSeparator();
    SetMusicMenu = AddItem(OptionsMenu, tr("Set &music..."));
    OptionsMenu->addSeparator();
    SetBackgroundMenu = AddItem(OptionsMenu, tr("Set background &color..."));
    FullScreenMenu->setCheckable(true);
    connect(FullScreenMenu, &QAction::triggered, this, &MainWindow::FullScreenMenuClick);
    // Not in a menu: the window's own key, live only while there is a full screen to leave.
    LeaveFullScreen = new QAction(tr("Leave full screen"), this);
    LeaveFullScreen->setShortcut(Qt::Key_Escape);
    LeaveFullScreen->setEnabled(false);
    addAction(LeaveFullScreen);
    connect(LeaveFullScreen, &QAction::triggered, this, &MainWindow::FullScreenMenuClick);
    connect(SetMusicMenu, &QAction::triggered, this, &MainWindow::SetMusicMenuClick);
    connect(SetBackgroundMenu, &QAction::triggered, this, &MainWindow::SetBackgroundMenuClick);

    HelpMenu = bar->addMenu(tr("&Help"));
    HelpContentsMenu = AddItem(HelpMenu, tr("Help &contents"), Qt::Key_F1);
    HelpMenu->addSeparator();
    CorvaneHomePageMenu = AddItem(HelpMenu, tr("Corvane &home page"));
    MosvikHomePageMenu = AddItem(HelpMenu, tr("&Mosvik home page"));
    FreePicturesMenu = AddItem(HelpMenu, tr("&Free pictures"));
    HelpMenu->addSeparator();
    AboutMenu = AddItem(HelpMenu, tr("&About"));
    connect(HelpContentsMenu, &QAction::triggered, this, &MainWindow::HelpContentsMenuClick);
    connect(CorvaneHomePageMenu, &QAction::triggered, this, &MainWindow::CorvaneHomePageMenuClick);
    connect(MosvikHomePageMenu, &QAction::triggered, this, &MainWindow::MosvikHomePageMenuClick);
    connect(FreePicturesMenu, &QAction::triggered, this, &MainWindow::FreePicturesMenuClick);
    connect(AboutMenu, &QAction::triggered, this, &MainWindow::AboutMenuClick);
}

QAction* MainWindow::AddButton(const QString& hint, int image, void (MainWindow::*handler)()) {
    QAction* button = PanelToolbar->addAction(ToolbarIcon(ToolIcon(image)), hint);
    button->setToolTip(hint);
    connect(button, &QAction::triggered, this, handler);
    return button;
}

void MainWindow::CreateToolBar() {
    PanelToolbar = new QToolBar(tr("Toolbar"), this);
    PanelToolbar->setObjectName(QStringLiteral("PanelToolbar"));
    PanelToolbar->setMovable(false);
    PanelToolbar->setFloatable(false);
    PanelToolbar->setOrientation(Qt::Vertical);
    PanelToolbar->setIconSize(QSize(24, 24));
    PanelToolbar->setFixedWidth(Jigsaw().Variant().PanelWidth);
    PanelToolbar->toggleViewAction()->setVisible(false);
    addToolBar(Qt::LeftToolBarArea, PanelToolbar);

    ButtonNewGame = AddButton(tr("New game"), 0, &MainWindow::NewGameMenuClick);
    PanelToolbar->addSeparator();
    ButtonOpenImage = AddButton(tr("Open image"), 1, &MainWindow::OpenImageMenuClick);
    ButtonLoadGame = AddButton(tr("Open game"), 2, &MainWindow::LoadGameMenuClick);
    PanelToolbar->addSeparator();
    ButtonSaveGame = AddButton(tr("Save game"), 3, &MainWindow::SaveGameMenuClick);
    PanelToolbar->addSeparator();
    ButtonBestTimes = AddButton(tr("Best times"), 4, &MainWindow::BestTimesMenuClick);
    PanelToolbar->addSeparator();
    ButtonScreen1 = AddButton(tr("Screen #1"), 5, &MainWindow::Screen1MenuClick);
    ButtonScreen2 = AddButton(tr("Screen #2"), 6, &MainWindow::Screen2MenuClick);
    PanelToolbar->addSeparator();
    // The menu's own item, with the button's picture and hint; the menu shows no picture.
    ButtonThumbnail = ShowThumbnailMenu;
    ButtonThumbnail->setIcon(ToolbarIcon(ToolIcon(7)));
    ButtonThumbnail->setIconVisibleInMenu(false);
    ButtonThumbnail->setToolTip(tr("Show thumbnail"));
    PanelToolbar->addAction(ButtonThumbnail);
    PanelToolbar->addSeparator();
    ButtonSetMusic = AddButton(tr("Set music"), 8, &MainWindow::SetMusicMenuClick);
    PanelToolbar->addSeparator();
    ButtonSetBackground = AddButton(tr("Set background color"), 9, &MainWindow::SetBackgroundMenuClick);

    ScreenButtons = new QActionGroup(this);
    ScreenButtons->setExclusive(true);
    for (QAction* button : {ButtonScreen1, ButtonScreen2}) {
        button->setCheckable(true);
        ScreenButtons->addAction(button);
    }
    ButtonSaveGame->setEnabled(false);
    ButtonBestTimes->setEnabled(false);
}

void MainWindow::CreateStatusBar() {
    QStatusBar* bar = statusBar();
    bar->setSizeGripEnabled(false);
    const int widths[] = {200, 200, 50};
    for (int i = 0; i < 3; ++i) {
        auto* panel = new QLabel(bar);
        panel->setFrameShape(QFrame::Panel);
        panel->setFrameShadow(QFrame::Sunken);
        panel->setContentsMargins(2, 0, 2, 0);
        if (i < 2)
            panel->setFixedWidth(widths[i]);
        else
            panel->setMinimumWidth(widths[i]);
        bar->addWidget(panel, i < 2 ? 0 : 1);
        StatusPanels[std::size_t(i)] = panel;
    }
}

QMenu* MainWindow::createPopupMenu() {
    // No menu for hiding the toolbar: the play area's coordinates depend on its width.
    return nullptr;
}

// ---------------------------------------------------------------------------------------------
// Window events

void MainWindow::FormCreate(std::unique_ptr<Synthesiser> synthesiser) {
    // The program's own files: beside the executable in the build tree, share/mosvik once installed.
    ProgramFolder = ProgramDataFolder();
    QDir::setCurrent(QString::fromStdU16String(ProgramFolder.u16string()));
    const std::filesystem::path userData =
        ToPath(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation));
    // The user's, whichever copy runs: the program's folder is a build folder or a system folder.
    ScoresFolder = userData / "Scores";
    CarryOverScores(ProgramFolder / "Scores", ScoresFolder);
    HelpFolder = mosvik::HelpFolder();
    RecoveryFolder = userData;
    RecoveryTimer = new QTimer(this);
    RecoveryTimer->setSingleShot(true);
    connect(RecoveryTimer, &QTimer::timeout, this, &MainWindow::KeepForRecovery);
#ifndef QT_NO_SESSIONMANAGER
    // A logout: the desktop may end the program without closing its window.
    connect(qApp, &QGuiApplication::commitDataRequest, this, [this](QSessionManager&) { KeepGameNow(); });
#endif
    if (!synthesiser) synthesiser = std::make_unique<FluidSynthPlayer>();
    Music = new MusicDialog(
        ProgramFolder, std::move(synthesiser),
        [this](const std::string& text) { Ask(text, Icon::Error, Buttons::Ok); }, this);
    Music->Player().SkipNotice = [this](const std::string& text) {
        statusBar()->showMessage(FromUtf8(text), SkippedTrackMilliseconds);
    };
}

void MainWindow::FirstShown() {
    LoadSettings();
    // Opening may show message boxes; let the window appear first.
    QTimer::singleShot(0, this, [this] {
        OfferRecovery();
        OpenCommandLine();
    });
}

void MainWindow::LoadSettings() {
    mosvik::LoadSettings(Jigsaw(), ProgramSettings, ProgramFolder);
    FullScreen = ProgramSettings.FullScreen;
    // Level and placement ticks follow the game's own change reports; the full-screen tick shows the
    // window, not the stored setting.
    Music->SetPlaylist(ProgramSettings.Playlist);
}

void MainWindow::SaveSettings() {
    ProgramSettings.FullScreen = FullScreen;
    ProgramSettings.Playlist = Music->Playlist();
    mosvik::SaveSettings(Jigsaw(), ProgramSettings, ProgramFolder);
}

void MainWindow::OpenCommandLine() {
    // A game brought back from the recovery file is asked about first.
    if (!Arguments.isEmpty() && ConfirmDiscard())
        OpenFile(QDir(StartDirectory).absoluteFilePath(Arguments.first()));
}

void MainWindow::OpenFile(const QString& path) {
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    if (dot < 0 || dot < path.lastIndexOf(QLatin1Char('/'))) return;
    if (path.mid(dot).compare(QStringLiteral(".MZK"), Qt::CaseInsensitive) == 0)
        LoadGameFile(path);
    else
        StartGame(path.toStdString());
}

void MainWindow::dragEnterEvent(QDragEnterEvent* event) {
    const QList<QUrl> urls = event->mimeData()->urls();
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
    if (!ConfirmDiscard()) {
        event->ignore();
        return;
    }
    FormClose();
    event->accept();
}

void MainWindow::FormClose() {
    // The player has saved the game or let it go.
    RecoveryTimer->stop();
    if (Recovery) {
        Recovery->Discard();
        Recovery->Flush();
    }
    RecoveryKept = false;
    RecoveryPending = false;
    SaveSettings();
    ReopenSubmenu->Detach();
}

// ---------------------------------------------------------------------------------------------
// The recovery file

void MainWindow::OfferRecovery() {
    if (Recovery) return;
    // The writer's thread reports through the event loop; a report that arrives after the window
    // is gone is dropped with it.
    auto recovery = std::make_unique<GameRecovery>(RecoveryFolder, [this](GameRecovery::Problem problem) {
        QMetaObject::invokeMethod(
            this, [this, problem] { RecoveryWritten(problem); }, Qt::QueuedConnection);
    });
    if (!recovery->Claim()) {
        // Another copy keeps its game there, or the folder cannot be used: the game goes on unkept.
        RecoveryProblem = recovery->ClaimProblem();
        RecoveryArmed = true;
        return;
    }
    Recovery = std::move(recovery);
    if (Recovery->Exists()) {
        bool restored = false;
        if (Ask(tr("The last game was still in progress when Mosvik closed.\n\n"
                   "Do you want to continue it?")
                    .toStdString(),
                Icon::Question, Buttons::YesNo) == Answer::Yes) {
            BusyCursor busy;
            restored = RestoreGameFile(Jigsaw(), Recovery->File(), *this);
        }
        if (restored) {
            // Kept nowhere but in the recovery file, which already holds it as it lies.
            Jigsaw().MarkSaved(false);
            RecoveryKept = true;
        } else {
            Recovery->Discard();
        }
    }
    RecoveryArmed = true;
}

void MainWindow::UpdateRecovery(Change what) {
    if (!RecoveryArmed || what == Change::Clock) return;
    const bool unkept = Jigsaw().PuzzleInPlay() && Jigsaw().HasUnsavedChanges();
    if (!Recovery) {
        if (unkept && what == Change::Pieces) ShowRecoveryNotice();
        return;
    }
    if (unkept) {
        if (what == Change::Pieces) {
            RecoveryPending = true;
            KeepForRecovery();
        }
    } else {
        RecoveryTimer->stop();
        RecoveryPending = false;
        if (RecoveryKept) Recovery->Discard();
        RecoveryKept = false;
    }
}

void MainWindow::KeepForRecovery() {
    if (!Recovery || !RecoveryPending) return;
    if (!Jigsaw().PuzzleInPlay() || !Jigsaw().HasUnsavedChanges()) {
        RecoveryPending = false;
        return;
    }
    // Mid-drag the pieces are not where a drop will leave them; the drop comes back here too.
    if (Jigsaw().Surface().GrabbedPiece()) {
        if (!RecoveryTimer->isActive()) RecoveryTimer->start(RecoveryRetry);
        return;
    }
    const qint64 since = LastRecoveryWrite.isValid() ? LastRecoveryWrite.elapsed() : qint64(RecoveryDelay);
    if (since < RecoveryDelay) {
        if (!RecoveryTimer->isActive()) RecoveryTimer->start(int(RecoveryDelay - since));
        return;
    }
    RecoveryTimer->stop();
    RecoveryPending = false;
    Recovery->Keep(EncodeSavedGame(Jigsaw().Capture()));
    LastRecoveryWrite.start();
    RecoveryKept = true;
}

void MainWindow::RecoveryWritten(GameRecovery::Problem problem) {
    if (problem == GameRecovery::Problem::None) {
        // Kept again: a later failure is news again.
        RecoveryProblem = problem;
        RecoveryNoticeShown = false;
        return;
    }
    if (problem != RecoveryProblem) RecoveryNoticeShown = false;
    RecoveryProblem = problem;
    ShowRecoveryNotice();
}

void MainWindow::ShowRecoveryNotice() {
    if (RecoveryNoticeShown || RecoveryProblem == GameRecovery::Problem::None) return;
    RecoveryNoticeShown = true;
    const QString folder = FromUtf8(PathText(RecoveryFolder));
    QString why;
    switch (RecoveryProblem) {
    case GameRecovery::Problem::AnotherCopy:
        why = tr("another copy of Mosvik is running and keeps its own game.");
        break;
    case GameRecovery::Problem::CannotCreate:
        why = tr("Mosvik cannot write its recovery file in %1.").arg(folder);
        break;
    case GameRecovery::Problem::CannotWrite:
    case GameRecovery::Problem::None:
        why = tr("writing its recovery file in %1 failed; the disk may be full.").arg(folder);
        break;
    }
    statusBar()->showMessage(tr("This game is not being kept safe: %1").arg(why), RecoveryNoticeMilliseconds);
}

void MainWindow::KeepGameNow() {
    if (!RecoveryArmed || !Recovery) return;
    RecoveryTimer->stop();
    RecoveryPending = false;
    if (Jigsaw().PuzzleInPlay() && Jigsaw().HasUnsavedChanges()) {
        Recovery->Keep(EncodeSavedGame(Jigsaw().Capture()));
        LastRecoveryWrite.start();
        RecoveryKept = true;
    }
    Recovery->Flush();
}

void MainWindow::EndSession(int signal) {
    KeepGameNow();
    SaveSettings();
    SettingsKey->Flush();
    TerminationSignals::EndAs(signal);
}

// ---------------------------------------------------------------------------------------------
// Game state in the window

bool MainWindow::StartGame(const std::optional<std::string>& path) {
    const bool ok = GameWindow::StartGame(path);
    if (ok) ProgramSettings.AddRecentPicture(1, Jigsaw().ImageFileName().value_or(std::string()));
    return ok;
}

void MainWindow::ShowChange(Change what) {
    switch (what) {
    case Change::Clock:
        StatusPanels[0]->setText(FromUtf8(Jigsaw().ElapsedText()));
        break;
    case Change::Screen:
        CheckScreenItem(Jigsaw().CurrentScreen());
        break;
    case Change::Filter:
        EdgePiecesOnlyMenu->setChecked(Jigsaw().EdgePiecesOnly());
        break;
    case Change::Pieces:
        UpdateScreenHints();
        break;
    case Change::GroupSent: {
        const Game::SentGroup& sent = Jigsaw().LastSentGroup();
        statusBar()->showMessage(
            sent.Pieces == 1 ? tr("1 piece went to Screen #%1.").arg(sent.Screen + 1)
                             : tr("%1 pieces went to Screen #%2.").arg(sent.Pieces).arg(sent.Screen + 1),
            SentMessageMilliseconds);
        UpdateScreenHints();
        break;
    }
    case Change::Options:
        CheckLevelItem();
        CheckZoomItem(Jigsaw().ZoomPercent());
        CheckPlacementItem();
        break;
    case Change::GameStarted:
        Music->GameStarted();
        [[fallthrough]];
    case Change::Picture:
    case Change::GameState:
        UpdateStatus();
        EnableGameCommands();
        UpdateScreenHints();
        break;
    }
}

void MainWindow::UpdateScreenHints() {
    const bool pieces = Jigsaw().HasPieces();
    const std::pair<QAction*, int> buttons[] = {{ButtonScreen1, 0}, {ButtonScreen2, 1}};
    for (auto [button, screen] : buttons) {
        const int free = pieces ? Jigsaw().FreePieces(screen) : 0;
        if (!pieces)
            button->setToolTip(tr("Screen #%1").arg(screen + 1));
        else if (free == 1)
            button->setToolTip(tr("Screen #%1: 1 free piece").arg(screen + 1));
        else
            button->setToolTip(tr("Screen #%1: %2 free pieces").arg(screen + 1).arg(free));
    }
}

void MainWindow::EnableGameCommands() {
    const bool enabled = Jigsaw().HasPicture();
    for (QAction* command :
         {SaveGameMenu, BestTimesMenu, PrintMenu, SendMenu, ButtonSaveGame, ButtonBestTimes})
        command->setEnabled(enabled);
}

void MainWindow::UpdateStatus() {
    StatusPanels[2]->setText(FromUtf8(Jigsaw().PathText()));
    StatusPanels[1]->setText(FromUtf8(Jigsaw().GridText()));
    StatusPanels[0]->setText(FromUtf8(Jigsaw().ElapsedText()));
}

void MainWindow::CheckLevelItem() {
    for (QAction* item : {BeginnerMenu, NoviceMenu, IntermediateMenu, AdvancedMenu})
        item->setChecked(item->data().toInt() == Jigsaw().Level());
}

void MainWindow::CheckZoomItem(int percent) {
    for (QAction* item :
         {NormalMenu, Zoom125Menu, Zoom150Menu, Zoom90Menu, Zoom80Menu, Zoom70Menu, Zoom60Menu, Zoom50Menu})
        item->setChecked(item->data().toInt() == percent);
}

void MainWindow::CheckScreenItem(int screen) {
    Screen1Menu->setChecked(screen == 0);
    Screen2Menu->setChecked(screen == 1);
    (screen == 0 ? ButtonScreen1 : ButtonScreen2)->setChecked(true);
}

void MainWindow::CheckPlacementItem() {
    ArrangeGridMenu->setChecked(Jigsaw().Placement() == PiecePlacement::Grid);
    RandomMenu->setChecked(Jigsaw().Placement() == PiecePlacement::Random);
}

void MainWindow::SelectScreen(int screen) {
    BusyCursor busy;
    Jigsaw().ShowScreen(screen);
}

bool MainWindow::ConfirmDiscard() {
    return mosvik::ConfirmDiscard(Jigsaw(), *this, [this] { return SaveGame(); });
}

bool MainWindow::LoadGameFile(const QString& path) {
    bool loaded;
    {
        BusyCursor busy;
        loaded = mosvik::LoadGameFile(Jigsaw(), ToPath(path), *this, ProgramSettings);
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
        if (box.exec() != QDialog::Accepted) return std::nullopt;
        return box.textValue().toStdString();
    };
    if (RecordSolvedGame(SolvedPuzzleOf(Jigsaw()), *this, ScoresFolder, LastPlayerName, askName) ==
        SolvedOutcome::Recorded)
        BestTimesMenuClick();
}

void MainWindow::TellZoomOut() {
    if (ProgramSettings.HideZoomOutNotice) return;
    // The box may come up during busy work; its button wants the normal cursor.
    QGuiApplication::setOverrideCursor(Qt::ArrowCursor);
    const bool turnedOff = TellUnlessTurnedOff(this, Translate(ZoomOutNotice.data()));
    QGuiApplication::restoreOverrideCursor();
    if (turnedOff) ProgramSettings.TurnOffZoomOutNotice();
}

// ---------------------------------------------------------------------------------------------
// Commands

void MainWindow::NewGameMenuClick() {
    if (ConfirmDiscard()) StartGame(Jigsaw().ImageFileName());
}

void MainWindow::OpenImageMenuClick() {
    if (!ConfirmDiscard()) return;
    QFileDialog dialog(this, tr("Open"));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilters(ToQtNameFilters(tr(qUtf8Printable(PictureFilter))));
    dialog.setDefaultSuffix(QStringLiteral("jpg"));
    dialog.setDirectory(StartFolder(
        {Jigsaw().ImageFileName().value_or(std::string()), FirstEntry(ProgramSettings.RecentPictures)},
        QStandardPaths::PicturesLocation));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
    const std::string path = dialog.selectedFiles().first().toStdString();
    ProgramSettings.AddRecentPicture(1, path);
    Jigsaw().SetZoom(100);
    Jigsaw().SetGameFileName(std::nullopt);
    StartGame(path);
}

void MainWindow::LoadGameMenuClick() {
    if (!ConfirmDiscard()) return;
    QFileDialog dialog(this, tr("Load Game"));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    SetUpGameDialog(dialog, Jigsaw().GameFileName(), FirstEntry(ProgramSettings.RecentGames));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
    LoadGameFile(dialog.selectedFiles().first());
}

void MainWindow::ReopenMenuClick(int tag) {
    if (!ConfirmDiscard()) return;
    const auto& entries = ProgramSettings.RecentPictures.Entries();
    if (std::size_t(tag) >= entries.size()) return;
    const std::string path = entries[std::size_t(tag)];
    Jigsaw().SetZoom(100);
    Jigsaw().SetGameFileName(std::nullopt);
    StartGame(path);
}

void MainWindow::ReopenGameMenuClick(int tag) {
    if (!ConfirmDiscard()) return;
    const auto& entries = ProgramSettings.RecentGames.Entries();
    if (std::size_t(tag) < entries.size()) LoadGameFile(FromUtf8(entries[std::size_t(tag)]));
}

void MainWindow::SaveGameMenuClick() {
    SaveGame();
}

bool MainWindow::SaveGame() {
    QFileDialog dialog(this, tr("Save Game"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // Replacing an existing file is not asked about.
    dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
    SetUpGameDialog(dialog, Jigsaw().GameFileName(), FirstEntry(ProgramSettings.RecentGames));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
    return SaveGameAs(Jigsaw(), ToPath(dialog.selectedFiles().first()), *this, ProgramSettings);
}

void MainWindow::BestTimesMenuClick() {
    if (!Jigsaw().HasPicture() || !Jigsaw().ImageFileName()) return;
    BestTimesDialog times(this);
    times.SetTable(ScoresFolder, Jigsaw().ImageFileName());
    times.exec();
}

void MainWindow::PrintMenuClick() {
    PrintPlayArea(this, Jigsaw(), PlayArea(), PrintHooks);
}

void MainWindow::SendMenuClick() {
    if (!Jigsaw().HasPicture() || !Jigsaw().ImageFileName()) return;
    SendRequest request;
    request.ImageFileName = *Jigsaw().ImageFileName();
    request.Level = Jigsaw().Level();
    request.Placement = std::int32_t(Jigsaw().Placement());
    request.ZoomPercent = Jigsaw().ZoomPercent();
    request.BackgroundColor = Jigsaw().BackgroundColor();
    request.StubPath = ProgramFolder / "mosvik.e32";
    request.OfferPage = MOSVIK_WEB_PAGE != 0;
    request.PageTemplatePath = ProgramFolder / PageTemplateName;
    Sender.SettingsKey = SettingsKey.get();
    Sender.Run(this, request);
}

void MainWindow::ExitMenuClick() {
    close();
}

void MainWindow::BeginnerMenuClick(QAction* item) {
    if (ConfirmDiscard()) {
        Jigsaw().SetLevel(item->data().toInt());
        StartGame(Jigsaw().ImageFileName());
    } else {
        // The click has toggled the item already.
        CheckLevelItem();
    }
}

void MainWindow::NormalMenuClick(QAction* item) {
    if (ConfirmDiscard()) {
        Jigsaw().SetZoom(item->data().toInt());
        StartGame(Jigsaw().ImageFileName());
    } else {
        CheckZoomItem(Jigsaw().ZoomPercent());
    }
}

void MainWindow::Screen1MenuClick() {
    SelectScreen(0);
}

void MainWindow::Screen2MenuClick() {
    SelectScreen(1);
}

void MainWindow::ArrangeGridMenuClick() {
    Jigsaw().SetPlacement(PiecePlacement::Grid);
    if (Jigsaw().HasPicture() && Jigsaw().HasPieces()) Jigsaw().ArrangeInGrid();
}

void MainWindow::RandomMenuClick() {
    Jigsaw().SetPlacement(PiecePlacement::Random);
    if (Jigsaw().HasPicture() && Jigsaw().HasPieces()) Jigsaw().ScatterPieces();
}

void MainWindow::FullScreenMenuClick() {
    SetBorderNone(!IsBorderNone());
    FullScreenChanged();
}

void MainWindow::FullScreenChanged() {
    FullScreenMenu->setChecked(IsBorderNone());
    LeaveFullScreen->setEnabled(IsBorderNone());
}

void MainWindow::EdgePiecesFirstMenuClick() {
    if (Jigsaw().HasPicture() && Jigsaw().HasPieces()) Jigsaw().ArrangeEdgesFirst();
}

void MainWindow::EdgePiecesOnlyMenuClick() {
    // The click has toggled the tick already; the game's report brings it in line.
    Jigsaw().ShowEdgePiecesOnly(!Jigsaw().EdgePiecesOnly());
    EdgePiecesOnlyMenu->setChecked(Jigsaw().EdgePiecesOnly());
}

void MainWindow::SetMusicMenuClick() {
    Music->SetMusic();
}

void MainWindow::SetBackgroundMenuClick() {
    const QColor chosen = QColorDialog::getColor(ToQColor(Jigsaw().BackgroundColor()), this);
    if (chosen.isValid()) Jigsaw().SetBackgroundColor(FromQColor(chosen));
}

void MainWindow::HelpContentsMenuClick() {
    // Without the help pages there is nothing to show, and the game goes on undisturbed.
    std::error_code error;
    if (!std::filesystem::is_regular_file(HelpWindow::ContentsPage(HelpFolder), error)) return;
    if (!Help) {
        Help = new HelpWindow(this, HelpFolder, OpenUrl);
        Help->setAttribute(Qt::WA_DeleteOnClose);
    } else {
        Help->ShowContents();
    }
    Help->show();
    Help->raise();
    Help->activateWindow();
}

void MainWindow::CorvaneHomePageMenuClick() {
    OpenUrl(QUrl(QString::fromUtf8(MakerHomePageUrl)));
}

void MainWindow::MosvikHomePageMenuClick() {
    OpenUrl(QUrl(QString::fromUtf8(ProductPageUrl)));
}

void MainWindow::FreePicturesMenuClick() {
    OpenUrl(QUrl(QString::fromUtf8(FreePicturesPageUrl)));
}

void MainWindow::AboutMenuClick() {
    AboutBox about(this, AboutBox::Edition::Main, OpenUrl);
    about.exec();
}

} // namespace mosvik
