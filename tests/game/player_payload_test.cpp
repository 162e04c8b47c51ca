// The player payload: the trailer's bytes, building a player file, reading it back, and the
// player's temporary picture.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstring>
#include <functional>
#include <future>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "game/player_payload.h"
#include "support/save_targets.h"
#include "support/test_files.h"

namespace mosvik {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// Tests the player payload, the bytes a player file carries after its stub: the picture, then a
// 280-byte trailer holding a 255-byte message field, a level byte and six little-endian 32-bit
// fields. RawTrailer lays the trailer out by hand, so PlayerTrailer::Encode and Decode are checked
// against it rather than against themselves. BuildPlayerFile is driven through missing inputs,
// FIFOs, file-size limits and kills, and must leave either the old target or the whole new one,
// with no stray file. ReadPlayerPayload and ExtractPicture must refuse incomplete or inconsistent
// trailers. TemporaryPicture tests fork player-like processes and point TMPDIR at a test folder to
// check which leftover folders a start sweeps.
Bytes Concat(std::initializer_list<const Bytes*> parts) {
    Bytes all;
    for (const Bytes* part : parts)
        all.insert(all.end(), part->begin(), part->end());
    return all;
}

// A trailer laid out by hand, field by field, independently of PlayerTrailer::Encode.
struct RawTrailer {
    // Make copies at most 255 bytes of this into the field, so a 255-byte message fills the field
    // with no terminator left, which the refusal test relies on.
    std::string Message;
    std::uint8_t Level = 1;
    // The fields in their on-disk order after the level byte. Reserved has no counterpart in the
    // seven-value PlayerTrailer initialisers, and every encoder case expects it to be zero.
    std::uint32_t PictureSize = 0, PictureIsBitmap = 0, Placement = 1, Zoom = 100, Reserved = 0, Color = 0;

    // The layout is 280 bytes: message at 0 to 254, zero-filled; level at 255; then six four-byte
    // fields at 256, 260, 264, 268, 272 and 276. For example, PictureSize 0x01020304 puts 04 03 02
    // 01 at bytes 256 to 259.
    Bytes Make() const {
        Bytes b(280, 0);
        std::memcpy(b.data(), Message.data(), std::min<std::size_t>(Message.size(), 255));
        b[255] = Level;
        // Writes v least significant byte first, whatever the host's byte order, so the expected
        // bytes stay the same on every machine.
        auto put = [&](std::size_t at, std::uint32_t v) {
            b[at] = std::uint8_t(v);
            b[at + 1] = std::uint8_t(v >> 8);
            b[at + 2] = std::uint8_t(v >> 16);
            b[at + 3] = std::uint8_t(v >> 24);
        };
        put(256, PictureSize);
        put(260, PictureIsBitmap);
        put(264, Placement);
        put(268, Zoom);
        put(272, Reserved);
        put(276, Color);
        return b;
    }
};

// Compares the seven fields PlayerTrailer takes, so a decode of the hand-made bytes can be checked
// against the fields that produced them.
void ExpectSameFields(const PlayerTrailer& a, const PlayerTrailer& b) {
    EXPECT_EQ(a.Message, b.Message);
    EXPECT_EQ(a.Level, b.Level);
    EXPECT_EQ(a.PictureSize, b.PictureSize);
    EXPECT_EQ(a.PictureIsBitmap, b.PictureIsBitmap);
    EXPECT_EQ(a.Placement, b.Placement);
    EXPECT_EQ(a.ZoomPercent, b.ZoomPercent);
    EXPECT_EQ(a.BackgroundColor, b.BackgroundColor);
}

// Copies whatever range Encode returns into a vector, so it compares directly with
// RawTrailer::Make and with slices of files read back.
Bytes Encoded(const PlayerTrailer& trailer) {
    const auto bytes = trailer.Encode();
    return Bytes(bytes.begin(), bytes.end());
}

// Each case is checked in both directions: the fields must encode to exactly the hand-laid bytes,
// and those bytes must decode to the same fields.
TEST(PlayerTrailerTest, LaysOutEveryFieldLittleEndian) {
    struct Case {
        const char* Name;
        PlayerTrailer Fields;
        RawTrailer Expected;
    };
    // 254 is the longest message that still leaves index 254 for the terminator in the 255-byte
    // field.
    const std::string longest(254, 'x');
    // The PlayerTrailer values are in the order Message, Level, PictureSize, PictureIsBitmap,
    // Placement, ZoomPercent, BackgroundColor. The raw side inserts Reserved (always 0) before the
    // colour. In the last case Level -3 becomes byte 0xFD, PictureSize -2 becomes 0xFFFFFFFE and
    // Placement -1 becomes 0xFFFFFFFF.
    const Case cases[] = {
        {"254 characters end at 253, terminator at 254, level at 255",
         {longest, 3, 1000, 0, 1, 100, 0x808000},
         {longest, 3, 1000, 0, 1, 100, 0, 0x808000}},
        {"empty message", {"", 1, 1, 1, 1, 50, 0}, {"", 1, 1, 1, 1, 50, 0, 0}},
        {"Advanced, Random, zoom 80, black",
         {"Hi", 4, 0x01020304, 0, 2, 80, 0},
         {"Hi", 4, 0x01020304, 0, 2, 80, 0, 0}},
        {"line breaks and a white background",
         {"a\r\nb", 2, 7, 1, 1, 150, 0xFFFFFF},
         {"a\r\nb", 2, 7, 1, 1, 150, 0, 0xFFFFFF}},
        {"negative numbers in two's complement",
         {"", -3, -2, 0, -1, 20, 0x00C0FFEE},
         {"", 0xFD, 0xFFFFFFFE, 0, 0xFFFFFFFF, 20, 0, 0x00C0FFEE}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const Bytes expected = c.Expected.Make();
        EXPECT_EQ(Encoded(c.Fields), expected);
        // Decode takes a span of exactly 280 bytes, so the vector is viewed through a fixed-extent
        // span.
        ExpectSameFields(PlayerTrailer::Decode(std::span<const std::uint8_t, 280>(expected.data(), 280)),
                         c.Fields);
    }
}

// A message too long for the field is cut so that index 254 or an earlier byte holds the
// terminator. A multi-byte character is never split: 253 'a' plus the two-byte Ł make 255 bytes,
// so Ł is dropped, while 252 plus 2 make 254 bytes and fit.
TEST(PlayerTrailerTest, KeepsTheTerminatorInsideTheMessageField) {
    struct Case {
        const char* Name;
        std::string Message;
        std::string Kept; // the field's bytes before the terminator
    };
    // Because Ł has no place in the code page, these messages stay UTF-8, and the two-byte case
    // exercises cutting at a character boundary.
    const std::string l = "\xC5\x81"; // Ł: outside Windows-1252, two bytes in UTF-8
    const Case cases[] = {
        {"one byte too long", std::string(255, 'y'), std::string(254, 'y')},
        {"far too long", std::string(1000, 'z'), std::string(254, 'z')},
        {"a character across the limit is dropped whole", std::string(253, 'a') + l, std::string(253, 'a')},
        {"a character ending at the limit is kept", std::string(252, 'a') + l, std::string(252, 'a') + l},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        PlayerTrailer trailer;
        trailer.Message = c.Message;
        trailer.Level = 2;
        const Bytes bytes = Encoded(trailer);
        // The kept prefix must match byte for byte, and every byte from there up to 254 must be
        // zero. This catches a terminator placed too late or leftover bytes of a dropped
        // character.
        EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + std::ptrdiff_t(c.Kept.size())), c.Kept);
        EXPECT_TRUE(std::all_of(bytes.begin() + std::ptrdiff_t(c.Kept.size()), bytes.begin() + 255,
                                [](std::uint8_t b) { return b == 0; }));
        EXPECT_EQ(bytes[255], 2);
    }
}

