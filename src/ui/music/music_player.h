#pragma once

#include <functional>
#include <string>

#include "ui/music/playlist.h"
#include "ui/music/synthesiser.h"

namespace mosvik {

// Plays the playlist in order and from the top again without end. A track that cannot be opened
// is skipped for the next one and told through SkipNotice (the window shows it in its status bar);
// when no track of the list can be opened, the music stays silent until playback is started again.
// Failures of the sound output are told once through the message function (the window shows them
// in an error box captioned "Mosvik"); the music then stays silent until playback is started again.
class MusicPlayer {
  public:
    using MessageFunction = std::function<void(const std::string& text)>;
    enum class Mode { NotReady, Stopped, Playing };

    // synthesiser must outlive the player.
    MusicPlayer(Synthesiser& synthesiser, MessageFunction showMessage);

    Playlist List;
    // Receives every failure as one sentence naming the file or the cause.
    MessageFunction ShowMessage;
    // Receives the notice of a track skipped, one sentence naming its file.
    MessageFunction SkipNotice;
    // Called after playback changes the selection, so a view of the list can follow.
    std::function<void()> SelectionChanged;

    // NotReady until a track has been opened; Stopped after the end of a track, Stop or a failure.
    Mode GetMode();
    // Selects entry index, opens it and plays it, stopping whatever played before. An entry that
    // cannot be opened is skipped: the ones after it are tried in turn, wrapping to the top, each
    // once, and the one that plays stays selected (with none, the last one tried).
    void PlayTrack(int index);
    // At the start of a game: plays the list from the top when it is not empty and nothing plays.
    void StartMusic();
    // The rest of the Set music command after OK: plays the selected entry again from its start
    // (the first when none is selected), or stops the music when the list is empty.
    void PlaylistConfirmed();
    // Looks whether the current track has ended and then runs MediaPlayerNotify. Called often (a
    // few times a second) on the UI thread.
    void Poll();
    // The end-of-track step: when nothing plays and the list is not empty, plays the next entry.
    void MediaPlayerNotify();

  private:
    Synthesiser& Synth;
    bool Opened = false;
    bool Playing = false;

    bool TrackEnded();
    void Tell(const std::string& text);
    // Closes the sound output when nothing plays; every operation that may end the music ends so.
    void CloseWhenSilent();
};

} // namespace mosvik
