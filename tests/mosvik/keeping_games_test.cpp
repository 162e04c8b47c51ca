// Keeping games through the real window: saving and loading with the file dialogs, the save
// question before a game is discarded, and the Reopen menu kept in the program's settings.

#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>
#include <tuple>
#include <vector>

#include "game/saved_game.h"
#include "mosvik/main_window.h"
#include "mosvik/recent_files_menu.h"
#include "support/test_files.h"
#include "ui/gui_test_support.h"
#include "ui/music/fake_synthesiser.h"
#include "ui/play_area_widget.h"

namespace mosvik {
namespace {

using test::WaitFor;
using test::WhenModal;

QString Q(const std::filesystem::path& path) {
    return QString::fromStdString(path.string());
}

// What a saved game must bring back of a piece, in list order.
using PieceState =
    std::tuple<Rect, int, int, int, int, int, int, bool, bool, bool, bool, bool, bool, bool, bool>;

std::vector<PieceState> Pieces(const Game& game) {
    std::vector<PieceState> result;
    for (const auto& p : *game.Pieces())
        result.emplace_back(p->Bounds, p->Column, p->Row, p->Group, p->Screen, p->SourceX, p->SourceY,
                            p->TopKnob, p->LeftKnob, p->RightKnob, p->BottomKnob, p->TopFlat, p->LeftFlat,
                            p->RightFlat, p->BottomFlat);
    return result;
}

// The entries of the Reopen submenu, "-" for its separator.
QStringList ReopenEntries(const MainWindow& form) {
    QStringList entries;
    for (const QAction* item : test::Child<RecentFilesMenu>(&form, "ReopenMenu")->actions())
        entries << (item->isSeparator() ? QStringLiteral("-") : item->text());
    return entries;
}

QAction* ReopenItem(const MainWindow& form, const QString& text) {
    for (QAction* item : test::Child<RecentFilesMenu>(&form, "ReopenMenu")->actions())
        if (item->text() == text) return item;
    return nullptr;
}

// Puts path in the dialog's file name box, as typing it would. (While the box has the focus,
// QFileDialog::selectFile leaves its text alone.)
void ChooseFile(QFileDialog* dialog, const QString& path) {
    if (QWidget* focused = QApplication::focusWidget()) focused->clearFocus();
    dialog->selectFile(path);
}

// Answers the next file dialog with path, after noting its title, filters, suffix and the file it
// offered.
struct FileDialogSeen {
    QString Title;
    QStringList Filters;
    QString Suffix;
    QString Offered;
    bool OverwriteAsked = true;
};

std::shared_ptr<FileDialogSeen> AnswerFileDialog(const QString& path) {
    auto seen = std::make_shared<FileDialogSeen>();
    WhenModal([seen, path](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        ASSERT_NE(dialog, nullptr);
        seen->Title = dialog->windowTitle();
        seen->Filters = dialog->nameFilters();
        seen->Suffix = dialog->defaultSuffix();
        seen->Offered = dialog->selectedFiles().value(0);
        seen->OverwriteAsked = !dialog->testOption(QFileDialog::DontConfirmOverwrite);
        ChooseFile(dialog, path);
        static_cast<QDialog*>(dialog)->accept();
    });
    return seen;
}

// Answers the next box "Do you want to save the game?" with the button; then runs next, if any,
// so that the box after it can be answered too.
std::shared_ptr<QString> AnswerSaveQuestion(QMessageBox::StandardButton button,
                                            std::function<void()> next = {}) {
    auto asked = std::make_shared<QString>();
    WhenModal([asked, button, next](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        ASSERT_NE(box, nullptr);
        *asked = box->windowTitle() + "|" + box->text();
        if (next) next();
        box->button(button)->click();
    });
    return asked;
}

class KeepingGamesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        test::EnsureApplication();
        Window =
            std::make_unique<MainWindow>(QStringList(), nullptr, std::make_unique<test::FakeSynthesiser>());
        Window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Window.get()));
        First = Dir / "harbour.bmp";
        Second = Dir / "meadow.jpg";
        test::WriteBitmap24(First, test::PatternPicture(480, 360));
        test::WriteJpeg(Second, test::PatternPicture(400, 300));
    }
    void TearDown() override {
        // A window left with a game in play would ask on closing.
        if (Window) Window->CurrentGame().ResetToNoGame();
    }

    test::TempDir Dir;
    std::filesystem::path First, Second;
    std::unique_ptr<MainWindow> Window;
};

