// The windows that follow the game: menus and status bar through the change reports, the thumbnail
// window, the About boxes, help and the web commands.
#include <QAction>
#include <QApplication>
#include <QDropEvent>
#include <QFileDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QMessageBox>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>
#include <cstddef>
#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <memory>

#include "game/saved_game.h"
#include "mosvik/main_window.h"
#include "raster/raster_ops.h"
#include "support/big_pictures.h"
#include "support/test_files.h"
#include "ui/about_box.h"
#include "ui/game_window.h"
#include "ui/gui_test_support.h"
#include "ui/help_window.h"
#include "ui/link_label.h"
#include "ui/music/fake_synthesiser.h"
#include "ui/play_area_widget.h"
#include "ui/thumbnail_window.h"
#include "ui/web_addresses.h"

namespace mosvik {
namespace {

using test::EnsureApplication;
using test::SendMouse;
using test::WaitFor;
using test::WhenModal;

// Each test gets its own temporary folder and a main window that is already shown, with a fake
// synthesiser. Every address the window would open is appended to Opened instead of reaching the
// desktop.
class WindowsTest : public ::testing::Test {
  protected:
    // The steps run in a fixed order: build the window, redirect OpenUrl, show it, then wait until
    // it is exposed. Grabs and mouse events later in a test need a window that has been painted.
    void SetUp() override {
        EnsureApplication();
        Window =
            std::make_unique<MainWindow>(QStringList(), nullptr, std::make_unique<test::FakeSynthesiser>());
        // OpenUrl is replaced before show(), so every link or web command goes through this
        // lambda. Opened keeps the addresses in call order, and the tests compare it against whole
        // ordered lists.
        Window->OpenUrl = [this](const QUrl& url) { Opened << url.toString(); };
        Window->show();
        // A fatal failure here makes googletest skip the test body, so no test runs against a
        // window that never appeared.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Window.get()));
    }
    // Writes a 24-bit bitmap of the test pattern at the given size into Dir and returns its path,
    // ready for StartGame.
    std::string Picture(int width, int height, const char* name) {
        const auto path = Dir / name;
        test::WriteBitmap24(path, test::PatternPicture(width, height));
        return path.string();
    }
    // The tests expect nullptr here whenever no thumbnail window is open, including right after
    // one is closed.
    ThumbnailWindow* Thumbnail() const { return Window->Thumbnail(); }

