// The "Set Music" dialog: its buttons edit the playlist shown in PlaylistView, OK and Cancel decide
// what the music does, and the end of a track, seen by the dialog's timer, starts the next one.

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

#include "mosvik/music_dialog.h"
#include "tests/ui/music/fake_synthesiser.h"
#include "ui/gui_test_support.h"

namespace mosvik {
namespace {

using Strings = std::vector<std::string>;

const std::filesystem::path MusicFolder = "/opt/mosvik";

class MusicDialogTest : public ::testing::Test {
  protected:
    void SetUp() override {
        test::EnsureApplication();
        // Keeps a pointer to the fake before ownership moves into the dialog, so tests can read
        // what it played or stopped, and make it finish or fail.
        auto synth = std::make_unique<test::FakeSynthesiser>();
        Synth = synth.get();
        // The message callback appends each text to Messages, so the failure test can see what the
        // dialog reported.
        Window = std::make_unique<MusicDialog>(MusicFolder, std::move(synth),
                                               [this](const std::string& text) { Messages.push_back(text); });
        // Three tracks and no chosen row: the design test expects currentRow to be -1 at the
        // start.
        Window->SetPlaylist({"/m/a.mid", "/m/b.mid", "/m/c.mid"});
    }

    // Reads the rows as the list widget shows them, top to bottom, so tests can compare the view
    // with Playlist().
    QStringList Shown() const {
        QStringList rows;
        for (int i = 0; i < List()->count(); ++i)
            rows << List()->item(i)->text();
        return rows;
    }
    // The dialog's controls by their object names.
    QListWidget* List() const { return test::Child<QListWidget>(Window.get(), "PlaylistView"); }
    QPushButton* Button(const char* name) const { return test::Child<QPushButton>(Window.get(), name); }
    void Click(QPushButton* button) { QTest::mouseClick(button, Qt::LeftButton); }
    // Runs the Set music command and leaves the dialog through one of its buttons, after doing
    // whatever edit asks while it is open.
    void SetMusic(const char* leaveBy, const std::function<void()>& edit = {}) {
        // The handler is registered before SetMusic runs the dialog, and it does the edit and the
        // leaving click while the dialog is modal. answered then shows whether the handler ran at
        // all.
        const auto answered = test::WhenModal([this, leaveBy, edit](QWidget* modal) {
            EXPECT_EQ(modal, Window.get());
            if (edit) edit();
            Click(Button(leaveBy));
        });
        Window->SetMusic();
        EXPECT_TRUE(*answered);
    }

