// The recovery file through the real window: kept while a game has changes not saved, gone once
// they are saved or let go, offered at the next start, and left alone by a second running copy.

#include <QAction>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

#include "game/saved_game.h"
#include "mosvik/main_window.h"
#include "support/test_files.h"
#include "ui/gui_test_support.h"
#include "ui/music_fake_synthesiser.h"

namespace mosvik {
namespace {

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
        for (auto& window : {std::ref(Form), std::ref(Other)})
            if (window.get()) window.get()->Jigsaw().ResetToNoGame();
    }

    // A window of the program with the recovery folder under Dir, shown; its start-up question,
    // if any, answered with answer and noted in Asked.
    std::unique_ptr<MainWindow> Open(QMessageBox::StandardButton answer = QMessageBox::NoButton) {
        auto window =
            std::make_unique<MainWindow>(QStringList(), nullptr, std::make_unique<test::FakeSynthesiser>());
        window->RecoveryFolder = Dir / "data";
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
        if (window.Recovery) window.Recovery->Flush();
        if (!std::filesystem::exists(Kept)) return std::nullopt;
        const std::vector<std::uint8_t> bytes = test::ReadBytes(Kept);
        return std::string(bytes.begin(), bytes.end());
    }
    std::string Now(MainWindow& window) { return EncodeSavedGame(window.Jigsaw().Capture()); }
    // Waits for the timer's write after a change.
    bool WaitForKept(MainWindow& window) {
        return WaitFor([&] { return KeptBytes(window) == Now(window); });
    }

    test::TempDir Dir;
    std::filesystem::path Picture, Kept;
    std::unique_ptr<MainWindow> Form, Other;
    QStringList Asked;
};

TEST_F(RecoveryTest, KeptWhileChangesAreNotSavedAndGoneOnceTheyAre) {
    Form = Open();
    ASSERT_TRUE(Form->Recovery && Form->Recovery->Claimed());
    ASSERT_TRUE(Form->StartGame(Picture.string()));
    // A game just cut has nothing to lose.
    QTest::qWait(MainWindow::RecoveryDelay + 300);
    EXPECT_FALSE(KeptBytes(*Form));

    // A change is kept a little later, as the game then lies.
    Form->ArrangeGridMenu->trigger();
    EXPECT_FALSE(KeptBytes(*Form)) << "written before the delay";
    ASSERT_TRUE(WaitForKept(*Form));

    // Saving removes it; the next change brings it back.
    ASSERT_TRUE(SaveGameAs(Form->Jigsaw(), Dir / "saved.mzk", *Form, Form->ProgramSettings));
    EXPECT_FALSE(KeptBytes(*Form));
    Form->RandomMenu->trigger();
    ASSERT_TRUE(WaitForKept(*Form));

    // The session ending writes at once what the game is now.
    Form->ArrangeGridMenu->trigger();
    Form->KeepGameNow();
    EXPECT_EQ(KeptBytes(*Form), Now(*Form));

    // A new game started after No has nothing to lose: the file goes.
    test::WhenModalOf<QMessageBox>([](QMessageBox* box) { box->button(QMessageBox::No)->click(); });
    Form->NewGameMenu->trigger();
    EXPECT_FALSE(KeptBytes(*Form));

    // Closing after No lets the game go, file and all; a clean exit leaves nothing to offer.
    Form->ArrangeGridMenu->trigger();
    ASSERT_TRUE(WaitForKept(*Form));
    test::WhenModalOf<QMessageBox>([](QMessageBox* box) { box->button(QMessageBox::No)->click(); });
    EXPECT_TRUE(Form->close());
    EXPECT_FALSE(std::filesystem::exists(Kept));
    Form.reset();
    Form = Open(QMessageBox::Yes);
    EXPECT_TRUE(Asked.isEmpty());
    EXPECT_TRUE(Form->Jigsaw().GameOver());
}