    // Dir is declared before Window. Members are destroyed in reverse order, so the window is gone
    // before the folder and its files are removed.
    test::TempDir Dir;
    std::unique_ptr<MainWindow> Window;
    QStringList Opened;
};

// Changes made straight on the game, without any window command, still reach ticks, buttons,
// command states and the status bar.
// The window's children send it events while its constructor makes them, before the game exists:
// whatever the memory under the window held before, its clock starts as any new window's does.
TEST(GameWindowBuildTest, MemoryThatHeldAnythingLeavesTheClockAsNew) {
    EnsureApplication();
    // fresh is built the ordinary way, and its two clock flags become the reference that every
    // reused block of memory must reproduce.
    const auto make = [] {
        return std::make_unique<MainWindow>(QStringList(), nullptr,
                                            std::make_unique<test::FakeSynthesiser>());
    };
    const auto fresh = make();
    const bool paused = fresh->CurrentGame().Clock().IsPaused();
    const bool ticking = fresh->CurrentGame().Clock().IsTicking();
    // Each fill value is written over every byte of the storage before the window is built in it.
    // Any clock flag read before it is set would then take the fill's bytes instead of the fresh
    // window's value.
    for (const unsigned char fill : {0x00, 0x01, 0x02, 0x7f, 0xfe, 0xff}) {
        SCOPED_TRACE(int(fill));
        std::unique_ptr<std::byte[]> memory(new std::byte[sizeof(MainWindow)]);
        std::memset(memory.get(), fill, sizeof(MainWindow));
        // Placement new builds the window inside the filled bytes. It has no parent, so only the
        // explicit destructor call below ends it.
        MainWindow* window =
            new (memory.get()) MainWindow(QStringList(), nullptr, std::make_unique<test::FakeSynthesiser>());
        EXPECT_EQ(window->CurrentGame().Clock().IsPaused(), paused);
        EXPECT_EQ(window->CurrentGame().Clock().IsTicking(), ticking);
        // The destructor must be called by hand because the object came from placement new. The
        // unique_ptr afterwards frees only the raw bytes.
        window->~MainWindow();
    }
}

// Every change is made through the Game object, never through a window command. Each check then
// passes only if the game itself reports its change to the window.
TEST_F(WindowsTest, GameChangesReachMenusAndStatusBarWithoutAResync) {
    Game& game = Window->CurrentGame();
    // Level 4 must tick AdvancedAction and untick BeginnerAction, so only one level command shows
    // as chosen.
    game.SetLevel(4);
    EXPECT_TRUE(test::Action(Window.get(), "AdvancedAction")->isChecked());
    EXPECT_FALSE(test::Action(Window.get(), "BeginnerAction")->isChecked());
    game.SetZoom(80);
    EXPECT_TRUE(test::Action(Window.get(), "Zoom80Action")->isChecked());
    game.SetPlacement(PiecePlacement::Grid);
    EXPECT_TRUE(test::Action(Window.get(), "ArrangeInGridAction")->isChecked());
    EXPECT_FALSE(test::Action(Window.get(), "RandomAction")->isChecked());

    const std::string path = Picture(400, 300, "p.bmp");
    // The game is started directly, not through the window. The status panels must still show the
    // game's grid text, the picture path and a clock at zero.
    ASSERT_TRUE(game.StartGame(path));
    EXPECT_EQ(test::Child<QLabel>(Window.get(), "GridPanel")->text(),
              QString::fromStdString(game.GridText()));
    EXPECT_EQ(test::Child<QLabel>(Window.get(), "PicturePanel")->text(), QString::fromStdString(path));
    EXPECT_EQ(test::Child<QLabel>(Window.get(), "ElapsedPanel")->text(), "Elapsed time: 00:00:00");
    EXPECT_TRUE(test::Action(Window.get(), "SaveGameAction")->isEnabled());
    EXPECT_TRUE(test::Action(Window.get(), "BestTimesAction")->isEnabled());

    // ShowScreen takes a zero-based index, so screen 1 ticks Screen2Action.
    game.ShowScreen(1);
    EXPECT_TRUE(test::Action(Window.get(), "Screen2Action")->isChecked());
    EXPECT_TRUE(test::Action(Window.get(), "Screen2Action")->isChecked());

    // The clock's panel follows the timer; a failed start disables the commands again.
    SavedGame played = game.Capture();
    // 125 seconds is 00:02:05. The prefix check below accepts 00:02:05 through 00:02:09, which
    // leaves room for the clock to tick during the wait.
    played.ElapsedSeconds = 125;
    ASSERT_TRUE(game.Restore(played, "played"));
    // The panel follows the timer rather than the restore call, so the test polls until it leaves
    // zero.
    ASSERT_TRUE(WaitFor([&] {
        return test::Child<QLabel>(Window.get(), "ElapsedPanel")->text() != "Elapsed time: 00:00:00";
    }));
    EXPECT_TRUE(
        test::Child<QLabel>(Window.get(), "ElapsedPanel")->text().startsWith("Elapsed time: 00:02:0"));
    // The failed start raises a modal error box. This handler closes it, and answered turns true
    // once the handler has run.
    auto answered = WhenModal([](QWidget* box) { box->close(); });
    EXPECT_FALSE(game.StartGame((Dir / "missing.bmp").string()));
    EXPECT_TRUE(*answered);
    EXPECT_FALSE(test::Action(Window.get(), "SaveGameAction")->isEnabled());
    // After a failed start the picture panel holds a single space, not an empty text.
    EXPECT_EQ(test::Child<QLabel>(Window.get(), "PicturePanel")->text(), " ");
}

TEST_F(WindowsTest, ThumbnailShowsHalfThePictureAtTheBottomRightAndFollowsTheGame) {
    // 501 by 301 gives a 250 by 150 thumbnail: each side is halved and the odd pixel is dropped.
    // Later, 401 by 201 gives 200 by 100 the same way.
    ASSERT_TRUE(Window->StartGame(Picture(501, 301, "a.bmp")));
    test::Action(Window.get(), "ShowThumbnailAction")->trigger();
    ASSERT_NE(Thumbnail(), nullptr);
    EXPECT_TRUE(test::Action(Window.get(), "ShowThumbnailAction")->isChecked());
    EXPECT_TRUE(test::Action(Window.get(), "ShowThumbnailAction")->isChecked());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Thumbnail()));
    EXPECT_EQ(Thumbnail()->windowTitle(), "Thumbnail");
    EXPECT_EQ(Thumbnail()->size(), QSize(250, 150));
    // availableGeometry leaves out the desktop's panels. The thumbnail's frame must end one pixel
    // inside the right and bottom edges of that area.
    const QRect work = Window->screen()->availableGeometry();
    EXPECT_EQ(Thumbnail()->frameGeometry().right(), work.right() - 1);
    EXPECT_EQ(Thumbnail()->frameGeometry().bottom(), work.bottom() - 1);
    // Showing the thumbnail must leave the main window active, so keys keep going to the game.
    EXPECT_EQ(QApplication::activeWindow(), Window.get()) << "the thumbnail took the keyboard";

