// The playlist's edits and the rules of playback: which track plays when, over a scripted
// synthesiser; and the MIDI file reader the player checks files with.

#include <functional>
#include <gtest/gtest.h>

#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "tests/ui/music/fake_synthesiser.h"
#include "ui/music/midi_file.h"
#include "ui/music/music_player.h"

namespace mosvik {
namespace {

using Strings = std::vector<std::string>;

// ------------------------------------------------------------------ the playlist's edits

enum class Edit { Up, Down, Remove };

// One press of a playlist button on the list a, b, c: the selection before it, the list after it
// and the selection after it. A selection of -1 means none.
struct EditCase {
    const char* Name;
    Edit Button;
    int SelectedBefore;
    Strings After;
    int SelectedAfter;
};

// Lets googletest show a failing case by its name instead of its bytes.
void PrintTo(const EditCase& c, std::ostream* out) {
    *out << c.Name;
}

class PlaylistEdits : public ::testing::TestWithParam<EditCase> {};

TEST_P(PlaylistEdits, ChangeTheListAndTheSelection) {
    const EditCase& c = GetParam();
    Playlist list;
    list.Assign({"a", "b", "c"});
    // Select(-1) clears the selection, which every button then leaves as it is.
    list.Select(c.SelectedBefore);
    switch (c.Button) {
    case Edit::Up:
        list.MoveUp();
        break;
    case Edit::Down:
        list.MoveDown();
        break;
    case Edit::Remove:
        list.Remove();
        break;
    }
    EXPECT_EQ(list.Items(), c.After);
    EXPECT_EQ(list.Selected(), c.SelectedAfter);
}

// The selection follows a moved entry: Down on b at index 1 gives a, c, b with index 2 selected.
// Remove picks the entry before the removed one, or none when the first goes. Each Name becomes
// the test's name, so it must stay a valid identifier.
INSTANTIATE_TEST_SUITE_P(
    Buttons, PlaylistEdits,
    ::testing::Values(EditCase{"UpMovesTheSelectedEntry", Edit::Up, 1, {"b", "a", "c"}, 0},
                      EditCase{"UpOnTheFirstDoesNothing", Edit::Up, 0, {"a", "b", "c"}, 0},
                      EditCase{"UpWithoutSelectionDoesNothing", Edit::Up, -1, {"a", "b", "c"}, -1},
                      EditCase{"DownMovesTheSelectedEntry", Edit::Down, 1, {"a", "c", "b"}, 2},
                      EditCase{"DownOnTheLastDoesNothing", Edit::Down, 2, {"a", "b", "c"}, 2},
                      EditCase{"DownWithoutSelectionDoesNothing", Edit::Down, -1, {"a", "b", "c"}, -1},
                      EditCase{"RemoveSelectsTheEntryBefore", Edit::Remove, 2, {"a", "b"}, 1},
                      EditCase{"RemoveTheFirstSelectsNone", Edit::Remove, 0, {"b", "c"}, -1},
                      EditCase{"RemoveWithoutSelectionDoesNothing", Edit::Remove, -1, {"a", "b", "c"}, -1}),
    [](const auto& param) { return std::string(param.param.Name); });

// Append adds at the end without dropping duplicates, so x appears twice, and the selection stays
// on a at index 0.
TEST(Playlist, AppendKeepsTheOrderAndTheSelection) {
    Playlist list;
    list.Assign({"a"});
    list.Select(0);
    list.Append({"x", "y", "x"});
    EXPECT_EQ(list.Items(), (Strings{"a", "x", "y", "x"}));
    EXPECT_EQ(list.Selected(), 0);
}

// ------------------------------------------------------------------ playback

struct Music {
    // Player is built from Synth and members are constructed in declaration order, so Synth and
    // Messages must stay above Player.
    test::FakeSynthesiser Synth;
    Strings Messages;
    Strings Notices;
    // Both callbacks capture this, so a Music must stay where it was built: a copy would still
    // write into the original's lists.
    MusicPlayer Player{Synth, [this](const std::string& text) { Messages.push_back(text); }};