TEST_F(KeepingGamesTest, SavedGameComesBackThroughTheMenus) {
    test::Action(Window.get(), "NoviceAction")->trigger();
    test::Action(Window.get(), "Zoom90Action")->trigger();
    ASSERT_TRUE(Window->StartGame(First.string()));
    ASSERT_EQ(Window->CurrentGame().Level(), 2);
    ASSERT_EQ(Window->CurrentGame().ZoomPercent(), 90);
    // Some play: one piece on the second screen and on top of the pile, two minutes on the clock.
    SavedGame play = Window->CurrentGame().Capture();
    play.Pieces.front().Screen = 1;
    std::rotate(play.Pieces.begin(), play.Pieces.begin() + 1, play.Pieces.end());
    play.ElapsedSeconds += 125;
    ASSERT_TRUE(Window->CurrentGame().Restore(play, "play"));
    const std::vector<PieceState> saved = Pieces(Window->CurrentGame());

    // Save game: the file gets the dialog's default extension.
    auto saveDialog = AnswerFileDialog(Q(Dir / "first"));
    test::Action(Window.get(), "SaveGameAction")->trigger();
    ASSERT_FALSE(saveDialog->Title.isEmpty()) << "no save dialog";
    EXPECT_EQ(saveDialog->Title, "Save Game");
    EXPECT_EQ(saveDialog->Filters, QStringList{"Mosvik files (*.mzk)"});
    EXPECT_EQ(saveDialog->Suffix, "mzk");
    EXPECT_FALSE(saveDialog->OverwriteAsked);
    const std::filesystem::path file = Dir / "first.mzk";
    ASSERT_TRUE(std::filesystem::exists(file));
    EXPECT_EQ(Window->CurrentGame().GameFileName(), file.string());
    const std::vector<std::uint8_t> bytes = test::ReadBytes(file);
    ASSERT_GE(bytes.size(), 272u);
    const std::uint32_t seconds =
        bytes[264] | bytes[265] << 8 | bytes[266] << 16 | std::uint32_t(bytes[267]) << 24;
    EXPECT_GE(seconds, 125u);

    // Another game, started through the level command after some play and declining to save.
    test::Action(Window.get(), "ArrangeInGridAction")->trigger();
    auto asked = AnswerSaveQuestion(QMessageBox::No);
    test::Action(Window.get(), "IntermediateAction")->trigger();
    EXPECT_EQ(*asked, "Mosvik|Do you want to save the game?");
    test::Action(Window.get(), "Screen2Action")->trigger();
    ASSERT_EQ(Window->CurrentGame().Level(), 3);
    ASSERT_NE(Pieces(Window->CurrentGame()), saved);

    // Load game after some play: the question, then the dialog, which offers the file last saved.
    test::Action(Window.get(), "ArrangeInGridAction")->trigger();
    std::shared_ptr<FileDialogSeen> loadDialog;
    AnswerSaveQuestion(QMessageBox::No, [&] { loadDialog = AnswerFileDialog(Q(file)); });
    test::Action(Window.get(), "LoadGameAction")->trigger();
    ASSERT_NE(loadDialog, nullptr);
    EXPECT_EQ(loadDialog->Title, "Load Game");
    EXPECT_EQ(loadDialog->Filters, QStringList{"Mosvik files (*.mzk)"});
    EXPECT_EQ(loadDialog->Offered, Q(file));

    EXPECT_EQ(Pieces(Window->CurrentGame()), saved);
    EXPECT_TRUE(Window->CurrentGame().PuzzleInPlay());
    EXPECT_EQ(test::Child<QLabel>(Window.get(), "ElapsedPanel")->text(),
              QString::fromStdString("Elapsed time: " + FormatElapsed(int(seconds))));
    EXPECT_EQ(test::Child<QLabel>(Window.get(), "GridPanel")->text(),
              QString::fromStdString(Window->CurrentGame().GridText()));
    EXPECT_EQ(test::Child<QLabel>(Window.get(), "PicturePanel")->text(), Q(First));
    const std::pair<QAction*, bool> ticks[] = {{test::Action(Window.get(), "NoviceAction"), true},
                                               {test::Action(Window.get(), "IntermediateAction"), false},
                                               {test::Action(Window.get(), "Zoom90Action"), true},
                                               {test::Action(Window.get(), "NormalSizeAction"), false},
                                               {test::Action(Window.get(), "Screen1Action"), true},
                                               {test::Action(Window.get(), "Screen2Action"), false},
                                               {test::Action(Window.get(), "Screen1Action"), true}};
    for (auto [item, ticked] : ticks)
        EXPECT_EQ(item->isChecked(), ticked) << item->text().toStdString();
    for (QAction* command :
         {test::Action(Window.get(), "SaveGameAction"), test::Action(Window.get(), "BestTimesAction"),
          test::Action(Window.get(), "PrintAction"), test::Action(Window.get(), "SendAction"),
          test::Action(Window.get(), "SaveGameAction"), test::Action(Window.get(), "BestTimesAction")})
        EXPECT_TRUE(command->isEnabled()) << command->text().toStdString();
    // Back in the window (the dialogs may have kept its activation), the loaded game's clock runs.
    Window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(Window.get()));
    EXPECT_TRUE(Window->CurrentGame().Clock().IsTicking());
}