    // It paints the clean picture, rows and columns dropped as the game zooms.
    const mosvik::Picture& shown = *Window->CurrentGame().ThumbnailPicture();
    EXPECT_EQ(Thumbnail()->DisplayedPicture(), &shown);
    // The expected image is built by stretching the shown picture to 250 by 150 with the same
    // raster routine. The two corners and one inner point are then compared.
    mosvik::Picture expected(250, 150);
    StretchColorOnColor(shown, expected);
    const QImage painted = Thumbnail()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    for (const QPoint at : {QPoint(0, 0), QPoint(249, 149), QPoint(123, 77)}) {
        // Each row holds three bytes per pixel, at offset 3 times x. qRgb takes those bytes in
        // reverse order.
        const std::uint8_t* bgr = expected.Row(at.y()) + 3 * at.x();
        EXPECT_EQ(painted.pixel(at), qRgb(bgr[2], bgr[1], bgr[0])) << at.x() << "," << at.y();
    }

    // A new picture resizes and re-places it.
    const std::filesystem::path saved = Dir / "a.mzk";
    // The game is saved while the 501 by 301 picture is in play, so loading it at the end brings
    // the thumbnail back to 250 by 150.
    ASSERT_TRUE(SaveGameAs(Window->CurrentGame(), saved, *Window, Window->ProgramSettings));
    ASSERT_TRUE(Window->StartGame(Picture(401, 201, "b.bmp")));
    EXPECT_EQ(Thumbnail()->size(), QSize(200, 100));
    EXPECT_EQ(Thumbnail()->DisplayedPicture(), Window->CurrentGame().ThumbnailPicture());
    EXPECT_EQ(Thumbnail()->frameGeometry().right(), work.right() - 1);

    // A picture that cannot be opened leaves it white, never showing the freed picture.
    auto answered = WhenModal([](QWidget* box) { box->close(); });
    EXPECT_FALSE(Window->StartGame((Dir / "missing.bmp").string()));
    EXPECT_TRUE(*answered);
    EXPECT_EQ(Thumbnail()->DisplayedPicture(), nullptr);
    EXPECT_EQ(Thumbnail()->grab().toImage().pixel(10, 10), qRgb(255, 255, 255));

