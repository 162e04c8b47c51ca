// The clock of the real main window while its own dialogs are open: the time stands, and the status
// bar, a saved game and the recovery file agree on the seconds it stands at; nothing jumps once the
// dialog has closed. The window reads a scripted tick source, so a dialog "open for 15 s" takes no
// time at all.

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <set>

#include "game/best_times.h"
#include "game/saved_game.h"
#include "mosvik/best_times_dialog.h"
#include "mosvik/main_window.h"
#include "mosvik/recovery_keeper.h"
#include "support/test_files.h"
#include "ui/gui_test_support.h"
#include "ui/music/fake_synthesiser.h"
#include "ui/play_area_widget.h"

namespace mosvik {
namespace {

using test::WaitFor;
using test::WhenModal;

class ClockWindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        test::EnsureApplication();
        Picture = (Dir / "harbour.jpg").string();
        test::WriteJpeg(Picture, test::PatternPicture(480, 360));
        Window =
            std::make_unique<MainWindow>(QStringList(), nullptr, std::make_unique<test::FakeSynthesiser>());
        Window->UseTicks([this] { return Now; });
        Window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Window.get()));
    }
    std::string Shown() const {
        return test::Child<QLabel>(Window.get(), "ElapsedPanel")->text().toStdString();
    }
    // Gives the window back its activation (a dialog or the progress window may have it still).
    void Activate() {
        Window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(Window.get()));
        QCoreApplication::processEvents();
    }
    std::uint32_t SavedSeconds(const char* name) {
        const auto path = Dir / name;
        EXPECT_TRUE(SaveGameAs(Window->CurrentGame(), path, *Window, Window->ProgramSettings));
        return ReadSavedGame(path).Game.ElapsedSeconds;
    }

    test::TempDir Dir;
    std::string Picture;
    std::uint32_t Now = 0xFFFF0000u; // the tick counter wraps during each case
    std::unique_ptr<MainWindow> Window;
};

