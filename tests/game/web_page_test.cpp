// The sent web page: base64, the page made from its template, and the reasons both kinds of sent
// puzzle give when their file cannot be written.

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#ifndef _WIN32
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "game/player_payload.h"
#include "game/web_page.h"
#include "support/save_targets.h"
#include "support/test_files.h"

namespace mosvik {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

Bytes BytesOf(std::string_view text) {
    return Bytes(text.begin(), text.end());
}

// Decodes standard base64 as a browser's atob does, independently of the encoder; nothing for a
// character outside the alphabet, a length that is not a multiple of four or misplaced padding.
std::optional<Bytes> DecodeBase64(std::string_view text) {
    // Any whole base64 text comes in groups of four characters, so any other length is rejected
    // before a group is read.
    if (text.size() % 4 != 0) return std::nullopt;
    Bytes out;
    for (std::size_t i = 0; i < text.size(); i += 4) {
        std::uint32_t group = 0;
        int padding = 0;
        // Each of the four characters adds six bits to group. After four characters the group
        // holds 24 bits, which are the three bytes it encodes.
        for (std::size_t k = 0; k < 4; ++k) {
            const char c = text[i + k];
            int value = -1;
            if (c >= 'A' && c <= 'Z') value = c - 'A';
            if (c >= 'a' && c <= 'z') value = c - 'a' + 26;
            if (c >= '0' && c <= '9') value = c - '0' + 52;
            if (c == '+') value = 62;
            if (c == '/') value = 63;
            // '=' counts as padding only in the last group, and only in its third or fourth place.
            // For example, "Zg==" gives padding 2, while "=AAA" fails.
            if (c == '=' && i + 4 == text.size() && k >= 2) {
                value = 0;
                ++padding;
            } else if (value < 0 || padding > 0) {
                return std::nullopt;
            }
            // For "Zm9v" the values are 25, 38, 61 and 47. They give the group 25<<18 | 38<<12 |
            // 61<<6 | 47 = 0x666F6F, which is "foo".
            group = group << 6 | std::uint32_t(value);
        }
        const std::uint8_t bytes[3] = {std::uint8_t(group >> 16), std::uint8_t(group >> 8),
                                       std::uint8_t(group)};
        // Each '=' drops one byte from the end of the group. "Zg==" builds the group 0x660000 and
        // keeps only 0x66, "f".
        out.insert(out.end(), bytes, bytes + 3 - padding);
    }
    return out;
}

TEST(Base64Test, EncodesAsTheStandardSays) {
    struct Case {
        std::string_view Bytes, Text;
    };
    // The examples of RFC 4648, then the two characters beyond letters and digits.
    const Case cases[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
        {"\xFB\xFF", "+/8="},
        {"\xFF\xFF\xFF", "////"},
        {std::string_view("\0\0\0\0", 4), "AAAAAA=="},
    };
    // The last case checks a zero byte inside the input. It uses a string_view with an explicit
    // length of four, so the zeros do not end the string. Four bytes are one full group and one
    // byte of remainder, so the text is six characters and two '='.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Text);
        EXPECT_EQ(Base64(BytesOf(c.Bytes)), c.Text);
    }
}

