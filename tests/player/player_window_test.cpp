// The player's window in this process: its menus, the start-up from a player file, New game, the
// thumbnail, the About box, and a puzzle solved with the mouse.

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QMouseEvent>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <gtest/gtest.h>
#include <memory>

#include "game/player_payload.h"
#include "player/player_window.h"
#include "support/test_files.h"
#include "ui/about_box.h"
#include "ui/game_window.h"
#include "ui/gui_test_support.h"
#include "ui/play_area_widget.h"
#include "ui/thumbnail_window.h"

namespace mosvik::player {
namespace {

namespace fs = std::filesystem;
using test::WaitFor;

// Each test holds at most one PlayerWindow in Window. Every 10 ms the Answerer closes whatever
// modal box is open and records it in Shown, so modal calls return and tests can compare what was
// shown.
class PlayerWindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        test::EnsureApplication();
        // Every box and dialog is noted and closed.
        QObject::connect(&Answerer, &QTimer::timeout, [this] {
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal) return;
            // Message boxes are recorded as "title|text", e.g. "Mosvik|Hi Bob"; About boxes by
            // title and title label; anything else by class name.
            if (auto* box = qobject_cast<QMessageBox*>(modal))
                Shown << box->windowTitle() + "|" + box->text();
            else if (auto* about = qobject_cast<AboutBox*>(modal))
                Shown << about->windowTitle() + "|" + about->Title->text();
            else
                Shown << modal->metaObject()->className();
            // Closing lets the modal loop return so the code under test carries on.
            modal->close();
        });
        Answerer.start(10);
    }
    // The window is destroyed first, while the Answerer still runs and the files in Dir still
    // exist.
    void TearDown() override { Window.reset(); }

    // A player file of a 240 x 160 pattern (6 x 4 pieces at level 4) with the given settings.
    fs::path PlayerFile(const PlayerTrailer& settings) {
        // The stub is never run in this process, so any 1000 bytes will do; only the payload built
        // onto it is read.
        test::WriteBytes(Dir / "stub", std::vector<std::uint8_t>(1000, 0x90));
        test::WriteBitmap24(Dir / "small.bmp", test::PatternPicture(240, 160));
        EXPECT_EQ(BuildPlayerFile(Dir / "stub", Dir / "small.bmp", settings, Dir / "friend"),
                  BuildResult::Built);
        return Dir / "friend";
    }
    // Placement 1 is the grid placement, as StartsThePuzzleFromThePayload checks.
    static PlayerTrailer Settings(std::int32_t placement = 1) {
        PlayerTrailer settings;
        settings.Message = "Hi Bob";
        settings.Level = 4;
        settings.Placement = placement;
        settings.ZoomPercent = 100;
        settings.BackgroundColor = 0x204060;
        return settings;
    }
    // Opens the window on a file and waits for the start-up to end.
    void Open(const fs::path& file) {
        // Replaces any earlier window, which is destroyed here.
        Window = std::make_unique<PlayerWindow>(file);
        bool started = false;
        QObject watching; // the connection ends with it
        // Connected before show so the signal cannot be missed; the lambda writes a local
        // variable, so its connection must not outlive this call.
        QObject::connect(Window.get(), &PlayerWindow::Started, &watching, [&] { started = true; });
        Window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Window.get()));
        ASSERT_TRUE(WaitFor([&] { return started; }));
    }
    void Mouse(QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons held) {
        QWidget* area = Window->PlayArea();
        // Sent straight to the play area and handled before sendEvent returns; the global position
        // is mapped from the area.
        QMouseEvent event(type, QPointF(at), QPointF(area->mapToGlobal(at)), button, held, Qt::NoModifier);
        QApplication::sendEvent(area, &event);
    }
    static QPoint Centre(const Piece& piece) {
        return {(piece.Bounds.Left + piece.Bounds.Right) / 2, (piece.Bounds.Top + piece.Bounds.Bottom) / 2};
    }
    void DragTo(const Piece& piece, QPoint target) {
        const QPoint grip = Centre(piece);
        // Keeps the grip's offset inside the piece so its top-left corner ends at target: a piece
        // at Left 40, Top 0 with centre (60, 20) dragged to (300, 300) is released at (320, 320).
        const QPoint end = grip + target - QPoint(piece.Bounds.Left, piece.Bounds.Top);
        Mouse(QEvent::MouseButtonPress, grip, Qt::LeftButton, Qt::LeftButton);
        // The ASSERT leaves only DragTo, when the press did not grab this piece.
        ASSERT_EQ(Window->CurrentGame().Surface().GrabbedPiece(), &piece);
        for (int step = 1; step <= 4; ++step)
            Mouse(QEvent::MouseMove, grip + (end - grip) * step / 4, Qt::NoButton, Qt::LeftButton);
        Mouse(QEvent::MouseButtonRelease, end, Qt::LeftButton, Qt::NoButton);
    }
    // Searches every piece; null when none has that column and row.
    const Piece* PieceAt(int column, int row) const {
        for (const auto& p : *Window->CurrentGame().Pieces())
            if (p->Column == column && p->Row == row) return p;
        return nullptr;
    }
    // The knob flags of all pieces in grid order: they differ between two cuts.
    std::vector<bool> Knobs() const {
        std::vector<bool> knobs;
        for (int row = 0; row < Window->CurrentGame().Rows(); ++row)
            for (int column = 0; column < Window->CurrentGame().Columns(); ++column) {
                const Piece* p = PieceAt(column, row);
                // Four flags per piece in row-major order; no null check, so every grid cell must
                // hold a piece.
                knobs.insert(knobs.end(), {p->TopKnob, p->LeftKnob, p->RightKnob, p->BottomKnob});
            }
        return knobs;
    }

    test::TempDir Dir;
    QTimer Answerer;
    QStringList Shown;
    std::unique_ptr<PlayerWindow> Window;
};

