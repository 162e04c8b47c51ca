// The lock file every shared file is guarded by, between processes: another process's lock keeps
// us out for as long as that process lives, and no longer, however it ends.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <future>
#include <thread>

#include "files/file_access.h"
#include "support/child_process.h"
#include "support/test_files.h"

namespace mosvik {
namespace {

using namespace std::chrono_literals;
using test::ChildProcess;

namespace fs = std::filesystem;

// A second program holding lockFile (the file_lock_holder helper); it reports how its attempt went.
struct Holder {
    explicit Holder(const fs::path& lockFile) : Process(MOSVIK_FILE_LOCK_HOLDER, {lockFile.string()}) {
        Outcome = Process.ReadLine().value_or("did not run");
    }
    ChildProcess Process;
    std::string Outcome;
};

TEST(FileLockTest, AnotherProcessHoldingTheLockKeepsItUntilItIsKilledOutright) {
    test::TempDir dir;
    const fs::path lockFile = dir / "scores.ini.lock";
    Holder other(lockFile);
    ASSERT_EQ(other.Outcome, "held");

    for (const auto wait : {0ms, 50ms}) {
        const FileLock refused = FileLock::Acquire(lockFile, wait);
        EXPECT_FALSE(refused.Held()) << wait.count() << " ms";
        EXPECT_TRUE(refused.Busy()) << wait.count() << " ms";
    }

    // Killed with no chance to clean up, it leaves its lock file behind; the lock goes with it.
    other.Process.Kill(SIGKILL);
    ASSERT_EQ(other.Process.Wait(), -1);
    ASSERT_TRUE(fs::exists(lockFile));
    FileLock taken = FileLock::Acquire(lockFile, 0ms);
    EXPECT_TRUE(taken.Held());
    EXPECT_FALSE(taken.Busy());

    // Now ours keeps the next process out, and the lock is free again once ours goes.
    EXPECT_EQ(Holder(lockFile).Outcome, "busy");
    taken = FileLock();
    EXPECT_EQ(Holder(lockFile).Outcome, "held");
}

TEST(FileLockTest, AWaitEndsWithTheLockOnceItsHolderIsKilled) {
    test::TempDir dir;
    const fs::path lockFile = dir / "recovery.lock";
    Holder other(lockFile);
    ASSERT_EQ(other.Outcome, "held");
    auto waiting = std::async(std::launch::async, [&] { return FileLock::Acquire(lockFile, 20s); });
    ASSERT_EQ(waiting.wait_for(200ms), std::future_status::timeout) << "taken while the other held it";
    other.Process.Kill(SIGKILL);
    other.Process.Wait();
    const FileLock taken = waiting.get();
    EXPECT_TRUE(taken.Held());
}

TEST(FileLockTest, ALockFileThatCannotBeOpenedIsNotReportedAsBusy) {
    test::TempDir dir;
    fs::create_directory(dir / "recovery.lock");
    const FileLock lock = FileLock::Acquire(dir / "recovery.lock", 0ms);
    EXPECT_FALSE(lock.Held());
    EXPECT_FALSE(lock.Busy());
}

} // namespace
} // namespace mosvik