TEST(Base64Test, PiecesOfAnyLengthGiveTheTextOfTheWhole) {
    // Every prefix length from 0 to 50 is tried, so each remainder of three appears many times,
    // including the empty input.
    const Bytes bytes = test::RandomBytes(50, 1);
    for (std::size_t length = 0; length <= bytes.size(); ++length) {
        const std::span<const std::uint8_t> whole(bytes.data(), length);
        const std::string expected = Base64(whole);
        // The one-call Base64 is first checked against the independent decoder. Only then is it
        // used as the reference for the piecewise encoder.
        EXPECT_EQ(DecodeBase64(expected), Bytes(whole.begin(), whole.end())) << length;
        // Cut in two at every place, and in pieces of one to four bytes.
        for (std::size_t cut = 0; cut <= length; ++cut) {
            std::string text;
            Base64Encoder encoder;
            // Bytes from an Add that do not fill a group of three must be carried into the next
            // Add. For example, length 4 cut at 1 sends 1 byte and then 3, yet must give the same
            // 8 characters as the whole. Finish writes whatever is left, with its padding.
            encoder.Add(whole.first(cut), text);
            encoder.Add(whole.subspan(cut), text);
            encoder.Finish(text);
            ASSERT_EQ(text, expected) << length << " cut at " << cut;
        }
        for (std::size_t piece = 1; piece <= 4; ++piece) {
            std::string text;
            Base64Encoder encoder;
            // The last piece may be shorter than the rest. Length 10 in pieces of 4 is sent as 4,
            // 4 and 2.
            for (std::size_t at = 0; at < length; at += piece)
                encoder.Add(whole.subspan(at, std::min(piece, length - at)), text);
            encoder.Finish(text);
            ASSERT_EQ(text, expected) << length << " in pieces of " << piece;
        }
    }
}

TEST(WebPageNameTest, TheExtensionBecomesHtml) {
    struct Case {
        const char* Picture;
        const char* Proposed;
    };
    const Case cases[] = {
        {"/pictures/tiger.jpg", "/pictures/tiger.html"}, {"/pictures/tiger.jpeg", "/pictures/tiger.html"},
        {"/pictures/x.BMP", "/pictures/x.html"},         {"/pictures/photo", "/pictures/photo.html"},
        {"/albums.v2/photo", "/albums.v2/photo.html"},   {"photo.bmp.jpg", "photo.bmp.html"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Picture);
        // Only the last extension of the file name is replaced, in any case. A dot in a folder
        // name, as in "albums.v2", is left alone, and a name without an extension just gains
        // ".html".
        EXPECT_EQ(ProposedPageName(c.Picture), c.Proposed);
    }
}

// A template, a picture and the settings sent with it, in a folder of their own.
class WebPageTest : public ::testing::Test {
  protected:
    PlayerTrailer Settings() const {
        PlayerTrailer settings;
        // The literal is split because a hex escape takes every hex digit after it. Without the
        // split, "\xBCck" would read the 'c' into the escape. The message also holds a CRLF line
        // break, to show it survives the trailer unchanged.
        settings.Message = "Viel Gl\xC3\xBC"
                           "ck!\r\nAnn";
        settings.Level = 3;
        settings.Placement = 2;
        settings.ZoomPercent = 70;
        settings.BackgroundColor = 0x00336699;
        return settings;
    }
    // The puzzle's text in a page made from Template: what the placeholder's place holds.
    std::optional<std::string> PuzzleText(const fs::path& page) const {
        const Bytes bytes = test::ReadBytes(page);
        const std::string text(bytes.begin(), bytes.end());
        // The size check comes first. Without it, text.size() - Tail.size() would wrap around for
        // a short file, and compare would throw on the out-of-range position.
        if (text.size() < Head.size() + Tail.size() || text.compare(0, Head.size(), Head) != 0 ||
            text.compare(text.size() - Tail.size(), Tail.size(), Tail) != 0)
            return std::nullopt;
        // A page of Head + "Zg==" + Tail gives "Zg==".
        return text.substr(Head.size(), text.size() - Head.size() - Tail.size());
    }

    test::TempDir Dir;
    const std::string Head = "<!DOCTYPE html><title>A puzzle</title>\n"
                             "<script type=\"application/octet-stream\" id=\"mosvik-puzzle\">";
    const std::string Tail = "</script>\n<p>Open this file in a web browser to play.</p>\n";
    // Members are initialised in the order they are declared. Dir is declared before Template and
    // Target, so it exists when their paths are built from it.
    const fs::path Template = Dir / "mosvik-page.html";
    const fs::path Target = Dir / "tiger.html";
    // The placeholder sits exactly between Head and Tail, which is where PuzzleText looks for the
    // encoded puzzle.
    void SetUp() override { test::WriteBytes(Template, BytesOf(Head + std::string(PagePlaceholder) + Tail)); }
};

