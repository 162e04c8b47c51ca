// The real main window: its menus, toolbar and status bar, the play area, and the commands that
// reach the game.

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMouseEvent>
#include <QScreen>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <algorithm>
#include <gtest/gtest.h>
#include <map>
#include <memory>

#include "game/saved_game.h"
#include "mosvik/main_window.h"
#include "mosvik/recent_files_menu.h"
#include "support/test_files.h"
#include "ui/game_window.h"
#include "ui/gui_test_support.h"
#include "ui/help_window.h"
#include "ui/music/fake_synthesiser.h"
#include "ui/play_area_widget.h"
#include "ui/progress_window.h"

namespace mosvik {
namespace {

using test::EnsureApplication;
using test::SendMouse;
using test::WaitFor;
using test::WhenModal;

// Lists a menu's or toolbar's entries, "-" for a separator, with text or tooltip as asked.
QStringList Entries(const QList<QAction*>& actions, bool toolTips) {
    // Builds one string per action in order, so a test can compare a whole menu or toolbar against
    // an expected list and see both order and separator positions at once.
    QStringList result;
    for (const QAction* a : actions)
        result << (a->isSeparator() ? QStringLiteral("-") : toolTips ? a->toolTip() : a->text());
    return result;
}

// Each test gets a fresh window built with no command-line arguments, no parent and a fake
// synthesiser, so music commands make no sound and no earlier test's state carries over.
class MainWindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        EnsureApplication();
        // The empty argument list means no picture or saved game is opened at start-up; the window
        // begins with no picture.
        Window =
            std::make_unique<MainWindow>(QStringList(), nullptr, std::make_unique<test::FakeSynthesiser>());
    }
    // Tests that check geometry, painting, focus or keys call this first, because those only hold
    // once the window system has mapped the window; the others work on the hidden window.
    void ShowForm() {
        Window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Window.get()));
    }
    // The play area as painted, in the pixel layout of the game's images.
    QImage Painted() const {
        // grab() renders the widget off screen, so this also works before the window is shown;
        // converting to RGB32 makes pixel() return values comparable with ToPixel and with the
        // game's own buffer.
        return Window->PlayArea()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    }

    // Owned by the fixture and destroyed after each test, which also destroys the child help,
    // progress and menu objects that tests look up by name.
    std::unique_ptr<MainWindow> Window;
};

TEST_F(MainWindowTest, MenusHoldTheirItemsInOrder) {
    // Each pair is a top-level menu title followed by its entries, with "-" marking a separator;
    // ampersands mark the mnemonic letters, so they are part of the expected text.
    const std::pair<QString, QStringList> expected[] = {
        {"&Game",
         {"&New game", "-", "&Open image...", "&Load game...", "&Reopen", "-", "&Save game....", "-",
          "&Best times...", "-", "&Print jigsaw...", "Send jigsaw to &friend...", "-", "E&xit"}},
        {"&Level", {"&Beginner", "&Novice", "&Intermediate", "&Advanced"}},
        {"&Resize",
         {"&Normal size", "-", "Zoom in 1&25%", "Zoom in &150%", "-", "Zoom out &90%", "Zoom out &80%",
          "Zoom out &70%", "Zoom out &60%", "Zoom out &50%"}},
        {"&Screen", {"Screen #&1", "Screen #&2"}},
        {"&Pieces", {"Arrange in &grid", "&Random", "-", "&Edge pieces first", "Edge pieces &only"}},
        {"&Options",
         {"Show &thumbnail", "&Full screen", "-", "Set &music...", "-", "Set background &color..."}},
        {"&Help",
         {"Help &contents", "-", "Corvane &home page", "&Mosvik home page", "&Free pictures", "-", "&About"}},
    };
    // The menu bar's actions are the top-level menus themselves; each must carry a QMenu, checked
    // before its entries are read.
    const QList<QAction*> menus = Window->menuBar()->actions();
    ASSERT_EQ(menus.size(), qsizetype(std::size(expected)));
    for (qsizetype i = 0; i < menus.size(); ++i) {
        SCOPED_TRACE(expected[i].first.toStdString());
        EXPECT_EQ(menus[i]->text(), expected[i].first);
        ASSERT_NE(menus[i]->menu(), nullptr);
        EXPECT_EQ(Entries(menus[i]->menu()->actions(), false), expected[i].second);
    }
    // The reopen submenu starts with no visible entries because no file has been opened yet.
    EXPECT_TRUE(test::Child<RecentFilesMenu>(Window.get(), "ReopenMenu")->actions().isEmpty());
}

