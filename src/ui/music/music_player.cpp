/*
 * Steps the synthesiser through the playlist, keeping the flags Opened (a track was opened once)
 * and Playing (the last Play succeeded and no failure or end has cleared it). PlayTrack opens and
 * starts a track. Poll, run often, turns a reported failure or a track's end into Stopped and then
 * moves on through MediaPlayerNotify. Each path that can leave nothing playing ends in
 * CloseWhenSilent, so the sound output is not held while silent.
 */
#include "ui/music/music_player.h"

#include <stdexcept>
#include <utility>

#include "game/message_text.h"

namespace mosvik {

MusicPlayer::MusicPlayer(Synthesiser& synthesiser, MessageFunction showMessage)
    : ShowMessage(std::move(showMessage)), Synth(synthesiser) {}

bool MusicPlayer::TrackEnded() {
    const TrackProgress progress = Synth.Progress();
    // A TotalTicks of 0 means the length is not known yet, so such a track ends only when the
    // synthesiser reports Done.
    return progress.Done || (progress.TotalTicks > 0 && progress.Tick >= progress.TotalTicks);
}

MusicPlayer::Mode MusicPlayer::GetMode() {
    if (!Opened) return Mode::NotReady;
    // A track can end between polls while Playing is still set, so the end is checked here too.
    return Playing && !TrackEnded() ? Mode::Playing : Mode::Stopped;
}

void MusicPlayer::Tell(const std::string& text) {
    if (!text.empty() && ShowMessage) ShowMessage(text);
}

void MusicPlayer::PlayTrack(int index) {
    if (index < 0 || index >= List.Count()) throw std::out_of_range("no such playlist entry");
    Playing = false;
    for (int tried = 0; tried < List.Count(); ++tried) {
        // Tries entries in turn, wrapping to the top: with 4 entries and index 2, it tries 2, 3,
        // 0, 1.
        const int track = (index + tried) % List.Count();
        List.Select(track);
        if (SelectionChanged) SelectionChanged();
        std::string error;
        const std::string& file = List.Items()[std::size_t(track)];
        if (!Synth.Open(std::filesystem::path(std::u8string(file.begin(), file.end())), error)) {
            if (SkipNotice)
                SkipNotice(FormatMessage(
                    Translate(QT_TRANSLATE_NOOP("mosvik::Messages", "%s It was skipped.")), error));
            continue;
        }
        // This is set before Play, so the mode leaves NotReady even when Play fails.
        Opened = true;
        Playing = Synth.Play(error);
        // Before the message, which waits for the user.
        CloseWhenSilent();
        if (!Playing) Tell(error);
        return;
    }
    // No entry could be opened, so Playing is still false and the output is closed.
    CloseWhenSilent();
}

void MusicPlayer::CloseWhenSilent() {
    if (!Playing) Synth.Close();
}

void MusicPlayer::StartMusic() {
    if (!List.Empty() && GetMode() != Mode::Playing) PlayTrack(0);
}

void MusicPlayer::PlaylistConfirmed() {
    if (!List.Empty()) {
        PlayTrack(List.Selected() < 0 ? 0 : List.Selected());
    } else if (GetMode() == Mode::Playing) {
        Synth.Stop();
        Playing = false;
    }
    CloseWhenSilent();
}

void MusicPlayer::Poll() {
    if (!Playing) return;
    const std::string failure = Synth.TakeFailure();
    if (!failure.empty()) {
        Playing = false;
        CloseWhenSilent();
        Tell(failure);
        return;
    }
    if (TrackEnded()) {
        // Cleared first so that MediaPlayerNotify sees Stopped and starts the next entry.
        Playing = false;
        MediaPlayerNotify();
        CloseWhenSilent();
    }
}

void MusicPlayer::MediaPlayerNotify() {
    if (GetMode() != Mode::Stopped || List.Empty()) return;
    PlayTrack(List.NextIndex());
}

} // namespace mosvik