TEST_F(WebPageTest, HoldsThePictureAndTheTrailerAsAPlayerFileEndsInBase64) {
    struct Case {
        const char* Name;
        const char* PictureName;
        std::size_t Size; // 0: a real JPEG
        bool Bitmap;
    };
    // Sizes around the pieces the picture is read in, and each remainder of three.
    const Case cases[] = {
        {"a JPEG", "tiger.jpg", 0, false},
        {"a bitmap in capitals", "tiger.BMP", 5000, true},
        {"one byte", "a.jpg", 1, false},
        {"two bytes", "a.jpg", 2, false},
        {"three bytes", "a.jpg", 3, false},
        {"one read less a byte", "a.jpg", 48 * 1024 - 1, false},
        {"one read", "a.jpg", 48 * 1024, false},
        {"one read and a byte", "a.jpg", 48 * 1024 + 1, false},
        {"several reads", "a.jpeg", 200'000, false},
    };
    const fs::path stub = Dir / "mosvik.e32";
    // This stub is used only to build the player file that the page's bytes are compared with.
    test::WriteBytes(stub, test::RandomBytes(700, 2));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const fs::path picture = Dir / c.PictureName;
        // A size of 0 writes a real JPEG. Any other size writes that many random bytes, with the
        // size passed as the second argument.
        if (c.Size == 0)
            test::WriteJpeg(picture, test::PatternPicture(64, 48));
        else
            test::WriteBytes(picture, test::RandomBytes(c.Size, std::uint32_t(c.Size)));
        const Bytes pictureBytes = test::ReadBytes(picture);
        ASSERT_EQ(BuildWebPage(Template, picture, Settings(), Target), BuildResult::Built);

        const std::optional<std::string> text = PuzzleText(Target);
        ASSERT_TRUE(text) << "the template around the placeholder changed";
        // Only base64 characters may lie between Head and Tail, with no line breaks.
        EXPECT_EQ(
            text->find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/="),
            std::string::npos);
        const std::optional<Bytes> puzzle = DecodeBase64(*text);
        ASSERT_TRUE(puzzle) << "not base64";
        // The decoded puzzle is the picture's bytes followed directly by the trailer.
        ASSERT_EQ(puzzle->size(), pictureBytes.size() + PlayerTrailerSize);
        EXPECT_TRUE(std::equal(pictureBytes.begin(), pictureBytes.end(), puzzle->begin()));
        // The same bytes a player file of the same picture and settings ends with.
        const fs::path player = Dir / "tiger";
        ASSERT_EQ(BuildPlayerFile(stub, picture, Settings(), player), BuildResult::Built);
        const Bytes playerBytes = test::ReadBytes(player);
        // A player file ends with the same picture and trailer bytes as the page, after its stub.
        // So its last puzzle->size() bytes must match.
        EXPECT_TRUE(
            std::equal(puzzle->begin(), puzzle->end(), playerBytes.end() - std::ptrdiff_t(puzzle->size())));
        const PlayerTrailer trailer = PlayerTrailer::Decode(std::span<const std::uint8_t, PlayerTrailerSize>(
            puzzle->data() + pictureBytes.size(), PlayerTrailerSize));
        EXPECT_EQ(trailer.Message, Settings().Message);
        EXPECT_EQ(trailer.Level, 3);
        EXPECT_EQ(trailer.PictureSize, std::int32_t(pictureBytes.size()));
        // Only the ".BMP" case is a bitmap, which shows the extension is recognised in capitals.
        EXPECT_EQ(trailer.PictureIsBitmap, c.Bitmap ? 1 : 0);
        EXPECT_EQ(trailer.Placement, 2);
        EXPECT_EQ(trailer.ZoomPercent, 70);
        EXPECT_EQ(trailer.BackgroundColor, 0x00336699u);
        // Each picture is removed after its case. The final listing then holds only the template,
        // the stub, and the last player file and page, which are rewritten by every case. It also
        // shows that neither builder leaves other files behind.
        fs::remove(picture);
    }
    EXPECT_EQ(test::FolderEntries(Dir.Path()),
              (std::vector<std::string>{"mosvik-page.html", "mosvik.e32", "tiger", "tiger.html"}));
}