    // A loaded game hands it the game's picture.
    ASSERT_TRUE(Window->LoadGameFile(QString::fromStdString(saved.string())));
    EXPECT_EQ(Thumbnail()->DisplayedPicture(), Window->CurrentGame().ThumbnailPicture());
    EXPECT_EQ(Thumbnail()->size(), QSize(250, 150));
}

TEST_F(WindowsTest, ThumbnailCloseBoxUnticksTheCommandAndTheCommandOpensAFreshOne) {
    test::Action(Window.get(), "ShowThumbnailAction")->trigger();
    // The QPointer follows the first window until it is destroyed. Thumbnail() turns null as soon
    // as close() returns, but the object itself may go only later through the event loop.
    QPointer<ThumbnailWindow> first = Thumbnail();
    ASSERT_TRUE(first);
    // Without a picture it is white.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(first.data()));
    EXPECT_EQ(first->grab().toImage().pixel(5, 5), qRgb(255, 255, 255));

    first->close();
    EXPECT_EQ(Thumbnail(), nullptr);
    EXPECT_FALSE(test::Action(Window.get(), "ShowThumbnailAction")->isChecked());
    EXPECT_FALSE(test::Action(Window.get(), "ShowThumbnailAction")->isChecked());
    // WaitFor keeps the event loop running until the closed window has really been deleted.
    ASSERT_TRUE(WaitFor([&] { return first.isNull(); })) << "the closed window was never destroyed";

    // Triggering again must make a new window, not bring back the closed one, which the QPointer
    // already shows as gone.
    test::Action(Window.get(), "ShowThumbnailAction")->trigger();
    ASSERT_NE(Thumbnail(), nullptr);
    EXPECT_TRUE(test::Action(Window.get(), "ShowThumbnailAction")->isChecked());
    EXPECT_TRUE(test::Action(Window.get(), "ShowThumbnailAction")->isChecked());
    // The command closes it too.
    test::Action(Window.get(), "ShowThumbnailAction")->trigger();
    EXPECT_EQ(Thumbnail(), nullptr);
    EXPECT_FALSE(test::Action(Window.get(), "ShowThumbnailAction")->isChecked());
    EXPECT_FALSE(test::Action(Window.get(), "ShowThumbnailAction")->isChecked());
}

// Clicks a link of a modal About box, checks what it opened and that the box stayed, then closes it.
TEST_F(WindowsTest, EachAboutIsAFreshBoxWhoseLinksOpenTheirAddressesAndLeaveItOpen) {
    // Link points at one member of AboutBox, so the same handler can click a different link in
    // each case.
    struct Case {
        LinkLabel* AboutBox::*Link;
        const char* Address;
    };
    const Case cases[] = {{&AboutBox::MakerLink, MakerHomePageUrl},
                          {&AboutBox::PictureCredit1, PictureCreditsUrl},
                          {&AboutBox::MusicCredit, MusicCreditsUrl}};
    QPointer<AboutBox> previous;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Address);
        Opened.clear();
        QPointer<AboutBox> box;
        bool stayedOpen = false;
        // The handler runs when a modal appears. It presses and releases the mouse at the link's
        // centre, records whether the box is still visible, then clicks OK.
        auto done = WhenModal([&](QWidget* modal) {
            box = qobject_cast<AboutBox*>(modal);
            // A modal that is not an About box is closed and the handler returns. The comma
            // expression lets the return statement yield void.
            if (!box) return modal->close(), void();
            LinkLabel* link = box.data()->*c.Link;
            const QPoint middle = link->rect().center();
            SendMouse(link, QEvent::MouseButtonPress, middle, Qt::LeftButton);
            SendMouse(link, QEvent::MouseButtonRelease, middle, Qt::NoButton);
            stayedOpen = box->isVisible();
            QTest::mouseClick(box->OkButton, Qt::LeftButton);
        });
        test::Action(Window.get(), "AboutAction")->trigger();
        ASSERT_TRUE(*done);
        EXPECT_TRUE(stayedOpen);
        EXPECT_EQ(Opened, QStringList{QString::fromUtf8(c.Address)});
        // By the time trigger returns, the box must already be destroyed. previous being null too
        // shows the earlier box did not survive to be reused.
        EXPECT_TRUE(box.isNull()) << "the box outlived its command";
        EXPECT_TRUE(previous.isNull());
        previous = box;
    }
}