TEST_F(MainWindowTest, MenuItemsStartWithTheirShortcutsTagsAndStates) {
    // One row per named action: its keyboard shortcut, the integer stored in its data(), and
    // whether it starts enabled and checked.
    struct Item {
        const char* Name;
        QKeySequence Shortcut;
        int Tag;
        bool Enabled;
        bool Checked;
    };
    // A default QKeySequence is empty, so this stands for "no shortcut" when compared with
    // shortcut().
    const QKeySequence none;
    const Item items[] = {
        {"NewGameAction", QKeySequence(Qt::Key_F2), 0, true, false},
        {"OpenPictureAction", QKeySequence(Qt::CTRL | Qt::Key_O), 0, true, false},
        {"LoadGameAction", QKeySequence(Qt::CTRL | Qt::Key_L), 0, true, false},
        {"ReopenAction", none, 0, false, false},
        {"SaveGameAction", QKeySequence(Qt::CTRL | Qt::Key_S), 0, false, false},
        {"BestTimesAction", none, 0, false, false},
        {"PrintAction", QKeySequence(Qt::CTRL | Qt::Key_P), 0, false, false},
        {"SendAction", none, 0, false, false},
        {"ExitAction", QKeySequence(Qt::CTRL | Qt::Key_Q), 0, true, false},
        {"BeginnerAction", none, 1, true, true},
        {"NoviceAction", none, 2, true, false},
        {"IntermediateAction", none, 3, true, false},
        {"AdvancedAction", none, 4, true, false},
        {"NormalSizeAction", none, 100, true, true},
        {"Zoom125Action", none, 125, true, false},
        {"Zoom150Action", none, 150, true, false},
        {"Zoom90Action", none, 90, true, false},
        {"Zoom80Action", none, 80, true, false},
        {"Zoom70Action", none, 70, true, false},
        {"Zoom60Action", none, 60, true, false},
        {"Zoom50Action", none, 50, true, false},
        {"Screen1Action", QKeySequence(Qt::CTRL | Qt::Key_F1), 0, true, true},
        {"Screen2Action", QKeySequence(Qt::CTRL | Qt::Key_F2), 1, true, false},
        {"ArrangeInGridAction", none, 1, true, true},
        {"RandomAction", none, 2, true, false},
        {"EdgePiecesFirstAction", QKeySequence(Qt::CTRL | Qt::Key_E), 0, true, false},
        {"EdgePiecesOnlyAction", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_E), 0, true, false},
        {"ShowThumbnailAction", none, 0, true, false},
        {"FullScreenAction", QKeySequence(Qt::Key_F12), 0, true, false},
        {"SetMusicAction", none, 0, true, false},
        {"SetBackgroundAction", none, 0, true, false},
        {"HelpContentsAction", QKeySequence(Qt::Key_F1), 0, true, false},
        {"CorvaneHomePageAction", none, 0, true, false},
        {"MosvikHomePageAction", none, 0, true, false},
        {"FreePicturesAction", none, 0, true, false},
        {"AboutAction", none, 0, true, false},
    };
    for (const Item& item : items) {
        SCOPED_TRACE(item.Name);
        const QAction* action = test::Action(Window.get(), item.Name);
        ASSERT_NE(action, nullptr);
        EXPECT_EQ(action->shortcut(), item.Shortcut);
        // The tag is the number the window stores in data() to tell choices apart: the level from
        // 1 to 4, the zoom percentage, the screen index from 0, and the placement from 1 to 2;
        // plain commands hold 0.
        EXPECT_EQ(action->data().toInt(), item.Tag);
        EXPECT_EQ(action->isEnabled(), item.Enabled);
        EXPECT_EQ(action->isChecked(), item.Checked);
    }
    const RecentFilesMenu* reopen = test::Child<RecentFilesMenu>(Window.get(), "ReopenMenu");
    // The recent-files submenu owns four picture slots and four game slots as child actions even
    // while it lists no entries; each slot's data() is its own index from 0 to 3.
    for (int i = 0; i < 4; ++i) {
        const std::string index = std::to_string(i);
        EXPECT_EQ(test::Child<QAction>(reopen, ("PictureItem" + index).c_str())->data().toInt(), i);
        EXPECT_EQ(test::Child<QAction>(reopen, ("GameItem" + index).c_str())->data().toInt(), i);
    }
}

TEST_F(MainWindowTest, ToolbarButtonsHintsGroupsAndStates) {
    // Toolbar entries are compared by tooltip, which leaves out the menu mnemonics, so "Open game"
    // here is the button for the "&Load game..." menu item.
    EXPECT_EQ(Entries(test::Child<QToolBar>(Window.get(), "Toolbar")->actions(), true),
              QStringList({"New game", "-", "Open image", "Open game", "-", "Save game", "-", "Best times",
                           "-", "Screen #1", "Screen #2", "-", "Show thumbnail", "-", "Set music", "-",
                           "Set background color"}));
    // Only the actions that appear as toolbar buttons are checked here; checkable buttons show a
    // pressed state, the others are plain push buttons.
    struct Button {
        const char* Name;
        bool Enabled;
        bool Checkable;
        bool Checked;
    };
    const Button buttons[] = {
        {"NewGameAction", true, false, false},    {"OpenPictureAction", true, false, false},
        {"LoadGameAction", true, false, false},   {"SaveGameAction", false, false, false},
        {"BestTimesAction", false, false, false}, {"Screen1Action", true, true, true},
        {"Screen2Action", true, true, false},     {"ShowThumbnailAction", true, true, false},
        {"SetMusicAction", true, false, false},   {"SetBackgroundAction", true, false, false},
    };
    for (const Button& b : buttons) {
        SCOPED_TRACE(b.Name);
        const QAction* action = test::Action(Window.get(), b.Name);
        EXPECT_EQ(action->isEnabled(), b.Enabled);
        EXPECT_EQ(action->isCheckable(), b.Checkable);
        EXPECT_EQ(action->isChecked(), b.Checked);
        // Each button needs a real icon; a null pixmap at the toolbar's 24-pixel size would leave
        // the button blank.
        EXPECT_FALSE(action->icon().pixmap(24, 24).isNull());
    }
    // The two screen buttons share one exclusive group, so pressing one releases the other, while
    // the thumbnail toggle is independent.
    EXPECT_EQ(test::Action(Window.get(), "Screen1Action")->actionGroup(),
              test::Action(Window.get(), "Screen2Action")->actionGroup());
    ASSERT_NE(test::Action(Window.get(), "Screen1Action")->actionGroup(), nullptr);
    EXPECT_TRUE(test::Action(Window.get(), "Screen1Action")->actionGroup()->isExclusive());
    EXPECT_EQ(test::Action(Window.get(), "ShowThumbnailAction")->actionGroup(), nullptr);
    // Each button is its menu item's own action: one command, one enabled and checked state.
    for (QAction* button : test::Child<QToolBar>(Window.get(), "Toolbar")->actions()) {
        // Separators belong to no menu, so they are skipped.
        if (button->isSeparator()) continue;
        // associatedObjects() lists every widget the action has been added to; finding a QMenu
        // among them proves the toolbar and the menu share the same QAction object rather than two
        // copies.
        const QList<QObject*> shownIn = button->associatedObjects();
        EXPECT_TRUE(std::any_of(shownIn.begin(), shownIn.end(), [](QObject* o) {
            return qobject_cast<QMenu*>(o);
        })) << button->toolTip().toStdString();
    }

    ShowForm();
    // These sizes and the docking area only settle after the window is shown: a vertical strip 35
    // pixels wide on the left edge.
    EXPECT_EQ(test::Child<QToolBar>(Window.get(), "Toolbar")->width(), 35);
    EXPECT_EQ(test::Child<QToolBar>(Window.get(), "Toolbar")->orientation(), Qt::Vertical);
    EXPECT_EQ(Window->toolBarArea(test::Child<QToolBar>(Window.get(), "Toolbar")), Qt::LeftToolBarArea);
}

