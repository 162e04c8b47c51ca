/*
 * Tests the saved-game format and the load, save and discard-confirmation paths built on it. The
 * format tests encode a SavedGame with WriteGameFile or EncodeSavedGame, read it back with
 * ParseSavedGame, and check the 272-byte header and the 28-byte piece records byte by byte. The
 * game tests drive a real Game through Bench, which pairs it with a FakeHost that records
 * messages, answers and progress, a temporary folder and in-memory settings. They capture or
 * restore a layout, save it with SaveGameAs and load it with LoadGameFile into a second Bench.
 * Damaged and odd files are made by editing a genuine save's bytes at fixed offsets before
 * loading.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <tuple>

#include "game/game.h"
#include "game/picture_provider.h"
#include "game/saved_game.h"
#include "game/settings.h"
#include "support/save_targets.h"
#include "support/test_files.h"
#include "tests/game/fake_host.h"
#include "tests/game/memory_settings_store.h"

namespace mosvik {
namespace {

using test::FakeHost;
using Bytes = std::vector<std::uint8_t>;
using Cell = std::pair<int, int>; // column, row

// A game on a play area whose images are (playWidth + 1) x playHeight, with its own folder and settings.
struct Bench {
    // RecreateBuffers runs once the Game is built, so every Bench starts with play buffers of this
    // size; the defaults give 1000 x 700, and the edge test asks for 600 x 399.
    explicit Bench(int playWidth = 999, int playHeight = 700)
        : Prefs(Store), Game(Host, Host, GameVariant::Main(), 5, PictureFiles()) {
        Game.RecreateBuffers(playWidth, playHeight);
    }
    // Writes a 24-bit test-pattern bitmap into the bench folder and returns its full path, ready
    // for StartGame or for a saved file's path field.
    std::string Picture(const std::string& name = "pic.bmp", int w = 400, int h = 300) {
        test::WriteBitmap24(Dir / name, test::PatternPicture(w, h));
        return (Dir / name).string();
    }
    // Writes the picture under a path of exactly length bytes, in folders made for it.
    std::string PictureOfPathLength(std::size_t length) {
        std::string path = Dir.Path().string();
        // Adds 100-byte folder levels until at most 150 bytes remain; for example, a 30-byte
        // folder and length 255 take one level to 130 bytes, then a name of 255 - 130 - 5 = 120
        // 'p's gives 130 + 1 + 120 + 4 = 255. The sizes are unsigned, so length must exceed the
        // folder's path by more than five bytes.
        while (length - path.size() > 150) {
            path += "/" + std::string(99, 'd');
            std::filesystem::create_directory(path);
        }
        // The final '/' and ".bmp" take five bytes, which the name of 'p's leaves room for.
        path += "/" + std::string(length - path.size() - 5, 'p') + ".bmp";
        test::WriteBitmap24(path, test::PatternPicture(400, 300));
        return path;
    }
    // Finds the piece cut from a grid cell by a linear search; a cell that no piece has throws
    // instead of returning a reference.
    const Piece& PieceAt(int column, int row) {
        for (const auto& p : *Game.Pieces())
            if (p->Column == column && p->Row == row) return *p;
        throw std::logic_error("no such piece");
    }
    test::TempDir Dir;
    FakeHost Host;
    test::MemorySettingsStore Store;
    Settings Prefs;
    mosvik::Game Game;
};

using Fields = std::tuple<Rect, int, int, bool, bool, bool, bool, bool, bool, bool, bool, int, int, int, int>;

// Flattens each piece, in list order, into a tuple of all its fields so that whole games, stacking
// order included, compare in one equality; a game with no piece list gives an empty vector.
std::vector<Fields> PieceFields(const Game& game) {
    std::vector<Fields> all;
    if (!game.Pieces()) return all;
    for (const auto& p : *game.Pieces())
        all.emplace_back(p->Bounds, p->SourceX, p->SourceY, p->TopKnob, p->LeftKnob, p->RightKnob,
                         p->BottomKnob, p->TopFlat, p->LeftFlat, p->RightFlat, p->BottomFlat, p->Column,
                         p->Row, p->Group, p->Screen);
    return all;
}

// Takes the capture by value and returns the copy with only the clock replaced, so the genuine
// files below carry a known 61 seconds.
SavedGame WithSeconds(SavedGame saved, std::uint32_t seconds) {
    saved.ElapsedSeconds = seconds;
    return saved;
}

// Stores the low 16 bits of v little-endian, low byte first; -100 becomes 0x9C then 0xFF, and
// 70000 would keep only 4464.
void Put16(Bytes& b, std::size_t at, int v) {
    b[at] = std::uint8_t(v & 0xFF);
    b[at + 1] = std::uint8_t((v >> 8) & 0xFF);
}

// Both pieces go through the writer and the bytes are compared with a header and records built by
// hand; the second piece's Left of 70000 cannot fit 16 bits and comes back as 70000 - 65536 =
// 4464.
TEST(SavedGameFormatTest, WritesHeaderAndRecordsByteForByte) {
    FakeHost host;
    SavedGame game;
    game.PicturePath = "C:\\pics\\p.bmp";
    game.Level = 3;
    game.ZoomPercent = 125;
    game.ElapsedSeconds = 0x01020304;
    SavedPiece first;
    first.Left = -3;
    first.Top = 40;
    first.Right = -3 + 64;
    first.Bottom = 40 + 64;
    first.SourceX = -10;
    first.SourceY = 300;
    first.TopKnob = first.BottomFlat = true;
    first.Column = 2;
    first.Row = 1;
    first.Group = -2;
    first.Screen = 1;
    SavedPiece second; // 16-bit truncation of every coordinate
    second.Left = 70000;
    second.Top = 5;
    second.Right = 70000 + 64;
    second.Bottom = 5 + 64;
    second.LeftKnob = second.RightKnob = second.TopFlat = second.LeftFlat = second.RightFlat = true;
    second.Group = 0x0102;
    game.Pieces = {first, second};
    test::TempDir dir;

    ASSERT_TRUE(WriteGameFile(game, dir / "f.mzk", host));

    // The header is 272 bytes, zero except for the magic with its NUL at byte 5, the path field
    // from byte 6, the level at 261, the clock at 264 and the zoom at 270.
    Bytes expected(272, 0);
    std::memcpy(expected.data(), "MZK50", 5);
    std::memcpy(expected.data() + 6, "C:\\pics\\p.bmp", 13);
    expected[261] = 3;
    // The 32-bit ElapsedSeconds is split into two 16-bit halves: 0x0304 at 264, then 0x0102 at
    // 266.
    Put16(expected, 264, 0x0304);
    Put16(expected, 266, 0x0102);
    Put16(expected, 270, 125);
    // Two 28-byte records follow in the list's order, one per piece set up above.
    const Bytes records = {
        0xFD, 0xFF, 0x28, 0x00, 0x3D, 0x00, 0x68, 0x00, 0xF6, 0xFF, 0x2C, 0x01, 0x81, 0x00, //
        0x02, 0x00, 0x01, 0x00, 0xFE, 0xFF, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, //
        0x70, 0x11, 0x05, 0x00, 0xB0, 0x11, 0x45, 0x00, 0x00, 0x00, 0x00, 0x00, 0x6E, 0x00, //
        0x00, 0x00, 0x00, 0x00, 0x02, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
    expected.insert(expected.end(), records.begin(), records.end());
    EXPECT_EQ(test::ReadBytes(dir / "f.mzk"), expected);
    EXPECT_TRUE(host.Messages.empty());
    // The reader gives back what was written, but for the coordinates cut to 16 bits.
    const SavedGameRead read = ParseSavedGame(std::string(expected.begin(), expected.end()));
    ASSERT_EQ(read.Error, SavedGameError::None);
    // Converting to int16_t keeps the low 16 bits, so Left becomes 4464 and Right 4528, the values
    // the reader returns; every other field fits and comes back unchanged.
    second.Left = std::int16_t(second.Left);
    second.Right = std::int16_t(second.Right);
    game.Pieces = {first, second};
    EXPECT_EQ(read.Game, game);
}

// Each side flag alone, then all of them: its own bit of the record's side byte, and back.
TEST(SavedGameFormatTest, EverySideHasItsOwnBitAndComesBackAsItWas) {
    // Flag is a member pointer into PieceSides, so one loop can set and compare any side.
    struct Case {
        const char* Side;
        bool PieceSides::*Flag;
        std::uint8_t Bit;
    };
    const Case cases[] = {
        {"TopKnob", &PieceSides::TopKnob, 0x80},     {"LeftKnob", &PieceSides::LeftKnob, 0x40},
        {"RightKnob", &PieceSides::RightKnob, 0x20}, {"BottomKnob", &PieceSides::BottomKnob, 0x10},
        {"TopFlat", &PieceSides::TopFlat, 0x08},     {"LeftFlat", &PieceSides::LeftFlat, 0x04},
        {"RightFlat", &PieceSides::RightFlat, 0x02}, {"BottomFlat", &PieceSides::BottomFlat, 0x01},
    };
    // Encodes a game of just this piece, so its record starts at byte 272 and its side byte sits
    // at 272 + 12.
    const auto written = [](const SavedPiece& piece) {
        SavedGame game;
        game.Pieces = {piece};
        return EncodeSavedGame(game);
    };
    SavedPiece all;
    // piece gets only the current flag while all gathers every flag seen so far, holding all eight
    // after the loop.
    for (const Case& c : cases) {
        SavedPiece piece;
        piece.Sides().*c.Flag = true;
        all.Sides().*c.Flag = true;
        const std::string bytes = written(piece);
        // One piece gives the 272-byte header plus a single 28-byte record.
        ASSERT_EQ(bytes.size(), 272u + 28u) << c.Side;
        EXPECT_EQ(std::uint8_t(bytes[272 + 12]), c.Bit) << c.Side;
        // The byte after the side byte must stay zero whatever the flags.
        EXPECT_EQ(bytes[272 + 13], '\0') << c.Side;
        const SavedGameRead read = ParseSavedGame(bytes);
        ASSERT_EQ(read.Error, SavedGameError::None) << c.Side;
        ASSERT_EQ(read.Game.Pieces.size(), 1u) << c.Side;
        EXPECT_TRUE(read.Game.Pieces[0].Sides() == piece.Sides()) << c.Side;
    }
    const std::string bytes = written(all);
    // With all eight flags set, their bits fill the side byte to 0xFF.
    EXPECT_EQ(std::uint8_t(bytes[272 + 12]), 0xFF);
    EXPECT_TRUE(ParseSavedGame(bytes).Game.Pieces.at(0).Sides() == all.Sides());
}

// Captures a started game, edits its layout, restores and saves it, then loads the file into a
// fresh Bench and compares every piece field, the settings, the clock and the progress reports.
TEST(SavedGameTest, RoundTripRestoresEveryPieceTheStackingOrderAndTheClock) {
    Bench saved;
    const std::string picture = saved.Picture();
    saved.Game.SetLevel(2);
    saved.Game.SetZoom(90);
    saved.Host.Now = 5000;
    ASSERT_TRUE(saved.Game.StartGame(picture));
    // A state only a faithful load reproduces: a joined pair on screen 2, a piece past the left
    // edge, and the pile turned upside down.
    const int g = saved.Game.PieceSize() - saved.Game.KnobSize();
    SavedGame layout = saved.Game.Capture();
    // Looks a record up by grid cell; the cell must be in the capture, since the find_if result is
    // dereferenced directly.
    const auto record = [&](int column, int row) -> SavedPiece& {
        return *std::find_if(layout.Pieces.begin(), layout.Pieces.end(),
                             [&](const SavedPiece& p) { return p.Column == column && p.Row == row; });
    };
    SavedPiece& a = record(0, 0);
    SavedPiece& b = record(1, 0);
    a.Left = 300;
    a.Top = 200;
    b.Left = 300 + g;
    b.Top = 200;
    b.Group = a.Group;
    // Both go to screen index 1, while the loaded game must open on screen 0, as checked below.
    a.Screen = b.Screen = 1;
    record(2, 1).Left = -20;
    record(2, 1).Top = 30;
    // Reversing the records turns the pile upside down; PieceFields compares lists in order, so
    // the load must bring back this very order.
    std::reverse(layout.Pieces.begin(), layout.Pieces.end());
    ASSERT_TRUE(saved.Game.Restore(layout, "layout"));
    // The clock has run 125,700 ticks by the save, and the loaded text shows 00:02:05, so the time
    // comes back as 125 whole seconds.
    saved.Host.Now = 5000 + 125'700;
    const auto path = saved.Dir / "game.mzk";
    ASSERT_TRUE(SaveGameAs(saved.Game, path, saved.Host, saved.Prefs));
    // The file is the header plus one 28-byte record per piece.
    EXPECT_EQ(std::filesystem::file_size(path), 272 + 28 * saved.Game.Pieces()->size());

    Bench loaded;
    // The loading host's clock reads 90,000 ticks, which the loaded game's clock reports as its
    // StopTick while it keeps running.
    loaded.Host.Now = 90'000;
    ASSERT_TRUE(LoadGameFile(loaded.Game, path, loaded.Host, loaded.Prefs));

    EXPECT_TRUE(loaded.Host.Messages.empty());
    EXPECT_EQ(PieceFields(loaded.Game), PieceFields(saved.Game));
    EXPECT_EQ(loaded.Game.Level(), 2);
    EXPECT_EQ(loaded.Game.ZoomPercent(), 90);
    EXPECT_EQ(loaded.Game.ElapsedText(), "Elapsed time: 00:02:05");
    EXPECT_EQ(loaded.Game.Clock().StopTick(), 90'000u);
    EXPECT_TRUE(loaded.Game.PuzzleInPlay());
    EXPECT_TRUE(loaded.Game.Clock().IsTicking());
    EXPECT_EQ(loaded.Game.CurrentScreen(), 0);
    EXPECT_EQ(loaded.Game.ImageFileName(), picture);
    EXPECT_EQ(loaded.Game.GameFileName(), path.string());
    // A successful load puts the file, alone, into the loading bench's recent-games list.
    EXPECT_EQ(loaded.Prefs.RecentGames.Entries(), std::vector<std::string>{path.string()});
    // Every outline is rebuilt from the restored sides. (The bevels are baked in file order, not in
    // cutting order, so where neighbours' bevels meet at a saturated pixel the picture may differ.)
    auto loadedPiece = loaded.Game.Pieces()->begin();
    // Walks both lists side by side in order; their lengths already matched in the field
    // comparison above.
    for (const auto& p : *saved.Game.Pieces()) {
        ASSERT_TRUE((*loadedPiece)->Mask);
        EXPECT_TRUE(*(*loadedPiece)->Mask == *p->Mask) << p->Column << "," << p->Row;
        ++loadedPiece;
    }
    const int count = int(saved.Game.Pieces()->size());
    EXPECT_EQ(loaded.Host.ProgressMaximum, count);
    // The loader reports progress once per piece: a maximum of n, positions 1 to n in turn, and a
    // closed dialog at the end.
    std::vector<int> positions(count);
    for (int i = 0; i < count; ++i)
        positions[i] = i + 1;
    EXPECT_EQ(loaded.Host.ProgressPositions, positions);
    EXPECT_FALSE(loaded.Host.ProgressOpen);
}

// Files made from a genuine save: each case damages it one way and says how the load must end.
TEST(SavedGameTest, DamagedFilesEndInTheirMessages) {
    // Untouched means the running game survives exactly as it was; Discarded means the game is
    // emptied of picture and pieces.
    enum Outcome { Untouched, Discarded, Loaded };
    struct Case {
        const char* Name;
        std::function<void(Bytes&, Bench&)> Damage;
        const char* Message; // "%s": the saved game; "%p": the picture named in the file
        Outcome End;
    };
    const std::string missing = "/no/such/folder/pic.bmp";
    // Zeroes the whole 255-byte path field, bytes 6 to 260, before copying, so no tail of the old
    // name remains and the new path, which must be shorter than 255 bytes, ends in a NUL.
    auto setPath = [](Bytes& f, const std::string& p) {
        std::fill(f.begin() + 6, f.begin() + 261, 0);
        std::memcpy(f.data() + 6, p.data(), p.size());
    };
    // Cases marked Untouched fail on the file itself or its header; the others fail only after
    // loading has given up the running game.
    const Case cases[] = {
        {"no file", [](Bytes& f, Bench&) { f.clear(); }, "Unable to open %s.", Untouched},
        {"short header", [](Bytes& f, Bench&) { f.resize(271); }, "Unable to open %s.", Untouched},
        {"magic followed by a non-NUL byte", [](Bytes& f, Bench&) { f[5] = 'X'; },
         "File %s is not a Mosvik 5.0 file.", Untouched},
        {"other magic", [](Bytes& f, Bench&) { f[3] = '4'; }, "File %s is not a Mosvik 5.0 file.", Untouched},
        {"path without its NUL", [](Bytes& f, Bench&) { std::fill(f.begin() + 6, f.begin() + 261, 'a'); },
         "File %s may be corrupted.", Untouched},
        {"negative zoom", [](Bytes& f, Bench&) { Put16(f, 270, -100); }, "File %s may be corrupted.",
         Untouched},
        {"huge zoom", [](Bytes& f, Bench&) { Put16(f, 270, 30000); }, "File %s may be corrupted.", Untouched},
        {"one record too few", [](Bytes& f, Bench&) { f.resize(f.size() - 28); }, "File %s may be corrupted.",
         Discarded},
        {"last record cut short", [](Bytes& f, Bench&) { f.pop_back(); }, "File %s may be corrupted.",
         Discarded},
        {"missing picture", [&](Bytes& f, Bench&) { setPath(f, missing); }, "Unable to open %p.", Discarded},
        {"picture too small for a grid",
         [&](Bytes& f, Bench& bench) { setPath(f, bench.Picture("tiny.bmp", 60, 40)); },
         "Cannot create puzzle because the image is too small.", Discarded},
        {"piece on no screen", [](Bytes& f, Bench&) { f[272 + 20] = 7; }, "File %s may be corrupted.",
         Discarded},
        {"group on both screens",
         [](Bytes& f, Bench&) {
             // Reads the first record's group little-endian from its bytes 18 and 19, writes it
             // into the second record and sets that record's screen byte to 1, so one group names
             // two screens.
             Put16(f, 272 + 28 + 18, f[272 + 18] | f[272 + 19] << 8);
             f[272 + 28 + 20] = 1;
         },
         "File %s may be corrupted.", Discarded},
        {"group spread over the 16-bit range",
         [](Bytes& f, Bench&) {
             // Record 0 goes to Left -32768 and record 1, joined to its group, to 32000, so the
             // group spans 64,768 pixels, beyond a signed 16-bit coordinate.
             Put16(f, 272 + 0, -32768);
             Put16(f, 272 + 28, 32000);
             Put16(f, 272 + 28 + 18, f[272 + 18] | f[272 + 19] << 8);
         },
         "File %s may be corrupted.", Discarded},
#ifndef _WIN32
        // A pipe named as the picture would block the picture loader for ever.
        {"picture is a pipe",
         [&](Bytes& f, Bench& bench) {
             // The pipe is made in the bench folder and named in the path field; nothing ever
             // writes to it.
             const std::string fifo = (bench.Dir / "pipe.jpg").string();
             ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
             setPath(f, fifo);
         },
         "Unable to open %p.", Discarded},
        // So would a pipe named as the saved game: it is refused before anything changes.
        {"game file is a pipe",
         [](Bytes& f, Bench& bench) {
             // Clearing the bytes stops the loop from writing a file, so the pipe made here stays
             // at damaged.mzk.
             f.clear();
             ASSERT_EQ(mkfifo((bench.Dir / "damaged.mzk").c_str(), 0600), 0);
         },
         "Unable to open %s.", Untouched},
#endif
    };
    // The genuine file comes from a separate game with 61 seconds on its clock; each case edits
    // its own copy of those bytes.
    Bench source;
    ASSERT_TRUE(source.Game.StartGame(source.Picture()));
    const auto genuine = source.Dir / "genuine.mzk";
    ASSERT_TRUE(WriteGameFile(WithSeconds(source.Game.Capture(), 61), genuine, source.Host));
    const Bytes original = test::ReadBytes(genuine);

    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // Each case loads over a game already in play, from its own 300 x 200 picture at tick
        // 7000, so an untouched game can be told apart from the one in the file.
        Bench bench;
        bench.Host.Now = 7000;
        ASSERT_TRUE(bench.Game.StartGame(bench.Picture("playing.bmp", 300, 200)));
        // The last piece in the list is the top of the pile; an untouched load must keep that very
        // object.
        const Piece* top = bench.Game.Pieces()->back();
        const auto before = PieceFields(bench.Game);
        Bytes file = original;
        c.Damage(file, bench);
        const auto path = bench.Dir / "damaged.mzk";
        // An empty byte vector means nothing is written, so the load finds either no file or the
        // pipe at that path.
        if (!file.empty()) test::WriteBytes(path, file);
        // The picture name is taken from offset 6 up to its first NUL, at most 255 bytes, or left
        // empty when the file is too short to hold a path.
        std::string picture(reinterpret_cast<const char*>(file.data()) + 6,
                            file.size() > 6 ? strnlen(reinterpret_cast<const char*>(file.data()) + 6, 255)
                                            : 0);
        std::string message = c.Message;
        if (auto at = message.find("%s"); at != std::string::npos) message.replace(at, 2, path.string());
        if (auto at = message.find("%p"); at != std::string::npos) message.replace(at, 2, picture);
        bench.Host.Messages.clear();

        // Every case must fail with exactly one message; even a failed load takes the file's name
        // as the game's file name and adds nothing to the recent games.
        EXPECT_FALSE(LoadGameFile(bench.Game, path, bench.Host, bench.Prefs));

        EXPECT_EQ(bench.Host.Texts(), std::vector<std::string>{message});
        EXPECT_EQ(bench.Game.GameFileName(), path.string());
        EXPECT_TRUE(bench.Prefs.RecentGames.Entries().empty());
        EXPECT_FALSE(bench.Host.ProgressOpen);
        if (c.End == Untouched) {
            EXPECT_EQ(bench.Game.Pieces()->back(), top);
            EXPECT_EQ(PieceFields(bench.Game), before);
            EXPECT_EQ(bench.Game.ImageFileName(), (bench.Dir / "playing.bmp").string());
            EXPECT_EQ(bench.Game.Clock().StartTick(), 7000u);
            EXPECT_TRUE(bench.Game.PuzzleInPlay());
        } else {
            // A discarded game has no picture, thumbnail, image name or pieces, and no puzzle in
            // play.
            EXPECT_EQ(bench.Game.Picture(), nullptr);
            EXPECT_EQ(bench.Game.ThumbnailPicture(), nullptr);
            EXPECT_TRUE(!bench.Game.Pieces() || bench.Game.Pieces()->empty());
            EXPECT_EQ(bench.Game.ImageFileName(), std::nullopt);
            EXPECT_FALSE(bench.Game.PuzzleInPlay());
        }
    }
}

// Each change leaves a file that must still load silently into pieces identical to the source
// game's, with the zoom at 100.
TEST(SavedGameTest, HarmlessOdditiesStillLoad) {
    struct Case {
        const char* Name;
        std::function<void(Bytes&)> Change;
    };
    const Case cases[] = {
        {"zoom 0 means 100", [](Bytes& f) { Put16(f, 270, 0); }},
        {"extra records are ignored",
         [](Bytes& f) {
             // 84 bytes are exactly three whole records of junk after the last real one.
             for (int i = 0; i < 3 * 28; ++i)
                 f.push_back(std::uint8_t(0xA5 + i));
         }},
        {"garbage Right and Bottom",
         [](Bytes& f) {
             // Walks each whole record from offset 272 and sets Right at +4 and Bottom at +6 to
             // values unrelated to Left and Top; the bounds must still come back as captured.
             for (std::size_t r = 272; r + 28 <= f.size(); r += 28) {
                 Put16(f, r + 4, 0x7FFF);
                 Put16(f, r + 6, -1234);
             }
         }},
        {"reserved fields and high flag bits are ignored",
         [](Bytes& f) {
             // Overwrites header bytes 262 to 263 and 268 to 269, and in each record the byte
             // after the side byte, the byte after the screen and the last six bytes.
             Put16(f, 262, 0xBEEF);
             Put16(f, 268, 0x1234);
             for (std::size_t r = 272; r + 28 <= f.size(); r += 28) {
                 f[r + 13] = 0xFF;
                 f[r + 21] = 0x7F;
                 std::fill(f.begin() + std::ptrdiff_t(r) + 22, f.begin() + std::ptrdiff_t(r) + 28, 0xEE);
             }
         }},
    };
    Bench source;
    ASSERT_TRUE(source.Game.StartGame(source.Picture()));
    const auto genuine = source.Dir / "genuine.mzk";
    ASSERT_TRUE(WriteGameFile(WithSeconds(source.Game.Capture(), 61), genuine, source.Host));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Bench bench;
        // Setting zoom 50 before the load shows that the 100 afterwards comes from the file.
        bench.Game.SetZoom(50);
        Bytes file = test::ReadBytes(genuine);
        c.Change(file);
        test::WriteBytes(bench.Dir / "odd.mzk", file);
        ASSERT_TRUE(LoadGameFile(bench.Game, bench.Dir / "odd.mzk", bench.Host, bench.Prefs));
        EXPECT_TRUE(bench.Host.Messages.empty());
        EXPECT_EQ(bench.Game.ZoomPercent(), 100);
        EXPECT_EQ(PieceFields(bench.Game), PieceFields(source.Game));
    }
}

// Places single pieces and joined pairs near or past each edge of the default 1000 x 700 play
// area, then loads the layout into a 600 x 399 one.
TEST(SavedGameTest, GroupsPastTheRightOrBottomEdgeComeBackWhole) {
    Bench saved;
    ASSERT_TRUE(saved.Game.StartGame(saved.Picture()));
    const int s = saved.Game.PieceSize(), g = s - saved.Game.KnobSize();
    SavedGame layout = saved.Game.Capture();
    // Moves the piece of one cell to a given spot and, when groupOf names a cell, joins it to that
    // cell's group; both cells must be in the capture.
    const auto place = [&](int column, int row, int left, int top, std::optional<Cell> groupOf) {
        const auto at = [&](int c, int r) -> SavedPiece& {
            return *std::find_if(layout.Pieces.begin(), layout.Pieces.end(),
                                 [&](const SavedPiece& p) { return p.Column == c && p.Row == r; });
        };
        SavedPiece& p = at(column, row);
        p.Left = left;
        p.Top = top;
        if (groupOf) p.Group = at(groupOf->first, groupOf->second).Group;
    };
    // Sticks out right in the smaller window.
    place(0, 0, 990 - s - g, 100, std::nullopt);
    // Joined at offset g, this pair ends at x 990, past the smaller buffer's right edge of 600.
    place(1, 0, 990 - s, 100, Cell(0, 0));
    // Sticks out at the bottom.
    place(0, 1, 100, 690 - s - g, std::nullopt);
    // Joined below (0,1), this pair ends at y 690, past the smaller buffer's bottom edge of 399.
    place(0, 2, 100, 690 - s, Cell(0, 1));
    // Past the right and bottom edges at once.
    place(2, 1, 900, 600, std::nullopt);
    place(3, 1, 900 + g, 600, Cell(2, 1));
    place(2, 2, -40, 50, std::nullopt);  // past the left edge: stays
    place(3, 2, 200, -30, std::nullopt); // past the top edge: stays
    const auto path = saved.Dir / "g.mzk";
    ASSERT_TRUE(WriteGameFile(layout, path, saved.Host));

    // Play width 599 gives a 600-wide buffer, as the comment says; pieces found past x 600 or y
    // 399 must be brought back inside.
    Bench loaded(599, 399); // PlayBuffer 600 x 399
    ASSERT_TRUE(LoadGameFile(loaded.Game, path, loaded.Host, loaded.Prefs));
    struct Expect {
        int Column, Row, Left, Top;
    };
    // The x-990 pair moves left by 990 - 600 = 390 together, keeping its g spacing; the y-690 pair
    // moves up by 690 - 399 = 291; the corner pair lands with its right piece ending at 600 and
    // both ending at 399; pieces past the left or top edge keep their places.
    const Expect expected[] = {
        {0, 0, 990 - s - g - 390, 100},
        {1, 0, 990 - s - 390, 100},
        {0, 1, 100, 690 - s - g - 291},
        {0, 2, 100, 690 - s - 291},
        {2, 1, 600 - s - g, 399 - s},
        {3, 1, 600 - s, 399 - s},
        {2, 2, -40, 50},
        {3, 2, 200, -30},
    };
    for (const Expect& e : expected) {
        EXPECT_EQ(loaded.PieceAt(e.Column, e.Row).Bounds, Rect::FromSize(e.Left, e.Top, s, s))
            << e.Column << "," << e.Row;
    }
}

// Saves with a 254-byte picture path, a 255-byte one, and into a missing folder; each failure must
// give its message, keep the old file and leave no other file behind.
TEST(SaveGameTest, FailedSaveKeepsTheOldFileAndSaysWhy) {
    struct Case {
        const char* Name;
        std::size_t PicturePathLength;
        bool InMissingFolder;
        const char* Message;
    };
    const Case cases[] = {
        {"picture path of 254 bytes fits", 254, false, nullptr},
        {"picture path of 255 bytes", 255, false,
         "Unable to save to %s because the picture's path is longer than 254 bytes."},
        {"folder that does not exist", 254, true, "Unable to save to %s."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Bench bench;
        // The picture's path is made exactly the case's length, so the 254/255 boundary is hit
        // precisely.
        const std::string picture = bench.PictureOfPathLength(c.PicturePathLength);
        ASSERT_EQ(picture.size(), c.PicturePathLength);
        ASSERT_TRUE(bench.Game.StartGame(picture));
        // The missing-folder case has no old file to keep; the others start from 1000 bytes of
        // 0x5A at the target.
        const auto path = c.InMissingFolder ? bench.Dir / "gone" / "g.mzk" : bench.Dir / "g.mzk";
        const Bytes old(1000, 0x5A);
        if (!c.InMissingFolder) test::WriteBytes(path, old);
        const bool saved = SaveGameAs(bench.Game, path, bench.Host, bench.Prefs);
        // Even a failed save takes the new name as the game's file name.
        EXPECT_EQ(bench.Game.GameFileName(), path.string());
        if (!c.Message) {
            EXPECT_TRUE(saved);
            EXPECT_EQ(bench.Prefs.RecentGames.Entries(), std::vector<std::string>{path.string()});
            Bytes written = test::ReadBytes(path);
            // The path field is 255 bytes, so a 254-byte path and its NUL fill it exactly.
            EXPECT_EQ(std::string(written.begin() + 6, written.begin() + 261), picture + '\0');
            continue;
        }
        std::string message = c.Message;
        message.replace(message.find("%s"), 2, path.string());
        EXPECT_FALSE(saved);
        EXPECT_EQ(bench.Host.Texts(), std::vector<std::string>{message});
        EXPECT_TRUE(bench.Prefs.RecentGames.Entries().empty());
        if (!c.InMissingFolder) {
            EXPECT_EQ(test::ReadBytes(path), old);
        }
        // No temporary file is left beside it.
        int files = 0;
        // The bench folder holds the picture or its first made folder and, when the old file was
        // written, g.mzk; any further entry would be a file left behind by the save.
        for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(bench.Dir.Path()))
            ++files;
        EXPECT_EQ(files, c.InMissingFolder ? 1 : 2);
    }
}

// Compares six bytes, so the magic must be followed by a NUL, and the file must be longer than
// GameHeaderSize.
bool IsSavedGame(const Bytes& bytes) {
    return bytes.size() > GameHeaderSize && std::memcmp(bytes.data(), "MZK50", 6) == 0;
}

// For each save-target kind from the support code, SaveTargetFault checks the target against the
// old bytes and returns an empty string when all is as expected; a target the case marks as not
// saving must give exactly one message.
TEST(SaveGameTest, ReplacesAFileLikeACarefulEditor) {
    const Bytes old(1000, 0x5A);
    for (const test::SaveTargetCase& c : test::SaveTargetCases()) {
        SCOPED_TRACE(c.Name);
        Bench bench;
        ASSERT_TRUE(bench.Game.StartGame(bench.Picture()));
        test::TempDir dir;
        const auto path = test::MakeSaveTarget(c.Kind, dir, old);
        const bool saved = SaveGameAs(bench.Game, path, bench.Host, bench.Prefs);
        EXPECT_EQ(test::SaveTargetFault(c, dir, old, saved, IsSavedGame), "");
        EXPECT_EQ(bench.Host.Texts(), c.Saves ? std::vector<std::string>{}
                                              : std::vector{"Unable to save to " + path.string() + "."});
    }
}

#ifndef _WIN32
// The child runs the save under a file size limit of 600; the save must fail with the write
// message, the old file must keep its bytes and the folder must hold nothing else.
TEST(SaveGameTest, AFileSizeLimitFailsTheSaveAndKeepsTheOldFile) {
    Bench bench;
    ASSERT_TRUE(bench.Game.StartGame(bench.Picture()));
    test::TempDir dir;
    const auto path = dir / "g.mzk";
    const Bytes old(1000, 0x5A);
    test::WriteBytes(path, old);
    // In a child process: without SIGXFSZ ignored, as the program ignores it, the limit would end it.
    const int result = test::RunWithFileSizeLimit(600, [&] {
        // The child reports through its return value: 0 for the expected failure and message, 1
        // when the save went through, 2 for any other message.
        if (SaveGameAs(bench.Game, path, bench.Host, bench.Prefs)) return 1;
        return bench.Host.Texts() == std::vector{"Unable to write to " + path.string() + "."} ? 0 : 2;
    });
    EXPECT_EQ(result, 0) << "1: saved, 2: wrong message, 100 + n: ended by signal n";
    EXPECT_EQ(test::ReadBytes(path), old);
    EXPECT_EQ(test::FolderEntries(dir.Path()), std::vector<std::string>{"g.mzk"});
}
#endif

// Each case brings the game to a state, queues the reply the host gives if asked, and checks
// whether ConfirmDiscard lets the caller go on, whether it ran the save callback, and the one
// question it may ask.
TEST(ConfirmDiscardTest, AsksOnlyWhenAGameInPlayHasChangesNotSaved) {
    // What happened to the game before the question could be asked.
    enum class Before { NoGame, Started, Moved, MovedThenSaved, MovedSavedMoved, Loaded };
    struct Case {
        const char* Name;
        Before State;
        std::optional<Answer> Reply; // nothing: no question may be asked
        bool SaveWrites;             // what the Save command answers after Yes
        bool Proceed, SaveRun;
    };
    // A question is expected only after a move that no later save covers; Yes goes on only when
    // the save callback returns true, and Cancel stops without saving.
    const Case cases[] = {
        {"no game", Before::NoGame, std::nullopt, true, true, false},
        {"just started", Before::Started, std::nullopt, true, true, false},
        {"just loaded", Before::Loaded, std::nullopt, true, true, false},
        {"saved since the last move", Before::MovedThenSaved, std::nullopt, true, true, false},
        {"Yes, saved", Before::Moved, Answer::Yes, true, true, true},
        {"Yes, save cancelled or failed", Before::Moved, Answer::Yes, false, false, true},
        {"No", Before::Moved, Answer::No, true, true, false},
        {"Cancel", Before::Moved, Answer::Cancel, true, false, false},
        {"moved after a save", Before::MovedSavedMoved, Answer::Cancel, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Bench bench;
        const std::filesystem::path file = bench.Dir / "kept.mzk";
        if (c.State != Before::NoGame) {
            ASSERT_TRUE(bench.Game.StartGame(bench.Picture()));
        }
        // ArrangeInGrid is the move made before any save; ScatterPieces after the save is the
        // second move.
        if (c.State == Before::Moved || c.State == Before::MovedThenSaved ||
            c.State == Before::MovedSavedMoved)
            bench.Game.ArrangeInGrid();
        if (c.State == Before::MovedThenSaved || c.State == Before::MovedSavedMoved ||
            c.State == Before::Loaded) {
            ASSERT_TRUE(SaveGameAs(bench.Game, file, bench.Host, bench.Prefs));
        }
        if (c.State == Before::MovedSavedMoved) bench.Game.ScatterPieces();
        // Moving and then loading over the move leaves the game as the file has it, so no question
        // is due.
        if (c.State == Before::Loaded) {
            bench.Game.ArrangeInGrid();
            ASSERT_TRUE(LoadGameFile(bench.Game, file, bench.Host, bench.Prefs));
        }
        FakeHost& host = bench.Host;
        host.Messages.clear();
        // A reply is queued only when a question is expected.
        if (c.Reply) host.Answers.push_back(*c.Reply);
        bool saveRun = false;
        EXPECT_EQ(ConfirmDiscard(bench.Game, host,
                                 [&] {
                                     saveRun = true;
                                     return c.SaveWrites;
                                 }),
                  c.Proceed);
        EXPECT_EQ(saveRun, c.SaveRun);
        if (!c.Reply) {
            EXPECT_TRUE(host.Messages.empty());
            continue;
        }
        // The single message must be the Yes/No/Cancel question with a question icon.
        ASSERT_EQ(host.Messages.size(), 1u);
        EXPECT_EQ(host.Messages[0].Text, "Do you want to save the game?");
        EXPECT_EQ(host.Messages[0].Kind, Icon::Question);
        EXPECT_EQ(host.Messages[0].Choice, Buttons::YesNoCancel);
    }
}

} // namespace
} // namespace mosvik