TEST(AboutTest, PlayerBoxSaysWhatTheFullProgramOffersAndLinksToIt) {
    EnsureApplication();
    QStringList opened;
    // The Player edition is built directly, with its own opener. This edition must not create the
    // second picture credit.
    AboutBox box(nullptr, AboutBox::Edition::Player, [&](const QUrl& url) { opened << url.toString(); });
    EXPECT_EQ(box.windowTitle(), "About");
    EXPECT_EQ(box.Title->text(), "Mosvik Lite Edition");
    EXPECT_TRUE(box.Title->font().bold());
    EXPECT_GE(box.height(), 361);
    EXPECT_EQ(box.PictureCredit2, nullptr);
    QStringList texts;
    // All label texts are gathered first, so each expected line may sit in any label of the box.
    for (const QLabel* label : box.findChildren<QLabel*>())
        texts << label->text();
    for (const char* line : {"Version 5.0", "The full version of Mosvik 5.0 allows you to:",
                             "* Record best times ever played.", "* and many more...."})
        EXPECT_TRUE(texts.contains(QString::fromUtf8(line))) << line;
    box.show();
    const QPoint middle = box.FullVersionLink->rect().center();
    SendMouse(box.FullVersionLink, QEvent::MouseButtonPress, middle, Qt::LeftButton);
    SendMouse(box.FullVersionLink, QEvent::MouseButtonRelease, middle, Qt::NoButton);
    EXPECT_EQ(opened, QStringList{QString::fromUtf8(ProductPageUrl)});
    EXPECT_TRUE(box.isVisible());
}

TEST_F(WindowsTest, HelpOpensOnItsContentsAndHandsOtherAddressesToTheDesktop) {
    // Writes two local pages. The index links to keys.html and to an outside https address.
    const auto write = [&](const char* name, const char* html) { std::ofstream(Dir / name) << html; };
    write("index.html",
          "<html><body><a href='keys.html'>Keys</a> <a href='https://example.org/x'>web</a></body></html>");
    write("keys.html", "<html><body>F2 starts a new game.</body></html>");
    // HelpFolder is set before the command, which must open index.html from it as a local file
    // URL.
    Window->HelpFolder = Dir.Path();
    test::Action(Window.get(), "HelpContentsAction")->trigger();
    ASSERT_NE(Window->findChild<HelpWindow*>(), nullptr);
    EXPECT_TRUE(Window->findChild<HelpWindow*>()->isVisible());
    QTextBrowser* browser = Window->findChild<HelpWindow*>()->Browser;
    const QUrl contents = QUrl::fromLocalFile(QString::fromStdString((Dir / "index.html").string()));
    EXPECT_EQ(browser->source(), contents);

    // Emitting anchorClicked stands in for a click. A relative address loads inside the browser,
    // while the outside address goes to OpenUrl and the keys page stays shown.
    emit browser->anchorClicked(QUrl(QStringLiteral("keys.html")));
    EXPECT_TRUE(browser->toPlainText().contains("F2 starts a new game."));
    emit browser->anchorClicked(QUrl(QStringLiteral("https://example.org/x")));
    EXPECT_EQ(Opened, QStringList{"https://example.org/x"});
    EXPECT_TRUE(browser->toPlainText().contains("F2 starts a new game.")) << "the web page replaced the help";

    // The command again brings the same window back to its contents.
    HelpWindow* open = Window->findChild<HelpWindow*>();
    test::Action(Window.get(), "HelpContentsAction")->trigger();
    EXPECT_EQ(Window->findChild<HelpWindow*>(), open);
    EXPECT_EQ(browser->source(), contents);
}

