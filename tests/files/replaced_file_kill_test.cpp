// A process killed outright while it replaces files: the nameless file of a FileReplacement leaves
// nothing behind, and the file it replaces is always whole. The writer is killed at random moments
// many times; how it compares with other ways of writing is measured in bench/replace_kill_bench.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <regex>

#include "files/file_access.h"
#include "support/killed_writer.h"
#include "support/test_files.h"

namespace mosvik {
namespace {

constexpr int Kills = 200;
// Several rounds of writing, so that the kills fall on every step of one.
constexpr std::chrono::microseconds MaxDelay{20000};

// Whether the file system of the test's temporary folder can make files without a name; where it
// cannot, FileReplacement writes under a temporary name throughout, as its header says.
bool NamelessFilesHere() {
#ifdef O_TMPFILE
    test::TempDir dir;
    const int fd = ::open(dir.Path().c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    ::close(fd);
    return true;
#else
    return false;
#endif
}

TEST(ReplacedFileKillTest, AWriterKilledAtAnyMomentLeavesWholeFilesAndNoTemporaryOneBesideANewFile) {
    if (!NamelessFilesHere()) GTEST_SKIP() << "the temporary folder's file system makes no nameless files";
    std::mt19937 random(20261217);
    for (int kill = 0; kill < Kills; ++kill) {
        const test::KilledWriter left =
            test::KillWriter(MOSVIK_REPLACE_WRITER, "ours", "new", MaxDelay, random);
        ASSERT_TRUE(left.Ran) << "kill " << kill;
        EXPECT_EQ(left.Partial, std::vector<std::string>{}) << "kill " << kill;
        EXPECT_EQ(left.Leftovers, std::vector<std::string>{}) << "kill " << kill;
    }
}

// Over an existing file the nameless file takes a name of its own for the moment between its link
// and the rename over the target, as no call links a file over another; a kill there leaves that
// name behind, holding the whole new file. Anything else left, or a replaced file cut short, is a
// fault.
TEST(ReplacedFileKillTest, AWriterKilledAtAnyMomentLeavesTheReplacedFileWholeAndAtMostAWholeCopy) {
    if (!NamelessFilesHere()) GTEST_SKIP() << "the temporary folder's file system makes no nameless files";
    const std::regex temporaryName(R"(\.mosvik-[0-9]+-[0-9]+\.tmp)");
    std::mt19937 random(20261218);
    for (int kill = 0; kill < Kills; ++kill) {
        const test::KilledWriter left =
            test::KillWriter(MOSVIK_REPLACE_WRITER, "ours", "existing", MaxDelay, random);
        ASSERT_TRUE(left.Ran) << "kill " << kill;
        EXPECT_EQ(left.Partial, std::vector<std::string>{}) << "kill " << kill;
        for (const std::string& name : left.Leftovers)
            EXPECT_TRUE(std::regex_match(name, temporaryName)) << "kill " << kill << " left " << name;
    }
}

// What such a kill leaves goes with the next replace of a file in its folder, by whichever process:
// the temporary names whose writers have ended are removed. A name whose writer still runs is a write
// under way, and names the game did not make are not its to remove.
TEST(ReplacedFileKillTest, TheNextReplaceRemovesOnlyTheTemporaryNamesOfWritersThatEnded) {
    test::TempDir dir;
    const pid_t ended = ::fork();
    ASSERT_GE(ended, 0);
    if (ended == 0) ::_exit(0);
    ASSERT_EQ(::waitpid(ended, nullptr, 0), ended);
    const auto temporary = [](long process, int number) {
        return ".mosvik-" + std::to_string(process) + "-" + std::to_string(number) + ".tmp";
    };
    const std::vector<std::string> gone = {temporary(ended, 1), temporary(ended, 2)};
    const std::vector<std::string> kept = {"file",          temporary(::getpid(), 3),  temporary(0, 4),
                                           ".mosvik-5.tmp", temporary(ended, 6) + "~", "notes.tmp"};
    for (const std::vector<std::string>* names : {&gone, &kept})
        for (const std::string& name : *names)
            test::WriteBytes(dir / name, {1, 2, 3});

    ASSERT_EQ(ReplaceFile(dir / "file", "new"), ReplaceResult::Replaced);
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(dir.Path()))
        left.push_back(entry.path().filename().string());
    std::sort(left.begin(), left.end());
    std::vector<std::string> expected = kept;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(left, expected);
    EXPECT_EQ(test::ReadBytes(dir / "file"), (std::vector<std::uint8_t>{'n', 'e', 'w'}));
}

} // namespace
} // namespace mosvik