void Trigger(QAction* item) {
    ASSERT_NE(item, nullptr);
    item->trigger();
}

// How a player can stop a command at the save question.
enum class Stop { Cancel, SaveCancelled, SaveFailed };

// Answers the save question so that the command stops the given way: Cancel, or Yes and then the
// Save dialog cancelled, or Yes and a file that cannot be written (whose error box is answered).
// Returns the texts of the boxes seen, in order.
std::shared_ptr<QStringList> StopAtSaveQuestion(Stop how, const QString& unwritable) {
    auto seen = std::make_shared<QStringList>();
    test::WhenModalOf<QMessageBox>([seen, how, unwritable](QMessageBox* box) {
        *seen << box->windowTitle() + "|" + box->text();
        if (how == Stop::Cancel) return box->button(QMessageBox::Cancel)->click();
        test::WhenModalOf<QFileDialog>([seen, how, unwritable](QFileDialog* dialog) {
            *seen << dialog->windowTitle();
            if (how == Stop::SaveCancelled) return static_cast<QDialog*>(dialog)->reject();
            test::WhenModalOf<QMessageBox>([seen](QMessageBox* error) {
                *seen << error->text();
                error->button(QMessageBox::Ok)->click();
            });
            ChooseFile(dialog, unwritable);
            // Past the dialog's own check of the name's length, as a file system might refuse it.
            static_cast<QDialog*>(dialog)->done(QDialog::Accepted);
        });
        box->button(QMessageBox::Yes)->click();
    });
    return seen;
}