TEST_F(WindowsTest, HelpWithoutItsFilesShowsNothingAndWebCommandsOnlyHandOverAddresses) {
    ASSERT_TRUE(Window->StartGame(Picture(300, 200, "p.bmp")));
    Window->HelpFolder = Dir.Path() / "no-help-here";
    // The top-level windows are counted before the command, so any new window or box it creates
    // shows up as a difference.
    const int windows = int(QApplication::topLevelWidgets().size());
    test::Action(Window.get(), "HelpContentsAction")->trigger();
    // Any deferred window would be created here, before the checks that there is none.
    QCoreApplication::processEvents();
    EXPECT_EQ(Window->findChild<HelpWindow*>(), nullptr);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_EQ(int(QApplication::topLevelWidgets().size()), windows);
    // The missing help must not end or disturb the puzzle in play.
    EXPECT_TRUE(Window->CurrentGame().PuzzleInPlay());

    // Each web command only hands its address to OpenUrl, in this order, and opens no window of
    // its own.
    test::Action(Window.get(), "CorvaneHomePageAction")->trigger();
    test::Action(Window.get(), "MosvikHomePageAction")->trigger();
    test::Action(Window.get(), "FreePicturesAction")->trigger();
    EXPECT_EQ(Opened, (QStringList{QString::fromUtf8(MakerHomePageUrl), QString::fromUtf8(ProductPageUrl),
                                   QString::fromUtf8(FreePicturesPageUrl)}));
}

