// The player program as a friend runs it: a player file written by the builder, started as a process
// of its own on the offscreen platform. The player is the test build of the stub, whose test report
// (MOSVIK_PLAYER_REPORT) tells what it showed and played; its temporary folder lies in a TMPDIR of
// the test's own.

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "game/player_payload.h"
#include "support/test_files.h"

namespace mosvik {
namespace {

namespace fs = std::filesystem;

// Folds each byte of the file in with an xor and a multiply, then returns the value as lower-case
// hex. The test compares this with the player's "picture-hash" state, so both sides must compute
// it the same way. A missing or unreadable file gives no bytes, so the result is just the starting
// value in hex.
std::string Hash(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::uint64_t hash = 14695981039346656037ull;
    for (std::istreambuf_iterator<char> it(in), end; it != end; ++it)
        hash = (hash ^ std::uint8_t(*it)) * 1099511628211ull;
    return QString::number(hash, 16).toStdString();
}

// What the player reported: its boxes in order and its state after the start-up.
struct Report {
    // The "box" lines in the order the player showed them; a missing report leaves this empty.
    std::vector<std::string> Boxes;
    // A later "state" line with the same key overwrites an earlier one.
    std::map<std::string, std::string> State;
    // Set only by a line that is exactly "started".
    bool Started = false;
};

// Reads the report line by line. "box <text>" appends the text, "state <key> <value>" stores the
// value under the key, and "started" sets the flag; other lines are skipped. "state title Mosvik
// Lite Edition" stores "Mosvik Lite Edition" under "title", while "state pieces" with no second
// space stores an empty value under "pieces".
Report ReadReport(const fs::path& path) {
    Report report;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("box ", 0) == 0) {
            report.Boxes.push_back(line.substr(4));
        } else if (line.rfind("state ", 0) == 0) {
            // Searching from 6 skips the "state " prefix, so the first space found ends the key.
            const std::size_t space = line.find(' ', 6);
            report.State[line.substr(6, space - 6)] =
                space == std::string::npos ? "" : line.substr(space + 1);
        } else if (line == "started") {
            report.Started = true;
        }
    }
    return report;
}

class PlayerProcessTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Temp must exist before a player starts, since it becomes the player's TMPDIR; both
        // folders lie inside Dir and go with it.
        fs::create_directory(Temp);
        fs::create_directory(Runtime);
        // The runtime folder is limited to its owner, the access Qt looks for in a runtime folder.
        fs::permissions(Runtime, fs::perms::owner_all);
    }

    // Writes a player file from the built stub.
    fs::path Send(const fs::path& picture, const PlayerTrailer& settings,
                  const std::string& name = "friend") {
        const fs::path file = Dir / name;
        // EXPECT rather than ASSERT, so the path is still returned and the caller's own checks go
        // on to show what failed.
        EXPECT_EQ(BuildPlayerFile(MOSVIK_PLAYER_STUB, picture, settings, file), BuildResult::Built);
        return file;
    }
    // Starts a player file; stay keeps it running after the start-up.
    void Start(QProcess& process, const fs::path& file, bool stay = false) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // The offscreen platform lets the player run with no display; the zoom test relies on its
        // 800 x 600 screen.
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        environment.insert("TMPDIR", QString::fromStdString(Temp.string()));
        // Qt would otherwise make its runtime folder in TMPDIR.
        environment.insert("XDG_RUNTIME_DIR", QString::fromStdString(Runtime.string()));
        // The player writes its report to this file; Play and the polling loops read it back.
        environment.insert("MOSVIK_PLAYER_REPORT", QString::fromStdString(ReportFile.string()));
        // Without this variable the player ends by itself once started, which Play relies on to
        // finish.
        if (stay) environment.insert("MOSVIK_PLAYER_REPORT_STAY", "1");
        // Keeps the player away from any display of the machine running the tests.
        environment.remove("DISPLAY");
        process.setProcessEnvironment(environment);
        // The player's own output and errors appear in the test log.
        process.setProcessChannelMode(QProcess::ForwardedChannels);
        process.start(QString::fromStdString(file.string()), {});
        // An ASSERT in a void helper only leaves Start; the caller goes on with a process that did
        // not start.
        ASSERT_TRUE(process.waitForStarted(30000)) << process.errorString().toStdString();
    }
    // Runs a player file to its end and returns its report.
    Report Play(const fs::path& file) {
        // A report left by an earlier run would otherwise be read if this player wrote none.
        fs::remove(ReportFile);
        QProcess process;
        Start(process, file);
        // One minute for the whole run; the exit checks below still run after a timeout.
        EXPECT_TRUE(process.waitForFinished(60000)) << "the player did not close";
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(process.exitCode(), 0);
        return ReadReport(ReportFile);
    }
    // True only when the player left nothing in its TMPDIR; Qt's runtime folder is kept out of
    // Temp so it cannot spoil this check.
    bool TempIsEmpty() const { return fs::is_empty(Temp); }

    // Declared before the paths below, which are built from it and so need it initialised first.
    test::TempDir Dir;
    const fs::path Temp = Dir / "tmp";
    const fs::path Runtime = Dir / "runtime";
    const fs::path ReportFile = Dir / "report.txt";
};