    explicit Music(Strings files) {
        Player.List.Assign(std::move(files));
        // Kept apart from Messages so that each test can tell a skipped track from an error.
        Player.SkipNotice = [this](const std::string& text) { Notices.push_back(text); };
    }
    // Lets the playing track end and the player notice.
    void EndTrack() {
        // After Play the fake's track is 960 ticks long, so Finish puts the tick at 960; the
        // player sees the end only at the Poll that follows.
        Synth.Finish();
        Player.Poll();
    }
};

TEST(MusicPlayback, AGameStartsTheListOnlyWhenNothingPlays) {
    Music music({"a", "b"});
    EXPECT_EQ(music.Player.GetMode(), MusicPlayer::Mode::NotReady);
    music.Player.StartMusic();
    // Halfway through "a", a second StartMusic must neither restart it nor start another track, so
    // the tick stays at 500.
    music.Synth.Reach(500);
    music.Player.StartMusic();
    EXPECT_EQ(music.Synth.Played, (Strings{"a"}));
    EXPECT_EQ(music.Synth.Now.Tick, 500) << "the track must go on";

    // The end of "a" starts "b"; OK on the emptied list then plays nothing, and a new game on the
    // new list starts "c".
    music.EndTrack();
    music.Player.PlaylistConfirmed(); // OK: "b" is selected now and starts again
    music.Player.List.Clear();
    music.Player.PlaylistConfirmed();
    music.Player.List.Assign({"c"});
    music.Player.StartMusic();
    EXPECT_EQ(music.Synth.Played, (Strings{"a", "b", "b", "c"}));
}

TEST(MusicPlayback, AnEmptyListStartsNothing) {
    Music music({});
    music.Player.StartMusic();
    // MediaPlayerNotify with nothing to play starts nothing either, and the mode stays NotReady.
    music.Player.MediaPlayerNotify();
    EXPECT_TRUE(music.Synth.Played.empty());
    EXPECT_EQ(music.Player.GetMode(), MusicPlayer::Mode::NotReady);
}

// Each step moves the playing track to a tick (or says the synthesiser reports it done) and polls.
struct Step {
    // Written straight into the fake's progress; TotalTicks stays at the 960 that Play set.
    int Tick;
    bool Done;
    Strings PlayedAfter;
};

struct EndCase {
    const char* Name;
    Strings List;
    std::vector<Step> Steps;
};

void PrintTo(const EndCase& c, std::ostream* out) {
    *out << c.Name;
}

class EndOfTrack : public ::testing::TestWithParam<EndCase> {};

TEST_P(EndOfTrack, PlaysTheNextEntryOnceTheTicksReachTheEnd) {
    const EndCase& c = GetParam();
    Music music(c.List);
    music.Player.StartMusic();
    for (std::size_t i = 0; i < c.Steps.size(); ++i) {
        // Assigned directly rather than through Reach, so that Done can be set as well.
        music.Synth.Now.Tick = c.Steps[i].Tick;
        music.Synth.Now.Done = c.Steps[i].Done;
        music.Player.Poll();
        EXPECT_EQ(music.Synth.Played, c.Steps[i].PlayedAfter) << "after step " << i;
    }
}

// The fake's track length: a tick of End or more ends the track.
constexpr int End = test::FakeSynthesiser::TrackTicks;

// WrapsToTheTop: 959 plays on; 960 starts b; 965, past the end, still counts as an end and starts
// c; 960 on c wraps to a. LateDoneCountsAsAnEnd: Done at tick 10 ends a long before 960.
// NotYetLoadedIsNoEnd: tick 0 with Done false starts nothing.
INSTANTIATE_TEST_SUITE_P(Ticks, EndOfTrack,
                         ::testing::Values(EndCase{"WrapsToTheTop",
                                                   {"a", "b", "c"},
                                                   {{End - 1, false, {"a"}},
                                                    {End, false, {"a", "b"}},
                                                    {End + 5, false, {"a", "b", "c"}},
                                                    {End, false, {"a", "b", "c", "a"}}}},
                                           EndCase{"OneEntryRepeats",
                                                   {"a"},
                                                   {{End, false, {"a", "a"}}, {End, false, {"a", "a", "a"}}}},
                                           EndCase{
                                               "LateDoneCountsAsAnEnd", {"a", "b"}, {{10, true, {"a", "b"}}}},
                                           EndCase{"NotYetLoadedIsNoEnd", {"a", "b"}, {{0, false, {"a"}}}}),
                         [](const auto& param) { return std::string(param.param.Name); });

// An empty progress, like the fake's before Play, must not read as a track at its end: the mode
// stays Playing and b does not start.
TEST(MusicPlayback, TheTrackNotYetLoadedHasNotEnded) {
    Music music({"a", "b"});
    music.Player.StartMusic();
    music.Synth.Now = {}; // loading: no length known yet
    music.Player.Poll();
    EXPECT_EQ(music.Player.GetMode(), MusicPlayer::Mode::Playing);
    EXPECT_EQ(music.Synth.Played, (Strings{"a"}));
}

TEST(MusicPlayback, RemovingThePlayingEntryLetsItEndThenPlaysTheOneAfterIt) {
    Music music({"a", "b", "c"});
    music.Player.StartMusic();
    music.EndTrack(); // "b" plays, selected
    // Removes the selected "b" while it plays. The track is not stopped, and when it ends the
    // player goes on with "c", the entry that followed it.
    music.Player.List.Remove();
    EXPECT_EQ(music.Synth.Stops, 0);
    EXPECT_EQ(music.Player.GetMode(), MusicPlayer::Mode::Playing);
    music.EndTrack();
    EXPECT_EQ(music.Synth.Played, (Strings{"a", "b", "c"}));
}

TEST(MusicPlayback, ClearWithOkStopsAtOnceClearWithCancelLetsTheTrackEnd) {
    Music confirmed({"a", "b"});
    confirmed.Player.StartMusic();
    confirmed.Player.List.Clear();
    confirmed.Player.PlaylistConfirmed();
    // Clear with OK stops the track at once: one Stop, and the mode is Stopped.
    EXPECT_EQ(confirmed.Synth.Stops, 1);
    EXPECT_EQ(confirmed.Player.GetMode(), MusicPlayer::Mode::Stopped);

    Music cancelled({"a", "b"});
    cancelled.Player.StartMusic();
    cancelled.Player.List.Clear(); // and Cancel: no PlaylistConfirmed
    EXPECT_EQ(cancelled.Player.GetMode(), MusicPlayer::Mode::Playing);
    // Cancel keeps the cleared list but lets "a" play out. At its end nothing follows, and Stop is
    // never called.
    cancelled.EndTrack();
    cancelled.Player.Poll();
    EXPECT_EQ(cancelled.Synth.Played, (Strings{"a"}));
    EXPECT_EQ(cancelled.Synth.Stops, 0);
}

TEST(MusicPlayback, OkRestartsTheSelectedEntryEvenWhilePlaying) {
    Music music({"a", "b", "c"});
    music.Player.StartMusic();
    // Mid-track at tick 300, OK still restarts: with "c" when it is selected, and with the first
    // entry, "a", when nothing is selected.
    music.Synth.Reach(300);
    music.Player.List.Select(2);
    music.Player.PlaylistConfirmed();
    music.Player.List.Select(-1);
    music.Player.PlaylistConfirmed();
    EXPECT_EQ(music.Synth.Played, (Strings{"a", "c", "a"}));
}

// A track that cannot be opened (a file gone with the folder it lay in) is skipped with a notice
// naming it, and the list plays on; with no track to open the music stays silent without end.
TEST(MusicPlayback, ATrackThatCannotBeOpenedIsSkippedWithANotice) {
    // Ends counts the EndTrack calls after StartMusic. Selected is the list's selection once the
    // polls are done, which rests on the track last started or last tried.
    struct Case {
        const char* Name;
        Strings List;
        std::set<std::string> Broken;
        int Ends; // tracks played to their end after the start
        Strings Played;
        Strings Notices;
        int Selected;
    };
    // Each notice is the synthesiser's error with " It was skipped." appended. In the middle: a
    // plays, its end tries bad, reports it and plays c, and c's end wraps to a. With nothing to
    // open, x and y are each tried once and the selection stays on y.
    const Case cases[] = {
        {"in the middle",
         {"a", "bad", "c"},
         {"bad"},
         2,
         {"a", "c", "a"},
         {"Cannot open bad It was skipped."},
         0},
        {"the first, at the start", {"bad", "b"}, {"bad"}, 0, {"b"}, {"Cannot open bad It was skipped."}, 1},
        {"the last: the list wraps",
         {"a", "bad"},
         {"bad"},
         1,
         {"a", "a"},
         {"Cannot open bad It was skipped."},
         0},
        {"two in a row",
         {"a", "x", "y", "d"},
         {"x", "y"},
         1,
         {"a", "d"},
         {"Cannot open x It was skipped.", "Cannot open y It was skipped."},
         3},
        {"none can be opened: each is tried once",
         {"x", "y"},
         {"x", "y"},
         0,
         {},
         {"Cannot open x It was skipped.", "Cannot open y It was skipped."},
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // A fresh player and fake for each case, since each case leaves them in its own state.
        Music music(c.List);
        music.Synth.Broken = c.Broken;
        music.Player.StartMusic();
        for (int i = 0; i < c.Ends; ++i)
            music.EndTrack();
        // Three more polls show that a silent player retries nothing and adds no notice.
        for (int i = 0; i < 3; ++i)
            music.Player.Poll();
        EXPECT_EQ(music.Synth.Played, c.Played);
        EXPECT_EQ(music.Notices, c.Notices);
        EXPECT_TRUE(music.Messages.empty()) << "a skipped track is no error box";
        EXPECT_EQ(music.Player.List.Selected(), c.Selected);
        // The mode is Playing exactly when some track started.
        EXPECT_EQ(music.Player.GetMode() == MusicPlayer::Mode::Playing, !c.Played.empty());
    }

    // With nothing to open, a new game tries the list again, and plays once a file is back.
    Music music({"x", "y"});
    music.Synth.Broken = {"x", "y"};
    music.Player.StartMusic();
    // Now y opens again and x still does not: the next game tries the list from x, skips it and
    // plays y.
    music.Synth.Broken = {"x"};
    music.Player.StartMusic();
    EXPECT_EQ(music.Synth.Played, Strings{"y"});
}

TEST(MusicPlayback, OutputFailuresAreToldWhenTheSynthesiserGivesAText) {
    Music music({"a"});
    music.Synth.PlayFails = true;
    music.Synth.PlayError = "No sound";
    // The refusal is told once, with the synthesiser's text "No sound".
    music.Player.StartMusic();
    music.Synth.PlayError.clear(); // told already: the synthesiser says nothing more
    music.Player.StartMusic();
    // The second refusal came with an empty text, and the player added no message for it, so one
    // message remains.
    EXPECT_EQ(music.Messages, (Strings{"No sound"}));
    EXPECT_TRUE(music.Synth.Played.empty());

    Music late({"a", "b"});
    late.Player.StartMusic();
    late.Synth.Failure = "The output failed";
    // TakeFailure hands over "The output failed" and empties it, so this Poll tells it once.
    late.Player.Poll();
    late.Synth.Finish();
    // After the failure the player stays silent: the end of "a" does not start "b".
    late.Player.Poll();
    EXPECT_EQ(late.Messages, (Strings{"The output failed"}));
    EXPECT_EQ(late.Synth.Played, (Strings{"a"})) << "silent until started again";
}

// The sound output is let go whenever the music ends up silent, and only then: never between two
// tracks that follow each other.
struct SilenceCase {
    // Then runs after the first StartMusic. OpenAfter is both whether the fake's output should be
    // open and whether the player should be Playing.
    const char* Name;
    Strings List;
    std::function<void(Music&)> Then;
    bool OpenAfter;
};

void PrintTo(const SilenceCase& c, std::ostream* out) {
    *out << c.Name;
}

class SoundOutput : public ::testing::TestWithParam<SilenceCase> {};

TEST_P(SoundOutput, IsClosedWhileNothingPlays) {
    const SilenceCase& c = GetParam();
    Music music(c.List);
    music.Player.StartMusic();
    c.Then(music);
    // OutputOpen turns true at a Play that starts a track and false at Close, so it shows whether
    // the player let the output go.
    EXPECT_EQ(music.Synth.OutputOpen, c.OpenAfter);
    EXPECT_EQ(music.Player.GetMode() == MusicPlayer::Mode::Playing, c.OpenAfter);
    if (c.OpenAfter) {
        EXPECT_EQ(music.Synth.Closes, 0) << "closed while music played on";
    }
}

INSTANTIATE_TEST_SUITE_P(Music, SoundOutput,
                         ::testing::Values(SilenceCase{"EmptyListStartsNothing", {}, [](Music&) {}, false},
                                           SilenceCase{"TracksFollowingEachOther",
                                                       {"a", "b"},
                                                       [](Music& m) {
                                                           // From "a", the three ends play b, a and b in turn,
                                                           // with no Close between them.
                                                           m.EndTrack();
                                                           m.EndTrack();
                                                           m.EndTrack();
                                                       },
                                                       true},
                                           SilenceCase{"ListEmptiedWithOk",
                                                       {"a", "b"},
                                                       [](Music& m) {
                                                           m.Player.List.Clear();
                                                           m.Player.PlaylistConfirmed();
                                                       },
                                                       false},
                                           SilenceCase{"LastTrackEndsAfterTheListWasEmptiedWithCancel",
                                                       {"a", "b"},
                                                       [](Music& m) {
                                                           // Clear without OK: "a" plays out, and with the list
                                                           // empty its end leaves the music silent.
                                                           m.Player.List.Clear();
                                                           m.EndTrack();
                                                       },
                                                       false},
                                           SilenceCase{"NoTrackCanBeOpened",
                                                       {"a", "b"},
                                                       [](Music& m) {
                                                           // Both entries now fail to open, so the end of "a"
                                                           // finds nothing to play and the output is closed.
                                                           m.Synth.Broken = {"a", "b"};
                                                           m.EndTrack();
                                                       },
                                                       false},
                                           SilenceCase{"PlayRefused",
                                                       {"a"},
                                                       [](Music& m) {
                                                           // The end of "a" tries to play it again; the refusal
                                                           // leaves the music silent.
                                                           m.Synth.PlayFails = true;
                                                           m.EndTrack();
                                                       },
                                                       false},
                                           SilenceCase{"OutputFailedWhilePlaying",
                                                       {"a"},
                                                       [](Music& m) {
                                                           // A failure reported while "a" plays is taken at
                                                           // this Poll and silences the music.
                                                           m.Synth.Failure = "The output failed";
                                                           m.Player.Poll();
                                                       },
                                                       false},
                                           SilenceCase{"StartedAgainAfterSilence",
                                                       {"a"},
                                                       [](Music& m) {
                                                           m.Player.List.Clear();
                                                           m.Player.PlaylistConfirmed();
                                                           m.Player.List.Assign({"c"});
                                                           m.Player.StartMusic();
                                                           // The Close from the emptied list is expected;
                                                           // zeroing the count makes the check cover only what
                                                           // followed the start of "c".
                                                           m.Synth.Closes = 0;
                                                       },
                                                       true}),
                         [](const auto& param) { return std::string(param.param.Name); });

// ------------------------------------------------------------------ reading MIDI files

std::vector<std::uint8_t> Bytes(std::initializer_list<int> values) {
    // Each int is narrowed to a byte, so the tables can mix characters and numbers.
    return std::vector<std::uint8_t>(values.begin(), values.end());
}

// Two tracks at 96 ticks a quarter: the first sets 60 beats a minute at tick 96 and ends at 192;
// the second plays a note with running status and ends at tick 288.
std::vector<std::uint8_t> SmallFile() {
    // A header followed by two track chunks: the tempo change sits in the first track and the note
    // in the second.
    return Bytes({'M',  'T',  'h',  'd',  0,    0,   0,   6,    0,    1,    0,    2, 0,    96,
                  'M',  'T',  'r',  'k',  0,    0,   0,   11,   0x60, 0xFF, 0x51, 3, 0x0F, 0x42,
                  0x40, 0x60, 0xFF, 0x2F, 0,    'M', 'T', 'r',  'k',  0,    0,    0, 12,   0,
                  0x90, 60,   100,  0x81, 0x40, 60,  0,   0x60, 0xFF, 0x2F, 0});
}

TEST(MidiFile, ReadsLengthInTicksAndSecondsThroughTheTempoMap) {
    const std::vector<std::uint8_t> file = SmallFile();
    std::string why;
    const auto info = ReadMidiFileInfo(file, why);
    ASSERT_TRUE(info) << why;
    EXPECT_EQ(info->Tracks, 2);
    // The length is the longer track's end, 288, not the sum of both tracks' lengths.
    EXPECT_EQ(info->TotalTicks, 288u);
    // 96 ticks at 120 beats a minute, then 192 at 60.
    EXPECT_DOUBLE_EQ(info->Seconds, 0.5 + 2.0);
}

TEST(MidiFile, RefusesWhatIsNotACompleteMidiFile) {
    const std::vector<std::uint8_t> good = SmallFile();
    struct Case {
        const char* Name;
        std::vector<std::uint8_t> Data;
        const char* Why;
    };
    // Without its last six bytes, the second track is shorter than its declared length.
    std::vector<std::uint8_t> cut(good.begin(), good.end() - 6);
    std::vector<std::uint8_t> noStatus = good;
    noStatus[42] = 60; // the second track's note-on without its status byte
    std::vector<std::uint8_t> noTracks = good;
    noTracks[11] = 0;
    // An empty buffer and a buffer of another format are not MIDI. A file with a MIDI header and
    // broken contents is damaged.
    const std::vector<Case> cases = {
        {"empty", {}, "it is not a MIDI file"},
        {"wave file", Bytes({'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'}), "it is not a MIDI file"},
        {"cut short", cut, "it is damaged"},
        {"data without a status", noStatus, "it is damaged"},
        {"no tracks", noTracks, "it is damaged"},
    };
    // Each case must fail and set why to exactly the text the player puts after "cannot be
    // played:" in its notices.
    for (const Case& c : cases) {
        std::string why;
        EXPECT_FALSE(ReadMidiFileInfo(c.Data, why)) << c.Name;
        EXPECT_EQ(why, c.Why) << c.Name;
    }
}

// A format-1 file of two tracks from their events (delta ticks and bytes), at 96 ticks a quarter.
std::vector<std::uint8_t> TwoTracks(const std::vector<std::uint8_t>& first,
                                    const std::vector<std::uint8_t>& second) {
    // Each track's length goes into the last byte of its four-byte field only, so a track passed
    // here must stay under 256 bytes.
    std::vector<std::uint8_t> file = Bytes({'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1, 0, 2, 0, 96});
    for (const auto* track : {&first, &second}) {
        file.insert(file.end(), {'M', 'T', 'r', 'k', 0, 0, 0, std::uint8_t(track->size())});
        file.insert(file.end(), track->begin(), track->end());
    }
    return file;
}

// Instruments in the order of time across the tracks: a note before any program change sounds with
// the default (piano, or the drum kit on channel 9), a bank select goes with the program change after
// it, a program change and a note at one tick count the program change first, a note-on of velocity
// 0 selects nothing, and a repeated program change is listed once.
TEST(MidiFile, ListsTheInstrumentsEachChannelSelects) {
    // Events carry delta ticks, so the running tick is their sum: 0, 2, 10, 20, 25 and 30 in the
    // first track.
    const auto file = TwoTracks(Bytes({0,  0x90, 60,   100, // t0: channel 0 plays before any program
                                       2,  0x95, 60,   100, // t2: channel 5 plays
                                       8,  0xC0, 40,        // t10: channel 0 becomes a violin
                                       10, 0xC0, 40,        // t20: again
                                       5,  0x94, 60,   100, // t25: channel 4 plays
                                       5,  0xB1, 0,    8,   // t30: channel 1 selects bank 8
                                       0,  0xC1, 24,        // and program 24 there
                                       0,  0xFF, 0x2F, 0}),
                                Bytes({0,  0xC4, 11,        // t0: channel 4's program, before its note
                                       0,  0x99, 36,   100, // t0: a drum
                                       1,  0xC5, 5,         // t1: channel 5's program, before its note
                                       4,  0x92, 60,   0,   // t5: a note-on that is a note-off
                                       0,  0x93, 60,   100, // t5: channel 3 plays
                                       0,  0xC3, 73,        // t5: and selects a flute at that tick
                                       10, 0xC9, 16,        // t15: another drum kit
                                       0,  0xFF, 0x2F, 0}));
    std::string why;
    ASSERT_TRUE(ReadMidiFileInfo(file, why)) << why;
    // Each entry is a channel, a bank and a program; drum channel 9 reports bank 128. Channel 5's
    // program at tick 1 precedes its note at tick 2, so no piano is listed for it. Channel 2's
    // velocity-0 note adds nothing. The list runs by channel, not by time: the tick-0 drum comes
    // last.
    const std::vector<MidiInstrument> expected = {{0, 0, 0},  {0, 0, 40}, {1, 8, 24},  {3, 0, 73},
                                                  {4, 0, 11}, {5, 0, 5},  {9, 128, 0}, {9, 128, 16}};
    EXPECT_EQ(InstrumentsOfMidiFile(file), expected);
    // Without the last four bytes the second track falls short of its length, and the reader then
    // lists no instruments at all rather than the ones it has read so far.
    EXPECT_TRUE(InstrumentsOfMidiFile(std::vector<std::uint8_t>(file.begin(), file.end() - 4)).empty());
}

} // namespace
} // namespace mosvik