// Concatenates text times times; a count of zero or less gives an empty string.
std::string Repeated(const std::string& text, int times) {
    std::string all;
    for (int i = 0; i < times; ++i)
        all += text;
    return all;
}

// EncodeMessage stores one byte per character when every character has a place in Windows-1252,
// and otherwise keeps UTF-8. For example, 254 é take 508 bytes in UTF-8 but 254 in the code page,
// so they fit. A 255th é is cut, and DecodeMessage turns the stored bytes back into UTF-8.
TEST(PlayerMessageTest, CharactersOfWindows1252TakeOneByteAndAnyOtherMessageIsUtf8) {
    struct Case {
        const char* Name;
        std::string Message; // UTF-8
        std::string Field;   // the bytes stored
        std::string Read;    // the message read back from them
    };
    const std::string e = "\xC3\xA9";            // é, U+00E9
    const std::string euro = "\xE2\x82\xAC";     // €, U+20AC
    const std::string l = "\xC5\x81";            // Ł, U+0141: not in Windows-1252
    const std::string clef = "\xF0\x9D\x84\x9E"; // U+1D11E: not in Windows-1252
    // "UTF-8 stops at 254 bytes" is Ł (2 bytes) plus 126 é (252 bytes); a 127th é would reach 256.
    // In the "too long either way" case, the cut UTF-8 form keeps 127 é, while dropping the clef
    // lets 200 é go in the code page, so the longer start wins.
    const Case cases[] = {
        {"plain ASCII", "Hello\r\nBob", "Hello\r\nBob", "Hello\r\nBob"},
        {"254 accented characters fit", Repeated(e, 254), std::string(254, '\xE9'), Repeated(e, 254)},
        {"the 255th accented character is cut", Repeated(e, 255), std::string(254, '\xE9'), Repeated(e, 254)},
        {"the code page's own characters between 0x80 and 0x9F",
         euro + "\xE2\x80\x9Aq\xE2\x80\x9D \xC5\xB8\xC5\xBE\xE2\x84\xA2\xC6\x92",
         "\x80\x82q\x94 \x9F\x9E\x99\x83",
         euro + "\xE2\x80\x9Aq\xE2\x80\x9D \xC5\xB8\xC5\xBE\xE2\x84\xA2\xC6\x92"},
        {"Latin-1 letters", "Gr\xC3\xBC\xC3\x9F \xC3\x85", "Gr\xFC\xDF \xC5", "Gr\xC3\xBC\xC3\x9F \xC3\x85"},
        {"one character outside the code page keeps the whole message in UTF-8", "caf" + e + " " + l,
         "caf" + e + " " + l, "caf" + e + " " + l},
        {"C1 controls the code page has no place for are UTF-8 too", "a\xC2\x81", "a\xC2\x81", "a\xC2\x81"},
        {"UTF-8 stops at 254 bytes, at a character boundary", l + Repeated(e, 200), l + Repeated(e, 126),
         l + Repeated(e, 126)},
        {"a message too long either way keeps the longer start", Repeated(e, 200) + clef,
         std::string(200, '\xE9'), Repeated(e, 200)},
        // "Ã©" in Windows-1252 is C3 A9, the UTF-8 of "é": it is stored as UTF-8 so it reads back as
        // written.
        {"code page bytes that would read as other UTF-8 text", "\xC3\x83\xC2\xA9", "\xC3\x83\xC2\xA9",
         "\xC3\x83\xC2\xA9"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(EncodeMessage(c.Message), c.Field);
        EXPECT_EQ(DecodeMessage(c.Field), c.Read);
        PlayerTrailer trailer;
        trailer.Message = c.Message;
        trailer.Level = 3;
        const Bytes bytes = Encoded(trailer);
        EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + std::ptrdiff_t(c.Field.size())), c.Field);
        // The terminator must sit right after the stored bytes, and the level byte must stay at
        // 255 whatever length the message takes.
        EXPECT_EQ(bytes[c.Field.size()], 0);
        EXPECT_EQ(bytes[255], 3);
        EXPECT_EQ(PlayerTrailer::Decode(std::span<const std::uint8_t, 280>(bytes.data(), 280)).Message,
                  c.Read);
    }
    // MessageFieldBytes reports the length of the chosen encoding before any cut. 200 é plus Ł
    // must be UTF-8, giving 2 × 200 + 2 = 402, beyond the field's 254.
    EXPECT_EQ(MessageFieldBytes(Repeated(e, 254)), 254u);
    EXPECT_EQ(MessageFieldBytes(Repeated(e, 200) + l), 402u);
    EXPECT_EQ(MessageFieldBytes("a\r\nb"), 4u);
}