TEST_F(MainWindowTest, FirstShowFitsTheWorkAreaAndStatusPanelsStartEmpty) {
    ShowForm();
    EXPECT_EQ(Window->windowTitle(), "Mosvik");
    // availableGeometry() is the screen area minus task bars and docks; the first show must fill
    // exactly that, frame included.
    const QRect work = Window->screen()->availableGeometry();
    EXPECT_EQ(Window->frameGeometry(), work);
    // Equal minimum and maximum sizes fix the window's size, so the user cannot drag its edges.
    EXPECT_EQ(Window->minimumSize(), Window->maximumSize()) << "the window can be resized";
    const QLabel* elapsed = test::Child<QLabel>(Window.get(), "ElapsedPanel");
    const QLabel* grid = test::Child<QLabel>(Window.get(), "GridPanel");
    const QLabel* picture = test::Child<QLabel>(Window.get(), "PicturePanel");
    // The elapsed-time and grid panels have fixed widths of 200 pixels; the picture panel takes
    // the rest of the status bar, at least 50 pixels.
    EXPECT_EQ(elapsed->width(), 200);
    EXPECT_EQ(grid->width(), 200);
    EXPECT_GE(picture->width(), 50);
    for (const QLabel* panel : {elapsed, grid, picture})
        EXPECT_EQ(panel->text(), "");
    // The play area lies right of the toolbar and above the status bar.
    const QRect play = Window->PlayArea()->geometry();
    // Comparing edges proves the play area overlaps neither the toolbar nor the status bar.
    EXPECT_GE(play.left(), test::Child<QToolBar>(Window.get(), "Toolbar")->geometry().right());
    EXPECT_LE(play.bottom(), Window->statusBar()->geometry().top());
    // The game's play size must equal the widget's real size, because pieces are laid out and
    // clipped to the game's own numbers.
    EXPECT_EQ(Window->CurrentGame().PlayWidth(), play.width());
    EXPECT_EQ(Window->CurrentGame().PlayHeight(), play.height());
}

TEST_F(MainWindowTest, PlayAreaIsPaintedInTheBackgroundColour) {
    // Before any image exists, the widget paints the plain colour itself.
    Window->PlayArea()->resize(60, 40);
    // The colour the game starts with, whatever the stored setting gives; the test needs no
    // particular value.
    const Color initial = Window->CurrentGame().BackgroundColor();
    const QImage hidden = Painted();
    EXPECT_EQ(hidden.pixel(0, 0), ToPixel(initial));
    EXPECT_EQ(hidden.pixel(59, 39), ToPixel(initial));

    ShowForm();
    // Three different colours are set in turn; each must reach every corner and the centre on the
    // next paint, which shows the change repaints the whole area.
    for (Color c : {Color(0x000080), Color(0x808000), Color(0x123456)}) {
        SCOPED_TRACE(c);
        Window->CurrentGame().SetBackgroundColor(c);
        const QImage shown = Painted();
        // The last valid pixel index, so the four corner points lie just inside the image.
        const int w = shown.width() - 1, h = shown.height() - 1;
        for (QPoint p : {QPoint(0, 0), QPoint(w, 0), QPoint(0, h), QPoint(w, h), QPoint(w / 2, h / 2)})
            EXPECT_EQ(shown.pixel(p), ToPixel(c)) << p.x() << "," << p.y();
    }
}

TEST_F(MainWindowTest, ScreenCommandsTickTheItemAndPressTheButton) {
    ShowForm();
    // Each step triggers a screen command and names the screen index it must leave current; the
    // repeated steps check that choosing the screen already shown keeps the same state.
    const std::pair<const char*, int> steps[] = {
        {"Screen2Action", 1}, {"Screen1Action", 0}, {"Screen2Action", 1}, {"Screen1Action", 0},
        {"Screen1Action", 0}, {"Screen2Action", 1}, {"Screen2Action", 1},
    };
    int step = 0;
    for (auto [command, screen] : steps) {
        SCOPED_TRACE(step++);
        // trigger() runs the command as a menu click or a button press would, so menu tick and
        // button state are checked through the same shared action.
        test::Action(Window.get(), command)->trigger();
        EXPECT_EQ(Window->CurrentGame().CurrentScreen(), screen);
        EXPECT_EQ(test::Action(Window.get(), "Screen1Action")->isChecked(), screen == 0);
        EXPECT_EQ(test::Action(Window.get(), "Screen2Action")->isChecked(), screen == 1);
        EXPECT_EQ(test::Action(Window.get(), "Screen1Action")->isChecked(), screen == 0);
        EXPECT_EQ(test::Action(Window.get(), "Screen2Action")->isChecked(), screen == 1);
    }
}

TEST_F(MainWindowTest, ShortcutsReachTheirCommands) {
    ShowForm();
    Window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(Window.get()));
    // Ctrl+F2 and Ctrl+F1 are the screen shortcuts; they only fire when the window is active,
    // hence the activation and wait above.
    QTest::keyClick(Window.get(), Qt::Key_F2, Qt::ControlModifier);
    EXPECT_EQ(Window->CurrentGame().CurrentScreen(), 1);
    EXPECT_TRUE(test::Action(Window.get(), "Screen2Action")->isChecked());
    QTest::keyClick(Window.get(), Qt::Key_F1, Qt::ControlModifier);
    EXPECT_EQ(Window->CurrentGame().CurrentScreen(), 0);
    EXPECT_TRUE(test::Action(Window.get(), "Screen1Action")->isChecked());
}

