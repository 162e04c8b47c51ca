// The recovery file through the real window: kept while a game has changes not saved, gone once
// they are saved or let go, offered at the next start, and left alone by a second running copy;
// never written while a group is held; a game that cannot be kept is said to be so.

#include <QAction>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>
#include <csignal>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <vector>
#ifndef _WIN32
#include <sys/resource.h>
#endif

#include "game/saved_game.h"
#include "mosvik/main_window.h"
#include "mosvik/recovery_keeper.h"
#include "support/test_files.h"
#include "ui/gui_test_support.h"
#include "ui/music/fake_synthesiser.h"
#include "ui/play_area_widget.h"

namespace mosvik {
namespace {

using test::SendMouse;
using test::WaitFor;

const char* const Offer =
    "The last game was still in progress when Mosvik closed.\n\nDo you want to continue it?";

class RecoveryTest : public ::testing::Test {
  protected:
    void SetUp() override {
        test::EnsureApplication();
        Picture = Dir / "harbour.bmp";
        test::WriteBitmap24(Picture, test::PatternPicture(480, 360));
        Kept = Dir / "data" / "recovery.mzk";
    }
    void TearDown() override {
        for (auto& window : {std::ref(Window), std::ref(Other)})
            if (window.get()) window.get()->CurrentGame().ResetToNoGame();
    }

    // A window of the program with the recovery folder under Dir, shown; its start-up question,
    // if any, answered with answer and noted in Asked.
    std::unique_ptr<MainWindow> Open(QMessageBox::StandardButton answer = QMessageBox::NoButton) {
        auto window =
            std::make_unique<MainWindow>(QStringList(), nullptr, std::make_unique<test::FakeSynthesiser>());
        window->SetRecoveryFolder(Dir / "data");
        Asked.clear();
        std::shared_ptr<bool> answered;
        if (answer != QMessageBox::NoButton)
            answered = test::WhenModalOf<QMessageBox>([this, answer](QMessageBox* box) {
                Asked << box->text();
                box->button(answer)->click();
            });
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        // The question comes from the first pass of the event loop; none came by then.
        QTest::qWait(50);
        if (answered) *answered = true;
        return window;
    }
    // The window's recovery file once its writer has caught up.
    std::optional<std::string> KeptBytes(MainWindow& window) {
        if (window.Recovery()) window.Recovery()->Flush();
        if (!std::filesystem::exists(Kept)) return std::nullopt;
        const std::vector<std::uint8_t> bytes = test::ReadBytes(Kept);
        return std::string(bytes.begin(), bytes.end());
    }
    std::string Now(MainWindow& window) { return EncodeSavedGame(window.CurrentGame().Capture()); }
    // Waits for the timer's write after a change.
    bool WaitForKept(MainWindow& window) {
        return WaitFor([&] { return KeptBytes(window) == Now(window); });
    }