TEST_F(KeepingGamesTest, StoppingAtTheSaveQuestionLeavesTheGameAsItWas) {
    struct Command {
        const char* Name;
        std::function<void(MainWindow&)> Run;
    };
    const std::filesystem::path kept = Dir / "kept.mzk";
    const Command commands[] = {
        {"New game", [](MainWindow& f) { test::Action(&f, "NewGameAction")->trigger(); }},
        {"Open image", [](MainWindow& f) { test::Action(&f, "OpenPictureAction")->trigger(); }},
        {"Load game", [](MainWindow& f) { test::Action(&f, "LoadGameAction")->trigger(); }},
        {"Reopen picture", [&](MainWindow& f) { Trigger(ReopenItem(f, "&2 " + Q(Second))); }},
        {"Reopen game", [&](MainWindow& f) { Trigger(ReopenItem(f, "&5 " + Q(kept))); }},
        {"Level", [](MainWindow& f) { test::Action(&f, "AdvancedAction")->trigger(); }},
        {"Zoom", [](MainWindow& f) { test::Action(&f, "Zoom150Action")->trigger(); }},
        {"Dropped file",
         [this](MainWindow& f) {
             test::DropFile(f.PlayArea(), Second);
             // The drop asks once its own event has ended.
             QTest::qWait(50);
         }},
        {"Close", [](MainWindow& f) { EXPECT_FALSE(f.close()); }},
    };
    const std::pair<Stop, const char*> stops[] = {{Stop::Cancel, "Cancel"},
                                                  {Stop::SaveCancelled, "Yes, Save dialog cancelled"},
                                                  {Stop::SaveFailed, "Yes, save failed"}};

    ASSERT_TRUE(Window->StartGame(Second.string()));
    ASSERT_TRUE(Window->StartGame(First.string()));
    ASSERT_TRUE(SaveGameAs(Window->CurrentGame(), kept, *Window, Window->ProgramSettings));
    // Some play since the save.
    test::Action(Window.get(), "ArrangeInGridAction")->trigger();
    ASSERT_TRUE(Window->CurrentGame().HasUnsavedChanges());
    const std::vector<PieceState> before = Pieces(Window->CurrentGame());
    const std::uint32_t started = Window->CurrentGame().Clock().StartTick();
    // A name longer than any folder may hold: no file system takes it, not even for root.
    const QString unwritable = Q(Dir / (std::string(300, 'g') + ".mzk"));
    for (const Command& c : commands) {
        for (auto [how, stopName] : stops) {
            SCOPED_TRACE(std::string(c.Name) + ", " + stopName);
            auto seen = StopAtSaveQuestion(how, unwritable);
            c.Run(*Window);
            QStringList expected{"Mosvik|Do you want to save the game?"};
            if (how != Stop::Cancel) expected << "Save Game";
            if (how == Stop::SaveFailed) {
                // Its error box, whichever step of the save failed.
                ASSERT_EQ(seen->size(), 3);
                EXPECT_TRUE(seen->back().startsWith("Unable to ") && seen->back().contains(unwritable))
                    << seen->back().toStdString();
                seen->removeLast();
            }
            EXPECT_EQ(*seen, expected);
            // Nothing else was shown: a dialog would have been left waiting.
            EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
            EXPECT_TRUE(Window->isVisible());
            EXPECT_EQ(Pieces(Window->CurrentGame()), before);
            EXPECT_EQ(Window->CurrentGame().Clock().StartTick(), started);
            EXPECT_TRUE(Window->CurrentGame().PuzzleInPlay());
            EXPECT_TRUE(Window->CurrentGame().HasUnsavedChanges());
            EXPECT_EQ(Window->CurrentGame().ImageFileName(), First.string());
            EXPECT_TRUE(test::Action(Window.get(), "BeginnerAction")->isChecked());
            EXPECT_FALSE(test::Action(Window.get(), "AdvancedAction")->isChecked());
            EXPECT_TRUE(test::Action(Window.get(), "NormalSizeAction")->isChecked());
            EXPECT_FALSE(test::Action(Window.get(), "Zoom150Action")->isChecked());
        }
    }

    // Yes saves through the Save command before the window closes; No would not have.
    std::shared_ptr<FileDialogSeen> saveDialog;
    AnswerSaveQuestion(QMessageBox::Yes, [&] { saveDialog = AnswerFileDialog(Q(Dir / "closing.mzk")); });
    EXPECT_TRUE(Window->close());
    ASSERT_NE(saveDialog, nullptr);
    EXPECT_EQ(saveDialog->Title, "Save Game");
    EXPECT_TRUE(std::filesystem::exists(Dir / "closing.mzk"));
}

TEST_F(KeepingGamesTest, NothingToLoseAsksNothing) {
    // Just started, just saved, just loaded: every command goes ahead without a question.
    ASSERT_TRUE(Window->StartGame(First.string()));
    test::Action(Window.get(), "NewGameAction")->trigger();
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    test::Action(Window.get(), "ArrangeInGridAction")->trigger();
    AnswerFileDialog(Q(Dir / "saved.mzk"));
    test::Action(Window.get(), "SaveGameAction")->trigger();
    ASSERT_FALSE(Window->CurrentGame().HasUnsavedChanges());
    test::Action(Window.get(), "Zoom90Action")->trigger();
    EXPECT_EQ(Window->CurrentGame().ZoomPercent(), 90);
    test::Action(Window.get(), "ArrangeInGridAction")->trigger();
    ASSERT_TRUE(Window->LoadGameFile(Q(Dir / "saved.mzk")));
    // Exit right after loading closes at once.
    EXPECT_TRUE(Window->close());
}