#ifndef _WIN32
TEST_F(WebPageTest, IsNotExecutableWhateverItReplaces) {
    test::WriteBytes(Dir / "p.jpg", test::RandomBytes(10, 3));
    test::WriteBytes(Target, {1});
    // The page replaces an executable file, and must not take on its execute bits.
    ASSERT_EQ(::chmod(Target.c_str(), 0755), 0);
    for (mode_t mask : {mode_t(022), mode_t(077), mode_t(002)}) {
        SCOPED_TRACE(mask);
        const mode_t previous = ::umask(mask);
        const BuildResult result = BuildWebPage(Template, Dir / "p.jpg", Settings(), Target);
        ::umask(previous);
        ASSERT_EQ(result, BuildResult::Built);
        struct stat info {};
        ASSERT_EQ(::stat(Target.c_str(), &info), 0);
        // With mask 077 the page must be 0600, and with 002 it must be 0644.
        EXPECT_EQ(info.st_mode & 07777, 0644 & ~mask);
    }
}
#endif

TEST_F(WebPageTest, AnUnusableTemplateWritesNothing) {
    struct Case {
        const char* Name;
        std::function<void()> Prepare;
    };
    const Case cases[] = {
        {"missing", [&] { fs::remove(Template); }},
        {"a folder",
         [&] {
             fs::remove(Template);
             fs::create_directory(Template);
         }},
        {"without the placeholder", [&] { test::WriteBytes(Template, BytesOf(Head + Tail)); }},
        {"with the placeholder twice",
         [&] {
             test::WriteBytes(Template, BytesOf(Head + std::string(PagePlaceholder) + Tail +
                                                std::string(PagePlaceholder)));
         }},
        {"with the placeholder cut short",
         [&] { test::WriteBytes(Template, BytesOf(Head + std::string(PagePlaceholder.substr(1)) + Tail)); }},
        {"empty", [&] { test::WriteBytes(Template, {}); }},
    };
    test::WriteBytes(Dir / "p.jpg", test::RandomBytes(100, 4));
    const Bytes old = test::RandomBytes(300, 5);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // The error_code form of remove_all is used because Template may be missing or may be a
        // folder left by the previous case.
        std::error_code ignored;
        fs::remove_all(Template, ignored);
        // The existing target is rewritten before each case, so the last check can show it was
        // neither replaced nor truncated.
        test::WriteBytes(Target, old);
        c.Prepare();
        // The listing is taken after Prepare, so the template change itself is not counted as
        // something the build did.
        const std::vector<std::string> before = test::FolderEntries(Dir.Path());
        // Each unusable template is reported as StubUnreadable.
        EXPECT_EQ(BuildWebPage(Template, Dir / "p.jpg", Settings(), Target), BuildResult::StubUnreadable);
        EXPECT_EQ(test::FolderEntries(Dir.Path()), before);
        EXPECT_EQ(test::ReadBytes(Target), old);
    }
}