TEST_F(RecoveryTest, NextStartOffersTheGameAndYesBringsItBack) {
    Form = Open();
    ASSERT_TRUE(Form->StartGame(Picture.string()));
    Form->NoviceMenu->trigger();
    // Some play: a piece on the second screen, minutes on the clock.
    SavedGame play = Form->Jigsaw().Capture();
    play.Pieces.front().Screen = 1;
    play.ElapsedSeconds += 754;
    ASSERT_TRUE(Form->Jigsaw().Restore(play, "play"));
    Form->ArrangeGridMenu->trigger();
    ASSERT_TRUE(WaitForKept(*Form));
    const SavedGame kept = ParseSavedGame(*KeptBytes(*Form)).Game;
    // A crash: the window goes without closing.
    Form.reset();
    ASSERT_TRUE(std::filesystem::exists(Kept));

    Form = Open(QMessageBox::Yes);
    EXPECT_EQ(Asked, QStringList{Offer});
    ASSERT_FALSE(Form->Jigsaw().GameOver());
    SavedGame back = Form->Jigsaw().Capture();
    // The clock goes on from the kept seconds.
    EXPECT_GE(back.ElapsedSeconds, kept.ElapsedSeconds);
    EXPECT_LE(back.ElapsedSeconds, kept.ElapsedSeconds + 2);
    back.ElapsedSeconds = kept.ElapsedSeconds;
    EXPECT_EQ(back, kept);
    EXPECT_EQ(Form->Jigsaw().Level(), 2);
    EXPECT_TRUE(Form->NoviceMenu->isChecked());
    EXPECT_FALSE(Form->Jigsaw().GameFileName().has_value());
    // Kept nowhere else: it stays in the file, and closing asks.
    EXPECT_TRUE(Form->Jigsaw().HasUnsavedChanges());
    EXPECT_TRUE(KeptBytes(*Form).has_value());
    bool asked = false;
    test::WhenModalOf<QMessageBox>([&](QMessageBox* box) {
        asked = box->text() == "Do you want to save the game?";
        box->button(QMessageBox::Cancel)->click();
    });
    EXPECT_FALSE(Form->close());
    EXPECT_TRUE(asked);
}

TEST_F(RecoveryTest, NoOrAPictureThatIsGoneRemovesTheFile) {
    for (const bool pictureGone : {false, true}) {
        SCOPED_TRACE(pictureGone ? "picture gone" : "No");
        Form = Open();
        ASSERT_TRUE(Form->StartGame(Picture.string()));
        Form->ArrangeGridMenu->trigger();
        ASSERT_TRUE(WaitForKept(*Form));
        Form.reset();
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
        Form = Open();
        QStringList expected{Offer};
        if (pictureGone) expected << QString::fromStdString("Unable to open " + Picture.string() + ".");
        EXPECT_EQ(boxes, expected);
        EXPECT_TRUE(Form->Jigsaw().GameOver());
        EXPECT_FALSE(KeptBytes(*Form).has_value());
        Form.reset();
        if (pictureGone) std::filesystem::rename(moved, Picture);
    }
}

TEST_F(RecoveryTest, ASecondCopyLeavesTheFirstOnesGameAlone) {
    Form = Open();
    ASSERT_TRUE(Form->StartGame(Picture.string()));
    Form->ArrangeGridMenu->trigger();
    ASSERT_TRUE(WaitForKept(*Form));
    const std::optional<std::string> first = KeptBytes(*Form);

    // The second copy neither offers the first one's game nor writes over it.
    Other = Open(QMessageBox::Yes);
    EXPECT_TRUE(Asked.isEmpty());
    EXPECT_EQ(Other->Recovery, nullptr);
    ASSERT_TRUE(Other->StartGame(Picture.string()));
    Other->RandomMenu->trigger();
    QTest::qWait(MainWindow::RecoveryDelay + 300);
    test::WhenModalOf<QMessageBox>([](QMessageBox* box) { box->button(QMessageBox::No)->click(); });
    EXPECT_TRUE(Other->close());
    Other.reset();
    EXPECT_EQ(KeptBytes(*Form), first);

    // Once the first copy is gone (here: a crash), the next start takes the file over and offers it.
    Form.reset();
    Form = Open(QMessageBox::No);
    EXPECT_EQ(Asked, QStringList{Offer});
}

} // namespace
} // namespace mosvik