// DecodeMessage reads a field as UTF-8 only when the whole field is well-formed UTF-8, and
// otherwise reads every byte through the code page. So a lone lead byte or an overlong form turns
// each byte into its own character.
TEST(PlayerMessageTest, FieldsOfEarlierPlayersStayReadable) {
    struct Case {
        const char* Name;
        std::string Field;
        std::string Read;
    };
    const Case cases[] = {
        {"UTF-8 as this program wrote it before",
         "caf\xC3\xA9 \xE2\x82\xAC"
         "5",
         "caf\xC3\xA9 \xE2\x82\xAC"
         "5"},
        {"Windows-1252 as the first players wrote it",
         "caf\xE9 \x80"
         "5",
         "caf\xC3\xA9 \xE2\x82\xAC"
         "5"},
        {"quotes and dashes", "\x93Hi\x94 \x96 \x85", "\xE2\x80\x9CHi\xE2\x80\x9D \xE2\x80\x93 \xE2\x80\xA6"},
        {"a lone UTF-8 lead byte makes it Windows-1252", "\xC3 ok", "\xC3\x83 ok"},
        {"an overlong UTF-8 form is no UTF-8", "\xC0\xAF", "\xC3\x80\xC2\xAF"},
        {"the five undefined bytes read as the replacement character", "\x81\x8D\x8F\x90\x9D",
         Repeated("\xEF\xBF\xBD", 5)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(DecodeMessage(c.Field), c.Read);
    }
    // Every defined byte of the code page survives reading and writing again.
    std::string everyByte;
    // Builds every nonzero byte except the five undefined ones, ascending. Read as one field, that
    // sequence must come back from writing as the same bytes.
    for (int b = 1; b < 256; ++b)
        if (b != 0x81 && b != 0x8D && b != 0x8F && b != 0x90 && b != 0x9D) everyByte += char(b);
    ASSERT_EQ(everyByte.size(), 250u);
    EXPECT_EQ(EncodeMessage(DecodeMessage(everyByte)), everyByte);
}

// Only a final .bmp extension in the file name, in any case, marks a bitmap. ProposedPlayerName
// drops only the file name's last extension, never a folder's, then appends ExecutableSuffix. So
// "photo.bmp.jpg" proposes "photo.bmp" and "/albums.bmp/photo" keeps its whole name.
TEST(PlayerNameTest, PictureKindAndProposedNameFollowTheExtension) {
    struct Case {
        const char* Picture;
        bool Bitmap;
        std::string Proposed; // before the executable suffix
    };
    const Case cases[] = {
        {"/a/b.bmp", true, "/a/b"},
        {"x.BMP", true, "x"},
        {"/pictures/x.Bmp", true, "/pictures/x"},
        {"x.jpeg", false, "x"},
        {"/pictures/tiger.jpg", false, "/pictures/tiger"},
        {"/pictures/tiger.JPG", false, "/pictures/tiger"},
        {"photo.bmp.jpg", false, "photo.bmp"},
        {"photo.bmpx", false, "photo"},
        {"/albums.bmp/photo", false, "/albums.bmp/photo"},
        {"/albums.v2/photo.png", false, "/albums.v2/photo"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Picture);
        EXPECT_EQ(IsBitmapPicture(c.Picture), c.Bitmap);
        EXPECT_EQ(ProposedPlayerName(c.Picture), c.Proposed + std::string(ExecutableSuffix));
    }
}

// Stub and pictures in a folder of their own.
class PlayerFileTest : public ::testing::Test {
  protected:
    // Each test gets a fresh fixture and so an empty Dir; the stub is written before anything
    // else.
    void SetUp() override { test::WriteBytes(Stub, StubBytes); }

    // PictureSize and PictureIsBitmap are left unset here, so the expected trailers below show
    // that BuildPlayerFile fills both from the picture.
    PlayerTrailer Settings() const {
        PlayerTrailer settings;
        settings.Message = "Good luck!";
        settings.Level = 4;
        settings.Placement = 2;
        settings.ZoomPercent = 80;
        settings.BackgroundColor = 0;
        return settings;
    }
    // Names the files in the folder, to see that nothing was left behind.
    std::vector<std::string> Listing() const {
        // Sorted, because directory_iterator gives no order and the tests compare whole listings.
        // It lists only the top level of Dir.
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(Dir.Path()))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    test::TempDir Dir;
    // Holds zero bytes, so a copy that stops at one shows.
    const Bytes StubBytes = test::RandomBytes(3000, 1);
    // Declared after Dir because it is initialised from it; members are built in declaration
    // order.
    const fs::path Stub = Dir / "mosvik.e32";
    const fs::path Target = Dir / "friend";
};

// The built file must be the stub, the picture's bytes and a trailer carrying the picture's length
// and kind, in that order. The random sizes 1023, 1024 and 1025 sit either side of what the cases
// call one chunk, and a single byte is the smallest picture.
TEST_F(PlayerFileTest, IsStubPictureAndTrailer) {
    struct Case {
        const char* Name;
        std::function<Bytes(const fs::path&)> WritePicture;
        const char* PictureName;
        bool Bitmap;
    };
    // Returns a writer that makes a random picture of size bytes and gives back its bytes, as read
    // from disk, for comparison.
    auto sized = [](std::size_t size) {
        return [size](const fs::path& path) {
            test::WriteBytes(path, test::RandomBytes(size, std::uint32_t(size)));
            return test::ReadBytes(path);
        };
    };
    const Case cases[] = {
        {"bitmap",
         [](const fs::path& path) {
             test::WriteBitmap24(path, test::PatternPicture(61, 40));
             return test::ReadBytes(path);
         },
         "tiger.bmp", true},
        {"JPEG",
         [](const fs::path& path) {
             test::WriteJpeg(path, test::PatternPicture(64, 48));
             return test::ReadBytes(path);
         },
         "tiger.jpeg", false},
        {"bitmap in capitals", sized(5000), "x.BMP", true},
        {"one chunk less a byte", sized(1023), "a.jpg", false},
        {"one chunk", sized(1024), "a.jpg", false},
        {"one chunk and a byte", sized(1025), "a.jpg", false},
        {"a single byte", sized(1), "a.jpg", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const fs::path picture = Dir / c.PictureName;
        const Bytes pictureBytes = c.WritePicture(picture);
        // Target is reused across cases, so each build also replaces the previous case's file.
        ASSERT_EQ(BuildPlayerFile(Stub, picture, Settings(), Target), BuildResult::Built);

        const Bytes file = test::ReadBytes(Target);
        const std::size_t n = pictureBytes.size();
        // Stub (3000) plus picture plus 280 trailer bytes, with nothing between them and nothing
        // after.
        ASSERT_EQ(file.size(), StubBytes.size() + n + 280);
        EXPECT_TRUE(std::equal(StubBytes.begin(), StubBytes.end(), file.begin()));
        EXPECT_TRUE(std::equal(pictureBytes.begin(), pictureBytes.end(), file.begin() + 3000));
        RawTrailer expected{"Good luck!", 4, std::uint32_t(n), c.Bitmap ? 1u : 0u, 2, 80, 0, 0};
        EXPECT_EQ(Bytes(file.end() - 280, file.end()), expected.Make());
        // Each picture is removed so that the final listing proves the builds left no temporary
        // file in the folder.
        fs::remove(picture);
    }
    EXPECT_EQ(Listing(), (std::vector<std::string>{"friend", "mosvik.e32"}));
}

#ifndef _WIN32
// The new player must be mode 0755 reduced by the umask: a mask of 077 gives 0700 and a mask of
// 002 gives 0755.
TEST_F(PlayerFileTest, IsExecutableForTheUser) {
    test::WriteBytes(Dir / "p.jpg", test::RandomBytes(10, 2));
    for (mode_t mask : {mode_t(022), mode_t(077), mode_t(002)}) {
        SCOPED_TRACE(mask);
        // umask is process-wide, so it is restored straight after the build and before any ASSERT
        // can return early.
        const mode_t previous = ::umask(mask);
        const BuildResult result = BuildPlayerFile(Stub, Dir / "p.jpg", Settings(), Target);
        ::umask(previous);
        ASSERT_EQ(result, BuildResult::Built);
        struct stat info {};
        ASSERT_EQ(::stat(Target.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 07777, 0755 & ~mask);
        fs::remove(Target);
    }
}
#endif

// The old 50000-byte file is longer than the new 3380 bytes (3000 + 100 + 280), so an overwrite
// that kept the old tail would show.
TEST_F(PlayerFileTest, ReplacesAnOldFileWhole) {
    const fs::path picture = Dir / "p.jpg";
    test::WriteBytes(picture, test::RandomBytes(100, 3));
    test::WriteBytes(Target, test::RandomBytes(50000, 4));
    ASSERT_EQ(BuildPlayerFile(Stub, picture, Settings(), Target), BuildResult::Built);
    PlayerTrailer trailer = Settings();
    trailer.PictureSize = 100;
    const Bytes pictureBytes = test::ReadBytes(picture), trailerBytes = Encoded(trailer);
    EXPECT_EQ(test::ReadBytes(Target), Concat({&StubBytes, &pictureBytes, &trailerBytes}));

#ifndef _WIN32
    // Through a symbolic link, the file it names is replaced and the link stays.
    const fs::path link = Dir / "link";
    // Building through the link must replace the file it names: the new size is 3000 + 7 + 280
    // bytes, and the link must remain a link.
    fs::create_symlink(Target, link);
    test::WriteBytes(picture, test::RandomBytes(7, 5));
    ASSERT_EQ(BuildPlayerFile(Stub, picture, Settings(), link), BuildResult::Built);
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(test::ReadBytes(Target).size(), 3000u + 7 + 280);
#endif
}

// On every failure the folder listing must match what it was before the build, and the old file
// must keep its bytes. So neither a partial target nor a temporary name may remain.
TEST_F(PlayerFileTest, FailureLeavesNoFileAndTheOldOneUntouched) {
    struct Case {
        const char* Name;
        std::function<void()> Prepare;
        fs::path Stub, Picture, Target;
        BuildResult Result;
        std::size_t SizeLimit = 0; // a file-size limit in bytes for the build
    };
    const fs::path picture = Dir / "p.bmp";
    const fs::path old = Dir / "old";
    const fs::path plainFile = Dir / "plain";
    const Bytes oldBytes = test::RandomBytes(4000, 6);
    // The size limits fall inside each part of a 7280-byte file (3000 stub, 4000 picture, 280
    // trailer): 1000 lies in the stub, 5048 in the picture and 7100 in the trailer.
    const Case cases[] = {
        {"missing stub", {}, Dir / "none.e32", picture, old, BuildResult::StubUnreadable},
        {"stub is a folder", [&] { fs::create_directory(Dir / "stubdir"); }, Dir / "stubdir", picture, old,
         BuildResult::StubUnreadable},
        {"missing picture", {}, Stub, Dir / "gone.bmp", old, BuildResult::PictureUnreadable},
        {"picture is a folder", [&] { fs::create_directory(Dir / "pic.bmp"); }, Stub, Dir / "pic.bmp", old,
         BuildResult::PictureUnreadable},
        {"missing folder", {}, Stub, picture, Dir / "no" / "friend", BuildResult::CannotCreate},
        {"no file name", {}, Stub, picture, Dir / "", BuildResult::CannotCreate},
        {"folder is a plain file", {}, Stub, picture, plainFile / "friend", BuildResult::CannotCreate},
        {"a folder of that name", [&] { fs::create_directory(Dir / "taken"); }, Stub, picture, Dir / "taken",
         BuildResult::WriteFailed},
#ifndef _WIN32
        {"disk full inside the stub", {}, Stub, picture, old, BuildResult::WriteFailed, 1000},
        {"disk full inside the picture", {}, Stub, picture, old, BuildResult::WriteFailed, 3000 + 2048},
        {"disk full inside the trailer", {}, Stub, picture, old, BuildResult::WriteFailed, 3000 + 4000 + 100},
#endif
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // All three files are rewritten each case so that nothing a previous case did carries
        // over; folders made by Prepare stay, and their names differ per case.
        test::WriteBytes(picture, test::RandomBytes(4000, 7));
        test::WriteBytes(old, oldBytes);
        test::WriteBytes(plainFile, {1, 2, 3});
        if (c.Prepare) c.Prepare();
        const std::vector<std::string> before = Listing();
        BuildResult result;
#ifndef _WIN32
        // The limit is saved and always restored, even when unchanged, so the next case and later
        // tests run without it.
        rlimit previous{};
        ::getrlimit(RLIMIT_FSIZE, &previous);
        // With SIGXFSZ ignored, a write past RLIMIT_FSIZE fails with an error instead of killing
        // the test process, so the build can report WriteFailed.
        auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        if (c.SizeLimit) {
            rlimit limited = previous;
            limited.rlim_cur = rlim_t(c.SizeLimit);
            ::setrlimit(RLIMIT_FSIZE, &limited);
        }
        result = BuildPlayerFile(c.Stub, c.Picture, Settings(), c.Target);
        ::setrlimit(RLIMIT_FSIZE, &previous);
        std::signal(SIGXFSZ, oldHandler);
#else
        result = BuildPlayerFile(c.Stub, c.Picture, Settings(), c.Target);
#endif
        EXPECT_EQ(result, c.Result);
        EXPECT_EQ(Listing(), before);
        EXPECT_EQ(test::ReadBytes(old), oldBytes);
        // The folder that was in the way of the target must still be a folder, or absent in cases
        // that never made it.
        EXPECT_TRUE(fs::is_directory(Dir / "taken") || !fs::exists(Dir / "taken"));
    }
}

#ifndef _WIN32
// Runs call on a thread of its own and returns its result. A call still running after a generous
// time is taken to be stuck opening fifo for reading: the test then opens it for writing until the
// call ends, so the fault is reported instead of hanging the test, and nothing is returned.
std::optional<int> Promptly(const fs::path& fifo, const std::function<int()>& call) {
    // After a long wait, the loop keeps opening the FIFO for writing without blocking. That open
    // succeeds only while some reader has it open, and releases a reader blocked in open. get()
    // then takes the call's result or rethrows its exception.
    auto result = std::async(std::launch::async, call);
    if (result.wait_for(std::chrono::seconds(10)) == std::future_status::ready) return result.get();
    while (result.wait_for(std::chrono::milliseconds(10)) != std::future_status::ready) {
        const int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
        if (writer >= 0) ::close(writer);
    }
    result.get();
    return std::nullopt;
}

// Puts what file names in the place of path in one step (a link under a passing name renamed
// over path), so path never goes missing; false when that failed.
bool PutInPlace(const fs::path& file, const fs::path& path) {
    // link fails if the passing name already exists, and rename replaces path in one step, so
    // readers of path see either the old file or the new one.
    const fs::path passing = path.parent_path() / ".swap";
    if (::link(file.c_str(), passing.c_str()) != 0 || ::rename(passing.c_str(), path.c_str()) != 0)
        return false;
    // Renaming over a link to the same file leaves both names: path already is the file.
    ::unlink(passing.c_str());
    return true;
}

// With input made a FIFO, each of the four operations must return its refusal code instead of
// blocking in open. Then input is swapped between the real file and the FIFO for two seconds, and
// every result must still be success or refusal, never a hang or another error.
TEST_F(PlayerFileTest, AFifoInPlaceOfAnyInputFailsPromptly) {
    const fs::path picture = Dir / "p.jpg";
    test::WriteBytes(picture, test::RandomBytes(5000, 12));
    const fs::path player = Dir / "player";
    // A real player file is built and read first; the read and extract cases need it as their real
    // input and its payload.
    ASSERT_EQ(BuildPlayerFile(Stub, picture, Settings(), player), BuildResult::Built);
    const PlayerPayload payload = ReadPlayerPayload(player);
    ASSERT_EQ(payload.Error, PayloadError::None);
    // The FIFO keeps a name of its own, which the watchdog opens to free a reader stuck on it.
    const fs::path fifo = Dir / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const fs::path input = Dir / "input.jpg";
    // Counts extractions so that each one writes a new name, since ExtractPicture refuses a
    // destination that exists.
    int extracted = 0;

    struct Case {
        const char* Name;
        fs::path Real; // what input holds when it is not the FIFO
        std::function<int()> Run;
        int Succeeds, Refuses;
    };
    const Case cases[] = {
        {"the stub", Stub, [&] { return int(BuildPlayerFile(input, picture, Settings(), Target)); },
         int(BuildResult::Built), int(BuildResult::StubUnreadable)},
        {"the picture", picture, [&] { return int(BuildPlayerFile(Stub, input, Settings(), Target)); },
         int(BuildResult::Built), int(BuildResult::PictureUnreadable)},
        {"the player file read", player, [&] { return int(ReadPlayerPayload(input).Error); },
         int(PayloadError::None), int(PayloadError::CannotOpen)},
        {"the player file extracted from", player,
         [&] {
             // The output is removed whatever the result, so a picture written during a swap does
             // not pile up in the folder.
             const fs::path out = Dir / ("out" + std::to_string(++extracted) + ".jpg");
             const PayloadError error = ExtractPicture(input, payload, out);
             std::error_code ignored;
             fs::remove(out, ignored);
             return int(error);
         },
         int(PayloadError::None), int(PayloadError::CannotOpen)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        ASSERT_TRUE(PutInPlace(fifo, input));
        EXPECT_EQ(Promptly(fifo, c.Run), std::optional<int>(c.Refuses)) << "nullopt: it blocked";

        // The path turns back and forth between the file and the FIFO while it is used, so a
        // look at the path before opening it would now and then see the file and open the FIFO.
        std::atomic<bool> swapping = true, swapped = true;
        // Alternates input between the real file and the FIFO until told to stop or until a swap
        // fails. A failure is reported through swapped, checked once the thread has joined.
        std::thread swapper([&] {
            for (bool toFifo = false; swapping && swapped; toFifo = !toFifo)
                swapped = PutInPlace(toFifo ? fifo : c.Real, input);
        });
        std::optional<int> result;
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        // Repeats while every result is expected and the two seconds have not passed; an
        // unexpected result or a blocked call ends the loop at once.
        do
            result = Promptly(fifo, c.Run);
        while (result && (*result == c.Succeeds || *result == c.Refuses) &&
               std::chrono::steady_clock::now() < end);
        swapping = false;
        swapper.join();
        EXPECT_TRUE(swapped);
        if (!result)
            ADD_FAILURE() << "it blocked on the FIFO";
        else
            EXPECT_TRUE(*result == c.Succeeds || *result == c.Refuses) << *result;
    }
}
#endif

#ifndef _WIN32
// Starts body in a child process and ends that with SIGKILL after delay, or lets it finish when it
// is quicker; returns how long the child ran, or nothing when it could not be started. The child's
// process number goes to started, when given.
std::optional<std::chrono::steady_clock::duration> RunKilledAfter(std::chrono::steady_clock::duration delay,
                                                                  const std::function<void()>& body,
                                                                  pid_t* started = nullptr) {
    // The child runs body and calls _exit(0), so it never returns into the test framework. The
    // parent polls waitpid at most every millisecond until delay has passed, then sends SIGKILL
    // and reaps the child. A waitpid error also ends the polling and leads to the kill.
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = ::fork();
    if (child < 0) return std::nullopt;
    if (started) *started = child;
    if (child == 0) {
        body();
        ::_exit(0);
    }
    int status = 0;
    for (;;) {
        const pid_t ended = ::waitpid(child, &status, WNOHANG);
        if (ended == child) return std::chrono::steady_clock::now() - start;
        const auto left = start + delay - std::chrono::steady_clock::now();
        if (ended < 0 || left <= left.zero()) break;
        std::this_thread::sleep_for(
            std::min<std::chrono::steady_clock::duration>(left, std::chrono::milliseconds(1)));
    }
    ::kill(child, SIGKILL);
    if (::waitpid(child, &status, 0) != child) return std::nullopt;
    return std::chrono::steady_clock::now() - start;
}

// A 24 MiB picture (24 << 20 bytes) makes each build take long enough to be cut at many points.
// After every kill the target must hold either the old 4000 bytes or the complete new file.
TEST_F(PlayerFileTest, AWriteKilledAtAnyMomentLeavesTheOldFileOrTheNewOneAndNothingElse) {
    // Large enough that a write takes a while, so most kills land inside one.
    const fs::path picture = Dir / "big.jpg";
    const Bytes pictureBytes = test::RandomBytes(24 << 20, 13);
    test::WriteBytes(picture, pictureBytes);
    PlayerTrailer trailer = Settings();
    trailer.PictureSize = std::int32_t(pictureBytes.size());
    const Bytes trailerBytes = Encoded(trailer);
    const Bytes newBytes = Concat({&StubBytes, &pictureBytes, &trailerBytes});
    const Bytes oldBytes = test::RandomBytes(4000, 14);
    auto build = [&] { BuildPlayerFile(Stub, picture, Settings(), Target); };

    // A whole write first, with time enough to finish, to spread the kills over its length.
    const auto whole = RunKilledAfter(std::chrono::seconds(30), build);
    ASSERT_TRUE(whole);
    ASSERT_EQ(test::ReadBytes(Target), newBytes) << "the write did not finish in time";
    const std::vector<std::string> files = {"big.jpg", "friend", "mosvik.e32"};
    constexpr int kills = 12;
    for (int i = 0; i < kills; ++i) {
        SCOPED_TRACE(i);
        test::WriteBytes(Target, oldBytes);
        pid_t writer = 0;
        ASSERT_TRUE(RunKilledAfter(*whole * i / (kills - 1), build, &writer));
        // A kill between the link of the whole new file under a temporary name and its rename over
        // the old one leaves that name, the killed writer's own; the next write takes it away.
        std::vector<std::string> left = Listing();
        // The writer's process number, taken from fork, picks out only the temporary name the
        // killed writer itself could have left.
        const std::string temporary = ".mosvik-" + std::to_string(writer) + "-";
        std::erase_if(left, [&](const std::string& name) { return name.starts_with(temporary); });
        EXPECT_EQ(left, files);
        const Bytes now = test::ReadBytes(Target);
        EXPECT_TRUE(now == oldBytes || now == newBytes) << now.size() << " bytes";
    }
    // A final uninterrupted build must clear any temporary names left by the killed writers,
    // leaving only the three files.
    build();
    EXPECT_EQ(Listing(), files);
}
#endif

// CanCreateNewFile must answer false for an existing file (leaving its byte as it was), a missing
// folder and a plain file used as a folder. It must answer true for a free name, and the probe
// must leave no file behind in either case.
TEST_F(PlayerFileTest, NewFileProbeLeavesNothing) {
    test::WriteBytes(Target, {9});
    EXPECT_FALSE(CanCreateNewFile(Target));
    EXPECT_EQ(test::ReadBytes(Target), Bytes{9});
    EXPECT_FALSE(CanCreateNewFile(Dir / "no" / "friend"));
    EXPECT_FALSE(CanCreateNewFile(Stub / "friend"));
    EXPECT_TRUE(CanCreateNewFile(Dir / "other"));
    EXPECT_EQ(Listing(), (std::vector<std::string>{"friend", "mosvik.e32"}));
}

// Reading payloads from files made by hand.
class PayloadReadTest : public ::testing::Test {
  protected:
    // Each call writes a new name (player1, player2, …); Count also names the extracted picture
    // after the file it came from.
    fs::path Write(const Bytes& bytes) {
        const fs::path path = Dir / ("player" + std::to_string(++Count));
        test::WriteBytes(path, bytes);
        return path;
    }
    test::TempDir Dir;
    int Count = 0;
};

// The picture's offset must equal the stub size, found from the file size minus the 280-byte
// trailer minus PictureSize. Level, PictureIsBitmap, Placement, Reserved and colour are passed on
// as stored, so values such as 7 and 9 are not refused.
TEST_F(PayloadReadTest, FindsTheSettingsAndThePicture) {
    struct Case {
        const char* Name;
        std::size_t StubSize;
        Bytes Picture;
        RawTrailer Trailer;
    };
    const Bytes bitmap = [&] {
        test::WriteBitmap24(Dir / "b.bmp", test::PatternPicture(30, 20));
        return test::ReadBytes(Dir / "b.bmp");
    }();
    const Bytes jpeg = [&] {
        test::WriteJpeg(Dir / "j.jpg", test::PatternPicture(40, 30));
        return test::ReadBytes(Dir / "j.jpg");
    }();
    const std::uint32_t bn = std::uint32_t(bitmap.size()), jn = std::uint32_t(jpeg.size());
    const Case cases[] = {
        {"bitmap", 5000, bitmap, {"Hello\r\nthere", 1, bn, 1, 1, 100, 0, 0x808000}},
        {"JPEG", 5000, jpeg, {"", 4, jn, 0, 2, 80, 0, 0}},
        {"no stub before the picture", 0, jpeg, {"x", 2, jn, 0, 2, 150, 0, 0xFFFFFF}},
        {"smallest zoom, junk in fields the reader hands on",
         10,
         jpeg,
         {std::string(254, 'm'), 0xF3, jn, 7, 9, 1, 0xDEADBEEF, 0xFF000000}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const Bytes stub = test::RandomBytes(c.StubSize, 8);
        const Bytes trailer = c.Trailer.Make();
        const fs::path file = Write(Concat({&stub, &c.Picture, &trailer}));
        const PlayerPayload payload = ReadPlayerPayload(file);
        ASSERT_EQ(payload.Error, PayloadError::None);
        EXPECT_EQ(payload.Trailer.Message, c.Trailer.Message);
        // The level byte is signed when read back: 0xF3 becomes −13.
        EXPECT_EQ(payload.Trailer.Level, std::int8_t(c.Trailer.Level));
        EXPECT_EQ(payload.Trailer.PictureSize, std::int32_t(c.Picture.size()));
        EXPECT_EQ(payload.Trailer.PictureIsBitmap, std::int32_t(c.Trailer.PictureIsBitmap));
        EXPECT_EQ(payload.Trailer.Placement, std::int32_t(c.Trailer.Placement));
        EXPECT_EQ(payload.Trailer.ZoomPercent, std::int32_t(c.Trailer.Zoom));
        EXPECT_EQ(payload.Trailer.BackgroundColor, c.Trailer.Color);
        EXPECT_EQ(payload.PictureOffset, c.StubSize);

        const fs::path picture = Dir / ("picture" + std::to_string(Count));
        ASSERT_EQ(ExtractPicture(file, payload, picture), PayloadError::None);
        EXPECT_EQ(test::ReadBytes(picture), c.Picture);
    }
}

// Every case must be reported as Corrupted by both the read and the extraction. The pictured part
// before the trailer is 2000 + 700 = 2700 bytes, so a size of 2701 is one byte too many. Zoom must
// lie in 1 to 150, and the size must be positive.
TEST_F(PayloadReadTest, RefusesAFileWithoutACompletePayload) {
    const Bytes stub = test::RandomBytes(2000, 9);
    const Bytes picture = test::RandomBytes(700, 10);
    auto player = [&](const RawTrailer& trailer) {
        const Bytes bytes = trailer.Make();
        return Concat({&stub, &picture, &bytes});
    };
    RawTrailer good{"hi", 1, 700, 0, 1, 100, 0, 0};
    auto with = [&](const std::function<void(RawTrailer&)>& change) {
        RawTrailer t = good;
        change(t);
        return player(t);
    };
    const Bytes whole = player(good);
    struct Case {
        const char* Name;
        Bytes File;
    };
    const Case cases[] = {
        {"empty file", {}},
        {"shorter than a trailer", Bytes(whole.end() - 279, whole.end())},
        {"last byte cut off", Bytes(whole.begin(), whole.end() - 1)},
        {"stub alone", stub},
        {"all zero bytes", Bytes(4000, 0)},
        {"all one bits", Bytes(4000, 0xFF)},
        {"negative size", with([](RawTrailer& t) { t.PictureSize = 0xFFFFFFFF; })},
        {"most negative size", with([](RawTrailer& t) { t.PictureSize = 0x80000000; })},
        {"size zero", with([](RawTrailer& t) { t.PictureSize = 0; })},
        {"size one past the start of the file", with([](RawTrailer& t) { t.PictureSize = 2000 + 700 + 1; })},
        {"size far too large", with([](RawTrailer& t) { t.PictureSize = 0x7FFFFFFF; })},
        {"zoom zero", with([](RawTrailer& t) { t.Zoom = 0; })},
        {"zoom above 150", with([](RawTrailer& t) { t.Zoom = 151; })},
        {"negative zoom", with([](RawTrailer& t) { t.Zoom = std::uint32_t(-80); })},
        {"message without terminator", with([](RawTrailer& t) { t.Message = std::string(255, 'q'); })},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const fs::path file = Write(c.File);
        const PlayerPayload payload = ReadPlayerPayload(file);
        EXPECT_EQ(payload.Error, PayloadError::Corrupted);
        const fs::path out = Dir / "out.jpg";
        EXPECT_EQ(ExtractPicture(file, payload, out), PayloadError::Corrupted);
        // A refused extraction must not create its output file.
        EXPECT_FALSE(fs::exists(out));
    }
    // The largest size that fits: the picture starts at the first byte.
    const PlayerPayload whole700 =
        ReadPlayerPayload(Write(with([](RawTrailer& t) { t.PictureSize = 2000 + 700; })));
    EXPECT_EQ(whole700.Error, PayloadError::None);
    EXPECT_EQ(whole700.PictureOffset, 0u);
    EXPECT_EQ(ReadPlayerPayload(Dir / "missing").Error, PayloadError::CannotOpen);
    // A folder and a FIFO in place of the player file are refused as unopenable; the FIFO case
    // would hang if opening waited for a writer.
    EXPECT_EQ(ReadPlayerPayload(Dir.Path()).Error, PayloadError::CannotOpen);
#ifndef _WIN32
    ASSERT_EQ(::mkfifo((Dir / "pipe").c_str(), 0600), 0);
    EXPECT_EQ(ReadPlayerPayload(Dir / "pipe").Error, PayloadError::CannotOpen);
#endif
}

// ExtractPicture checks the file again against the payload read earlier: once the file has shrunk
// to 1000 bytes it reports Corrupted, and once it is removed it reports CannotOpen. In neither
// case may a destination file remain.
TEST_F(PayloadReadTest, ExtractingFailsWithoutLeavingAPicture) {
    const Bytes picture = test::RandomBytes(3000, 11);
    const Bytes trailer = RawTrailer{"", 1, 3000, 0, 1, 100, 0, 0}.Make();
    const fs::path file = Write(Concat({&picture, &trailer}));
    const PlayerPayload payload = ReadPlayerPayload(file);
    ASSERT_EQ(payload.Error, PayloadError::None);

    // An existing file is never overwritten.
    test::WriteBytes(Dir / "taken.jpg", {1});
    EXPECT_EQ(ExtractPicture(file, payload, Dir / "taken.jpg"), PayloadError::CannotCreate);
    EXPECT_EQ(test::ReadBytes(Dir / "taken.jpg"), Bytes{1});
    EXPECT_EQ(ExtractPicture(file, payload, Dir / "no" / "p.jpg"), PayloadError::CannotCreate);
    // The file shrank after its trailer was read.
    fs::resize_file(file, 1000);
    EXPECT_EQ(ExtractPicture(file, payload, Dir / "short.jpg"), PayloadError::Corrupted);
    EXPECT_FALSE(fs::exists(Dir / "short.jpg"));
    fs::remove(file);
    EXPECT_EQ(ExtractPicture(file, payload, Dir / "gone.jpg"), PayloadError::CannotOpen);
    EXPECT_FALSE(fs::exists(Dir / "gone.jpg"));
}

TEST(TemporaryPictureTest, LivesInAPrivateFolderOfItsOwn) {
    for (bool bitmap : {true, false}) {
        SCOPED_TRACE(bitmap);
        fs::path folder, file;
        {
            // Two pictures alive together must get different folders. The name must be "mosvik-"
            // followed by PrivateFolderNameChars characters, inside PlayersFolder, which lies
            // directly in the system temporary folder.
            const auto first = TemporaryPicture::Create(bitmap);
            const auto second = TemporaryPicture::Create(bitmap);
            ASSERT_TRUE(first && second);
            folder = first->Folder();
            file = first->File();
            EXPECT_NE(folder, second->Folder());
            EXPECT_EQ(file, folder / (bitmap ? "mosvik.bmp" : "mosvik.jpg"));
            EXPECT_EQ(folder.parent_path(), TemporaryPicture::PlayersFolder());
            EXPECT_EQ(folder.parent_path().parent_path(), fs::temp_directory_path());
            EXPECT_TRUE(fs::is_directory(folder));
            const std::string name = folder.filename().string();
            EXPECT_EQ(name.rfind("mosvik-", 0), 0u) << name;
            EXPECT_EQ(name.size(), 7 + PrivateFolderNameChars) << name;
            // Nothing but the lock that marks it in use.
            EXPECT_EQ(test::FolderEntries(folder), std::vector<std::string>{"mosvik.lock"});
#ifndef _WIN32
            // owner_all is 0700: the folder must be closed to group and others.
            EXPECT_EQ(fs::status(folder).permissions(), fs::perms::owner_all);
#endif
            // A file written into the folder must go with it when the picture is destroyed, along
            // with the lock and the folder itself.
            test::WriteBytes(file, {1, 2, 3});
        }
        EXPECT_FALSE(fs::exists(file));
        EXPECT_FALSE(fs::exists(folder));
    }
}

#ifndef _WIN32
TEST(TemporaryPictureTest, TerminationSignalsRemoveIt) {
    for (int signal : {SIGTERM, SIGHUP, SIGINT}) {
        SCOPED_TRACE(signal);
        int channel[2];
        ASSERT_EQ(::pipe(channel), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        // The child reports its folder over the pipe, raises the signal and reaches _exit(3) only
        // if setup failed or the signal did not end it. The parent requires death by that same
        // signal with the folder removed.
        if (child == 0) {
            ::close(channel[0]);
            auto picture = TemporaryPicture::Create(false);
            bool ok = picture && picture->RemoveOnTermination();
            if (ok) {
                test::WriteBytes(picture->File(), {1, 2, 3});
                const std::string folder = picture->Folder().string() + '\n';
                ok = ::write(channel[1], folder.data(), folder.size()) == ssize_t(folder.size());
            }
            ::close(channel[1]);
            if (ok) ::raise(signal);
            ::_exit(3);
        }
        ::close(channel[1]);
        std::string folder;
        char c;
        // If the child closes the pipe without writing, read returns 0 at once and folder stays
        // empty, which the assertion below reports.
        while (::read(channel[0], &c, 1) == 1 && c != '\n')
            folder += c;
        ::close(channel[0]);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the child did not end by the signal";
        EXPECT_EQ(WTERMSIG(status), signal);
        ASSERT_FALSE(folder.empty());
        EXPECT_FALSE(fs::exists(folder)) << folder;
    }
}

// Points the system's temporary folder (TMPDIR) at a folder of the test's own while it lives.
class TemporaryFolderOverride {
  public:
    // fs::temp_directory_path reads TMPDIR on POSIX systems, so while this object lives the code
    // under test makes its folders under the test's own folder.
    explicit TemporaryFolderOverride(const fs::path& folder) {
        if (const char* old = std::getenv("TMPDIR")) Old = old;
        ::setenv("TMPDIR", folder.c_str(), 1);
    }
    // Puts back the value the constructor saw, or unsets TMPDIR if there was none.
    ~TemporaryFolderOverride() {
        if (Old)
            ::setenv("TMPDIR", Old->c_str(), 1);
        else
            ::unsetenv("TMPDIR");
    }

  private:
    std::optional<std::string> Old;
};

// A process that made a TemporaryPicture with a picture in it, as a player does, and has either
// been killed since (its folder left behind) or still runs until Finish.
class PlayerLikeProcess {
  public:
    // report carries the child's folder to the parent. hold keeps the child waiting until the
    // parent closes its write end, which makes the child's read return 0. If either pipe fails,
    // Pid stays −1 and Folder stays empty, which the callers assert against.
    explicit PlayerLikeProcess(bool killed) {
        int report[2], hold[2];
        if (::pipe(report) != 0 || ::pipe(hold) != 0) return;
        Pid = ::fork();
        if (Pid == 0) {
            ::close(report[0]);
            ::close(hold[1]);
            auto picture = TemporaryPicture::Create(false);
            if (!picture) ::_exit(3);
            test::WriteBytes(picture->File(), {1, 2, 3});
            const std::string folder = picture->Folder().string() + '\n';
            if (::write(report[1], folder.data(), folder.size()) != ssize_t(folder.size())) ::_exit(4);
            // Killed after reporting, so the folder and its lock stay as a killed player's would;
            // the constructor then reaps it with Finish, leaving the signal in Status.
            if (killed) ::raise(SIGKILL);
            char c;
            while (::read(hold[0], &c, 1) > 0) {
            }
            // Ends without the destructor, as a player ended by SIGKILL does.
            ::_exit(0);
        }
        ::close(report[1]);
        ::close(hold[0]);
        Hold = hold[1];
        char c;
        std::string folder;
        while (::read(report[0], &c, 1) == 1 && c != '\n')
            folder += c;
        ::close(report[0]);
        Folder = folder;
        // A killed process is reaped at once, so Status holds how it ended before the constructor
        // returns.
        if (killed) Finish();
    }
    ~PlayerLikeProcess() { Finish(); }
    // Lets the process end (without cleaning up) and waits for it.
    void Finish() {
        // Resets Hold and Pid so that a second call, including the one from the destructor, does
        // nothing.
        if (Hold >= 0) ::close(Hold);
        Hold = -1;
        if (Pid > 0) ::waitpid(Pid, &Status, 0);
        Pid = -1;
    }

    pid_t Pid = -1;
    int Hold = -1;
    int Status = 0;
    fs::path Folder;
};

// Makes a folder in temp the way a player does, or almost: mode, a free lock file and what else.
fs::path MakeFolder(const fs::path& temp, const std::string& name, fs::perms mode, bool lock) {
    // The folder holds a one-byte mosvik.jpg (value 7) and, if lock is true, an empty mosvik.lock.
    // The mode is set after the files are written.
    const fs::path folder = temp / name;
    fs::create_directory(folder);
    if (lock) test::WriteBytes(folder / "mosvik.lock", {});
    test::WriteBytes(folder / "mosvik.jpg", {7});
    fs::permissions(folder, mode);
    return folder;
}

// A start must remove the folders of ended players: the stale one, the killed process's and the
// linking one, without following its link. Every other entry must keep its picture and lock. The
// qualifying names have six letters or digits after the prefix, as the five- and seven-character
// cases show.
TEST(TemporaryPictureTest, StartingSweepsTheFoldersOfEndedPlayersAndNothingElse) {
    test::TempDir dir;
    fs::create_directory(dir / "tmp");
    const TemporaryFolderOverride useTemp(dir / "tmp");
    // The players' folders lie in a folder of the user's own.
    const fs::path temp = TemporaryPicture::PlayersFolder().value();
    ASSERT_NE(temp, dir / "tmp");

    PlayerLikeProcess running(false), killed(true);
    ASSERT_FALSE(running.Folder.empty());
    ASSERT_FALSE(killed.Folder.empty());
    ASSERT_TRUE(WIFSIGNALED(killed.Status));
    ASSERT_TRUE(fs::exists(killed.Folder / "mosvik.jpg")) << "a killed player leaves its folder";

    // Left by ended players: a free lock; one also holds a link to a file outside, which must
    // survive the sweep.
    const fs::path stale = MakeFolder(temp, "mosvik-Stale1", fs::perms::owner_all, true);
    const fs::path linking = MakeFolder(temp, "mosvik-LinkIn", fs::perms::owner_all, true);
    test::WriteBytes(dir / "outside.txt", {42});
    fs::create_symlink(dir / "outside.txt", linking / "mosvik.bmp");
    // Not the player's, or not provably ended: all stay whole.
    const fs::path target = MakeFolder(dir.Path(), "target", fs::perms::owner_all, true);
    // A link named like a player's folder must stay a link, and the folder it points to must keep
    // its contents.
    fs::create_directory_symlink(target, temp / "mosvik-Linked");
    const std::vector<fs::path> kept = {
        MakeFolder(temp, "mosvik-short", fs::perms::owner_all, true),   // 5 characters
        MakeFolder(temp, "mosvik-toolong", fs::perms::owner_all, true), // 7 characters
        MakeFolder(temp, "mosvik-Dot.12", fs::perms::owner_all, true),  // not a letter or digit
        MakeFolder(temp, "others-ABCDEF", fs::perms::owner_all, true),  // another prefix
        MakeFolder(temp, "mosvik-NoLock", fs::perms::owner_all, false), // no lock file
        MakeFolder(temp, "mosvik-Public", fs::perms(0755), true),       // others may enter it
        [&] {                                                           // holds a folder
            const fs::path f = MakeFolder(temp, "mosvik-SubDir", fs::perms::owner_all, true);
            fs::create_directory(f / "inner");
            return f;
        }(),
        [&] { // the lock is a link
            const fs::path f = MakeFolder(temp, "mosvik-LnLock", fs::perms::owner_all, false);
            fs::create_symlink(target / "mosvik.lock", f / "mosvik.lock");
            return f;
        }(),
        target,
    };
    // A plain file with a qualifying name is not a folder and must keep its byte.
    test::WriteBytes(temp / "mosvik-AFile1", {5});

    {
        const auto mine = TemporaryPicture::Create(true);
        ASSERT_TRUE(mine);
        EXPECT_FALSE(fs::exists(stale));
        EXPECT_FALSE(fs::exists(killed.Folder));
        EXPECT_FALSE(fs::exists(linking));
        EXPECT_EQ(test::ReadBytes(dir / "outside.txt"), Bytes{42});
        // The running player still holds its lock, so its folder must keep both its picture and
        // its lock.
        EXPECT_TRUE(fs::exists(running.Folder / "mosvik.jpg")) << "a running player's folder was touched";
        EXPECT_TRUE(fs::exists(running.Folder / "mosvik.lock"));
        EXPECT_TRUE(fs::is_symlink(temp / "mosvik-Linked"));
        for (const fs::path& folder : kept) {
            SCOPED_TRACE(folder.string());
            EXPECT_TRUE(fs::exists(folder / "mosvik.jpg"));
            EXPECT_TRUE(fs::exists(fs::symlink_status(folder / "mosvik.lock")) ||
                        folder.filename() == "mosvik-NoLock");
        }
        EXPECT_EQ(test::ReadBytes(temp / "mosvik-AFile1"), Bytes{5});
    }

    // Once the running player has ended, the next start sweeps its folder too.
    running.Finish();
    ASSERT_TRUE(WIFEXITED(running.Status) && WEXITSTATUS(running.Status) == 0);
    ASSERT_TRUE(fs::exists(running.Folder));
    EXPECT_TRUE(TemporaryPicture::Create(false));
    EXPECT_FALSE(fs::exists(running.Folder));
    for (const fs::path& folder : kept)
        EXPECT_TRUE(fs::exists(folder / "mosvik.jpg")) << folder;
    fs::permissions(temp / "mosvik-Public", fs::perms::owner_all);
}

// The players' folder is used only when it is the user's own and closed to others; anything else
// of its name is left as it is, and the players' folders go in the temporary folder itself.
TEST(TemporaryPictureTest, APlayersFolderNotOurOwnIsLeftAlone) {
    // Each case puts something at the players' folder's name that must not be used: a link, a
    // folder open to others or, under root, another user's folder. Create must then fall back to
    // TMPDIR itself, change neither the entry's type nor its mode, and sweep nothing inside it.
    struct Case {
        const char* Name;
        std::function<void(const fs::path& at, const fs::path& elsewhere)> Make;
    };
    std::vector<Case> cases = {
        {"a link to a folder of ours",
         [](const fs::path& at, const fs::path& elsewhere) {
             fs::create_directory(elsewhere);
             fs::permissions(elsewhere, fs::perms::owner_all);
             fs::create_directory_symlink(elsewhere, at);
         }},
        {"open to others",
         [](const fs::path& at, const fs::path&) {
             fs::create_directory(at);
             fs::permissions(at, fs::perms(0755));
         }},
    };
    // Only root can give a folder to another user.
    if (::geteuid() == 0)
        cases.push_back({"another user's", [](const fs::path& at, const fs::path&) {
                             fs::create_directory(at);
                             fs::permissions(at, fs::perms::owner_all);
                             ASSERT_EQ(::chown(at.c_str(), 65534, 65534), 0);
                         }});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        test::TempDir dir;
        const fs::path temp = dir / "tmp";
        fs::create_directory(temp);
        const TemporaryFolderOverride useTemp(temp);
        // The players' folder name is PlayersFolderPrefix followed by the effective user id in
        // decimal.
        const fs::path players =
            temp / (std::string(TemporaryPicture::PlayersFolderPrefix) + std::to_string(::geteuid()));
        c.Make(players, dir / "elsewhere");
        // A folder as an ended player leaves it, inside: not ours to sweep.
        const fs::path inside = MakeFolder(players, "mosvik-Inside", fs::perms::owner_all, true);
        const fs::file_status before = fs::symlink_status(players);

        EXPECT_EQ(TemporaryPicture::PlayersFolder(), temp);
        {
            const auto picture = TemporaryPicture::Create(false);
            ASSERT_TRUE(picture);
            EXPECT_EQ(picture->Folder().parent_path(), temp);
        }
        EXPECT_EQ(fs::symlink_status(players).type(), before.type());
        EXPECT_EQ(fs::symlink_status(players).permissions(), before.permissions());
        EXPECT_EQ(test::ReadBytes(inside / "mosvik.jpg"), Bytes{7});
    }
}

// A folder of ours without its lock file is one a player left between making the folder and its
// lock, or while removing them: swept once it has lain unchanged for a day, never before, and
// only when it holds nothing but files. Someone else's folders stay whatever they hold.
TEST(TemporaryPictureTest, StartingSweepsOurLockLessLeftoversOnceADayOld) {
    test::TempDir dir;
    fs::create_directory(dir / "tmp");
    const TemporaryFolderOverride useTemp(dir / "tmp");
    const fs::path temp = TemporaryPicture::PlayersFolder().value();
    // dayOld lies one minute past LockLessFolderAge and youngerThanADay five minutes short of it,
    // so the threshold is tested on both sides.
    const auto now = fs::file_time_type::clock::now();
    const auto dayOld = now - LockLessFolderAge - std::chrono::minutes(1);
    const auto youngerThanADay = now - LockLessFolderAge + std::chrono::minutes(5);

    PlayerLikeProcess running(false);
    ASSERT_FALSE(running.Folder.empty());
    // The running player's folder is backdated too, but its lock is held, so age alone must not
    // get it swept.
    fs::last_write_time(running.Folder, dayOld);

    struct Case {
        const char* Name;
        bool Lock;
        fs::file_time_type Changed;
        bool SubFolder;
        bool Foreign;
        bool Swept;
    };
    // Of the lock-less folders, only the old one of ours that holds just files is swept; the young
    // one and the one holding a subfolder stay. Folders given to another user stay whether or not
    // they have a lock.
    std::vector<Case> cases = {
        {"mosvik-Old001", false, dayOld, false, false, true},
        {"mosvik-Young1", false, youngerThanADay, false, false, false},
        {"mosvik-OldSub", false, dayOld, true, false, false},
    };
    // Only root can give a folder to another user.
    if (::geteuid() == 0) {
        cases.push_back({"mosvik-Other1", false, dayOld, false, true, false});
        cases.push_back({"mosvik-Other2", true, dayOld, false, true, false});
    }
    for (const Case& c : cases) {
        const fs::path folder = MakeFolder(temp, c.Name, fs::perms::owner_all, c.Lock);
        if (c.SubFolder) fs::create_directory(folder / "inner");
        if (c.Foreign) {
            // The folder and its lock are given to another user, so neither is ours; chown needs
            // root, which the case list checks for.
            ASSERT_EQ(::chown(folder.c_str(), 65534, 65534), 0);
            if (c.Lock) {
                ASSERT_EQ(::chown((folder / "mosvik.lock").c_str(), 65534, 65534), 0);
            }
        }
        // The time is set last, because creating inner or writing files in MakeFolder changes the
        // folder's modification time.
        fs::last_write_time(folder, c.Changed);
    }

    const auto mine = TemporaryPicture::Create(false);
    ASSERT_TRUE(mine);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const fs::path folder = temp / c.Name;
        EXPECT_EQ(!fs::exists(folder), c.Swept);
        if (c.Swept) continue;
        EXPECT_EQ(test::ReadBytes(folder / "mosvik.jpg"), Bytes{7});
        // A surviving folder must neither gain nor lose a lock file through the sweep.
        EXPECT_EQ(fs::exists(folder / "mosvik.lock"), c.Lock) << "a lock file was made or removed";
    }
    EXPECT_TRUE(fs::exists(running.Folder / "mosvik.jpg")) << "a running player's folder was touched";
    EXPECT_TRUE(fs::exists(running.Folder / "mosvik.lock"));
}
#endif

} // namespace
} // namespace mosvik