// A menu draws radio marks for the items of an exclusive group and check boxes for the others.
TEST_F(MainWindowTest, OneOfChoicesAreRadioItemsAndHintsShowNoAmpersand) {
    // Each inner list is one set of mutually exclusive choices: level, zoom, screen and placement.
    const std::vector<std::vector<QAction*>> oneOf = {
        {test::Action(Window.get(), "BeginnerAction"), test::Action(Window.get(), "NoviceAction"),
         test::Action(Window.get(), "IntermediateAction"), test::Action(Window.get(), "AdvancedAction")},
        {test::Action(Window.get(), "NormalSizeAction"), test::Action(Window.get(), "Zoom125Action"),
         test::Action(Window.get(), "Zoom150Action"), test::Action(Window.get(), "Zoom90Action"),
         test::Action(Window.get(), "Zoom80Action"), test::Action(Window.get(), "Zoom70Action"),
         test::Action(Window.get(), "Zoom60Action"), test::Action(Window.get(), "Zoom50Action")},
        {test::Action(Window.get(), "Screen1Action"), test::Action(Window.get(), "Screen2Action")},
        {test::Action(Window.get(), "ArrangeInGridAction"), test::Action(Window.get(), "RandomAction")},
    };
    std::vector<const QActionGroup*> groups;
    for (const auto& items : oneOf) {
        const QActionGroup* group = items.front()->actionGroup();
        ASSERT_NE(group, nullptr) << items.front()->text().toStdString();
        EXPECT_TRUE(group->isExclusive());
        // The group must hold exactly these actions, no more, so no stray action is part of a
        // radio set.
        EXPECT_EQ(group->actions().size(), qsizetype(items.size()));
        for (const QAction* item : items)
            EXPECT_EQ(item->actionGroup(), group) << item->text().toStdString();
        // Every set must have its own group; a shared group would let a level choice untick a zoom
        // choice.
        EXPECT_EQ(std::count(groups.begin(), groups.end(), group), 0);
        groups.push_back(group);
    }
    // These three are on/off switches, so they must be checkable and belong to no group, which
    // makes the menu show check boxes instead of radio marks.
    for (const QAction* toggle :
         {test::Action(Window.get(), "ShowThumbnailAction"), test::Action(Window.get(), "FullScreenAction"),
          test::Action(Window.get(), "EdgePiecesOnlyAction")}) {
        EXPECT_TRUE(toggle->isCheckable()) << toggle->text().toStdString();
        EXPECT_EQ(toggle->actionGroup(), nullptr) << toggle->text().toStdString();
    }
    // A zoom the automatic zoom-out left ticks no item.
    Window->CurrentGame().SetZoom(40);
    for (QAction* zoom : oneOf[1])
        EXPECT_FALSE(zoom->isChecked());
    Window->CurrentGame().SetZoom(90);
    EXPECT_TRUE(test::Action(Window.get(), "Zoom90Action")->isChecked());
    // Tooltips are shown as plain text, so a leftover mnemonic ampersand would appear literally.
    for (const QAction* button : test::Child<QToolBar>(Window.get(), "Toolbar")->actions())
        EXPECT_FALSE(button->toolTip().contains('&')) << button->toolTip().toStdString();
}

TEST_F(MainWindowTest, HelpAndQuitKeysReachTheirCommands) {
    test::TempDir help;
    // A minimal index page in a temporary folder gives the help window something to load without
    // depending on installed files.
    test::WriteBytes(help / "index.html", {'<', 'p', '>', 'H', 'i', '<', '/', 'p', '>'});
    // The help folder is a public member read when help is opened, so it must be set before F1 is
    // pressed.
    Window->HelpFolder = help.Path();
    ShowForm();
    Window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(Window.get()));
    // F1 must create a help window as a child of the main window and show it; the lookup by type
    // finds it among the window's children.
    QTest::keyClick(Window.get(), Qt::Key_F1);
    ASSERT_NE(Window->findChild<HelpWindow*>(), nullptr);
    EXPECT_TRUE(Window->findChild<HelpWindow*>()->isVisible());
    Window->findChild<HelpWindow*>()->close();
    Window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(Window.get()));
    // Ctrl+Q is the exit shortcut; the window closes, which leaves it hidden rather than
    // destroyed, since the fixture still owns it.
    QTest::keyClick(Window.get(), Qt::Key_Q, Qt::ControlModifier);
    EXPECT_FALSE(Window->isVisible());
}

TEST_F(MainWindowTest, LevelZoomAndPlacementItemsSetTheGameAndTheirTicks) {
    struct Step {
        const char* Item;
        int Level, PieceSize, KnobSize, Zoom, Placement;
    };
    // Each step triggers one item and lists the expected level, piece size, knob size, zoom and
    // placement; piece and knob sizes follow the level (Beginner 96 and 16, Novice 80 and 14,
    // Intermediate 64 and 10, Advanced 48 and 8), while zoom and placement keep their values
    // across level changes.
    const Step steps[] = {
        {"AdvancedAction", 4, 48, 8, 100, 1},       {"NoviceAction", 2, 80, 14, 100, 1},
        {"NoviceAction", 2, 80, 14, 100, 1},        {"Zoom60Action", 2, 80, 14, 60, 1},
        {"IntermediateAction", 3, 64, 10, 60, 1},   {"Zoom150Action", 3, 64, 10, 150, 1},
        {"RandomAction", 3, 64, 10, 150, 2},        {"BeginnerAction", 1, 96, 16, 150, 2},
        {"ArrangeInGridAction", 1, 96, 16, 150, 1}, {"NormalSizeAction", 1, 96, 16, 100, 1},
    };
    int index = 0;
    for (const Step& s : steps) {
        SCOPED_TRACE(index++);
        test::Action(Window.get(), s.Item)->trigger();
        EXPECT_EQ(Window->CurrentGame().Level(), s.Level);
        EXPECT_EQ(Window->CurrentGame().PieceSize(), s.PieceSize);
        EXPECT_EQ(Window->CurrentGame().KnobSize(), s.KnobSize);
        EXPECT_EQ(Window->CurrentGame().ZoomPercent(), s.Zoom);
        EXPECT_EQ(Window->CurrentGame().Placement(), PiecePlacement(s.Placement));
        // The level ticks must match the game's level after every step, found through the group's
        // data() tags.
        for (QAction* level : test::Child<QActionGroup>(Window.get(), "LevelChoices")->actions())
            EXPECT_EQ(level->isChecked(), level->data().toInt() == s.Level);
        // Only the item whose tag equals the game's zoom may be ticked; separators carry no tag
        // and are skipped.
        for (QAction* zoom : test::Child<QActionGroup>(Window.get(), "ZoomChoices")->actions()) {
            if (zoom->isSeparator()) continue;
            EXPECT_EQ(zoom->isChecked(), zoom->data().toInt() == s.Zoom);
        }
        EXPECT_EQ(test::Action(Window.get(), "ArrangeInGridAction")->isChecked(), s.Placement == 1);
        EXPECT_EQ(test::Action(Window.get(), "RandomAction")->isChecked(), s.Placement == 2);
        // Without a picture no game starts, and nothing says so.
        EXPECT_FALSE(Window->CurrentGame().HasPicture());
        // Changing a setting with no picture loaded must not start a game nor bring up a message
        // box, so no modal widget may be active.
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    }
}