    // Not owned; the dialog owns the fake, so this pointer is valid only while Window lives.
    test::FakeSynthesiser* Synth = nullptr;
    Strings Messages;
    // Declared last so it is destroyed first, before Messages, which its message callback writes
    // to.
    std::unique_ptr<MusicDialog> Window;
};

// Only the five editing buttons must have an icon and a tooltip; OK and Cancel are checked only
// for their captions.
TEST_F(MusicDialogTest, ShowsTheDialogAsDesigned) {
    EXPECT_EQ(Window->windowTitle(), "Set Music");
    EXPECT_EQ(test::Child<QLabel>(Window.get(), "LabelMusic")->text(), "List of music");
    const QStringList captions = {Button("BrowseButton")->text(), Button("UpButton")->text(),
                                  Button("DownButton")->text(),   Button("RemoveButton")->text(),
                                  Button("ClearButton")->text(),  Button("OkButton")->text(),
                                  Button("CancelButton")->text()};
    EXPECT_EQ(captions,
              (QStringList{"Browse...", "Move up", "Move down", "Remove", "Clear", "OK", "Cancel"}));
    for (QPushButton* button : {Button("BrowseButton"), Button("UpButton"), Button("DownButton"),
                                Button("RemoveButton"), Button("ClearButton")}) {
        EXPECT_FALSE(button->icon().isNull()) << button->text().toStdString();
        EXPECT_FALSE(button->toolTip().isEmpty()) << button->text().toStdString();
    }
    EXPECT_EQ(Shown(), (QStringList{"/m/a.mid", "/m/b.mid", "/m/c.mid"}));
    EXPECT_EQ(List()->currentRow(), -1);
}

// Chosen files are appended as given, duplicates included, so /m/a.mid appears twice. An empty
// choice, as from a cancelled chooser, leaves all six entries.
TEST_F(MusicDialogTest, BrowseAppendsEveryChosenFileInOrderStartingInTheMusicFolder) {
    QString startedIn;
    Window->ChooseFiles = [&](QWidget*, const QString& folder) {
        startedIn = folder;
        return QStringList{"/n/z.mid", "/n/y.mid", "/m/a.mid"};
    };
    Click(Button("BrowseButton"));
    EXPECT_EQ(startedIn, "/opt/mosvik");
    EXPECT_EQ(Window->Playlist(),
              (Strings{"/m/a.mid", "/m/b.mid", "/m/c.mid", "/n/z.mid", "/n/y.mid", "/m/a.mid"}));
    EXPECT_EQ(Shown().size(), 6);

    Window->ChooseFiles = [](QWidget*, const QString&) { return QStringList{}; };
    Click(Button("BrowseButton"));
    EXPECT_EQ(Window->Playlist().size(), 6u);
}

// Up on row 0 and Down on the last row change nothing, and the chosen row moves with its entry.
// With row 0 (a), Down gives b,a,c on row 1. With row 2 (c), Up gives b,c,a on row 1, and Remove
// then drops c. The player's own selection must match the view.
TEST_F(MusicDialogTest, MoveButtonsFollowTheRowChosenInTheList) {
    List()->setCurrentRow(0);
    Click(Button("UpButton"));
    EXPECT_EQ(Shown(), (QStringList{"/m/a.mid", "/m/b.mid", "/m/c.mid"}));
    Click(Button("DownButton"));
    EXPECT_EQ(Shown(), (QStringList{"/m/b.mid", "/m/a.mid", "/m/c.mid"}));
    EXPECT_EQ(List()->currentRow(), 1);
    List()->setCurrentRow(2);
    Click(Button("DownButton"));
    EXPECT_EQ(Window->Playlist(), (Strings{"/m/b.mid", "/m/a.mid", "/m/c.mid"}));
    Click(Button("UpButton"));
    EXPECT_EQ(Window->Playlist(), (Strings{"/m/b.mid", "/m/c.mid", "/m/a.mid"}));
    EXPECT_EQ(List()->currentRow(), 1);
    Click(Button("RemoveButton"));
    EXPECT_EQ(Shown(), (QStringList{"/m/b.mid", "/m/a.mid"}));
    EXPECT_EQ(Window->Player().List.Selected(), List()->currentRow());
}

// Refusing the question leaves all three entries. Only a yes empties both the playlist and the
// view.
TEST_F(MusicDialogTest, ClearAsksFirst) {
    QString asked;
    Window->AskYesNo = [&](QWidget*, const QString& text) {
        asked = text;
        return false;
    };
    Click(Button("ClearButton"));
    EXPECT_EQ(asked, "Do you really want to clear the list?");
    EXPECT_EQ(Window->Playlist().size(), 3u);
    Window->AskYesNo = [](QWidget*, const QString&) { return true; };
    Click(Button("ClearButton"));
    EXPECT_TRUE(Window->Playlist().empty());
    EXPECT_EQ(List()->count(), 0);
}

// The first GameStarted starts /m/a.mid, and OK switches to the chosen row 2 (/m/c.mid). The
// second GameStarted neither replays nor stops anything.
TEST_F(MusicDialogTest, OkPlaysTheSelectedEntryAndAGameDoesNotRestartIt) {
    Window->GameStarted();
    SetMusic("OkButton", [this] { List()->setCurrentRow(2); });
    Window->GameStarted();
    EXPECT_EQ(Synth->Played, (Strings{"/m/a.mid", "/m/c.mid"}));
    EXPECT_EQ(Synth->Stops, 0);
}

// OK on an emptied list stops the synthesiser once and puts the player in Stopped.
TEST_F(MusicDialogTest, ClearThenOkStopsAtOnce) {
    Window->AskYesNo = [](QWidget*, const QString&) { return true; };
    Window->GameStarted();
    SetMusic("OkButton", [this] { Click(Button("ClearButton")); });
    EXPECT_EQ(Synth->Stops, 1);
    EXPECT_EQ(Window->Player().GetMode(), MusicPlayer::Mode::Stopped);
}

// Cancel keeps the current track playing. Once it ends, the emptied list gives the timer nothing
// to start, and the 300 ms wait gives it several chances to try.
TEST_F(MusicDialogTest, ClearThenCancelLetsTheTrackEndAndStartsNothing) {
    Window->AskYesNo = [](QWidget*, const QString&) { return true; };
    Window->GameStarted();
    SetMusic("CancelButton", [this] { Click(Button("ClearButton")); });
    EXPECT_EQ(Synth->Stops, 0);
    EXPECT_EQ(Window->Player().GetMode(), MusicPlayer::Mode::Playing);
    Synth->Finish();
    EXPECT_TRUE(test::WaitFor([this] { return Window->Player().GetMode() == MusicPlayer::Mode::Stopped; }));
    QTest::qWait(300); // several ticks of the dialog's timer
    EXPECT_EQ(Synth->Played, (Strings{"/m/a.mid"}));
}

// After the fake's track ends, the timer starts the next entry, /m/b.mid, and the view's chosen
// row moves to 1.
TEST_F(MusicDialogTest, TheTimerPlaysTheNextTrackAndTheListFollows) {
    Window->GameStarted();
    Synth->Finish();
    ASSERT_TRUE(test::WaitFor([this] { return Synth->Played.size() == 2; }));
    EXPECT_EQ(Synth->Played.back(), "/m/b.mid");
    EXPECT_EQ(List()->currentRow(), 1);
}

// A failing play is reported once, through the callback given to the dialog, with the
// synthesiser's own error text.
TEST_F(MusicDialogTest, AFailureIsToldThroughTheWindowsMessageFunction) {
    Synth->PlayFails = true;
    Synth->PlayError = "No sound output";
    Window->GameStarted();
    QTest::qWait(300);
    EXPECT_EQ(Messages, (Strings{"No sound output"}));
}

// A file that cannot be opened is reported only through the player's SkipNotice, not Messages.
// Play moves on to /m/b.mid, with row 1 chosen.
TEST_F(MusicDialogTest, ASkippedFileIsToldThroughTheSkipNoticeAndTheListFollows) {
    Strings notices;
    Window->Player().SkipNotice = [&](const std::string& text) { notices.push_back(text); };
    Synth->Broken = {"/m/a.mid"};
    Window->GameStarted();
    QTest::qWait(300);
    EXPECT_EQ(notices, (Strings{"Cannot open /m/a.mid It was skipped."}));
    EXPECT_TRUE(Messages.empty());
    EXPECT_EQ(Synth->Played, Strings{"/m/b.mid"});
    EXPECT_EQ(List()->currentRow(), 1);
}

} // namespace
} // namespace mosvik