TEST_F(KeepingGamesTest, ReopenMenuListsPicturesThenGamesAndOpensThem) {
    // The settings these windows write are the tests' own, never the user's.
    EXPECT_TRUE(QSettings("Corvane", "Mosvik").fileName().startsWith(test::SettingsFolder()));
    EXPECT_FALSE(test::Child<RecentFilesMenu>(Window.get(), "ReopenMenu")->menuAction()->isEnabled());
    EXPECT_TRUE(ReopenEntries(*Window).isEmpty());

    ASSERT_TRUE(Window->StartGame(First.string()));
    ASSERT_TRUE(Window->StartGame(Second.string()));
    EXPECT_TRUE(test::Child<RecentFilesMenu>(Window.get(), "ReopenMenu")->menuAction()->isEnabled());
    EXPECT_EQ(ReopenEntries(*Window), (QStringList{"&1 " + Q(Second), "&2 " + Q(First)}));

    AnswerFileDialog(Q(Dir / "kept.mzk"));
    test::Action(Window.get(), "SaveGameAction")->trigger();
    const QString game = Q(Dir / "kept.mzk");
    const QStringList withGame{"&1 " + Q(Second), "&2 " + Q(First), "-", "&5 " + game};
    EXPECT_EQ(ReopenEntries(*Window), withGame);

    // A picture entry opens its picture and moves to the front, still above the separator.
    test::Action(Window.get(), "ArrangeInGridAction")->trigger();
    AnswerSaveQuestion(QMessageBox::No);
    QAction* firstPicture = ReopenItem(*Window, "&2 " + Q(First));
    ASSERT_NE(firstPicture, nullptr);
    firstPicture->trigger();
    EXPECT_EQ(Window->CurrentGame().ImageFileName(), First.string());
    EXPECT_FALSE(Window->CurrentGame().GameFileName().has_value());
    EXPECT_EQ(ReopenEntries(*Window), (QStringList{"&1 " + Q(First), "&2 " + Q(Second), "-", "&5 " + game}));

    // A game entry loads its game.
    test::Action(Window.get(), "ArrangeInGridAction")->trigger();
    AnswerSaveQuestion(QMessageBox::No);
    QAction* keptGame = ReopenItem(*Window, "&5 " + game);
    ASSERT_NE(keptGame, nullptr);
    keptGame->trigger();
    EXPECT_EQ(Window->CurrentGame().ImageFileName(), Second.string());
    EXPECT_EQ(Window->CurrentGame().GameFileName(), game.toStdString());

    // Closing writes the settings; the next window starts with the same lists and choices.
    Window->CurrentGame().ResetToNoGame();
    test::Action(Window.get(), "AdvancedAction")->trigger();
    test::Action(Window.get(), "ArrangeInGridAction")->trigger();
    // The level command started the picture again; the game is left so closing does not ask.
    Window->CurrentGame().ResetToNoGame();
    const QStringList shownBefore = ReopenEntries(*Window);
    ASSERT_TRUE(Window->close());
    Window = std::make_unique<MainWindow>(QStringList(), nullptr, std::make_unique<test::FakeSynthesiser>());
    Window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Window.get()));
    EXPECT_EQ(ReopenEntries(*Window), shownBefore);
    EXPECT_TRUE(test::Child<RecentFilesMenu>(Window.get(), "ReopenMenu")->menuAction()->isEnabled());
    EXPECT_TRUE(test::Action(Window.get(), "AdvancedAction")->isChecked());
    EXPECT_TRUE(test::Action(Window.get(), "ArrangeInGridAction")->isChecked());
    EXPECT_FALSE(test::Action(Window.get(), "RandomAction")->isChecked());
}

TEST_F(KeepingGamesTest, LoadingAGameFirstShowsTheSeparatorBeforeItsEntry) {
    ASSERT_TRUE(Window->StartGame(First.string()));
    const QString file = Q(Dir / "only.mzk");
    AnswerFileDialog(file);
    test::Action(Window.get(), "SaveGameAction")->trigger();
    ASSERT_TRUE(std::filesystem::exists(file.toStdString()));

    // A first run that loads the game through the command-line branch: no picture entry exists.
    Window->CurrentGame().ResetToNoGame();
    Window.reset();
    test::EnsureApplication();
    Window = std::make_unique<MainWindow>(QStringList(), nullptr, std::make_unique<test::FakeSynthesiser>());
    Window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Window.get()));
    ASSERT_FALSE(test::Child<RecentFilesMenu>(Window.get(), "ReopenMenu")->menuAction()->isEnabled());
    ASSERT_TRUE(Window->LoadGameFile(file));
    EXPECT_EQ(Window->CurrentGame().ImageFileName(), First.string());
    EXPECT_EQ(ReopenEntries(*Window), (QStringList{"-", "&5 " + file}));
    EXPECT_TRUE(test::Child<RecentFilesMenu>(Window.get(), "ReopenMenu")->menuAction()->isEnabled());
}

} // namespace
} // namespace mosvik
