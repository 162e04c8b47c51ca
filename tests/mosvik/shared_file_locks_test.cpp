// The files the main program shares with other running copies of it, the recovery file and the
// best-times tables, are guarded by one kind of lock: a running copy keeps the others out, and one
// killed outright keeps no one out.
#include <gtest/gtest.h>

#include <signal.h>

#include <functional>
#include <memory>

#include "files/file_access.h"
#include "game/profile_file.h"
#include "mosvik/game_recovery.h"
#include "support/child_process.h"
#include "support/test_files.h"

namespace mosvik {
namespace {

namespace fs = std::filesystem;

// Another copy of the program, holding lockFile (the file_lock_holder helper).
struct OtherCopy {
    explicit OtherCopy(const fs::path& lockFile) : Process(MOSVIK_FILE_LOCK_HOLDER, {lockFile.string()}) {
        Outcome = Process.ReadLine().value_or("did not run");
    }
    test::ChildProcess Process;
    std::string Outcome;
};

TEST(SharedFileLocksTest, ACopyKilledOutrightLeavesTheSharedFileToTheNextAndARunningOneKeepsItsOwn) {
    // What holding the lock on a shared file takes, as the program does it: nothing when it is
    // not held.
    using Take = std::function<std::shared_ptr<void>(const fs::path& folder)>;
    const struct {
        const char* Name;
        const char* LockFile;
        Take Claim;
    } cases[] = {
        {"the recovery file", "recovery.lock",
         [](const fs::path& folder) -> std::shared_ptr<void> {
             auto recovery = std::make_shared<GameRecovery>(folder);
             return recovery->Claim() ? recovery : nullptr;
         }},
        {"a best-times table", "Scores1.ini.lock",
         [](const fs::path& folder) -> std::shared_ptr<void> {
             EXPECT_EQ(ProfileLockFile(folder / "Scores1.ini"), folder / "Scores1.ini.lock");
             std::optional<FileLock> lock = DiskProfileStore().Lock(folder / "Scores1.ini");
             if (!lock || !lock->Held()) return nullptr;
             return std::make_shared<FileLock>(std::move(*lock));
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        test::TempDir dir;
        OtherCopy killed(dir / c.LockFile);
        ASSERT_EQ(killed.Outcome, "held");
        killed.Process.Kill(SIGKILL);
        ASSERT_EQ(killed.Process.Wait(), -1);
        ASSERT_TRUE(fs::exists(dir / c.LockFile)) << "the killed copy's lock file is gone";

        std::shared_ptr<void> held = c.Claim(dir.Path());
        ASSERT_NE(held, nullptr) << "the killed copy's lock kept this one out";
        EXPECT_EQ(OtherCopy(dir / c.LockFile).Outcome, "busy");
        held.reset();
        EXPECT_EQ(OtherCopy(dir / c.LockFile).Outcome, "held");
    }
}

TEST(SharedFileLocksTest, TheRecoveryFileOfARunningCopyIsNotClaimedAndTheReasonSaysSo) {
    test::TempDir dir;
    {
        OtherCopy running(dir / "recovery.lock");
        ASSERT_EQ(running.Outcome, "held");
        GameRecovery recovery(dir.Path());
        EXPECT_FALSE(recovery.Claim());
        EXPECT_EQ(recovery.ClaimProblem(), GameRecovery::Problem::AnotherCopy);
    }
    // Something that is no lock file in its place is no other copy.
    test::TempDir blocked;
    fs::create_directory(blocked / "recovery.lock");
    GameRecovery recovery(blocked.Path());
    EXPECT_FALSE(recovery.Claim());
    EXPECT_EQ(recovery.ClaimProblem(), GameRecovery::Problem::CannotCreate);
}

} // namespace
} // namespace mosvik