    test::TempDir Dir;
    std::filesystem::path Picture, Kept;
    std::unique_ptr<MainWindow> Window, Other;
    QStringList Asked;
};

TEST_F(RecoveryTest, KeptWhileChangesAreNotSavedAndGoneOnceTheyAre) {
    Window = Open();
    ASSERT_TRUE(Window->Recovery() && Window->Recovery()->Claimed());
    ASSERT_TRUE(Window->StartGame(Picture.string()));
    // A game just cut has nothing to lose.
    QTest::qWait(RecoveryKeeper::WriteDelay + 300);
    EXPECT_FALSE(KeptBytes(*Window));

    // A change is kept at once when nothing was written for the delay, as the game then lies;
    // the next one waits until the last write is that old.
    test::Action(Window.get(), "ArrangeInGridAction")->trigger();
    EXPECT_EQ(KeptBytes(*Window), Now(*Window));
    const std::optional<std::string> arranged = KeptBytes(*Window);
    test::Action(Window.get(), "RandomAction")->trigger();
    EXPECT_EQ(KeptBytes(*Window), arranged) << "written before the delay";
    ASSERT_TRUE(WaitForKept(*Window));

    // Saving removes it; the next change brings it back.
    ASSERT_TRUE(SaveGameAs(Window->CurrentGame(), Dir / "saved.mzk", *Window, Window->ProgramSettings));
    EXPECT_FALSE(KeptBytes(*Window));
    test::Action(Window.get(), "RandomAction")->trigger();
    ASSERT_TRUE(WaitForKept(*Window));

    // The session ending writes at once what the game is now.
    test::Action(Window.get(), "ArrangeInGridAction")->trigger();
    Window->KeepGameNow();
    EXPECT_EQ(KeptBytes(*Window), Now(*Window));

    // A new game started after No has nothing to lose: the file goes.
    test::WhenModalOf<QMessageBox>([](QMessageBox* box) { box->button(QMessageBox::No)->click(); });
    test::Action(Window.get(), "NewGameAction")->trigger();
    EXPECT_FALSE(KeptBytes(*Window));

    // Closing after No lets the game go, file and all; a clean exit leaves nothing to offer.
    test::Action(Window.get(), "ArrangeInGridAction")->trigger();
    ASSERT_TRUE(WaitForKept(*Window));
    test::WhenModalOf<QMessageBox>([](QMessageBox* box) { box->button(QMessageBox::No)->click(); });
    EXPECT_TRUE(Window->close());
    EXPECT_FALSE(std::filesystem::exists(Kept));
    Window.reset();
    Window = Open(QMessageBox::Yes);
    EXPECT_TRUE(Asked.isEmpty());
    EXPECT_FALSE(Window->CurrentGame().PuzzleInPlay());
}

TEST_F(RecoveryTest, NextStartOffersTheGameAndYesBringsItBack) {
    Window = Open();
    ASSERT_TRUE(Window->StartGame(Picture.string()));
    test::Action(Window.get(), "NoviceAction")->trigger();
    // Some play: a piece on the second screen, minutes on the clock.
    SavedGame play = Window->CurrentGame().Capture();
    play.Pieces.front().Screen = 1;
    play.ElapsedSeconds += 754;
    ASSERT_TRUE(Window->CurrentGame().Restore(play, "play"));
    test::Action(Window.get(), "ArrangeInGridAction")->trigger();
    ASSERT_TRUE(WaitForKept(*Window));
    const SavedGame kept = ParseSavedGame(*KeptBytes(*Window)).Game;
    // A crash: the window goes without closing.
    Window.reset();
    ASSERT_TRUE(std::filesystem::exists(Kept));

    Window = Open(QMessageBox::Yes);
    EXPECT_EQ(Asked, QStringList{Offer});
    ASSERT_TRUE(Window->CurrentGame().PuzzleInPlay());
    SavedGame back = Window->CurrentGame().Capture();
    // The clock goes on from the kept seconds.
    EXPECT_GE(back.ElapsedSeconds, kept.ElapsedSeconds);
    EXPECT_LE(back.ElapsedSeconds, kept.ElapsedSeconds + 2);
    back.ElapsedSeconds = kept.ElapsedSeconds;
    EXPECT_EQ(back, kept);
    EXPECT_EQ(Window->CurrentGame().Level(), 2);
    EXPECT_TRUE(test::Action(Window.get(), "NoviceAction")->isChecked());
    EXPECT_FALSE(Window->CurrentGame().GameFileName().has_value());
    // Kept nowhere else: it stays in the file, and closing asks.
    EXPECT_TRUE(Window->CurrentGame().HasUnsavedChanges());
    EXPECT_TRUE(KeptBytes(*Window).has_value());
    bool asked = false;
    test::WhenModalOf<QMessageBox>([&](QMessageBox* box) {
        asked = box->text() == "Do you want to save the game?";
        box->button(QMessageBox::Cancel)->click();
    });
    EXPECT_FALSE(Window->close());
    EXPECT_TRUE(asked);
}

TEST_F(RecoveryTest, NoOrAPictureThatIsGoneRemovesTheFile) {
    for (const bool pictureGone : {false, true}) {
        SCOPED_TRACE(pictureGone ? "picture gone" : "No");
        Window = Open();
        ASSERT_TRUE(Window->StartGame(Picture.string()));
        test::Action(Window.get(), "ArrangeInGridAction")->trigger();
        ASSERT_TRUE(WaitForKept(*Window));
        Window.reset();
        std::filesystem::path moved = Dir / "moved.bmp";
        if (pictureGone) std::filesystem::rename(Picture, moved);

        QStringList boxes;
        test::WhenModalOf<QMessageBox>([&](QMessageBox* box) {
            boxes << box->text();
            if (pictureGone)
                test::WhenModalOf<QMessageBox>([&](QMessageBox* error) {
                    boxes << error->text();
                    error->button(QMessageBox::Ok)->click();
                });
            box->button(pictureGone ? QMessageBox::Yes : QMessageBox::No)->click();
        });
        Window = Open();
        QStringList expected{Offer};
        if (pictureGone) expected << QString::fromStdString("Unable to open " + Picture.string() + ".");
        EXPECT_EQ(boxes, expected);
        EXPECT_FALSE(Window->CurrentGame().PuzzleInPlay());
        EXPECT_FALSE(KeptBytes(*Window).has_value());
        Window.reset();
        if (pictureGone) std::filesystem::rename(moved, Picture);
    }
}

TEST_F(RecoveryTest, ASecondCopyLeavesTheFirstOnesGameAlone) {
    Window = Open();
    ASSERT_TRUE(Window->StartGame(Picture.string()));
    test::Action(Window.get(), "ArrangeInGridAction")->trigger();
    ASSERT_TRUE(WaitForKept(*Window));
    const std::optional<std::string> first = KeptBytes(*Window);

    // The second copy neither offers the first one's game nor writes over it.
    Other = Open(QMessageBox::Yes);
    EXPECT_TRUE(Asked.isEmpty());
    EXPECT_EQ(Other->Recovery(), nullptr);
    ASSERT_TRUE(Other->StartGame(Picture.string()));
    test::Action(Other.get(), "RandomAction")->trigger();
    // It says once that its game is not kept, and plays on.
    EXPECT_EQ(Other->statusBar()->currentMessage(),
              "This game is not being kept safe: another copy of Mosvik is running and keeps its own game.");
    Other->statusBar()->clearMessage();
    QTest::qWait(RecoveryKeeper::WriteDelay + 300);
    test::Action(Other.get(), "ArrangeInGridAction")->trigger();
    EXPECT_EQ(Other->statusBar()->currentMessage(), "");
    EXPECT_TRUE(Other->CurrentGame().PuzzleInPlay());
    test::WhenModalOf<QMessageBox>([](QMessageBox* box) { box->button(QMessageBox::No)->click(); });
    EXPECT_TRUE(Other->close());
    Other.reset();
    EXPECT_EQ(KeptBytes(*Window), first);

    // Once the first copy is gone (here: a crash), the next start takes the file over and offers it.
    Window.reset();
    Window = Open(QMessageBox::No);
    EXPECT_EQ(Asked, QStringList{Offer});
}

TEST_F(RecoveryTest, AHeldGroupIsNeverWrittenAndItsDropWritesOnceDue) {
    Window = Open();
    ASSERT_TRUE(Window->StartGame(Picture.string()));
    test::Action(Window.get(), "ArrangeInGridAction")->trigger();
    const std::optional<std::string> arranged = KeptBytes(*Window);
    ASSERT_EQ(arranged, Now(*Window));
    // A change that must wait for the delay, and a group picked up before it has passed.
    test::Action(Window.get(), "RandomAction")->trigger();
    const auto [piece, grip] = test::TopmostGrip(Window->CurrentGame());
    ASSERT_NE(piece, nullptr);
    SendMouse(Window->PlayArea(), QEvent::MouseButtonPress, grip, Qt::LeftButton);
    ASSERT_EQ(Window->CurrentGame().Surface().GrabbedPiece(), piece);
    SendMouse(Window->PlayArea(), QEvent::MouseMove, grip + QPoint(7, 5), Qt::LeftButton);
    QTest::qWait(RecoveryKeeper::WriteDelay + 3 * RecoveryKeeper::HeldRetry);
    EXPECT_EQ(KeptBytes(*Window), arranged) << "written while a group was held";

    // The drop, long after the last write, writes at once: the scattered game and the drop.
    SendMouse(Window->PlayArea(), QEvent::MouseButtonRelease, grip + QPoint(7, 5), Qt::NoButton);
    EXPECT_EQ(KeptBytes(*Window), Now(*Window));
}

// The recovery file cannot be written: the status bar says so once, in plain words, the game goes
// on, and once the file can be written again the game is kept again.
TEST_F(RecoveryTest, AGameThatCannotBeKeptIsSaidToBeSoOnce) {
    const QString folder = QString::fromStdString((Dir / "data").string());
    const QString cannotCreate =
        "This game is not being kept safe: Mosvik cannot write its recovery file in " + folder + ".";
    struct Case {
        const char* Name;
        // Puts the obstacle in place; returns what takes it away.
        std::function<std::function<void()>()> Obstruct;
        QString Notice;
    };
    const std::vector<Case> cases = {
        {"a read-only file",
         [&] {
             test::WriteBytes(Kept, {1, 2, 3});
             std::filesystem::permissions(Kept, std::filesystem::perms::owner_read);
             return std::function<void()>([&] { std::filesystem::remove(Kept); });
         },
         cannotCreate},
        {"a folder in the file's place",
         [&] {
             std::filesystem::create_directory(Kept);
             return std::function<void()>([&] { std::filesystem::remove(Kept); });
         },
         cannotCreate},
#ifndef _WIN32
        // A file-size limit cuts the write short as a full disk does, and for root as well.
        {"no room for the file",
         [] {
             struct rlimit previous;
             ::getrlimit(RLIMIT_FSIZE, &previous);
             struct rlimit limited = previous;
             limited.rlim_cur = 64;
             std::signal(SIGXFSZ, SIG_IGN);
             ::setrlimit(RLIMIT_FSIZE, &limited);
             return std::function<void()>([previous] {
                 ::setrlimit(RLIMIT_FSIZE, &previous);
                 std::signal(SIGXFSZ, SIG_DFL);
             });
         },
         "This game is not being kept safe: writing its recovery file in " + folder +
             " failed; the disk may be full."},
#endif
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Window = Open();
        ASSERT_TRUE(Window->Recovery() && Window->Recovery()->Claimed());
        ASSERT_TRUE(Window->StartGame(Picture.string()));
        std::function<void()> clear = c.Obstruct();
        test::Action(Window.get(), "ArrangeInGridAction")->trigger();
        Window->Recovery()->Flush();
        const bool said = WaitFor([&] { return !Window->statusBar()->currentMessage().isEmpty(); });
        EXPECT_TRUE(said);
        EXPECT_EQ(Window->statusBar()->currentMessage(), c.Notice);
        Window->statusBar()->clearMessage();

        // Said once: the next failed write passes in silence, and the game goes on.
        QTest::qWait(RecoveryKeeper::WriteDelay + 100);
        test::Action(Window.get(), "RandomAction")->trigger();
        Window->Recovery()->Flush();
        QTest::qWait(50);
        EXPECT_EQ(Window->statusBar()->currentMessage(), "");
        EXPECT_TRUE(Window->CurrentGame().PuzzleInPlay());
        EXPECT_TRUE(Window->CurrentGame().HasUnsavedChanges());

        clear();
        QTest::qWait(RecoveryKeeper::WriteDelay + 100);
        test::Action(Window.get(), "ArrangeInGridAction")->trigger();
        EXPECT_TRUE(WaitForKept(*Window));
        EXPECT_EQ(Window->statusBar()->currentMessage(), "");
        Window->CurrentGame().ResetToNoGame();
        Window.reset();
        std::filesystem::remove(Kept);
    }
}

} // namespace
} // namespace mosvik