TEST_F(PlayerWindowTest, HasOnlyThePlayersCommands) {
    // A missing file leaves the window with its defaults before any payload is read.
    Window = std::make_unique<PlayerWindow>(Dir / "none");
    EXPECT_EQ(Window->windowTitle(), "Mosvik Lite Edition");
    EXPECT_EQ(Window->CurrentGame().BackgroundColor(), 0x808000u);
    EXPECT_EQ(Window->CurrentGame().Placement(), PiecePlacement::Random);
    EXPECT_EQ(Window->CurrentGame().Variant().PanelWidth, 0);
    EXPECT_FALSE(Window->CurrentGame().Variant().HasScreens);
    QStringList menus;
    for (QAction* menu : Window->menuBar()->actions()) {
        QStringList items;
        // Each item is written as its text, its shortcut if it has one, and " [x]" when checkable;
        // separators become "-", e.g. "&New game F2".
        for (QAction* item : menu->menu()->actions())
            items << (item->isSeparator()
                          ? "-"
                          : item->text() +
                                (item->shortcut().isEmpty() ? QString() : " " + item->shortcut().toString()) +
                                (item->isCheckable() ? " [x]" : ""));
        menus << menu->text() + ": " + items.join(", ");
    }
    EXPECT_EQ(menus, (QStringList{"&Game: &New game F2, -, E&xit Ctrl+Q", "&Options: Show &thumbnail [x]",
                                  "&Help: &About"}));
    EXPECT_TRUE(Window->findChildren<QToolBar*>().isEmpty());
    EXPECT_EQ(Window->findChild<QStatusBar*>(), nullptr);
    EXPECT_EQ(Window->centralWidget(), Window->PlayArea());
}

TEST_F(PlayerWindowTest, StartsThePuzzleFromThePayload) {
    Open(PlayerFile(Settings()));
    EXPECT_EQ(Shown, QStringList{"Mosvik|Hi Bob"});
    // Equal minimum and maximum sizes keep the window from being resized.
    EXPECT_EQ(Window->minimumSize(), Window->maximumSize());
    const Game& game = Window->CurrentGame();
    EXPECT_EQ(game.Level(), 4);
    EXPECT_EQ(game.Placement(), PiecePlacement::Grid);
    EXPECT_EQ(game.ZoomPercent(), 100);
    EXPECT_EQ(game.BackgroundColor(), 0x204060u);
    ASSERT_TRUE(game.HasPieces());
    // Every cell of the grid holds exactly one piece.
    EXPECT_EQ(game.Columns() * game.Rows(), int(game.Pieces()->size()));
    EXPECT_TRUE(game.PuzzleInPlay());

    ASSERT_TRUE(Window->Picture());
    const fs::path picture = Window->Picture()->File();
    EXPECT_EQ(game.ImageFileName(), picture.string());
    EXPECT_EQ(picture.filename(), "mosvik.bmp");
    EXPECT_EQ(test::ReadBytes(picture), test::ReadBytes(Dir / "small.bmp"));
    // Exit must delete both the written picture and the folder holding it.
    test::Action(Window.get(), "ExitAction")->trigger();
    EXPECT_FALSE(fs::exists(picture));
    EXPECT_FALSE(fs::exists(picture.parent_path()));
}

TEST_F(PlayerWindowTest, NewGameCutsAgainWithoutAQuestion) {
    Open(PlayerFile(Settings()));
    // Drops the start-up message so only boxes raised by New game are counted.
    Shown.clear();
    const std::vector<bool> first = Knobs();
    const std::string picture = *Window->CurrentGame().ImageFileName();
    // In the middle of a game as well.
    DragTo(*PieceAt(2, 2), QPoint(300, 300));
    test::Action(Window.get(), "NewGameAction")->trigger();
    // 50 ms gives the Answerer several ticks to catch any question box.
    QTest::qWait(50);
    EXPECT_TRUE(Shown.isEmpty());
    EXPECT_EQ(Window->CurrentGame().ImageFileName(), picture);
    EXPECT_EQ(int(Window->CurrentGame().Pieces()->size()),
              Window->CurrentGame().Columns() * Window->CurrentGame().Rows());
    // A fresh cut shows as different knobs, while the picture file stays the same.
    EXPECT_NE(Knobs(), first);
}