TEST_F(MainWindowTest, FullScreenTogglesTheWindowSystemsStateAndRebuildsThePlayArea) {
    ShowForm();
    const QRect work = Window->screen()->availableGeometry();
    // geometry() is the whole screen, while availableGeometry() leaves out task bars; full screen
    // must cover the first, and leaving it must restore the second.
    const QRect whole = Window->screen()->geometry();
    // Entering full screen is asynchronous on most window systems, so exposure is awaited before
    // checking the state and frame.
    test::Action(Window.get(), "FullScreenAction")->trigger();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Window.get()));
    EXPECT_TRUE(Window->windowState() & Qt::WindowFullScreen);
    // The window system's full-screen state covers the screen with the whole window.
    EXPECT_EQ(Window->frameGeometry(), whole);
    EXPECT_TRUE(test::Action(Window.get(), "FullScreenAction")->isChecked());
    // The play area is resized only after the window system applies the new state, so the game's
    // play size is polled until it catches up with the widget.
    EXPECT_TRUE(WaitFor([&] { return Window->CurrentGame().PlayHeight() == Window->PlayArea()->height(); }));
    EXPECT_EQ(Window->CurrentGame().PlayWidth(), Window->PlayArea()->width());
    test::Action(Window.get(), "FullScreenAction")->trigger();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Window.get()));
    EXPECT_FALSE(Window->windowState() & Qt::WindowFullScreen);
    EXPECT_EQ(Window->frameGeometry(), work);
    EXPECT_FALSE(test::Action(Window.get(), "FullScreenAction")->isChecked());

    // Escape leaves full screen, and does nothing otherwise.
    Window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(Window.get()));
    // Escape while not in full screen must change nothing: no borderless state and no tick.
    QTest::keyClick(Window.get(), Qt::Key_Escape);
    EXPECT_FALSE(Window->IsBorderNone());
    EXPECT_FALSE(test::Action(Window.get(), "FullScreenAction")->isChecked());
    // Entering full screen again sets up the case where Escape has something to undo.
    test::Action(Window.get(), "FullScreenAction")->trigger();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Window.get()));
    Window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(Window.get()));
    ASSERT_TRUE(Window->IsBorderNone());
    // Escape leaves full screen, which again waits for the window system before the state is read.
    QTest::keyClick(Window.get(), Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Window.get()));
    EXPECT_FALSE(Window->IsBorderNone());
    EXPECT_FALSE(Window->windowState() & Qt::WindowFullScreen);
    EXPECT_FALSE(test::Action(Window.get(), "FullScreenAction")->isChecked());

    // The window system ends full screen itself: the command follows.
    test::Action(Window.get(), "FullScreenAction")->trigger();
    ASSERT_TRUE(Window->IsBorderNone());
    // Clearing the flag directly imitates the window system leaving full screen on its own; the
    // window must notice the state change and untick the command without it being triggered.
    Window->setWindowState(Window->windowState() & ~Qt::WindowFullScreen);
    EXPECT_FALSE(Window->IsBorderNone());
    EXPECT_FALSE(test::Action(Window.get(), "FullScreenAction")->isChecked());
    // The normal frame comes back asynchronously, so it is polled rather than checked at once.
    EXPECT_TRUE(WaitFor([&] { return Window->frameGeometry() == work; }));
    // The stored setting is written back as it was read, whatever the window did.
    EXPECT_FALSE(Window->FullScreen);
}

// A picture on disk and a window that shows it.
class MainWindowGameTest : public MainWindowTest {
  protected:
    // The base setup builds the window; then a 640 by 480 test picture is written to a temporary
    // folder and the window is shown, so each test here can start a game from a real file.
    void SetUp() override {
        MainWindowTest::SetUp();
        // The folder lives as long as the fixture, so the file stays on disk for the whole test.
        PicturePath = (Dir / "harbour.jpg").string();
        // A 640 by 480 picture gives an 8 by 6 grid of 48 pieces at the starting level, numbers
        // that the tests below rely on.
        test::WriteJpeg(PicturePath, test::PatternPicture(640, 480));
        ShowForm();
    }
    // Declared after the window in the base class, so it is destroyed first, while the window
    // still exists.
    test::TempDir Dir;
    std::string PicturePath;
};

TEST_F(MainWindowGameTest, StartGameShowsTheGameAndEnablesItsCommands) {
    // Choosing screen 2 before starting shows that a new game returns to screen 1, which the ticks
    // below check.
    test::Action(Window.get(), "Screen2Action")->trigger();
    ASSERT_TRUE(Window->StartGame(PicturePath));
    // Once StartGame returns, its progress window must be gone.
    EXPECT_EQ(Window->Progress(), nullptr);
    // 8 columns by 6 rows; the grid panel below writes rows first, so it reads "6 x 8 (48
    // pieces)".
    EXPECT_EQ(Window->CurrentGame().Columns(), 8);
    EXPECT_EQ(Window->CurrentGame().Rows(), 6);
    EXPECT_EQ(test::Child<QLabel>(Window.get(), "ElapsedPanel")->text(), "Elapsed time: 00:00:00");
    EXPECT_EQ(test::Child<QLabel>(Window.get(), "GridPanel")->text(), "6 x 8 (48 pieces)");
    EXPECT_EQ(test::Child<QLabel>(Window.get(), "PicturePanel")->text(), QString::fromStdString(PicturePath));
    EXPECT_TRUE(test::Action(Window.get(), "Screen1Action")->isChecked());
    EXPECT_TRUE(test::Action(Window.get(), "Screen1Action")->isChecked());
    EXPECT_TRUE(test::Action(Window.get(), "NormalSizeAction")->isChecked());
    // Save, best times, print and send need a game, so they become enabled once one has started.
    for (QAction* command :
         {test::Action(Window.get(), "SaveGameAction"), test::Action(Window.get(), "BestTimesAction"),
          test::Action(Window.get(), "PrintAction"), test::Action(Window.get(), "SendAction"),
          test::Action(Window.get(), "SaveGameAction"), test::Action(Window.get(), "BestTimesAction")})
        EXPECT_TRUE(command->isEnabled()) << command->text().toStdString();

    // What is on screen is the game's image, pixel for pixel.
    const QImage shown = Painted();
    // The game's play buffer is what the widget should copy to the screen; each pixel that differs
    // from the painted image is counted, and the count must be zero.
    const Image32& buffer = *Window->CurrentGame().PlayBuffer();
    int differences = 0;
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x)
            differences += shown.pixel(x, y) != buffer.Pixel(x, y);
    EXPECT_EQ(differences, 0);

    // A file that is no picture: the game says so, and the commands go off again.
    const std::string notPicture = (Dir / "notes.txt").string();
    test::WriteBytes(notPicture, {'h', 'e', 'l', 'l', 'o'});
    QString message;
    // StartGame blocks inside a modal message box on failure, so the handler is registered
    // beforehand; it records the box's text and accepts it so StartGame can return.
    WhenModal([&](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        ASSERT_NE(box, nullptr);
        message = box->text();
        box->accept();
    });
    // The file exists but holds five text bytes, so loading fails and StartGame reports false.
    EXPECT_FALSE(Window->StartGame(notPicture));
    EXPECT_EQ(message, QString::fromStdString("Unable to open " + notPicture +
                                              ". Mosvik opens JPEG, PNG, WebP, TIFF, GIF and BMP pictures."));
    // A failed start leaves a single space in the picture panel, not the earlier path.
    EXPECT_EQ(test::Child<QLabel>(Window.get(), "PicturePanel")->text(), " ");
    for (QAction* command :
         {test::Action(Window.get(), "SaveGameAction"), test::Action(Window.get(), "BestTimesAction"),
          test::Action(Window.get(), "PrintAction"), test::Action(Window.get(), "SendAction"),
          test::Action(Window.get(), "SaveGameAction"), test::Action(Window.get(), "BestTimesAction")})
        EXPECT_FALSE(command->isEnabled()) << command->text().toStdString();
}

