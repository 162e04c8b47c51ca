// What the main window keeps for the user rather than beside the program: the zoom-out notice the
// player turned off, the default playlist wherever the program's folder is, the best-times tables,
// and the status-bar notice of a music file that cannot be played.

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QMessageBox>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

#include "game/settings.h"
#include "mosvik/main_window.h"
#include "mosvik/music_dialog.h"
#include "support/test_files.h"
#include "ui/gui_test_support.h"
#include "ui/message_box.h"
#include "ui/music/fake_synthesiser.h"

namespace mosvik {
namespace {

using test::WaitFor;
using test::WhenModalOf;

std::unique_ptr<MainWindow> NewWindow(test::FakeSynthesiser** synth = nullptr) {
    auto fake = std::make_unique<test::FakeSynthesiser>();
    if (synth) *synth = fake.get();
    return std::make_unique<MainWindow>(QStringList(), nullptr, std::move(fake));
}

void Show(MainWindow& form) {
    form.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&form));
}

// A photo larger than the play area: the notice names it in the status bar before it comes up, and
// once "Do not show this again" is ticked it stays away, in this run and the next.
TEST(ZoomOutNoticeTest, ItsCheckBoxIsRememberedInTheSettings) {
    test::EnsureApplication();
    test::TempDir dir;
    const std::string first = (dir / "first.jpg").string(), second = (dir / "second.jpg").string();
    test::WriteJpeg(first, test::PatternPicture(2400, 1800));
    test::WriteJpeg(second, test::PatternPicture(2200, 1700));
    const std::string small = (dir / "small.jpg").string();
    test::WriteJpeg(small, test::PatternPicture(320, 240));

    struct Seen {
        int Boxes = 0;
        QString Text, CheckBox, StatusPicture;
    };
    auto answer = [](MainWindow& form, Seen& seen, bool tick) {
        return WhenModalOf<QMessageBox>([&form, &seen, tick](QMessageBox* box) {
            ++seen.Boxes;
            seen.Text = box->text();
            seen.StatusPicture = test::Child<QLabel>(&form, "PicturePanel")->text();
            if (QCheckBox* check = box->checkBox()) {
                seen.CheckBox = check->text();
                EXPECT_FALSE(check->isChecked());
                check->setChecked(tick);
            }
            box->accept();
        });
    };
    {
        auto form = NewWindow();
        Show(*form);
        ASSERT_TRUE(form->StartGame(small));
        // Left unticked: the next picture too large shows it again.
        Seen seen;
        auto answered = answer(*form, seen, false);
        ASSERT_TRUE(form->StartGame(first));
        EXPECT_TRUE(*answered);
        EXPECT_EQ(seen.Text, QString::fromUtf8(ZoomOutNotice.data(), qsizetype(ZoomOutNotice.size())));
        EXPECT_EQ(seen.CheckBox, "Do not show this again");
        EXPECT_EQ(seen.StatusPicture, QString::fromStdString(first));
        EXPECT_LT(form->CurrentGame().ZoomPercent(), 100);
        EXPECT_FALSE(form->ProgramSettings.HideZoomOutNotice);

        Seen ticked;
        answered = answer(*form, ticked, true);
        form->CurrentGame().SetZoom(100);
        ASSERT_TRUE(form->StartGame(second));
        EXPECT_EQ(ticked.Boxes, 1);
        EXPECT_EQ(ticked.StatusPicture, QString::fromStdString(second));
        EXPECT_TRUE(form->ProgramSettings.HideZoomOutNotice);

        Seen none;
        answered = answer(*form, none, false);
        form->CurrentGame().SetZoom(100);
        ASSERT_TRUE(form->StartGame(first));
        QTest::qWait(100);
        *answered = true;
        EXPECT_EQ(none.Boxes, 0);
        EXPECT_LT(form->CurrentGame().ZoomPercent(), 100) << "the picture is zoomed out all the same";
        ASSERT_TRUE(form->close());
    }
    // The next run: written at once, kept beside the other settings.
    QSettingsStore key;
    ASSERT_TRUE(key.Open());
    EXPECT_EQ(key.ReadDWord("HideZoomOutNotice").Value, 1u);
    EXPECT_EQ(key.ReadDWord("Level").State, SettingsStore::Status::Ok);
    auto form = NewWindow();
    Show(*form);
    EXPECT_TRUE(form->ProgramSettings.HideZoomOutNotice);
    Seen none;
    auto answered = answer(*form, none, false);
    ASSERT_TRUE(form->StartGame(second));
    QTest::qWait(100);
    *answered = true;
    EXPECT_EQ(none.Boxes, 0);
    EXPECT_EQ(test::Child<QLabel>(form.get(), "PicturePanel")->text(), QString::fromStdString(second));
}