TEST_F(PlayerWindowTest, AFileWithoutPayloadLeavesAnEmptyWindow) {
    struct Case {
        const char* Name;
        // Made lazily so each case writes its file only when its turn comes.
        std::function<fs::path()> File;
        QString Box;
    };
    const Case cases[] = {
        {"missing file", [&] { return Dir / "none"; },
         "Mosvik|Cannot read the image. Please contact your vendor."},
        {"cut short",
         [&] {
             const fs::path file = PlayerFile(Settings());
             // One byte less cuts the payload short.
             fs::resize_file(file, fs::file_size(file) - 1);
             return file;
         },
         "Mosvik|Cannot read the image because the exe file could be corrupted."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Shown.clear();
        Open(c.File());
        EXPECT_EQ(Shown, QStringList{c.Box});
        EXPECT_FALSE(Window->CurrentGame().HasPicture());
        EXPECT_EQ(Window->CurrentGame().BackgroundColor(), 0x808000u);
        EXPECT_EQ(Window->Picture(), nullptr);
        // New game on a window without a picture must raise no further box and make no pieces.
        test::Action(Window.get(), "NewGameAction")->trigger();
        QTest::qWait(50);
        EXPECT_EQ(Shown, QStringList{c.Box});
        EXPECT_FALSE(Window->CurrentGame().HasPieces());
    }
}

TEST_F(PlayerWindowTest, ThumbnailAndAboutBox) {
    Open(PlayerFile(Settings()));
    // Each trigger toggles the thumbnail; turning it off destroys it, leaving a null pointer.
    test::Action(Window.get(), "ShowThumbnailAction")->trigger();
    ASSERT_NE(Window->Thumbnail(), nullptr);
    EXPECT_TRUE(test::Action(Window.get(), "ShowThumbnailAction")->isChecked());
    EXPECT_EQ(Window->Thumbnail()->DisplayedPicture(), Window->CurrentGame().ThumbnailPicture());
    test::Action(Window.get(), "ShowThumbnailAction")->trigger();
    EXPECT_EQ(Window->Thumbnail(), nullptr);
    EXPECT_FALSE(test::Action(Window.get(), "ShowThumbnailAction")->isChecked());

    Shown.clear();
    test::Action(Window.get(), "AboutAction")->trigger();
    // The About box is recorded by its window title and its title label.
    EXPECT_EQ(Shown, QStringList{"About|Mosvik Lite Edition"});
}

TEST_F(PlayerWindowTest, SolvingThePuzzleCongratulatesOnce) {
    // Laid out in a grid, no piece hides another.
    Open(PlayerFile(Settings(1)));
    Shown.clear();
    // The right button does nothing.
    const Piece* anchor = PieceAt(0, 0);
    ASSERT_NE(anchor, nullptr);
    const Rect before = anchor->Bounds;
    // A right press and release must neither grab the piece nor move it.
    Mouse(QEvent::MouseButtonPress, Centre(*anchor), Qt::RightButton, Qt::RightButton);
    Mouse(QEvent::MouseButtonRelease, Centre(*anchor), Qt::RightButton, Qt::NoButton);
    EXPECT_EQ(Window->CurrentGame().Surface().GrabbedPiece(), nullptr);
    EXPECT_EQ(anchor->Bounds, before);

    // Below the grid's rows, with room for the whole picture.
    DragTo(*anchor, QPoint(200, 300));
    // Neighbouring pieces overlap by the knob size, so their top-left corners lie step apart.
    const int step = Window->CurrentGame().PieceSize() - Window->CurrentGame().KnobSize();
    for (int row = 0; row < Window->CurrentGame().Rows(); ++row)
        for (int column = 0; column < Window->CurrentGame().Columns(); ++column) {
            if (row == 0 && column == 0) continue;
            const Piece* piece = PieceAt(column, row);
            // Each target misses its place by 2 pixels to the right and 1 up, e.g. column 2, row 1
            // aims at anchor Left + 2 * step + 2 and anchor Top + step - 1.
            DragTo(*piece,
                   QPoint(anchor->Bounds.Left + column * step + 2, anchor->Bounds.Top + row * step - 1));
            // The exact Left shows the drop snapped the piece into its place.
            ASSERT_EQ(piece->Bounds.Left, anchor->Bounds.Left + column * step) << column << "," << row;
        }
    // The congratulation comes after the last drop, so the test waits for it.
    ASSERT_TRUE(WaitFor([&] { return !Shown.isEmpty(); }));
    EXPECT_EQ(Shown, QStringList{"Mosvik|Congratulations. You've solved the puzzle."});
    EXPECT_FALSE(Window->CurrentGame().PuzzleInPlay());
    // A drag after solving must not congratulate again.
    DragTo(*anchor, QPoint(220, 310));
    QTest::qWait(50);
    EXPECT_EQ(Shown.size(), 1);
}

} // namespace
} // namespace mosvik::player