TEST_F(MainWindowGameTest, ActivationPausesAndResumesTheClockInPairs) {
    // The clock tests below need a running game, whose clock starts with the game.
    ASSERT_TRUE(Window->StartGame(PicturePath));
    // The progress window may have taken the activation while cutting; the window gets it back
    // here, so that real pair is over before the test sends its own.
    Window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(Window.get()));
    // Flushes any activation events still queued, so only the events this test sends reach the
    // window from here on.
    QCoreApplication::processEvents();
    Game& game = Window->CurrentGame();
    // Sends an activation event straight to the window, so the test controls the order of gains
    // and losses without the window system.
    auto send = [&](QEvent::Type type) {
        QEvent event(type);
        QApplication::sendEvent(Window.get(), &event);
    };
    // Whatever activation the window system reported before, the game's start is where the clock starts.
    const std::uint32_t started = game.Clock().StartTick();
    // A gain with no loss before it must not move the clock's start.
    send(QEvent::WindowActivate);
    EXPECT_EQ(game.Clock().StartTick(), started) << "a gain of activation without a loss moved the clock";
    EXPECT_TRUE(game.Clock().IsTicking());

    // A loss pauses the clock and records the tick when it stopped.
    send(QEvent::WindowDeactivate);
    EXPECT_FALSE(game.Clock().IsTicking());
    const std::uint32_t paused = game.Clock().StopTick();
    // A second loss with no gain between must keep the first stop tick, or the pause would be
    // measured from the later one.
    send(QEvent::WindowDeactivate);
    EXPECT_EQ(game.Clock().StopTick(), paused) << "a second loss restarted the pause";
    // Waiting 20 ms makes the pause long enough that moving the start tick is visible.
    QTest::qWait(20);
    send(QEvent::WindowActivate);
    EXPECT_TRUE(game.Clock().IsTicking());
    // On resuming, the start tick moves forward by the pause, so the time spent inactive is not
    // counted as playing time.
    EXPECT_NE(game.Clock().StartTick(), started) << "the pause was counted as playing time";
}

TEST_F(MainWindowGameTest, DragIsConfinedToTheRectangleTheGameAsksFor) {
    ASSERT_TRUE(Window->StartGame(PicturePath));
    // The drop lands in the bottom-left corner, where the random layout may have put a neighbour
    // of the piece that it would join: every piece lies in the top-right corner instead.
    SavedGame layout = Window->CurrentGame().Capture();
    // Each piece is moved two piece widths in from the right edge and 10 pixels down, so all of
    // them lie in the top-right corner, far from the drop point.
    for (SavedPiece& p : layout.Pieces) {
        p.Left = std::int16_t(Window->CurrentGame().PlayWidth() - 2 * Window->CurrentGame().PieceSize());
        p.Top = 10;
    }
    // Restore applies the edited layout; the name passed with it does not affect where pieces lie.
    ASSERT_TRUE(Window->CurrentGame().Restore(layout, "layout"));
    // Returns the piece on top at some point and that point, so pressing there is sure to grab
    // that piece and not one beneath it.
    const auto [piece, grip] = test::TopmostGrip(Window->CurrentGame());
    ASSERT_NE(piece, nullptr);
    // The piece's box before the drag, used below to work out where the drag should take it.
    const Rect before = piece->Bounds;

    // Pressing the left button grabs the piece, and the play area then holds the rectangle the
    // cursor must stay within while dragging.
    SendMouse(Window->PlayArea(), QEvent::MouseButtonPress, grip, Qt::LeftButton);
    ASSERT_EQ(Window->CurrentGame().Surface().GrabbedPiece(), piece);
    ASSERT_TRUE(Window->PlayArea()->CursorConfinement().has_value());
    const Rect confine = *Window->PlayArea()->CursorConfinement();
    ASSERT_FALSE(confine.IsEmpty());
    // 400 pixels left of the area and 400 below its bottom edge, far outside the confinement on
    // both axes.
    const QPoint far(-400, Window->PlayArea()->height() + 400);
    SendMouse(Window->PlayArea(), QEvent::MouseMove, far, Qt::LeftButton);
    // The piece followed the position clamped into the rectangle the game asked for (Right and
    // Bottom exclusive).
    const QPoint clamped(confine.Left, confine.Bottom - 1);
    // The piece keeps its offset from the grip, so it moves by the clamped point minus the grip
    // point; with the grip at (30, 20) and the clamped point at (5, 700), the box moves 25 left
    // and 680 down.
    const Rect dragged = before.Translated(clamped.x() - grip.x(), clamped.y() - grip.y());
    // The box must match exactly, showing the move used the clamped point and not the raw far
    // point.
    EXPECT_EQ(piece->Bounds, dragged);
    SendMouse(Window->PlayArea(), QEvent::MouseButtonRelease, far, Qt::NoButton);
    EXPECT_FALSE(Window->PlayArea()->CursorConfinement().has_value());
    EXPECT_EQ(Window->CurrentGame().Surface().GrabbedPiece(), nullptr);
    // In the corner only a quarter of the box was inside; the drop brought it in, up and right alike,
    // until half of it is.
    const Rect inside = Intersect(
        piece->Bounds, Rect{0, 0, Window->CurrentGame().PlayWidth(), Window->CurrentGame().PlayHeight()});
    // Twice the overlap with the play area is at least the piece's own area, so at least half the
    // piece lies inside after the drop.
    EXPECT_GE(2 * inside.Width() * inside.Height(), piece->Bounds.Width() * piece->Bounds.Height());
    // How far the drop moved the piece right; the next check shows it moved the same distance up,
    // so the correction goes diagonally into the area.
    const int in = piece->Bounds.Left - dragged.Left;
    EXPECT_GT(in, 0);
    EXPECT_EQ(piece->Bounds, dragged.Translated(in, -in));
}

