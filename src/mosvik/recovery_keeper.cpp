/*
 * Keeps the game in play in a recovery file and offers back a game that an earlier run left there.
 * Offer claims the folder, asks about any leftover game and arms the keeper. From then on Follow
 * reacts to each change of the game: it schedules writes through KeepSoon, which spaces them
 * WriteDelay apart and waits while a piece is grabbed, or it discards the file when nothing is
 * unsaved. Write outcomes come back from the writer's thread to Written, which reports each new
 * failure once through NotKept. KeepNow and LetGo settle the file when the session ends.
 */
#include "mosvik/recovery_keeper.h"

#include <QCoreApplication>
#include <QTimer>

#include "files/file_access.h"
#include "game/game.h"
#include "game/saved_game.h"
#include "ui/busy_cursor.h"

namespace mosvik {

RecoveryKeeper::RecoveryKeeper(Game& game, Host& host, std::filesystem::path folder, QObject* parent)
    : QObject(parent), KeptGame(game), Asker(host), Folder(std::move(folder)), WriteTimer(new QTimer(this)) {
    // Each start gives KeepSoon one more try; KeepSoon restarts the timer only while a write is
    // still due.
    WriteTimer->setSingleShot(true);
    connect(WriteTimer, &QTimer::timeout, this, &RecoveryKeeper::KeepSoon);
}

RecoveryKeeper::~RecoveryKeeper() = default;

bool RecoveryKeeper::Unkept() const {
    // Both must hold: changes to a game that is no longer in play never count as something to
    // lose.
    return KeptGame.PuzzleInPlay() && KeptGame.HasUnsavedChanges();
}

void RecoveryKeeper::Offer() {
    // Only a claimed file stops a second Offer; after a failed claim File stays null, so a later
    // call tries to claim again.
    if (File) return;
    // The writer's thread reports through the event loop; a report that arrives after the keeper
    // is gone is dropped with it.
    auto recovery = std::make_unique<GameRecovery>(Folder, [this](GameRecovery::Problem problem) {
        // The lambda runs on the writer's thread; queued with this as context, the call to Written
        // runs on the keeper's own thread.
        QMetaObject::invokeMethod(
            this, [this, problem] { Written(problem); }, Qt::QueuedConnection);
    });
    if (!recovery->Claim()) {
        // Another copy keeps its game there, or the folder cannot be used: the game goes on unkept.
        Problem = recovery->ClaimProblem();
        // Armed even without a file, so that Follow reports the claim problem at the first unsaved
        // move of the pieces rather than now.
        Armed = true;
        return;
    }
    File = std::move(recovery);
    if (File->Exists()) {
        bool restored = false;
        const QString question = QCoreApplication::translate(
            "mosvik::MainWindow", "The last game was still in progress when Mosvik closed.\n\n"
                                  "Do you want to continue it?");
        if (Asker.Ask(question.toStdString(), Icon::Question, Buttons::YesNo) == Answer::Yes) {
            BusyCursor busy;
            restored = RestoreGameFile(KeptGame, File->File(), Asker);
        }
        if (restored) {
            // Kept nowhere but in the recovery file, which already holds it as it lies.
            KeptGame.MarkSaved(false);
            Kept = true;
        } else {
            // The answer No, or a failed restore, removes the leftover game so the next run is not
            // asked again.
            File->Discard();
        }
    }
    Armed = true;
}

void RecoveryKeeper::Follow(Change what) {
    if (!Armed || what == Change::Clock) return;
    const bool unkept = Unkept();
    if (!File) {
        // Without a file, only a move of the pieces of an unsaved game reports the claim problem;
        // TellProblem says it only once.
        if (unkept && what == Change::Pieces) TellProblem();
        return;
    }
    if (unkept) {
        if (what == Change::Pieces) {
            Pending = true;
            KeepSoon();
        }
    } else {
        // Nothing to lose: a due write is dropped, and the file is removed only when it holds this
        // game.
        WriteTimer->stop();
        Pending = false;
        if (Kept) File->Discard();
        Kept = false;
    }
}

void RecoveryKeeper::KeepSoon() {
    // The timer can still fire after Follow or KeepNow has cleared Pending; then there is nothing
    // to do.
    if (!File || !Pending) return;
    if (!Unkept()) {
        Pending = false;
        return;
    }
    // Mid-drag the pieces are not where a drop will leave them; the drop comes back here too.
    if (KeptGame.Surface().GrabbedPiece()) {
        if (!WriteTimer->isActive()) WriteTimer->start(HeldRetry);
        return;
    }
    // Before the first write, since counts as WriteDelay, so the first write happens at once.
    // Example: a write made 500 ms ago sets the timer to 2000 − 500 = 1500 ms.
    const qint64 since = LastWrite.isValid() ? LastWrite.elapsed() : qint64(WriteDelay);
    if (since < WriteDelay) {
        // A timer that is already running is left alone, so later moves do not push the write
        // further back.
        if (!WriteTimer->isActive()) WriteTimer->start(int(WriteDelay - since));
        return;
    }
    WriteTimer->stop();
    Pending = false;
    Write();
}

void RecoveryKeeper::Write() {
    // Keep hands the encoded game to the writer; its outcome reaches Written later. LastWrite
    // therefore counts from the handover.
    File->Keep(EncodeSavedGame(KeptGame.Capture()));
    LastWrite.start();
    Kept = true;
}

void RecoveryKeeper::KeepNow() {
    if (!Armed || !File) return;
    WriteTimer->stop();
    Pending = false;
    // Flush runs even when nothing new is written, so writes already handed over finish before the
    // session ends.
    if (Unkept()) Write();
    File->Flush();
}

void RecoveryKeeper::LetGo() {
    WriteTimer->stop();
    if (File) {
        // Flush after Discard makes the removal finished before LetGo returns.
        File->Discard();
        File->Flush();
    }
    Kept = false;
    Pending = false;
}

void RecoveryKeeper::Written(GameRecovery::Problem problem) {
    if (problem == GameRecovery::Problem::None) {
        // Kept again: a later failure is news again.
        Problem = problem;
        ProblemTold = false;
        return;
    }
    // A repeat of the same failure stays quiet; a different failure is told again.
    if (problem != Problem) ProblemTold = false;
    Problem = problem;
    TellProblem();
}

void RecoveryKeeper::TellProblem() {
    if (ProblemTold || Problem == GameRecovery::Problem::None) return;
    ProblemTold = true;
    // AnotherCopy names no folder; the other reasons put the folder into the sentence.
    const std::string folderText = PathText(Folder);
    const QString folder = QString::fromUtf8(folderText.data(), qsizetype(folderText.size()));
    QString why;
    switch (Problem) {
    case GameRecovery::Problem::AnotherCopy:
        why = QCoreApplication::translate("mosvik::MainWindow",
                                          "another copy of Mosvik is running and keeps its own game.");
        break;
    case GameRecovery::Problem::CannotCreate:
        why =
            QCoreApplication::translate("mosvik::MainWindow", "Mosvik cannot write its recovery file in %1.")
                .arg(folder);
        break;
    case GameRecovery::Problem::CannotWrite:
    case GameRecovery::Problem::None:
        why = QCoreApplication::translate("mosvik::MainWindow",
                                          "writing its recovery file in %1 failed; the disk may be full.")
                  .arg(folder);
        break;
    }
    emit NotKept(
        QCoreApplication::translate("mosvik::MainWindow", "This game is not being kept safe: %1").arg(why));
}

} // namespace mosvik
