#pragma once

#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "files/file_access.h"

namespace mosvik {

// The file that keeps a game in progress across a crash, a kill or a logout: "recovery.mzk" in a
// folder of the user's, in the saved-game format. Only the running copy of the program that claimed
// the folder's lock reads or changes it, so a second copy started meanwhile leaves the first one's
// game alone. Writing and removing happen on a thread of their own, so a game of thousands of pieces
// is kept without holding up the window; each write replaces the whole file at once, never leaving
// half of one.
class GameRecovery {
  public:
    // Why the game in play is not kept.
    enum class Problem {
        None,
        // Another running copy of the program holds the folder's lock.
        AnotherCopy,
        // The folder cannot be made, its lock file cannot be made, or the file cannot be created
        // there (a read-only folder or file, something else in the file's place).
        CannotCreate,
        // The file was started but writing it failed: a full disk or a file-size limit.
        CannotWrite,
    };
    // Told on the writer's thread after each write the file asked for by Keep: Problem::None when
    // it was written.
    using WriteReport = std::function<void(Problem)>;

    explicit GameRecovery(std::filesystem::path folder, WriteReport reported = {});
    // Finishes the last Keep or Discard first.
    ~GameRecovery();
    GameRecovery(const GameRecovery&) = delete;
    GameRecovery& operator=(const GameRecovery&) = delete;

    // Takes the lock of the folder (making the folder when missing); false when another running
    // copy holds it or the folder cannot be used (ClaimProblem says which), and this one then keeps
    // nothing.
    bool Claim();
    Problem ClaimProblem() const { return ClaimFailure; }
    const std::filesystem::path& FolderPath() const { return Folder; }
    bool Claimed() const { return Worker.joinable(); }
    // The recovery file, whether or not it exists.
    const std::filesystem::path& File() const { return Path; }
    // True when the folder is claimed and a recovery file lies there (left by an earlier run, or
    // kept by this one).
    bool Exists() const;

    // Replaces the file by bytes (a saved game), soon; only the last of several calls in a row is
    // sure to be written. Nothing without the claim.
    void Keep(std::string bytes);
    // Removes the file, soon.
    void Discard();
    // Waits until the file is what the last Keep or Discard asked for.
    void Flush();

  private:
    std::filesystem::path Folder;
    std::filesystem::path Path;
    FileLock Lock;
    Problem ClaimFailure = Problem::None;
    const WriteReport Reported;

    std::mutex Guard;
    std::condition_variable Wake;
    std::condition_variable Applied;
    // What the file should hold: nothing means no file.
    std::optional<std::string> Wanted;
    // Counts the requests made and the ones carried out.
    std::uint64_t Requested = 0;
    std::uint64_t Done = 0;
    bool Stopping = false;
    std::thread Worker;

    void Request(std::optional<std::string> wanted);
    void Run();
};

} // namespace mosvik