// The right button as a user presses it on the play area.
void RightClick(QWidget* area, QPoint at) {
    // A press and then a release, sent straight to the widget, which is what a user's click
    // delivers.
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        // The press reports the right button as held, the release as no longer held; the global
        // position is computed from the widget so code reading either position sees the same
        // point.
        QMouseEvent event(type, QPointF(at), QPointF(area->mapToGlobal(at)), Qt::RightButton,
                          type == QEvent::MouseButtonPress ? Qt::RightButton : Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(area, &event);
    }
}

// Where a right click sent a group shows in the status bar for a while, and each Screen button's hint
// says how many free pieces its screen holds.
TEST_F(MainWindowGameTest, ARightClickSaysWhereTheGroupWent) {
    // Before a game the screen button's tooltip is just its title, with no piece count.
    EXPECT_EQ(test::Action(Window.get(), "Screen1Action")->toolTip(), "Screen #1");
    ASSERT_TRUE(Window->StartGame(PicturePath));
    // All 48 pieces start free on screen 1 and none on screen 2.
    EXPECT_EQ(test::Action(Window.get(), "Screen1Action")->toolTip(), "Screen #1: 48 free pieces");
    EXPECT_EQ(test::Action(Window.get(), "Screen2Action")->toolTip(), "Screen #2: 0 free pieces");
    // The last piece in the list; the hit test below confirms the middle of its box lies on its
    // shape, so the click is sure to reach it.
    const Piece* top = Window->CurrentGame().Pieces()->back();
    const QPoint middle((top->Bounds.Left + top->Bounds.Right) / 2,
                        (top->Bounds.Top + top->Bounds.Bottom) / 2);
    ASSERT_TRUE(top->HitTest(middle.x(), middle.y()));
    RightClick(Window->PlayArea(), middle);
    // Screen index 1 is the one titled "Screen #2"; a right click sends the piece to the other
    // screen.
    EXPECT_EQ(top->Screen, 1);
    EXPECT_EQ(Window->statusBar()->currentMessage(), "1 piece went to Screen #2.");
    EXPECT_EQ(test::Action(Window.get(), "Screen1Action")->toolTip(), "Screen #1: 47 free pieces");
    EXPECT_EQ(test::Action(Window.get(), "Screen2Action")->toolTip(), "Screen #2: 1 free piece");

    // A group of three joined on the first screen goes back from the second one. The piece sent
    // there first lies wherever the layout had put it, so it is moved clear of the group.
    SavedGame layout = Window->CurrentGame().Capture();
    // Three pieces of the top row become one joined group on screen index 1, laid 80 pixels apart
    // from (100, 100); the piece sent there earlier moves to (100, 300), out of the group's way.
    for (SavedPiece& p : layout.Pieces) {
        // Row 0 with columns 0 to 2 gives exactly three pieces.
        if (p.Row == 0 && p.Column < 3) {
            p.Group = 1;
            p.Left = 100 + 80 * p.Column;
            p.Top = 100;
            p.Screen = 1;
        } else if (p.Screen == 1) {
            // The lone piece already on screen index 1 is moved below the group.
            p.Left = 100;
            p.Top = 300;
        }
    }
    ASSERT_TRUE(Window->CurrentGame().Restore(layout, "layout"));
    // Of 48 pieces, 3 are joined on screen index 1 and 1 lies free there, leaving 44 free on
    // screen index 0; joined pieces are not counted as free, so screen 2 shows one free piece.
    EXPECT_EQ(test::Action(Window.get(), "Screen1Action")->toolTip(), "Screen #1: 44 free pieces");
    EXPECT_EQ(test::Action(Window.get(), "Screen2Action")->toolTip(), "Screen #2: 1 free piece");
    // The play area must show screen 2 so the click reaches the group lying there.
    test::Action(Window.get(), "Screen2Action")->trigger();
    // 100 + 80 is the left edge of the group's column-1 piece, so (228, 148) lies 48 pixels into
    // that piece from its left and top edges.
    const QPoint inGroup(100 + 80 + 48, 100 + 48);
    // Any screen-2 piece under the click point must belong to the group, so the click cannot land
    // on the lone piece instead.
    for (const Piece* p : *Window->CurrentGame().Pieces())
        if (p->Screen == 1 && p->HitTest(inGroup.x(), inGroup.y())) {
            ASSERT_TRUE(p->Row == 0 && p->Column < 3) << "the click lands on the lone piece";
        }
    // The whole group moves together, which the "3 pieces" message confirms.
    RightClick(Window->PlayArea(), inGroup);
    EXPECT_EQ(Window->statusBar()->currentMessage(), "3 pieces went to Screen #1.");
    // The lone free piece stays on screen 2, and the group pieces moved away were never counted as
    // free there, so screen 2 still shows one.
    EXPECT_EQ(test::Action(Window.get(), "Screen2Action")->toolTip(), "Screen #2: 1 free piece");
    // The message goes after a few seconds; the status panels stay.
    EXPECT_TRUE(WaitFor([&] { return Window->statusBar()->currentMessage().isEmpty(); }));
    // The temporary message shares the status bar with the panels; the picture panel must still be
    // visible once the message has gone.
    EXPECT_TRUE(test::Child<QLabel>(Window.get(), "PicturePanel")->isVisible());
}

