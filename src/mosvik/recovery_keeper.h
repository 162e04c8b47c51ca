#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <filesystem>
#include <memory>

#include "game/host.h"
#include "mosvik/game_recovery.h"

class QTimer;

namespace mosvik {

class Game;

// Keeps the game in progress in the recovery file (GameRecovery) for the next run, and offers the
// game an earlier run left there. It follows the game's changes: while the game has pieces moved
// since it was started, saved or loaded, a write comes soon after each move (at once when the last
// write is WriteDelay old, else when it gets that old, never while a group is held); once the game
// has nothing to lose the file goes. Nothing is kept before Offer.
class RecoveryKeeper : public QObject {
    Q_OBJECT
  public:
    // game is the game kept; host asks the recovery question and reports a failed restore. Both
    // outlive the keeper. The folder is the user's data folder until SetFolder.
    RecoveryKeeper(Game& game, Host& host, std::filesystem::path folder, QObject* parent = nullptr);
    ~RecoveryKeeper() override;

    // Where the recovery file lives; change it before Offer.
    void SetFolder(std::filesystem::path folder) { Folder = std::move(folder); }
    const std::filesystem::path& FolderPath() const { return Folder; }
    // The recovery file once Offer claimed it; null before, or when another copy holds it.
    GameRecovery* Recovery() const { return File.get(); }

    // Claims the folder and, when an earlier run left a game there, asks whether to continue it:
    // Yes restores it as Load game would, No (or a file that cannot be restored) removes it. From
    // then on the game is kept there while it has changes not saved.
    void Offer();
    // Brings the file in line with a change of the game.
    void Follow(Change what);
    // Writes the game now and waits until it is there (the session ending); nothing to write when
    // the game has no changes to lose.
    void KeepNow();
    // The player saved the game or let it go, and the window closes: the file is removed, and this
    // waits until it is.
    void LetGo();

    // The least time between two writes of the file, and how soon a write held back by a held group
    // is tried again, in milliseconds.
    static constexpr int WriteDelay = 2000;
    static constexpr int HeldRetry = 250;

  signals:
    // The game is not being kept, and why; said once for each new reason.
    void NotKept(const QString& why);

  private:
    Game& KeptGame;
    Host& Asker;
    std::filesystem::path Folder;
    std::unique_ptr<GameRecovery> File;
    // Runs when a change not yet kept is due to be written.
    QTimer* WriteTimer = nullptr;
    // True once the player answered the recovery question (or there was none to ask).
    bool Armed = false;
    // True while the file holds (or is about to hold) the game in play.
    bool Kept = false;
    // True while a change of the pieces waits to be written.
    bool Pending = false;
    // Since the last write was handed to the writer; invalid before the first.
    QElapsedTimer LastWrite;
    // Why the game is not being kept, when it is not; NotKept has told it once.
    GameRecovery::Problem Problem = GameRecovery::Problem::None;
    bool ProblemTold = false;

    // True while the game has something a crash would lose.
    bool Unkept() const;
    // Writes the game now when a change is waiting, no group is held and the last write is
    // WriteDelay old; otherwise sets the timer to try again when that may be so. Never writes while a
    // group is held: its drop comes back here.
    void KeepSoon();
    void Write();
    // A write's outcome, from the writer's thread through the event loop.
    void Written(GameRecovery::Problem problem);
    void TellProblem();
};

} // namespace mosvik