TEST_F(ClockWindowTest, ADialogOfTheGamePausesTheClockAndEveryReaderAgrees) {
    struct Case {
        const char* Name;
        // Runs the command that opens the dialog; the dialog itself is answered by Close.
        std::function<void(MainWindow&)> Open;
        std::function<bool(QWidget*)> IsTheDialog;
        std::function<void(QWidget*, const test::TempDir&)> Close;
    };
    const Case cases[] = {
        {"the Save dialog", [](MainWindow& f) { test::Action(&f, "SaveGameAction")->trigger(); },
         [](QWidget* w) { return qobject_cast<QFileDialog*>(w) != nullptr; },
         [](QWidget* w, const test::TempDir& dir) {
             auto* dialog = static_cast<QFileDialog*>(w);
             // While the name box has the focus, selectFile leaves its text alone.
             if (QWidget* focused = QApplication::focusWidget()) focused->clearFocus();
             dialog->selectFile(QString::fromStdString((dir / "by-dialog.mzk").string()));
             static_cast<QDialog*>(dialog)->accept();
         }},
        {"the best-times dialog", [](MainWindow& f) { test::Action(&f, "BestTimesAction")->trigger(); },
         [](QWidget* w) { return qobject_cast<BestTimesDialog*>(w) != nullptr; },
         [](QWidget* w, const test::TempDir&) { static_cast<QDialog*>(w)->reject(); }},
        {"the save question", [](MainWindow& f) { test::Action(&f, "NewGameAction")->trigger(); },
         [](QWidget* w) { return qobject_cast<QMessageBox*>(w) != nullptr; },
         [](QWidget* w, const test::TempDir&) {
             static_cast<QMessageBox*>(w)->button(QMessageBox::Cancel)->click();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        ASSERT_TRUE(Window->StartGame(Picture));
        Activate();
        // Pieces moved: the save question comes, and the recovery file keeps the game.
        test::Action(Window.get(), "ArrangeInGridAction")->trigger();
        ASSERT_TRUE(Window->CurrentGame().HasUnsavedChanges());
        Now += 143'400;
        ASSERT_TRUE(WaitFor([&] { return Shown() == "Elapsed time: 00:02:23"; })) << Shown();
        // The next second passes just before the dialog opens, before the timer could show it.
        Now += 700;

        bool pausedWhileOpen = false;
        std::string shownWhileOpen;
        std::uint32_t capturedWhileOpen = 0;
        const auto answered = WhenModal(
            [&](QWidget* dialog) {
                pausedWhileOpen = Window->CurrentGame().Clock().IsPaused();
                Now += 15'000;
                QTest::qWait(600); // two steps of the window's timer
                shownWhileOpen = Shown();
                capturedWhileOpen = Window->CurrentGame().Capture().ElapsedSeconds;
                c.Close(dialog, Dir);
            },
            c.IsTheDialog);
        c.Open(*Window);
        ASSERT_TRUE(WaitFor([&] { return *answered; }));
        EXPECT_TRUE(pausedWhileOpen);
        EXPECT_EQ(shownWhileOpen, "Elapsed time: 00:02:24");
        EXPECT_EQ(capturedWhileOpen, 144u);

        // Right after the dialog, whatever the window system did with the activation meanwhile.
        EXPECT_EQ(Shown(), "Elapsed time: 00:02:24");
        if (std::string(c.Name) == "the Save dialog") {
            EXPECT_EQ(ReadSavedGame(Dir / "by-dialog.mzk").Game.ElapsedSeconds, 144u);
        } else {
            ASSERT_TRUE(Window->CurrentGame().HasUnsavedChanges());
            Window->KeepGameNow();
            ASSERT_NE(Window->Recovery(), nullptr);
            EXPECT_EQ(ReadSavedGame(Window->Recovery()->File()).Game.ElapsedSeconds, 144u);
        }
        EXPECT_EQ(SavedSeconds("after.mzk"), 144u);

        // Back in the window the clock runs on from there: no second is lost, none added.
        Activate();
        EXPECT_EQ(Shown(), "Elapsed time: 00:02:24");
        std::set<std::string> seen;
        Now += 2'000;
        EXPECT_TRUE(WaitFor([&] {
            seen.insert(Shown());
            return Shown() == "Elapsed time: 00:02:26";
        })) << Shown();
        EXPECT_EQ(seen, (std::set<std::string>{"Elapsed time: 00:02:24", "Elapsed time: 00:02:26"}));
        EXPECT_EQ(SavedSeconds("later.mzk"), 146u);
    }
}

// The name box after a solved puzzle: the clock stopped at the drop, and the best time, the status
// bar and a save all hold the same seconds however long the box stays open.
TEST_F(ClockWindowTest, ABestTimeIsTheTimeShownWhenThePuzzleWasSolved) {
    ASSERT_TRUE(Window->StartGame(Picture));
    Activate();
    SavedGame layout = Window->CurrentGame().Capture();
    const int step = Window->CurrentGame().PieceSize() - Window->CurrentGame().KnobSize();
    for (SavedPiece& p : layout.Pieces) {
        p.Left = std::int16_t(10 + p.Column * step);
        p.Top = std::int16_t(10 + p.Row * step);
        p.Group = 1;
    }
    // One piece apart from the rest: dropping it home solves the puzzle.
    layout.Pieces.back().Group = 2;
    layout.Pieces.back().Left = std::int16_t(layout.Pieces.back().Left + 3);
    layout.ElapsedSeconds = 59;
    ASSERT_TRUE(Window->CurrentGame().Restore(layout, "nearly.mzk"));
    Activate();
    Window->ScoresFolder = Dir.Path();
    Now += 900;

    std::string shownWhileAsked;
    const auto named = WhenModal([&](QWidget* box) {
        Now += 20'000;
        QTest::qWait(600);
        shownWhileAsked = Shown();
        auto* input = qobject_cast<QInputDialog*>(box);
        ASSERT_NE(input, nullptr);
        input->setTextValue(QStringLiteral("Ann"));
        input->accept();
        // The table that follows.
        WhenModal([](QWidget* table) { static_cast<QDialog*>(table)->reject(); },
                  [](QWidget* w) { return qobject_cast<BestTimesDialog*>(w) != nullptr; });
    });
    const SavedPiece& last = layout.Pieces.back();
    const Piece* piece = nullptr;
    for (const auto& p : *Window->CurrentGame().Pieces())
        if (p->Column == last.Column && p->Row == last.Row) piece = p;
    ASSERT_NE(piece, nullptr);
    const QPoint grip(piece->Bounds.Left + Window->CurrentGame().PieceSize() / 2,
                      piece->Bounds.Top + Window->CurrentGame().PieceSize() / 2);
    test::SendMouse(Window->PlayArea(), QEvent::MouseButtonPress, grip, Qt::LeftButton);
    test::SendMouse(Window->PlayArea(), QEvent::MouseMove, grip - QPoint(3, 0), Qt::LeftButton);
    test::SendMouse(Window->PlayArea(), QEvent::MouseButtonRelease, grip - QPoint(3, 0), Qt::NoButton);
    ASSERT_TRUE(WaitFor([&] { return *named; }));
    ASSERT_FALSE(Window->CurrentGame().PuzzleInPlay());
    EXPECT_EQ(shownWhileAsked, "Elapsed time: 00:00:59");
    EXPECT_EQ(Shown(), "Elapsed time: 00:00:59");
    BestTimesTable table;
    table.SetTable(Window->ScoresFolder, Picture);
    ASSERT_EQ(table.Rows().size(), 1u);
    EXPECT_EQ(table.Rows().front().Time, "00:00:59");
    Activate();
    Now += 5'000;
    QTest::qWait(600);
    EXPECT_EQ(SavedSeconds("solved.mzk"), 59u);
    EXPECT_EQ(Shown(), "Elapsed time: 00:00:59");
}

} // namespace
} // namespace mosvik