// Drops a file on the play area as a file manager would.
TEST_F(WindowsTest, DroppedPictureOrSavedGameOpensAfterTheSaveQuestion) {
    ASSERT_TRUE(Window->StartGame(Picture(300, 200, "first.bmp")));
    const std::filesystem::path saved = Dir / "first.mzk";
    // Saving gives a game file to drop in the third case.
    ASSERT_TRUE(SaveGameAs(Window->CurrentGame(), saved, *Window, Window->ProgramSettings));
    const std::string second = Picture(400, 300, "second.bmp");

    struct Case {
        const char* Name;
        std::filesystem::path File;
        QMessageBox::StandardButton Answer;
        std::string Picture; // the game's picture afterwards
    };
    // The cases run in order and depend on it. Cancel keeps first.bmp; No opens second.bmp; the
    // saved game then brings first.bmp back.
    const Case cases[] = {
        {"picture, cancelled", second, QMessageBox::Cancel, (Dir / "first.bmp").string()},
        {"picture", second, QMessageBox::No, second},
        {"saved game", saved, QMessageBox::No, (Dir / "first.bmp").string()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // Something to lose, or there is no question.
        test::Action(Window.get(), "ArrangeInGridAction")->trigger();
        QString asked;
        auto answered = WhenModal([&](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            if (!box) return modal->close(), void();
            asked = box->text();
            box->button(c.Answer)->click();
        });
        test::DropFile(Window->PlayArea(), c.File);
        // The drop may be handled after DropFile returns, so the test waits for the question to be
        // answered.
        ASSERT_TRUE(WaitFor([&] { return *answered; }));
        EXPECT_EQ(asked, "Do you want to save the game?");
        // The file is opened only after the answer, so pending events run before the picture is
        // compared.
        QCoreApplication::processEvents();
        EXPECT_EQ(Window->CurrentGame().ImageFileName(), c.Picture);
        EXPECT_TRUE(Window->CurrentGame().PuzzleInPlay());
    }
    // After the last case, the game's file is the dropped save.
    EXPECT_EQ(Window->CurrentGame().GameFileName(), saved.string());
}

// A big picture is decoded on a thread of its own: meanwhile the window's timers run, it repaints
// and shows the busy cursor, and neither the mouse, the keyboard nor a close request reaches it.
TEST_F(WindowsTest, TheWindowStaysResponsiveWhileABigPictureLoads) {
    const auto path = Dir / "big.png";
    // The picture is large enough to decode on the worker thread and to be zoomed out. The game
    // ends up 1200 pixels wide.
    test::WriteFlatPng(path, 6000, 6000, test::PngLayout::Grey8, 0xFF808080);
    Window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(Window.get()));
    // The predicate makes only the zoom-out notice get accepted here, so the nested box opened in
    // the timer is left to its own keys.
    auto zoomedOut =
        WhenModal([](QWidget* box) { static_cast<QMessageBox*>(box)->accept(); },
                  [](QWidget* modal) {
                      auto* box = qobject_cast<QMessageBox*>(modal);
                      return box && box->text() == "The image will be zoomed out because it is too large.";
                  });

    struct Seen {
        int Ticks = 0;
        int Paints = 0;
        int Presses = 0;
        bool BusyCursor = false;
        bool Closed = false;
        int Commands = 0;
        bool BoxAnswered = false;
    } seen;
    // What reaches the play area while the picture is read.
    struct Watch : QObject {
        Seen& What;
        GameWindow& Watched;
        Watch(Seen& what, GameWindow& window) : What(what), Watched(window) {}
        bool eventFilter(QObject*, QEvent* event) override {
            if (!Watched.PictureSource().Waiting()) return false;
            if (event->type() == QEvent::Paint) ++What.Paints;
            if (event->type() == QEvent::MouseButtonPress) ++What.Presses;
            return false;
        }
    } watch(seen, *Window);
    Window->PlayArea()->installEventFilter(&watch);
    // Counting triggers on these two commands shows whether Ctrl+F2 or Ctrl+O reached the window
    // during the load. Afterwards one Ctrl+F2 must count exactly once.
    for (QAction* command :
         {test::Action(Window.get(), "Screen2Action"), test::Action(Window.get(), "OpenPictureAction")})
        QObject::connect(command, &QAction::triggered, Window.get(), [&] { ++seen.Commands; });

    // The first tick during the load does all the probes. Later ticks only raise Ticks, and more
    // than one tick shows the timer kept running.
    QTimer timer;
    timer.setInterval(1);
    QObject::connect(&timer, &QTimer::timeout, Window.get(), [&] {
        if (!Window->PictureSource().Waiting()) return;
        if (++seen.Ticks > 1) return;
        const QCursor* cursor = QGuiApplication::overrideCursor();
        seen.BusyCursor = cursor && cursor->shape() == Qt::WaitCursor;
        Window->PlayArea()->update();
        SendMouse(Window->PlayArea(), QEvent::MouseButtonPress, QPoint(40, 40), Qt::LeftButton);
        SendMouse(Window->PlayArea(), QEvent::MouseButtonRelease, QPoint(40, 40), Qt::NoButton);
        QTest::keyClick(Window.get(), Qt::Key_F2, Qt::ControlModifier);
        QTest::keyClick(Window.get(), Qt::Key_O, Qt::ControlModifier);
        // The close request must be refused, so close() returns false.
        seen.Closed = Window->close();
        // A box a timer opens meanwhile (an error of the music, say) takes the keyboard as usual.
        QMessageBox box(QMessageBox::Warning, "Mosvik", "Meanwhile", QMessageBox::Ok, Window.get());
        QTimer::singleShot(50, &box, [&] { QTest::keyClick(&box, Qt::Key_Escape); });
        QTimer::singleShot(5000, &box, [&] { box.done(-1); });
        seen.BoxAnswered = box.exec() != -1;
    });
    timer.start();
    // StartGame returns only after the picture is loaded, while events and timers keep running in
    // the meantime.
    EXPECT_TRUE(Window->StartGame(path.string()));
    timer.stop();
    Window->PlayArea()->removeEventFilter(&watch);

    EXPECT_TRUE(*zoomedOut);
    EXPECT_GT(seen.Ticks, 1);
    EXPECT_GT(seen.Paints, 0);
    EXPECT_TRUE(seen.BusyCursor);
    EXPECT_EQ(seen.Presses, 0);
    EXPECT_EQ(seen.Commands, 0);
    EXPECT_FALSE(seen.Closed);
    EXPECT_TRUE(seen.BoxAnswered);
    EXPECT_TRUE(Window->isVisible());
    // No screen change made during the load reached the game.
    EXPECT_EQ(Window->CurrentGame().CurrentScreen(), 0);
    EXPECT_EQ(Window->CurrentGame().PictureWidth(), 1200);
    EXPECT_EQ(Window->CurrentGame().ThumbnailPicture()->PixelRgb(0, 0), 0x808080u);
    // Once loaded, the window takes commands again.
    Window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(Window.get()));
    // Once the load is over, commands arrive again.
    QTest::keyClick(Window.get(), Qt::Key_F2, Qt::ControlModifier);
    EXPECT_EQ(seen.Commands, 1);
}

