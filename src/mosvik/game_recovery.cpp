/*
 * Keeps the recovery file through a worker thread, which the main thread feeds via mutex-guarded
 * shared state. Claim takes the folder's lock file without waiting and only then starts the
 * worker. Claimed is true exactly while that thread exists, and requests made before it are
 * dropped. Keep and Discard overwrite Wanted and raise Requested; the worker copies the latest
 * wish, applies it outside the lock, then records it in Done, so requests made in between collapse
 * into one. Flush waits for Done to catch up, and the destructor stops the worker only after the
 * pending request is applied.
 */
#include "mosvik/game_recovery.h"

#include <chrono>
#include <system_error>

#include "files/file_access.h"

namespace mosvik {

GameRecovery::GameRecovery(std::filesystem::path folder, WriteReport reported)
    : Folder(std::move(folder)), Path(Folder / "recovery.mzk"), Reported(std::move(reported)) {}

GameRecovery::~GameRecovery() {
    if (!Worker.joinable()) return;
    {
        const std::lock_guard<std::mutex> hold(Guard);
        // Set under the lock so the worker cannot miss it between checking its condition and
        // starting to wait.
        Stopping = true;
    }
    Wake.notify_one();
    Worker.join();
}

bool GameRecovery::Claim() {
    if (Claimed()) return true;
    std::error_code error;
    std::filesystem::create_directories(Folder, error);
    if (error) {
        ClaimFailure = Problem::CannotCreate;
        return false;
    }
    // The lock of a copy that ended, however it ended, is free; a running copy keeps it.
    FileLock lock = FileLock::Acquire(Folder / "recovery.lock", std::chrono::milliseconds(0));
    if (!lock.Held()) {
        ClaimFailure = lock.Busy() ? Problem::AnotherCopy : Problem::CannotCreate;
        return false;
    }
    ClaimFailure = Problem::None;
    Lock = std::move(lock);
    // Started only after the lock is stored, so every write happens while the folder is held;
    // Claimed turns true from here.
    Worker = std::thread(&GameRecovery::Run, this);
    return true;
}

bool GameRecovery::Exists() const {
    std::error_code error;
    return Claimed() && std::filesystem::is_regular_file(Path, error);
}

void GameRecovery::Keep(std::string bytes) {
    Request(std::move(bytes));
}

void GameRecovery::Discard() {
    Request(std::nullopt);
}

void GameRecovery::Request(std::optional<std::string> wanted) {
    if (!Claimed()) return;
    {
        const std::lock_guard<std::mutex> hold(Guard);
        Wanted = std::move(wanted);
        ++Requested;
    }
    Wake.notify_one();
}

void GameRecovery::Flush() {
    std::unique_lock<std::mutex> hold(Guard);
    Applied.wait(hold, [this] { return Done == Requested; });
}

void GameRecovery::Run() {
    std::unique_lock<std::mutex> hold(Guard);
    for (;;) {
        Wake.wait(hold, [this] { return Stopping || Done != Requested; });
        // Even when stopping, a pending request is carried out first; the loop ends only once Done
        // equals Requested.
        if (Done == Requested) return; // stopping, with nothing left to do
        const std::uint64_t request = Requested;
        // Copied under the lock so Keep can replace Wanted during the write. Keep A then Keep B
        // before the worker wakes: Requested goes 0 to 2, and the worker writes B once and sets
        // Done to 2.
        const std::optional<std::string> wanted = Wanted;
        hold.unlock();
        if (wanted) {
            const ReplaceResult result = ReplaceFile(Path, *wanted);
            if (Reported)
                Reported(result == ReplaceResult::Replaced      ? Problem::None
                         : result == ReplaceResult::CannotWrite ? Problem::CannotWrite
                                                                : Problem::CannotCreate);
        } else {
            std::error_code error;
            std::filesystem::remove(Path, error);
        }
        hold.lock();
        // Set to the request copied, not to Requested, so a request made during the write leaves
        // Done behind and the loop runs once more.
        Done = request;
        Applied.notify_all();
    }
}

} // namespace mosvik