// The two edge-piece commands reach the game, and only the filter's tick follows it.
TEST_F(MainWindowGameTest, EdgePieceCommandsLayOutAndFilterThePieces) {
    ASSERT_TRUE(Window->StartGame(PicturePath));
    // Random placement is chosen first, so the tick checks below can show that edge-pieces-first
    // lays pieces out without changing the placement choice.
    test::Action(Window.get(), "RandomAction")->trigger();
    // This command lays pieces out at once, putting edge pieces before inner ones.
    test::Action(Window.get(), "EdgePiecesFirstAction")->trigger();
    EXPECT_TRUE(test::Action(Window.get(), "RandomAction")->isChecked());
    EXPECT_EQ(Window->CurrentGame().Placement(), PiecePlacement::Random);
    // The first box of the grid holds an edge piece, the last of the 48 an inner one.
    std::map<std::pair<int, int>, const Piece*> byBox;
    // Pieces keyed by (top, left) of their box; the map keeps keys in order, so the first entry is
    // the top-left box and the last the bottom-right.
    for (const Piece* p : *Window->CurrentGame().Pieces())
        byBox[{p->Bounds.Top, p->Bounds.Left}] = p;
    // 48 distinct keys prove every piece has a box of its own, none stacked on another.
    ASSERT_EQ(byBox.size(), 48u);
    // A straight side marks an edge piece: the first box must hold one, while the last holds an
    // inner piece.
    EXPECT_TRUE(byBox.begin()->second->HasStraightSide());
    EXPECT_FALSE(byBox.rbegin()->second->HasStraightSide());

    // Turning the filter on changes only which pieces are drawn; the check below shows an inner
    // piece's box painted in the background colour.
    test::Action(Window.get(), "EdgePiecesOnlyAction")->trigger();
    EXPECT_TRUE(Window->CurrentGame().EdgePiecesOnly());
    EXPECT_TRUE(test::Action(Window.get(), "EdgePiecesOnlyAction")->isChecked());
    // What is painted holds no inner piece: the last box shows the background.
    const Rect last = byBox.rbegin()->second->Bounds;
    // The painted play area, read after the filter is set.
    const QImage shown = Painted();
    // The centre of the last box held an inner piece, so with the filter on it must show the
    // background colour.
    EXPECT_EQ(shown.pixel((last.Left + last.Right) / 2, (last.Top + last.Bottom) / 2),
              ToPixel(Window->CurrentGame().BackgroundColor()));
    // Triggering again turns the filter off, and the tick follows.
    test::Action(Window.get(), "EdgePiecesOnlyAction")->trigger();
    EXPECT_FALSE(Window->CurrentGame().EdgePiecesOnly());
    EXPECT_FALSE(test::Action(Window.get(), "EdgePiecesOnlyAction")->isChecked());
    // The filter is turned on again and then a new game is started; the new game starts with the
    // filter off, so its tick is cleared.
    test::Action(Window.get(), "EdgePiecesOnlyAction")->trigger();
    ASSERT_TRUE(Window->StartGame(PicturePath));
    EXPECT_FALSE(test::Action(Window.get(), "EdgePiecesOnlyAction")->isChecked());
}

// Each case creates a window whose only argument is a file name; the file is opened or not by its
// extension alone, compared without regard to case.
TEST(MainWindowCommandLineTest, FirstArgumentIsOpenedByItsExtension) {
    EnsureApplication();
    // Each case pairs a file name argument with whether a picture must be opened and which message
    // box text, if any, must appear.
    struct Case {
        const char* Argument;
        bool Opens;
        // The box the argument must bring up, %s standing for its path; nullptr for none.
        const char* Message;
    };
    // A ".mzk" argument goes to the saved-game reader, the only one with this message.
    const Case cases[] = {{"harbour.JPG", true, nullptr},
                          {"harbour", false, nullptr},
                          {"saved.MZK", false, "File %s is not a Mosvik 5.0 file."},
                          {"saved.mzk", false, "File %s is not a Mosvik 5.0 file."}};
    // 272 bytes, all zero except a short leading text, enough to be read as a saved game yet
    // rejected by the reader.
    std::vector<std::uint8_t> notSaved(272, 0);
    // copy_n takes exactly 5 characters, so the string's terminating zero is not copied.
    std::copy_n("MZK49", 5, notSaved.begin());
    // Every box is answered and remembered, for as long as the cases run.
    QStringList shown;
    // Every 10 ms the timer closes any modal widget, recording a message box's text first; without
    // it a box raised during construction or start-up would block the test forever.
    QTimer answerer;
    QObject::connect(&answerer, &QTimer::timeout, [&] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            if (auto* box = qobject_cast<QMessageBox*>(modal)) shown << box->text();
            modal->close();
        }
    });
    // Started before the cases run and stopped only when the test ends, so it also answers boxes
    // that appear between checks.
    answerer.start(10);
    // Each case uses a fresh temporary folder holding all four files, so only the argument differs
    // between cases.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Argument);
        shown.clear();
        // The folder and its files are removed at the end of each loop pass.
        test::TempDir dir;
        test::WriteJpeg(dir / "harbour.JPG", test::PatternPicture(320, 240));
        test::WriteJpeg(dir / "harbour", test::PatternPicture(320, 240));
        test::WriteBytes(dir / "saved.MZK", notSaved);
        test::WriteBytes(dir / "saved.mzk", notSaved);
        // The argument is relative, so the folder is made current so that it resolves to the file
        // written there.
        ASSERT_TRUE(QDir::setCurrent(QString::fromStdString(dir.Path().string())));
        // The window is built on the stack per case, so it is destroyed, with any game it opened,
        // before the next case.
        MainWindow form({QString::fromUtf8(c.Argument)}, nullptr, std::make_unique<test::FakeSynthesiser>());
        // After construction the process's current folder is no longer the argument's folder, yet
        // the expected path below is still built from that folder.
        EXPECT_NE(QDir::currentPath(), QString::fromStdString(dir.Path().string()));
        form.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
        // The full path the window must report, built from the folder and the argument as given,
        // with its original case.
        const QString path = QString::fromStdString((dir / c.Argument).string());
        // Opening may complete after the window is shown, so the test polls until pieces exist
        // before checking the image's path.
        if (c.Opens) {
            ASSERT_TRUE(WaitFor([&] { return form.CurrentGame().HasPieces(); }));
            EXPECT_EQ(form.CurrentGame().ImageFileName(), path.toStdString());
        } else if (c.Message) {
            ASSERT_TRUE(WaitFor([&] { return !shown.isEmpty(); }));
            EXPECT_EQ(shown, QStringList{QString::fromUtf8(c.Message).replace(QStringLiteral("%s"), path)});
            // The rejected saved game's path is still recorded as the game file, while no picture
            // is loaded.
            EXPECT_EQ(form.CurrentGame().GameFileName(), path.toStdString());
            EXPECT_FALSE(form.CurrentGame().ImageFileName().has_value());
        } else {
            // An argument without a known extension is ignored: pending events are run once and
            // still no picture is loaded.
            QCoreApplication::processEvents();
            EXPECT_FALSE(form.CurrentGame().ImageFileName().has_value());
        }
        // Cases that expect no box must have shown none at all, which also catches a box closed by
        // the timer before any check ran.
        if (!c.Message) {
            EXPECT_TRUE(shown.isEmpty()) << shown.join('|').toStdString();
        }
    }
}

} // namespace
} // namespace mosvik