// The open dialogs start where the player's files are, never in the program's folder.
TEST_F(WindowsTest, OpenAndSaveDialogsStartInTheLastFilesFolder) {
    test::TempDir games;
    const std::string picture = Picture(300, 200, "p.bmp");
    // Triggers the command, notes the folder any file dialog starts in, closes whatever modal
    // appears, and returns that folder. It is empty when no file dialog came.
    const auto startFolder = [&](QAction* command) {
        QString folder;
        auto answered = WhenModal([&](QWidget* modal) {
            if (auto* dialog = qobject_cast<QFileDialog*>(modal)) folder = dialog->directory().absolutePath();
            modal->close();
        });
        command->trigger();
        EXPECT_TRUE(*answered);
        return folder.toStdString();
    };
    EXPECT_NE(startFolder(test::Action(Window.get(), "OpenPictureAction")), Window->ProgramFolder.string());
    EXPECT_NE(startFolder(test::Action(Window.get(), "LoadGameAction")), Window->ProgramFolder.string());

    // With a game in play the commands ask first; No lets them go on to their dialogs.
    const auto startFolderAfterNo = [&](QAction* command) {
        test::Action(Window.get(), "ArrangeInGridAction")->trigger();
        QString folder;
        bool asked = false;
        // answered stays empty until the question's handler has run, hence the check for both
        // presence and truth.
        std::shared_ptr<bool> answered;
        WhenModal([&](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            ASSERT_NE(box, nullptr);
            asked = true;
            answered = WhenModal([&](QWidget* dialog) {
                if (auto* files = qobject_cast<QFileDialog*>(dialog))
                    folder = files->directory().absolutePath();
                dialog->close();
            });
            box->button(QMessageBox::No)->click();
        });
        command->trigger();
        EXPECT_TRUE(asked);
        EXPECT_TRUE(answered && *answered);
        return folder.toStdString();
    };
    ASSERT_TRUE(Window->StartGame(picture));
    // After a picture from Dir is started, opening a picture starts in Dir.
    EXPECT_EQ(startFolderAfterNo(test::Action(Window.get(), "OpenPictureAction")), Dir.Path().string());
    ASSERT_TRUE(SaveGameAs(Window->CurrentGame(), games / "g.mzk", *Window, Window->ProgramSettings));
    // Clearing the game's file name makes the load dialog fall back on the folder of the last
    // saved game, which is games.
    Window->CurrentGame().SetGameFileName(std::nullopt);
    EXPECT_EQ(startFolderAfterNo(test::Action(Window.get(), "LoadGameAction")), games.Path().string())
        << "the last game's folder";
    // With no file name, Save asks where to save and starts in that same folder.
    EXPECT_EQ(startFolder(test::Action(Window.get(), "SaveGameAction")), games.Path().string());
}

} // namespace
} // namespace mosvik