// A template of the size the web build makes (about 120 KB): the page stays within 1.4 times the
// picture and 150 KB whatever the picture's size. Base64 takes four characters for every three
// bytes, so the page is the template and 4/3 of the picture and trailer.
TEST_F(WebPageTest, StaysWithinItsSizeBound) {
    std::string filler(120 * 1024, 'x');
    // Every 81st character is a line break, so the template is made of lines of 80 characters.
    for (std::size_t i = 80; i < filler.size(); i += 81)
        filler[i] = '\n';
    test::WriteBytes(Template, BytesOf(Head + filler + std::string(PagePlaceholder) + Tail));
    const std::uintmax_t templateSize = fs::file_size(Template);
    for (std::size_t size :
         {std::size_t(1), std::size_t(10'000), std::size_t(106'000), std::size_t(3'000'000)}) {
        SCOPED_TRACE(size);
        test::WriteBytes(Dir / "p.jpg", test::RandomBytes(size, 6));
        ASSERT_EQ(BuildWebPage(Template, Dir / "p.jpg", Settings(), Target), BuildResult::Built);
        const std::uintmax_t page = fs::file_size(Target);
        // The placeholder is replaced by the encoded picture and trailer, rounded up to whole
        // groups of four characters. For example, 4 bytes give (4 + 2) / 3 = 2 groups, which is 8
        // characters.
        EXPECT_EQ(page, templateSize - PagePlaceholder.size() + (size + PlayerTrailerSize + 2) / 3 * 4);
        // For 3,000,000 bytes the page is about 4,000,000 bytes plus the template. That is within
        // 4,200,000 bytes plus 150 KB.
        EXPECT_LE(double(page), 1.4 * double(size) + 150.0 * 1024);
    }
}

// The two kinds of sent puzzle fail alike where their file cannot be written, and say why.
TEST_F(WebPageTest, BothKindsTellWhyTheirFileCannotBeWritten) {
    const fs::path stub = Dir / "mosvik.e32";
    test::WriteBytes(stub, test::RandomBytes(3000, 7));
    const fs::path picture = Dir / "p.jpg";
    test::WriteBytes(picture, test::RandomBytes(4000, 8));
    const fs::path plain = Dir / "plain";
    test::WriteBytes(plain, {1});
    fs::create_directory(Dir / "taken");
    struct Case {
        const char* Name;
        fs::path Target;
        BuildResult Result;
        std::errc Reason;
        long SizeLimit = 0; // a file-size limit in bytes for the build
    };
    const Case cases[] = {
        {"missing folder", Dir / "no" / "friend", BuildResult::CannotCreate,
         std::errc::no_such_file_or_directory},
        {"folder is a plain file", plain / "friend", BuildResult::CannotCreate, std::errc::not_a_directory},
        {"no file name", Dir / "", BuildResult::CannotCreate, std::errc::is_a_directory},
        {"a folder of that name", Dir / "taken", BuildResult::WriteFailed, std::errc::is_a_directory},
#ifndef _WIN32
        {"disk full", Dir / "friend", BuildResult::WriteFailed, std::errc::file_too_large, 2000},
#endif
    };
    // The listing is taken once. Every build, including one that fails partway, must leave the
    // folder exactly as it was.
    const std::vector<std::string> before = test::FolderEntries(Dir.Path());
    for (const Case& c : cases) {
        for (bool page : {true, false}) {
            SCOPED_TRACE(std::string(c.Name) + (page ? ", page" : ", program"));
            auto build = [&](std::error_code& reason) {
                return page ? BuildWebPage(Template, picture, Settings(), c.Target, &reason)
                            : BuildPlayerFile(stub, picture, Settings(), c.Target, &reason);
            };
            std::error_code reason;
            BuildResult result;
#ifndef _WIN32
            rlimit previous{};
            ::getrlimit(RLIMIT_FSIZE, &previous);
            // SIGXFSZ is ignored, so passing the file-size limit makes the write fail with EFBIG
            // instead of ending the process.
            auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
            if (c.SizeLimit) {
                rlimit limited = previous;
                limited.rlim_cur = rlim_t(c.SizeLimit);
                ::setrlimit(RLIMIT_FSIZE, &limited);
            }
            result = build(reason);
            ::setrlimit(RLIMIT_FSIZE, &previous);
            std::signal(SIGXFSZ, oldHandler);
#else
            result = build(reason);
#endif
            EXPECT_EQ(result, c.Result);
            // An error_code is compared with a generic error_condition. This matches the system's
            // value for the same reason, and the message is printed if they differ.
            EXPECT_EQ(reason, std::make_error_condition(c.Reason)) << reason.message();
            EXPECT_EQ(test::FolderEntries(Dir.Path()), before);
        }
    }
}

} // namespace
} // namespace mosvik