TEST_F(PlayerProcessTest, PlaysThePictureWithTheSendersSettings) {
    struct Case {
        const char* Name;
        const char* Picture;
        std::string Message;
        std::vector<std::string> Boxes;
        std::int8_t Level;
        std::int32_t Placement, Zoom;
        Color Background;
        const char* Background6;
    };
    // 254 one-byte characters; the accented message below has the same character count but 508
    // bytes.
    const std::string longest(254, 'w');
    std::string accented;
    for (int i = 0; i < 254; ++i)
        accented += "\xC3\xA9";
    // "Two\r\nlines" is expected back as "Two\\nlines": the line break is reported as a backslash
    // and an n, with no carriage return.
    const Case cases[] = {
        {"JPEG, grid, black", "p.jpg", "Hello Bob", {"information Hello Bob"}, 1, 1, 100, 0, "000000"},
        {"bitmap, random",
         "p.bmp",
         "Two\r\nlines",
         {"information Two\\nlines"},
         2,
         2,
         90,
         0xFFFFFF,
         "ffffff"},
        {"no message", "p.jpeg", "", {}, 3, 2, 50, 0x808000, "808000"},
        {"the longest message", "x.BMP", longest, {"information " + longest}, 1, 1, 100, 0x123456, "123456"},
        {"254 accented characters", "p.jpg", accented, {"information " + accented}, 4, 1, 100, 0, "000000"},
        // Kept as "mosvik.jpg" and recognised by its content.
        {"PNG", "p.png", "Hi", {"information Hi"}, 2, 1, 100, 0x000080, "000080"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const fs::path picture = Dir / c.Picture;
        // The same IsBitmapPicture check picks the expected file name further down, so every name
        // it counts as a bitmap gets bitmap bytes.
        if (IsBitmapPicture(c.Picture))
            test::WriteBitmap24(picture, test::PatternPicture(400, 300));
        else if (picture.extension() == ".png")
            test::WriteQtPicture(picture, test::PatternPicture(400, 300), "png");
        else
            test::WriteJpeg(picture, test::PatternPicture(400, 300));
        // A fresh trailer for each case, so no setting carries over from the case before.
        PlayerTrailer settings;
        settings.Message = c.Message;
        settings.Level = c.Level;
        settings.Placement = c.Placement;
        settings.ZoomPercent = c.Zoom;
        settings.BackgroundColor = c.Background;
        const Report report = Play(Send(picture, settings));

        ASSERT_TRUE(report.Started);
        EXPECT_EQ(report.Boxes, c.Boxes);
        EXPECT_EQ(report.State.at("title"), "Mosvik Lite Edition");
        EXPECT_EQ(report.State.at("level"), std::to_string(c.Level));
        EXPECT_EQ(report.State.at("placement"), std::to_string(c.Placement));
        EXPECT_EQ(report.State.at("zoom"), std::to_string(c.Zoom));
        // Six lower-case hex digits, e.g. 0x808000 as "808000" and 0 as "000000".
        EXPECT_EQ(report.State.at("background"), c.Background6);
        EXPECT_EQ(report.State.at("game-over"), "0");
        EXPECT_NE(report.State.at("pieces"), "0");
        const fs::path written = report.State.at("picture");
        EXPECT_EQ(written.filename(), IsBitmapPicture(c.Picture) ? "mosvik.bmp" : "mosvik.jpg");
        // The picture lies two folders below TMPDIR, as Temp/<folder>/<folder>/mosvik.jpg, so
        // three steps up must reach Temp.
        EXPECT_EQ(written.parent_path().parent_path().parent_path(), Temp);
        // Equal hashes show the player wrote the sender's bytes unchanged, the PNG included, even
        // though it is named mosvik.jpg.
        EXPECT_EQ(report.State.at("picture-hash"), Hash(picture));
        // Checked in every case, after that case's player has exited.
        EXPECT_TRUE(TempIsEmpty()) << "the temporary picture outlived the player";
    }
}

TEST_F(PlayerProcessTest, ZoomsOutAPictureTooLargeForTheScreen) {
    // The offscreen screen is 800 x 600 pixels.
    test::WriteJpeg(Dir / "p.jpg", test::PatternPicture(1000, 700));
    PlayerTrailer settings;
    settings.Message = "Big one";
    settings.ZoomPercent = 150;
    const Report report = Play(Send(Dir / "p.jpg", settings));
    ASSERT_TRUE(report.Started);
    // The zoom-out notice must come before the sender's message.
    EXPECT_EQ(report.Boxes,
              (std::vector<std::string>{"information The image will be zoomed out because it is too large.",
                                        "information Big one"}));
    EXPECT_LT(std::stoi(report.State.at("zoom")), 100);
    EXPECT_NE(report.State.at("pieces"), "0");
}

TEST_F(PlayerProcessTest, RefusesAFileWithoutACompletePayload) {
    const std::string corrupted = "error Cannot read the image because the exe file could be corrupted.";
    test::WriteJpeg(Dir / "p.jpg", test::PatternPicture(300, 200));
    const fs::path whole = Send(Dir / "p.jpg", PlayerTrailer{});
    const fs::path cut = Dir / "cut";
    // Dropping the last byte of a built file leaves its payload incomplete.
    fs::copy_file(whole, cut);
    fs::resize_file(cut, fs::file_size(whole) - 1);
    // The exec bit is added so the copy can be started as a program.
    fs::permissions(cut, fs::perms::owner_exec, fs::perm_options::add);
    // The bare stub carries no payload at all; both files must give the same single error box and
    // no picture.
    for (const fs::path& file : {fs::path(MOSVIK_PLAYER_STUB), cut}) {
        SCOPED_TRACE(file.string());
        const Report report = Play(file);
        ASSERT_TRUE(report.Started);
        EXPECT_EQ(report.Boxes, std::vector<std::string>{corrupted});
        EXPECT_EQ(report.State.count("picture"), 0u);
        EXPECT_EQ(report.State.at("pieces"), "0");
        EXPECT_TRUE(TempIsEmpty());
    }
}

TEST_F(PlayerProcessTest, APictureThatCannotBeReadStillShowsTheMessage) {
    // 5000 equal bytes that no picture decoder accepts, which the builder packs all the same.
    test::WriteBytes(Dir / "junk.jpg", std::vector<std::uint8_t>(5000, 0x41));
    PlayerTrailer settings;
    settings.Message = "Enjoy";
    const Report report = Play(Send(Dir / "junk.jpg", settings));
    ASSERT_TRUE(report.Started);
    ASSERT_EQ(report.Boxes.size(), 2u);
    // Only the start of the box is compared, since the rest is the path of a temporary file that
    // differs on each run.
    EXPECT_EQ(report.Boxes[0].rfind("error Unable to open " + Temp.string(), 0), 0u) << report.Boxes[0];
    // The sender's message still follows the error.
    EXPECT_EQ(report.Boxes[1], "information Enjoy");
    EXPECT_EQ(report.State.at("pieces"), "0");
    EXPECT_TRUE(TempIsEmpty());
}

#ifndef _WIN32
// On Unix terminate sends SIGTERM, which this test depends on.
TEST_F(PlayerProcessTest, EndingThePlayerBySignalRemovesThePicture) {
    test::WriteJpeg(Dir / "p.jpg", test::PatternPicture(300, 200));
    const fs::path file = Send(Dir / "p.jpg", PlayerTrailer{});
    fs::remove(ReportFile);
    QProcess process;
    // The loop below polls up to 600 times, 100 ms each; waitForFinished serves as the pause and
    // returns early if the player exits.
    Start(process, file, true);
    // The report ends with "started" once the picture is written and cut.
    for (int i = 0; i < 600 && !ReadReport(ReportFile).Started; ++i)
        process.waitForFinished(100);
    const Report report = ReadReport(ReportFile);
    ASSERT_TRUE(report.Started);
    EXPECT_TRUE(fs::exists(report.State.at("picture")));
    process.terminate();
    ASSERT_TRUE(process.waitForFinished(30000));
    // CrashExit shows the signal ended the process rather than a normal return, and TempIsEmpty
    // below shows the picture was removed anyway.
    EXPECT_EQ(process.exitStatus(), QProcess::CrashExit) << "the signal did not end the player";
    EXPECT_TRUE(TempIsEmpty());
}

TEST_F(PlayerProcessTest, APlayerKilledOutrightLeavesAFolderThatTheNextStartSweeps) {
    test::WriteJpeg(Dir / "p.jpg", test::PatternPicture(300, 200));
    const fs::path file = Send(Dir / "p.jpg", PlayerTrailer{});
    // Starts a player that stays, and returns the folder of its picture.
    const auto startStaying = [&](QProcess& process) {
        fs::remove(ReportFile);
        Start(process, file, true);
        for (int i = 0; i < 600 && !ReadReport(ReportFile).Started; ++i)
            process.waitForFinished(100);
        const Report report = ReadReport(ReportFile);
        EXPECT_TRUE(report.Started);
        // An empty path when the report names no picture, which each caller asserts against.
        return report.State.count("picture") ? fs::path(report.State.at("picture")).parent_path()
                                             : fs::path();
    };

    QProcess killed;
    const fs::path left = startStaying(killed);
    ASSERT_FALSE(left.empty());
    killed.kill(); // SIGKILL: nothing of the player runs any more
    ASSERT_TRUE(killed.waitForFinished(30000));
    // A folder that survives SIGKILL is what the next start must clear.
    ASSERT_TRUE(fs::exists(left / "mosvik.jpg")) << "the killed player cleaned up after all";

    QProcess running;
    const fs::path inUse = startStaying(running);
    ASSERT_FALSE(inUse.empty());
    // Starting the second player removed the folder the killed one left.
    EXPECT_FALSE(fs::exists(left)) << "the next start left the stale folder";
    EXPECT_TRUE(fs::exists(inUse / "mosvik.jpg"));

    // A third player starts and ends while the second still plays: the second's folder stays.
    const Report third = Play(file);
    ASSERT_TRUE(third.Started);
    // The sweep spares a folder whose player is still running.
    EXPECT_TRUE(fs::exists(inUse / "mosvik.jpg")) << "a running player's folder was swept";

    running.terminate();
    ASSERT_TRUE(running.waitForFinished(30000));
    // Once the second player ends by SIGTERM, no folder of either player remains.
    EXPECT_TRUE(TempIsEmpty());
}
#endif

} // namespace
} // namespace mosvik