// The default tracks are stored as such: a playlist saved by a copy of the program in one folder
// plays the files beside the copy that runs next, also once the first folder is gone.
TEST(DefaultPlaylistTest, FollowsTheProgramFolder) {
    test::EnsureApplication();
    test::TempDir dir;
    const auto before = dir / "build-1", after = dir / "moved" / "mosvik";
    std::vector<std::string> expected;
    for (std::string_view name : DefaultMusicFiles)
        expected.push_back((after / std::string(name)).string());
    {
        auto form = NewWindow();
        form->ProgramFolder = before; // before the first showing reads the settings
        Show(*form);
        EXPECT_EQ(test::Child<MusicDialog>(form.get(), "MusicDialog")->Playlist(), DefaultPlaylist(before));
        ASSERT_TRUE(form->close());
    }
    QSettingsStore key;
    ASSERT_TRUE(key.Open());
    EXPECT_EQ(key.ReadString("Music0").Value, "default:mosvik1.mid");
    EXPECT_EQ(key.ReadString("Music4").Value, "default:mosvik5.mid");

    test::FakeSynthesiser* synth = nullptr;
    auto form = NewWindow(&synth);
    form->ProgramFolder = after;
    Show(*form);
    EXPECT_EQ(test::Child<MusicDialog>(form.get(), "MusicDialog")->Playlist(), expected);
    test::Child<MusicDialog>(form.get(), "MusicDialog")->GameStarted();
    ASSERT_FALSE(synth->Played.empty());
    EXPECT_EQ(synth->Played.front(), expected.front());
}

// A track that cannot be opened is skipped, and the status bar names it; the next one plays.
TEST(SkippedTrackTest, TheStatusBarNamesIt) {
    test::EnsureApplication();
    test::TempDir dir;
    const std::string picture = (dir / "p.jpg").string();
    test::WriteJpeg(picture, test::PatternPicture(320, 240));
    test::FakeSynthesiser* synth = nullptr;
    auto form = NewWindow(&synth);
    Show(*form);
    const std::string gone = (dir / "gone" / "mosvik1.mid").string(), there = (dir / "b.mid").string();
    test::Child<MusicDialog>(form.get(), "MusicDialog")->SetPlaylist({gone, there});
    synth->Broken = {gone};
    ASSERT_TRUE(form->StartGame(picture));
    EXPECT_EQ(synth->Played, std::vector<std::string>{there});
    const QString notice = form->statusBar()->currentMessage();
    EXPECT_TRUE(notice.contains(QString::fromStdString(gone))) << notice.toStdString();
    EXPECT_TRUE(notice.endsWith("It was skipped.")) << notice.toStdString();
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "a skipped track is no error box";
}

// Every copy of the program keeps its best times in the user's data folder, beside the recovery
// file, whatever folder the copy runs from.
TEST(ScoresFolderTest, IsTheUsersDataFolderForEveryCopy) {
    test::EnsureApplication();
    auto form = NewWindow();
    const auto data = std::filesystem::path(
        QStandardPaths::writableLocation(QStandardPaths::AppDataLocation).toStdU16String());
    EXPECT_EQ(form->ScoresFolder, data / "Scores");
    EXPECT_EQ(form->ScoresFolder.parent_path(), form->RecoveryFolder());
    EXPECT_TRUE(std::filesystem::is_directory(form->ScoresFolder));
    EXPECT_NE(form->ScoresFolder, form->ProgramFolder / "Scores");
}

} // namespace
} // namespace mosvik
