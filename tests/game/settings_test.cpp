/*
 * Tests loading and saving the game's settings through a settings store. LoadSettings reads the
 * stored values in a fixed order into a Game and a Settings. If any core value is missing or has
 * the wrong type, it resets all of them to defaults. The sent-puzzle kind and the zoom-out notice
 * are read apart and never cause that reset. Most tests build a Start over an in-memory store,
 * fill it with StoreFullKey, change one value, load, and check the game and prefs. Other tests
 * cover the recent lists and reopen menu, default-track markers in the playlist, and the
 * file-backed QSettingsStore.
 */
#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "game/game.h"
#include "game/picture_provider.h"
#include "game/settings.h"
#include "support/test_files.h"
#include "tests/game/fake_host.h"
#include "tests/game/memory_settings_store.h"

namespace mosvik {
namespace {

using test::MemorySettingsStore;
using Strings = std::vector<std::string>;

// Folder passed to LoadSettings and SaveSettings; a reset builds the default playlist from it,
// giving /opt/mosvik/mosvik1.mid to mosvik5.mid.
const std::filesystem::path ProgramFolder = "/opt/mosvik";

// A key as a previous run leaves it: every value present and of its type.
void StoreFullKey(MemorySettingsStore& store) {
    // Placement 1 loads as Grid and Level 3 gives a piece size of 64, both different from the
    // reset values, so a test can tell a kept load from a reset.
    store.Values = {{"FullScreen", 1u}, {"Level", 3u},          {"Placement", 1u},     {"Color", 0x123456u},
                    {"NumOfMusic", 2u}, {"Music0", "/m/a.mid"}, {"Music1", "/m/b.mid"}};
    // Four slots each for pictures and games; the unused slots hold "" rather than being absent,
    // which is how the recent lists store free slots.
    for (int k = 0; k < 4; ++k) {
        store.Values["MRUL" + std::to_string(k)] = k < 2 ? "/pic/" + std::to_string(k) + ".jpg" : "";
        store.Values["MRULGame" + std::to_string(k)] = k < 1 ? "/games/g.mzk" : "";
    }
}

struct Start {
    // The game starts at level 4, so a reset must actively set level 1 rather than leave the
    // starting level. Store is declared before Prefs so that it exists when Prefs is bound to it.
    Start() : Prefs(Store), Game(Host, Host, GameVariant::Main(), 1, PictureFiles()) { Game.SetLevel(4); }
    void Load() { LoadSettings(Game, Prefs, ProgramFolder); }
    MemorySettingsStore Store;
    Settings Prefs;
    test::FakeHost Host;
    mosvik::Game Game;
};

// Defaults after a reset: level 1 with piece size 96, random placement, colour 0x808000, empty
// recent lists and reopen menu, and the five tracks beside ProgramFolder.
void ExpectReset(const Start& s) {
    EXPECT_FALSE(s.Prefs.FullScreen);
    EXPECT_EQ(s.Game.Level(), 1);
    EXPECT_EQ(s.Game.PieceSize(), 96);
    EXPECT_EQ(s.Game.Placement(), PiecePlacement::Random);
    EXPECT_EQ(s.Game.BackgroundColor(), 0x808000u);
    EXPECT_TRUE(s.Prefs.RecentPictures.Entries().empty());
    EXPECT_TRUE(s.Prefs.RecentGames.Entries().empty());
    EXPECT_EQ(s.Prefs.Playlist,
              (Strings{"/opt/mosvik/mosvik1.mid", "/opt/mosvik/mosvik2.mid", "/opt/mosvik/mosvik3.mid",
                       "/opt/mosvik/mosvik4.mid", "/opt/mosvik/mosvik5.mid"}));
    EXPECT_TRUE(s.Prefs.ReopenMenu().empty());
    EXPECT_FALSE(s.Prefs.ReopenEnabled());
}

TEST(LoadSettingsTest, ReadsEveryValueInOrder) {
    Start s;
    StoreFullKey(s.Store);
    s.Load();
    // The recent picture and game slots are read interleaved. NumOfMusic is read again before each
    // track and once after the last, so 2 tracks give three reads. HideZoomOutNotice is read last.
    EXPECT_EQ(s.Store.ReadLog,
              (Strings{"FullScreen", "Level", "Placement", "Color", "MRUL0", "MRULGame0", "MRUL1",
                       "MRULGame1", "MRUL2", "MRULGame2", "MRUL3", "MRULGame3", "NumOfMusic", "Music0",
                       "NumOfMusic", "Music1", "NumOfMusic", "HideZoomOutNotice"}));
    EXPECT_TRUE(s.Prefs.FullScreen);
    EXPECT_EQ(s.Game.Level(), 3);
    EXPECT_EQ(s.Game.PieceSize(), 64);
    EXPECT_EQ(s.Game.Placement(), PiecePlacement::Grid);
    EXPECT_EQ(s.Game.BackgroundColor(), 0x123456u);
    EXPECT_EQ(s.Prefs.RecentPictures.Entries(), (Strings{"/pic/0.jpg", "/pic/1.jpg"}));
    EXPECT_EQ(s.Prefs.RecentGames.Entries(), Strings{"/games/g.mzk"});
    EXPECT_EQ(s.Prefs.Playlist, (Strings{"/m/a.mid", "/m/b.mid"}));
    EXPECT_TRUE(s.Prefs.ReopenEnabled());
    // TicksFor derives the menu check marks from the loaded state; Grid placement ticks
    // ArrangeInGrid and leaves Random unticked.
    const SettingsTicks ticks = TicksFor(s.Game, s.Prefs);
    EXPECT_TRUE(ticks.FullScreen);
    EXPECT_EQ(ticks.Level, 3);
    EXPECT_TRUE(ticks.ArrangeInGrid);
    EXPECT_FALSE(ticks.Random);
}

// Each case damages a single value, yet every case must reset all settings, not just the damaged
// one.
TEST(LoadSettingsTest, AMissingOrMistypedValueResetsEverything) {
    struct Case {
        const char* Name;
        std::function<void(MemorySettingsStore&)> Damage;
    };
    const Case cases[] = {
        {"first run: empty key", [](MemorySettingsStore& st) { st.Values.clear(); }},
        {"only NumOfMusic missing", [](MemorySettingsStore& st) { st.Values.erase("NumOfMusic"); }},
        {"Level stored as a string", [](MemorySettingsStore& st) { st.Values["Level"] = "3"; }},
        {"Color missing", [](MemorySettingsStore& st) { st.Values.erase("Color"); }},
        {"a recent game stored as a DWORD", [](MemorySettingsStore& st) { st.Values["MRULGame2"] = 5u; }},
        {"a playlist entry stored as a DWORD", [](MemorySettingsStore& st) { st.Values["Music1"] = 1u; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // A fresh Start per case keeps one case's damage from reaching the next; SCOPED_TRACE
        // names the case that failed.
        Start s;
        StoreFullKey(s.Store);
        c.Damage(s.Store);
        s.Load();
        ExpectReset(s);
        const SettingsTicks ticks = TicksFor(s.Game, s.Prefs);
        EXPECT_FALSE(ticks.ArrangeInGrid);
        EXPECT_TRUE(ticks.Random);
    }
}

// A missing string is not damage: it reads as "". A missing playlist entry stays as an empty
// track, while a missing picture slot is skipped and the list closes up.
TEST(LoadSettingsTest, MissingStringsReadAsEmpty) {
    Start s;
    StoreFullKey(s.Store);
    s.Store.Values["NumOfMusic"] = 3u; // Music2 does not exist
    s.Store.Values.erase("MRUL0");     // the next picture moves up
    s.Load();
    EXPECT_EQ(s.Prefs.Playlist, (Strings{"/m/a.mid", "/m/b.mid", ""}));
    EXPECT_EQ(s.Prefs.RecentPictures.Entries(), Strings{"/pic/1.jpg"});
    // Level still 3 shows that neither gap caused a reset.
    EXPECT_EQ(s.Game.Level(), 3);
}

// When the key cannot be opened, loading leaves the values the Game was built with. These are
// level 1, Grid and 0x000080, which differ from the reset defaults. The playlist is also left
// empty instead of being filled with the defaults.
TEST(LoadSettingsTest, AKeyThatCannotBeOpenedKeepsTheInitialValuesAndIsNotWritten) {
    test::FakeHost host;
    Game game(host, host, GameVariant::Main(), 1, PictureFiles());
    MemorySettingsStore store;
    StoreFullKey(store);
    const auto stored = store.Values;
    store.Openable = false;
    Settings prefs(store);
    LoadSettings(game, prefs, ProgramFolder);
    EXPECT_EQ(game.Level(), 1);
    EXPECT_EQ(game.Placement(), PiecePlacement::Grid);
    EXPECT_EQ(game.BackgroundColor(), 0x000080u);
    EXPECT_TRUE(prefs.Playlist.empty());
    prefs.AddRecentPicture(1, "/p.jpg");
    SaveSettings(game, prefs, ProgramFolder);
    // Neither AddRecentPicture nor SaveSettings wrote anything, and the empty ReadLog shows that
    // no read was attempted either.
    EXPECT_EQ(store.Values, stored);
    EXPECT_TRUE(store.ReadLog.empty());
}

TEST(SentPuzzleKindTest, KeptApartFromTheSettingsThatReset) {
    using Kind = SentPuzzleKind;
    struct Case {
        const char* Name;
        std::optional<MemorySettingsStore::Value> Stored;
        Kind Fallback, Expected;
    };
    // Stored 1 means WebPage and 2 means Program. A missing value, zero, any other number or a
    // string gives the fallback.
    const Case cases[] = {
        {"missing", std::nullopt, Kind::WebPage, Kind::WebPage},
        {"a web page", 1u, Kind::Program, Kind::WebPage},
        {"a program", 2u, Kind::WebPage, Kind::Program},
        {"neither kind", 3u, Kind::WebPage, Kind::WebPage},
        {"zero", 0u, Kind::Program, Kind::Program},
        {"a string", std::string("2"), Kind::WebPage, Kind::WebPage},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Start s;
        StoreFullKey(s.Store);
        // Only cases with a value store one; the missing case leaves SentPuzzleKindValue absent
        // from the full key.
        if (c.Stored) s.Store.Values[std::string(SentPuzzleKindValue)] = *c.Stored;
        EXPECT_EQ(ReadSentPuzzleKind(s.Store, c.Fallback), c.Expected);
        // Whatever it holds, the settings read at start-up are kept.
        s.Load();
        // Full screen and level 3 surviving shows that an odd sent-kind value never triggers the
        // reset.
        EXPECT_TRUE(s.Prefs.FullScreen);
        EXPECT_EQ(s.Game.Level(), 3);
    }
    MemorySettingsStore store;
    WriteSentPuzzleKind(store, Kind::Program);
    EXPECT_EQ(ReadSentPuzzleKind(store, Kind::WebPage), Kind::Program);
    WriteSentPuzzleKind(store, Kind::WebPage);
    EXPECT_EQ(ReadSentPuzzleKind(store, Kind::Program), Kind::WebPage);
    // With the key unopenable, the write is lost and the read returns the given fallback. Once the
    // key opens again, the last successful write, WebPage, comes back.
    store.Openable = false;
    WriteSentPuzzleKind(store, Kind::Program);
    EXPECT_EQ(ReadSentPuzzleKind(store, Kind::Program), Kind::Program);
    store.Openable = true;
    EXPECT_EQ(ReadSentPuzzleKind(store, Kind::Program), Kind::WebPage);
}

TEST(SaveSettingsTest, WritesTheOptionsAndThePlaylistButNotTheRecentLists) {
    Start s;
    s.Load(); // first run
    // Clearing after the load leaves only what SaveSettings writes, so the map below lists
    // everything it writes.
    s.Store.Values.clear();
    s.Prefs.FullScreen = true;
    s.Game.SetLevel(2);
    s.Prefs.Playlist = {"/x.mid"};
    SaveSettings(s.Game, s.Prefs, ProgramFolder);
    // Neither the recent lists nor HideZoomOutNotice appear, and Random placement is written as 2,
    // whereas Grid was read from 1.
    EXPECT_EQ(s.Store.Values, (std::map<std::string, MemorySettingsStore::Value>{{"FullScreen", 1u},
                                                                                 {"Level", 2u},
                                                                                 {"Placement", 2u},
                                                                                 {"Color", 0x808000u},
                                                                                 {"NumOfMusic", 1u},
                                                                                 {"Music0", "/x.mid"}}));
}

// The default tracks are stored by name, not by the folder of the copy that stored them: a list
// saved by one copy plays in another, and after the folder moved. Other entries stay full paths.
TEST(PlaylistStorageTest, DefaultTracksAreFoundBesideWhicheverCopyRuns) {
    // Two install folders for the same key, showing that default tracks follow whichever copy
    // loads the playlist.
    const std::filesystem::path first = ProgramFolder, second = "/usr/share/mosvik";
    Start s;
    s.Load(); // first run: the default playlist of the first copy
    s.Prefs.Playlist.push_back("/music/own.mid");
    // The "/./" spelling is still recognised as default track 3 and saved as default:mosvik3.mid.
    s.Prefs.Playlist.push_back(first.string() + "/./mosvik3.mid"); // another spelling of a default track
    // mosvik9.mid lies in the folder but is not one of the five defaults, so it is saved as a full
    // path.
    s.Prefs.Playlist.push_back(first.string() + "/mosvik9.mid");   // no default track: kept as it is
    SaveSettings(s.Game, s.Prefs, first);
    Strings stored;
    // Reads Music0 onward in playlist order; std::get throws if any entry was not stored as a
    // string.
    for (std::size_t k = 0; k < s.Prefs.Playlist.size(); ++k)
        stored.push_back(std::get<std::string>(s.Store.Values.at("Music" + std::to_string(k))));
    EXPECT_EQ(stored, (Strings{"default:mosvik1.mid", "default:mosvik2.mid", "default:mosvik3.mid",
                               "default:mosvik4.mid", "default:mosvik5.mid", "/music/own.mid",
                               "default:mosvik3.mid", "/opt/mosvik/mosvik9.mid"}));

    // The second copy reads the same key.
    Settings again(s.Store);
    // Loading the same store with the second folder resolves every marker against that folder.
    LoadSettings(s.Game, again, second);
    EXPECT_EQ(again.Playlist, (Strings{"/usr/share/mosvik/mosvik1.mid", "/usr/share/mosvik/mosvik2.mid",
                                       "/usr/share/mosvik/mosvik3.mid", "/usr/share/mosvik/mosvik4.mid",
                                       "/usr/share/mosvik/mosvik5.mid", "/music/own.mid",
                                       "/usr/share/mosvik/mosvik3.mid", "/opt/mosvik/mosvik9.mid"}));

    // A marker never leads out of the program folder; what it cannot stand for stays as stored.
    const std::pair<const char*, const char*> markers[] = {
        {"default:mosvik2.mid", "/usr/share/mosvik/mosvik2.mid"},
        {"default:other.mid", "/usr/share/mosvik/other.mid"},
        {"default:../../etc/x.mid", "default:../../etc/x.mid"},
        {"default:..", "default:.."},
        {"default:", "default:"},
        {"/default:x.mid", "/default:x.mid"},
    };
    // A marker resolves only to a plain name inside the folder, which need not be a default track,
    // as other.mid shows. An empty name, "..", a path climbing out, or a marker not at the start
    // is returned unchanged.
    for (auto [value, entry] : markers)
        EXPECT_EQ(ResolvedTrack(value, second), entry) << value;
}

// "Do not show this again" on the zoom-out notice is kept in the key beside the other values, and
// its absence is no damage that resets them.
TEST(ZoomOutNoticeSettingTest, IsWrittenAtOnceAndReadApart) {
    Start s;
    StoreFullKey(s.Store);
    // The full key has no HideZoomOutNotice, so this load also checks that its absence leaves the
    // flag false without resetting.
    s.Load();
    EXPECT_FALSE(s.Prefs.HideZoomOutNotice);
    EXPECT_EQ(s.Game.Level(), 3) << "a missing notice setting reset the key";
    s.Prefs.TurnOffZoomOutNotice();
    EXPECT_TRUE(s.Prefs.HideZoomOutNotice);
    // TurnOffZoomOutNotice writes DWORD 1 to the store at once, with no SaveSettings call.
    EXPECT_EQ(s.Store.Values.at("HideZoomOutNotice"), MemorySettingsStore::Value(1u));

    // Only DWORD 1 hides the notice; DWORD 0 or the string "1" shows it. Level 3 in every case
    // shows that none of them reset the key.
    const std::pair<MemorySettingsStore::Value, bool> stored[] = {{1u, true}, {0u, false}, {"1", false}};
    for (const auto& [value, hidden] : stored) {
        Start next;
        StoreFullKey(next.Store);
        next.Store.Values["HideZoomOutNotice"] = value;
        next.Load();
        EXPECT_EQ(next.Prefs.HideZoomOutNotice, hidden);
        EXPECT_EQ(next.Game.Level(), 3);
    }
}

TEST(RecentFilesTest, ListsAndTheReopenMenu) {
    struct Add {
        bool Game;
        const char* Path;
    };
    struct Case {
        const char* Name;
        std::vector<Add> Adds;
        Strings Menu;
    };
    // Each list keeps four entries, newest first, and a repeat moves to the front. Pictures are
    // numbered &1 to &4. A "-" separator and games numbered &5 to &8 appear only when there is a
    // game, and an '&' in a path is doubled.
    const Case cases[] = {
        {"a repeat moves to the front", {{false, "a"}, {false, "b"}, {false, "a"}}, {"&1 a", "&2 b"}},
        {"the fifth drops the oldest",
         {{false, "p1"}, {false, "p2"}, {false, "p3"}, {false, "p4"}, {false, "p5"}},
         {"&1 p5", "&2 p4", "&3 p3", "&4 p2"}},
        {"the comparison is case-sensitive",
         {{false, "/x/Pic.jpg"}, {false, "/x/pic.jpg"}},
         {"&1 /x/pic.jpg", "&2 /x/Pic.jpg"}},
        {"a game alone brings the separator", {{true, "g1"}}, {"-", "&5 g1"}},
        {"pictures stay before the separator",
         {{false, "a"}, {true, "g1"}, {true, "g2"}, {false, "b"}},
         {"&1 b", "&2 a", "-", "&5 g2", "&6 g1"}},
        {"games number 5 to 8",
         {{true, "g1"}, {true, "g2"}, {true, "g3"}, {true, "g4"}, {true, "g5"}, {true, "g3"}},
         {"-", "&5 g3", "&6 g5", "&7 g4", "&8 g2"}},
        {"an empty path adds nothing", {{false, ""}, {true, ""}}, {}},
        {"an ampersand is shown, not taken as an accelerator", {{false, "/a&b.jpg"}}, {"&1 /a&&b.jpg"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        MemorySettingsStore store;
        Settings prefs(store);
        for (const Add& a : c.Adds)
            a.Game ? prefs.AddRecentGame(1, a.Path) : prefs.AddRecentPicture(1, a.Path);
        Strings menu;
        for (const ReopenItem& item : prefs.ReopenMenu())
            menu.push_back(item.Caption);
        EXPECT_EQ(menu, c.Menu);
        // Reopen is enabled exactly when the menu has at least one item.
        EXPECT_EQ(prefs.ReopenEnabled(), !c.Menu.empty());
        // The stored values follow each change: the list in order, free slots as "".
        const auto& pictures = prefs.RecentPictures.Entries();
        const auto& games = prefs.RecentGames.Entries();
        // All four slots are checked against the list, with "" for free ones, but only for a list
        // that received something; the empty-path case leaves the store untouched.
        for (std::size_t k = 0; k < 4; ++k) {
            if (!pictures.empty()) {
                EXPECT_EQ(store.Values["MRUL" + std::to_string(k)],
                          MemorySettingsStore::Value(k < pictures.size() ? pictures[k] : ""));
            }
            if (!games.empty()) {
                EXPECT_EQ(store.Values["MRULGame" + std::to_string(k)],
                          MemorySettingsStore::Value(k < games.size() ? games[k] : ""));
            }
        }
    }
    // Tags select the entry each item opens.
    MemorySettingsStore store;
    Settings prefs(store);
    // Added c, b, then a, so the list is a, b, c with tags 0 to 2. The separator is tagged -1, and
    // the game numbering starts again at 0.
    for (const char* p : {"c", "b", "a"})
        prefs.AddRecentPicture(1, p);
    prefs.AddRecentGame(1, "g");
    std::vector<int> tags;
    for (const ReopenItem& item : prefs.ReopenMenu())
        tags.push_back(item.Tag);
    EXPECT_EQ(tags, (std::vector<int>{0, 1, 2, -1, 0}));
}

TEST(QSettingsStoreTest, KeepsDWordsAndStringsApart) {
    test::TempDir dir;
    const auto file = dir / "Mosvik.conf";
    {
        // This store goes out of scope before a second store reads the same file back.
        QSettingsStore store(file);
        ASSERT_TRUE(store.Open());
        store.WriteDWord("Level", 3);
        store.WriteString("MRUL0", "/p/a.jpg");
        store.WriteString("Digits", "12");
        store.WriteString("Color", "@red");  // text that looks like QSettings' own markers stays text
        // Color is first written as text and then as a DWORD; only the DWORD remains, so a string
        // read reports WrongType.
        store.WriteDWord("Color", 0x808000); // a value changes its type as a whole
    }
    QSettingsStore store(file);
    using Status = SettingsStore::Status;
    EXPECT_EQ(store.ReadDWord("Level").State, Status::Ok);
    EXPECT_EQ(store.ReadDWord("Level").Value, 3u);
    EXPECT_EQ(store.ReadDWord("Color").Value, 0x808000u);
    EXPECT_EQ(store.ReadString("Color").State, Status::WrongType);
    EXPECT_EQ(store.ReadString("Level").State, Status::WrongType);
    EXPECT_EQ(store.ReadDWord("MRUL0").State, Status::WrongType);
    // "12" stays a string: no conversion is made between the two types.
    EXPECT_EQ(store.ReadDWord("Digits").State, Status::WrongType);
    EXPECT_EQ(store.ReadString("MRUL0").Value, "/p/a.jpg");
    // An absent value reports Missing, which is kept distinct from WrongType for both kinds of
    // read.
    EXPECT_EQ(store.ReadString("Nothing").State, Status::Missing);
    EXPECT_EQ(store.ReadDWord("Nothing").State, Status::Missing);

    // A whole run through the real store: a saved key loads back as saved.
    {
        test::FakeHost host;
        Game game(host, host, GameVariant::Main(), 1, PictureFiles());
        QSettingsStore real(dir / "run.conf");
        Settings prefs(real);
        LoadSettings(game, prefs, ProgramFolder); // first run: reset values
        prefs.AddRecentPicture(1, "/p/tiger.jpg");
        prefs.AddRecentGame(1, "/g/x.mzk");
        game.SetLevel(4);
        // Level 4 and the two recent entries are written to run.conf, so a fresh store must read
        // them back.
        SaveSettings(game, prefs, ProgramFolder);
    }
    test::FakeHost host;
    Game game(host, host, GameVariant::Main(), 1, PictureFiles());
    QSettingsStore real(dir / "run.conf");
    Settings prefs(real);
    LoadSettings(game, prefs, ProgramFolder);
    EXPECT_EQ(game.Level(), 4);
    // Random placement comes from the reset on the first run and survived the save and load.
    EXPECT_EQ(game.Placement(), PiecePlacement::Random);
    EXPECT_EQ(prefs.RecentPictures.Entries(), Strings{"/p/tiger.jpg"});
    EXPECT_EQ(prefs.RecentGames.Entries(), Strings{"/g/x.mzk"});
    // The five default tracks written by the first run load back as five entries.
    EXPECT_EQ(prefs.Playlist.size(), 5u);
}

} // namespace
} // namespace mosvik
