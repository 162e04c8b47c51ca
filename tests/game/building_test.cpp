#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <vector>

#include "game/game.h"
#include "game/picture_provider.h"
#include "game/saved_game.h"
#include "support/big_pictures.h"
#include "support/test_files.h"
#include "tests/game/fake_host.h"

namespace mosvik {
namespace {

using test::FakeHost;
using test::TempDir;

const char* const TooLarge = "The image will be zoomed out because it is too large.";
const char* const TooSmall = "Cannot create puzzle because the image is too small.";

// A game on a play area whose images are (playWidth + 1) x playHeight.
struct Table {
    explicit Table(GameVariant variant = GameVariant::Main(), int playWidth = 999, int playHeight = 700)
        : Game(Host, Host, variant, 77, PictureFiles()) {
        Game.RecreateBuffers(playWidth, playHeight);
    }
    std::string Bmp(int w, int h, const std::string& name = "p.bmp") {
        auto path = Dir / name;
        test::WriteBitmap24(path, test::PatternPicture(w, h));
        return path.string();
    }
    std::string Jpeg(int w, int h, const std::string& name = "p.jpg") {
        auto path = Dir / name;
        test::WriteJpeg(path, test::PatternPicture(w, h));
        return path.string();
    }
    TempDir Dir;
    FakeHost Host;
    mosvik::Game Game;
};

TEST(FitGridTest, WorkedExamplesForBothPrograms) {
    struct Case {
        bool Player;
        int Level, Width, Height;
        int Columns, Rows, RightMargin, BottomMargin, FittedWidth, FittedHeight;
    };
    const Case cases[] = {
        {false, 1, 640, 480, 8, 6, 16, 16, 640, 480},
        {false, 1, 700, 480, 9, 6, 20, 16, 700, 480},
        {false, 1, 690, 480, 9, 6, 38, 16, 682, 480},
        // A right margin of 58 drops the last column in the main program only; the row test's
        // window is the same in both.
        {false, 1, 502, 480, 6, 6, 16, 16, 502, 480},
        {true, 1, 502, 480, 7, 6, 58, 16, 502, 480},
        {true, 1, 640, 480, 8, 6, 16, 16, 640, 480},
        {false, 1, 640, 545, 8, 7, 16, 18, 640, 542}, // a bottom margin at most K trims the height
        {false, 1, 625, 480, 8, 6, 17, 16, 623, 480}, // a right margin at most K trims the width
        {false, 4, 400, 300, 10, 8, 8, 20, 400, 300},
    };
    for (const Case& c : cases) {
        const Grid grid =
            FitGrid(c.Level, c.Width, c.Height, c.Player ? GameVariant::Player() : GameVariant::Main());
        ASSERT_TRUE(grid.Playable()) << c.Width << "x" << c.Height;
        EXPECT_EQ(grid.Columns, c.Columns) << c.Width << " player " << c.Player;
        EXPECT_EQ(grid.Rows, c.Rows) << c.Height;
        EXPECT_EQ(grid.RightMargin, c.RightMargin) << c.Width;
        EXPECT_EQ(grid.BottomMargin, c.BottomMargin) << c.Height;
        EXPECT_EQ(grid.PictureWidth, c.FittedWidth);
        EXPECT_EQ(grid.PictureHeight, c.FittedHeight);
    }
}

// The first bytes of a file decide how it is read, whatever its name; a name needs an extension all
// the same. A file that is no picture at all names the kinds that are read, one that is damaged
// does not.
TEST(LoadPictureTest, ContentDecidesTheReader) {
    enum Kind { Bitmap, Jpeg, Png, WebP, Tiff, Gif, Text, CutPng, CutWebP, CutJpeg, Missing };
    const std::string unknown = " Mosvik opens JPEG, PNG, WebP, TIFF, GIF and BMP pictures.";
    struct Case {
        const char* Name;
        Kind Writes;
        const char* MessageTail; // after "Unable to open <path>."; null when the picture loads
    };
    const Case cases[] = {
        {"a.Bmp", Bitmap, nullptr}, {"b.jpeg", Jpeg, nullptr},        {"c.JPG", Jpeg, nullptr},
        {"d.bmp", Jpeg, nullptr},   {"e.jpg", Bitmap, nullptr},       {"f.png", Png, nullptr},
        {"g.webp", WebP, nullptr},  {"h.tif", Tiff, nullptr},         {"i.gif", Gif, nullptr},
        {"j.jpg", Png, nullptr},    {"k.png", Text, unknown.c_str()}, {"l.txt", Text, unknown.c_str()},
        {"m.png", CutPng, ""},      {"n.webp", CutWebP, ""},          {"o.jpg", CutJpeg, ""},
        {"nodot", Jpeg, ""},        {"p.png", Missing, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Table t;
        auto path = t.Dir / c.Name;
        const Picture picture = test::PatternPicture(300, 200);
        const auto cut = [&](const char* format) {
            test::WriteQtPicture(path, picture, format);
            std::vector<std::uint8_t> bytes = test::ReadBytes(path);
            bytes.resize(bytes.size() / 2);
            test::WriteBytes(path, bytes);
        };
        switch (c.Writes) {
        case Bitmap:
            test::WriteBitmap24(path, picture);
            break;
        case Jpeg:
            test::WriteJpeg(path, picture);
            break;
        case Png:
            test::WriteQtPicture(path, picture, "png");
            break;
        case WebP:
            test::WriteQtPicture(path, picture, "webp");
            break;
        case Tiff:
            test::WriteQtPicture(path, picture, "tiff");
            break;
        case Gif: {
            Picture squares(300, 200);
            for (int y = 0; y < 200; ++y)
                for (int x = 0; x < 300; ++x)
                    squares.SetPixel(x, y, std::uint8_t(60 * ((x / 20 + y / 20) % 4)), 90, 140);
            test::WriteGif(path, {squares});
            break;
        }
        case Text:
            test::WriteBytes(path, {'t', 'e', 'x', 't'});
            break;
        case CutPng:
            cut("png");
            break;
        case CutWebP:
            cut("webp");
            break;
        case CutJpeg:
            test::WriteJpeg(path, picture);
            test::WriteBytes(path, [&] {
                std::vector<std::uint8_t> bytes = test::ReadBytes(path);
                bytes.resize(bytes.size() / 2);
                return bytes;
            }());
            break;
        case Missing:
            break;
        }
        const bool ok = t.Game.StartGame(path.string());
        EXPECT_EQ(ok, c.MessageTail == nullptr);
        if (c.MessageTail) {
            ASSERT_EQ(t.Host.Texts(),
                      std::vector<std::string>{"Unable to open " + path.string() + "." + c.MessageTail});
            EXPECT_EQ(t.Host.Messages[0].Kind, Icon::Error);
            EXPECT_FALSE(t.Game.HasPicture());
            EXPECT_FALSE(t.Game.HasPieces());
            EXPECT_FALSE(t.Game.ImageFileName().has_value());
            EXPECT_FALSE(t.Game.PuzzleInPlay());
        } else {
            EXPECT_EQ(t.Host.Texts(), std::vector<std::string>{});
            EXPECT_EQ(t.Game.ImageFileName(), path.string());
            // Lossless formats give the picture as made, with the bevels of the pieces left out.
            if (c.Writes == Bitmap || c.Writes == Png || c.Writes == WebP || c.Writes == Tiff) {
                EXPECT_EQ(*t.Game.ThumbnailPicture(), picture);
            }
        }
    }
}

// A picture refused for its size says why, whichever reader refused it; every picture under the
// pixel limit opens, a 16-bit one too, whose reader needs 8 bytes a pixel.
TEST(LoadPictureTest, APictureRefusedForItsSizeSaysWhy) {
    const std::string memory = " The picture is too large for this computer's memory";
    struct Case {
        const char* Name;
        int Width, Height;
        const char* MessageTail; // after "Unable to open <path>."; null when the picture loads
    };
    const std::string wideBitmap = memory + " (10001 \u00D7 10000 pixels).";
    const std::string largePng = memory + " (12000 \u00D7 9000 pixels).";
    const Case cases[] = {
        {"wide.bmp", 10001, 10000, wideBitmap.c_str()},
        {"large.png", 12000, 9000, largePng.c_str()},
        {"long.jpg", 40000, 8,
         " At 40000 \u00D7 8 pixels the picture is wider or taller than Mosvik can play."},
        {"deep.png", 9000, 9000, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Table t;
        const auto path = t.Dir / c.Name;
        const std::string extension = path.extension().string();
        if (extension == ".bmp") {
            // A bitmap header claiming the size, without the rows.
            test::WriteBitmap24(path, test::PatternPicture(16, 16));
            std::vector<std::uint8_t> bytes = test::ReadBytes(path);
            for (int i = 0; i < 4; ++i) {
                bytes[18 + std::size_t(i)] = std::uint8_t(std::uint32_t(c.Width) >> (8 * i));
                bytes[22 + std::size_t(i)] = std::uint8_t(std::uint32_t(c.Height) >> (8 * i));
            }
            test::WriteBytes(path, bytes);
        } else if (extension == ".jpg") {
            // A baseline JPEG whose frame header claims the size.
            test::WriteJpeg(path, test::PatternPicture(16, 8));
            std::vector<std::uint8_t> bytes = test::ReadBytes(path);
            std::size_t frame = 2;
            while (frame + 9 < bytes.size() && !(bytes[frame] == 0xFF && bytes[frame + 1] == 0xC0))
                ++frame;
            ASSERT_LT(frame + 9, bytes.size());
            bytes[frame + 5] = std::uint8_t(c.Height >> 8);
            bytes[frame + 6] = std::uint8_t(c.Height);
            bytes[frame + 7] = std::uint8_t(c.Width >> 8);
            bytes[frame + 8] = std::uint8_t(c.Width);
            test::WriteBytes(path, bytes);
        } else if (c.MessageTail) {
            test::WritePngClaiming(path, c.Width, c.Height);
        } else {
            test::WriteFlatPng(path, c.Width, c.Height, test::PngLayout::Rgb16, 0xFF123456);
        }
        const bool ok = t.Game.LoadPicture(path.string(), false);
        EXPECT_EQ(ok, c.MessageTail == nullptr);
        if (c.MessageTail) {
            EXPECT_EQ(t.Host.Texts(),
                      std::vector<std::string>{"Unable to open " + path.string() + "." + c.MessageTail});
            EXPECT_FALSE(t.Game.HasPicture());
            EXPECT_FALSE(t.Game.ImageFileName().has_value());
        } else {
            EXPECT_EQ(t.Host.Texts(), std::vector<std::string>{TooLarge});
            ASSERT_TRUE(t.Game.HasPicture());
            EXPECT_EQ(t.Game.PictureWidth(), c.Width / 5);
            EXPECT_EQ(t.Game.Picture()->PixelRgb(0, 0), 0x123456u);
            EXPECT_EQ(t.Game.Picture()->PixelRgb(c.Width / 5 - 1, c.Height / 5 - 1), 0x123456u);
        }
    }
}

// A saved game names its picture by path; a WebP or TIFF picture comes back as a JPEG does, at the
// saved zoom.
TEST(LoadPictureTest, SavedGamesOfTheNewKindsComeBack) {
    for (const char* name : {"p.webp", "p.tif"}) {
        SCOPED_TRACE(name);
        Table t;
        const std::string path = (t.Dir / name).string();
        test::WriteQtPicture(path, test::PatternPicture(500, 300), name[2] == 'w' ? "webp" : "tiff");
        t.Game.SetZoom(80);
        ASSERT_TRUE(t.Game.StartGame(path));
        const SavedGame saved = t.Game.Capture();
        const Picture thumbnail = *t.Game.ThumbnailPicture();
        Table other;
        ASSERT_TRUE(other.Game.Restore(saved, "saved"));
        EXPECT_EQ(other.Game.ZoomPercent(), 80);
        EXPECT_EQ(*other.Game.ThumbnailPicture(), thumbnail);
        EXPECT_EQ(other.Game.Capture().Pieces, saved.Pieces);
        EXPECT_TRUE(other.Host.Messages.empty());
    }
}

// A game saved in a larger play area than it comes back in keeps its zoom, grid and pieces (each
// showing its own part of the picture): zoomed out to fit, the saved pieces would be read against
// another grid. Whatever lay outside the smaller play area is brought inside.
TEST(LoadPictureTest, ASavedGameComesBackAtItsZoomInASmallerPlayArea) {
    Table t(GameVariant::Main(), 999, 700);
    ASSERT_TRUE(t.Game.StartGame(t.Bmp(900, 600)));
    ASSERT_EQ(t.Game.ZoomPercent(), 100);
    const SavedGame saved = t.Game.Capture();
    const Picture thumbnail = *t.Game.ThumbnailPicture();
    Table small(GameVariant::Main(), 500, 400);
    ASSERT_TRUE(RestoreSavedGame(small.Game, saved, "saved"));
    EXPECT_TRUE(small.Host.Messages.empty());
    EXPECT_EQ(small.Game.ZoomPercent(), 100);
    EXPECT_EQ(small.Game.PictureWidth(), 900);
    EXPECT_EQ(*small.Game.ThumbnailPicture(), thumbnail);
    const std::vector<SavedPiece> back = small.Game.Capture().Pieces;
    ASSERT_EQ(back.size(), saved.Pieces.size());
    for (std::size_t i = 0; i < back.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(back[i].SourceX, saved.Pieces[i].SourceX);
        EXPECT_EQ(back[i].SourceY, saved.Pieces[i].SourceY);
        EXPECT_EQ(back[i].Column, saved.Pieces[i].Column);
        EXPECT_EQ(back[i].Row, saved.Pieces[i].Row);
        EXPECT_LT(back[i].Left, 500);
        EXPECT_LT(back[i].Top, 400);
    }
}

TEST(LoadPictureTest, FitTestAndAutomaticZoomOut) {
    // The play-area images are 640 x 480.
    struct Case {
        int Width, Height, Zoom;
        int Messages, FinalZoom, PictureWidth;
    };
    const Case cases[] = {
        {639, 479, 100, 0, 100, 639}, // one pixel narrower and lower fits
        {640, 300, 100, 1, 90, 576},  // exactly as wide zooms out
        {300, 480, 100, 1, 90, 270},
        {600, 400, 150, 1, 100, 600}, // 150 % falls back to the first zoom that fits
        {700, 400, 150, 1, 90, 630},
        {3300, 2600, 100, 1, 20, 660}, // over five times too large: ends at 20 % after one message
    };
    for (const Case& c : cases) {
        Table t(GameVariant::Main(), 639, 480);
        t.Game.SetZoom(c.Zoom);
        std::string path = t.Bmp(c.Width, c.Height);
        t.Game.LoadPicture(path, false);
        const auto texts = t.Host.Texts();
        int zoomMessages = int(std::count(texts.begin(), texts.end(), TooLarge));
        EXPECT_EQ(zoomMessages, c.Messages) << c.Width << "x" << c.Height;
        EXPECT_EQ(int(t.Host.Messages.size()), c.Messages);
        EXPECT_EQ(t.Game.ZoomPercent(), c.FinalZoom) << c.Width << "x" << c.Height;
        EXPECT_EQ(t.Game.PictureWidth(), c.PictureWidth);
        ASSERT_TRUE(t.Game.HasPicture());
        EXPECT_EQ(t.Game.Picture()->Width(), c.PictureWidth);
        EXPECT_EQ(*t.Game.Picture(), *t.Game.ThumbnailPicture());
        EXPECT_TRUE(t.Game.PuzzleInPlay());
    }
}

TEST(LoadPictureTest, ZoomStretchesByDroppingPixelsAndTheThumbnailStaysClean) {
    Table t;
    t.Game.SetZoom(50);
    std::string path = t.Bmp(400, 300);
    ASSERT_TRUE(t.Game.StartGame(path));
    Picture source = test::PatternPicture(400, 300);
    ASSERT_EQ(t.Game.ThumbnailPicture()->Width(), 200);
    for (int y = 0; y < 150; y += 7)
        for (int x = 0; x < 200; x += 5)
            ASSERT_EQ(t.Game.ThumbnailPicture()->PixelRgb(x, y), source.PixelRgb(2 * x, 2 * y));
    // The cut bakes bevels into the picture but never into the thumbnail copy.
    EXPECT_FALSE(*t.Game.Picture() == *t.Game.ThumbnailPicture());
}

TEST(LoadPictureTest, NewGameReloadsTheSamePathAndANullPathRecutsThePicture) {
    Table t;
    std::string path = t.Bmp(400, 300);
    ASSERT_TRUE(t.Game.StartGame(path));
    const std::string& current = *t.Game.ImageFileName();
    ASSERT_TRUE(t.Game.StartGame(t.Game.ImageFileName())); // the path is the field itself
    EXPECT_EQ(t.Game.ImageFileName(), path);
    EXPECT_EQ(&current, &*t.Game.ImageFileName());
    EXPECT_TRUE(t.Game.StartGame(std::nullopt));
    EXPECT_TRUE(t.Game.HasPieces());

    Table empty;
    EXPECT_FALSE(empty.Game.StartGame(std::nullopt)); // no picture yet: nothing, no message
    EXPECT_TRUE(empty.Host.Messages.empty());
}

TEST(CutPictureTest, GridGroupsKnobsAndSources) {
    Table t;
    std::string path = t.Jpeg(640, 480);
    ASSERT_TRUE(t.Game.StartGame(path));
    ASSERT_EQ(t.Game.Columns(), 8);
    ASSERT_EQ(t.Game.Rows(), 6);
    EXPECT_EQ(t.Game.GridText(), "6 x 8 (48 pieces)");
    std::map<std::pair<int, int>, const Piece*> at;
    for (const auto& p : *t.Game.Pieces())
        at[{p->Column, p->Row}] = p;
    ASSERT_EQ(at.size(), 48u);
    std::set<int> groups;
    for (const auto& [cell, p] : at) {
        auto [j, i] = cell;
        EXPECT_EQ(p->Group, i * 8 + j + 1);
        groups.insert(p->Group);
        EXPECT_EQ(p->SourceX, j * 80 - 16);
        EXPECT_EQ(p->SourceY, i * 80 - 16);
        EXPECT_EQ(p->TopFlat, i == 0);
        EXPECT_EQ(p->LeftFlat, j == 0);
        EXPECT_EQ(p->RightFlat, j == 7);
        EXPECT_EQ(p->BottomFlat, i == 5);
        const bool leftOfNeighbour = j > 0 ? at[{j - 1, i}]->RightKnob : true;
        const bool bottomOfNeighbour = i > 0 ? at[{j, i - 1}]->BottomKnob : true;
        EXPECT_NE(p->LeftKnob, leftOfNeighbour) << j << "," << i; // column 0: no knob on the left
        EXPECT_NE(p->TopKnob, bottomOfNeighbour) << j << "," << i;
        EXPECT_EQ(p->Bounds.Width(), 96);
        ASSERT_NE(p->Mask, nullptr);
    }
    EXPECT_EQ(groups.size(), 48u);
    // The progress window was shown, only moved forward, and is gone.
    EXPECT_EQ(t.Host.ProgressMaximum, 48);
    EXPECT_TRUE(std::is_sorted(t.Host.ProgressPositions.begin(), t.Host.ProgressPositions.end()));
    EXPECT_EQ(t.Host.ProgressPositions.back(), 48);
    EXPECT_FALSE(t.Host.ProgressOpen);
    EXPECT_TRUE(t.Game.PuzzleInPlay());
}

TEST(CutPictureTest, TwoCutsDifferInTheirKnobs) {
    Table t;
    std::string path = t.Bmp(640, 480);
    auto knobs = [&] {
        std::vector<bool> k;
        for (const auto& p : *t.Game.Pieces())
            k.push_back(p->RightKnob), k.push_back(p->BottomKnob);
        return k;
    };
    ASSERT_TRUE(t.Game.StartGame(path));
    auto first = knobs();
    ASSERT_TRUE(t.Game.StartGame(path));
    EXPECT_NE(knobs(), first);
}

TEST(CutPictureTest, TooSmallPictureKeepsOnlyTheThumbnail) {
    Table t;
    std::string path = t.Bmp(100, 500);
    EXPECT_FALSE(t.Game.StartGame(path));
    EXPECT_EQ(t.Host.Texts(), std::vector<std::string>{TooSmall});
    EXPECT_EQ(t.Host.Messages[0].Kind, Icon::Error);
    EXPECT_FALSE(t.Game.HasPicture());
    EXPECT_NE(t.Game.ThumbnailPicture(), nullptr);
    EXPECT_FALSE(t.Game.HasPieces());
    EXPECT_FALSE(t.Game.PuzzleInPlay());
    EXPECT_EQ(t.Game.Columns(), 1);
    EXPECT_EQ(t.Game.ImageFileName(), path);
    EXPECT_FALSE(t.Host.ProgressOpen);
}

TEST(PlacementTest, ScatterKeepsEveryPieceInsideThePlayArea) {
    Table t(GameVariant::Main(), 799, 600);
    t.Game.SetPlacement(PiecePlacement::Random);
    ASSERT_TRUE(t.Game.StartGame(t.Bmp(640, 480)));
    for (const auto& p : *t.Game.Pieces()) {
        EXPECT_GE(p->Bounds.Left, 0);
        EXPECT_GE(p->Bounds.Top, 0);
        EXPECT_LT(p->Bounds.Left, 800 - 96 - 10);
        EXPECT_LT(p->Bounds.Top, 600 - 96 - 10);
    }
    // After a cut, scattering leaves the pieces in creation order: the top-left piece at the bottom.
    EXPECT_EQ(t.Game.Pieces()->front()->Group, 1);
    EXPECT_EQ(t.Game.Pieces()->back()->Group, 48);
}

TEST(PlacementTest, AShrunkPlayAreaTakesItsPiecesIn) {
    struct Case {
        int Width, Height;
    };
    for (const Case c : {Case{500, 700}, Case{400, 250}, Case{999, 700}}) {
        Table t(GameVariant::Page(), 999, 700);
        t.Game.SetPlacement(PiecePlacement::Random);
        ASSERT_TRUE(t.Game.StartGame(t.Bmp(640, 480)));
        std::vector<Rect> before;
        for (const Piece* p : *t.Game.Pieces())
            before.push_back(p->Bounds);
        t.Game.RecreateBuffers(c.Width, c.Height);
        t.Game.BringPiecesInside();
        std::size_t i = 0;
        for (const Piece* p : *t.Game.Pieces()) {
            // Each piece is a group of its own: it moves only as far as the new edges make it.
            const Rect& b = before[i++];
            EXPECT_EQ(p->Bounds,
                      b.Translated(std::min(0, c.Width - b.Right), std::min(0, c.Height - b.Bottom)))
                << c.Width << "x" << c.Height;
        }
    }
}

TEST(PlacementTest, GridRowsLayersAndThePlayersRowLimit) {
    struct Case {
        bool Player;
        int PerRow;
    };
    for (const Case c : {Case{false, 9}, Case{true, 8}}) {
        // 1000 x 230 images: a layer holds the rows at 10 and 111, so 24 pieces need two layers.
        Table t(c.Player ? GameVariant::Player() : GameVariant::Main(), 999, 230);
        t.Game.SetPlacement(PiecePlacement::Grid);
        t.Game.SetZoom(100);
        ASSERT_TRUE(t.Game.StartGame(t.Bmp(640, 200)));
        ASSERT_TRUE(t.Host.Messages.empty());
        const int pieces = t.Game.Columns() * t.Game.Rows();
        std::vector<const Piece*> order;
        for (const auto& p : *t.Game.Pieces())
            order.push_back(p);
        // Laid-out pieces went to the front one by one in the main program: the first placed is last.
        if (!c.Player) std::reverse(order.begin(), order.end());
        std::map<std::pair<int, int>, int> boxes;
        for (const Piece* p : order)
            ++boxes[{p->Bounds.Left, p->Bounds.Top}];
        for (int k = 0; k < c.PerRow; ++k)
            EXPECT_EQ(boxes.count({10 + 101 * k, 10}), 1u) << k;
        EXPECT_EQ(boxes.count({10 + 101 * c.PerRow, 10}), 0u);
        EXPECT_EQ(boxes.count({10, 111}), 1u);
        EXPECT_EQ(boxes.count({10, 212}), 0u); // 212 + 96 > 230: a new layer instead
        ASSERT_GT(pieces, 2 * c.PerRow);
        EXPECT_EQ(boxes.count({20, 20}), 1u);
        if (!c.Player) {
            // The second layer lies under the first: earlier in the list than every first-layer piece.
            auto firstLayerTop = std::find_if(t.Game.Pieces()->begin(), t.Game.Pieces()->end(),
                                              [](const auto& p) { return p->Bounds.Top == 10; });
            auto secondLayer =
                std::find_if(t.Game.Pieces()->begin(), t.Game.Pieces()->end(),
                             [](const auto& p) { return p->Bounds.Left == 20 && p->Bounds.Top == 20; });
            EXPECT_LT(std::distance(t.Game.Pieces()->begin(), secondLayer),
                      std::distance(t.Game.Pieces()->begin(), firstLayerTop));
        }
    }
}

TEST(PlacementTest, JoinedPiecesAndTheOtherScreenStayPut) {
    Table t;
    t.Game.SetPlacement(PiecePlacement::Random);
    ASSERT_TRUE(t.Game.StartGame(t.Bmp(640, 480)));
    SavedGame layout = t.Game.Capture();
    for (SavedPiece& p : layout.Pieces) {
        if (p.Group <= 2) p.Group = 1; // pieces 1 and 2 joined
        if (p.Group == 48) p.Screen = 1;
    }
    ASSERT_TRUE(t.Game.Restore(layout, "layout"));
    std::map<int, Rect> before;
    for (const auto& p : *t.Game.Pieces())
        before[p->Row * 8 + p->Column] = p->Bounds;
    t.Game.ArrangeInGrid();
    int moved = 0;
    for (const auto& p : *t.Game.Pieces()) {
        int id = p->Row * 8 + p->Column;
        if (id <= 1 || id == 47)
            EXPECT_EQ(p->Bounds, before[id]) << id;
        else
            moved += !(p->Bounds == before[id]);
    }
    EXPECT_GT(moved, 40);
}

// The boxes fill the grid row by row; every edge piece's box comes before every inner piece's, and
// pieces that are joined or on the other screen stay where they were, as does the placement setting.
TEST(PlacementTest, EdgePiecesFirstTakeTheFirstBoxesOfTheGrid) {
    Table t; // a 1000 x 700 image holds one layer of 9 x 6 boxes
    t.Game.SetPlacement(PiecePlacement::Random);
    ASSERT_TRUE(t.Game.StartGame(t.Bmp(640, 480)));
    ASSERT_EQ(t.Game.Columns() * t.Game.Rows(), 48);
    SavedGame layout = t.Game.Capture();
    for (SavedPiece& p : layout.Pieces) {
        if (p.Row == 1 && p.Column <= 1) { // an edge piece joined to an inner one
            p.Group = 100;
            p.Left = 300 + 80 * p.Column;
            p.Top = 300;
        }
        if (p.Column == 7 && p.Row == 5) p.Screen = 1; // a corner on the other screen
    }
    ASSERT_TRUE(t.Game.Restore(layout, "layout"));
    std::map<std::pair<int, int>, Rect> before;
    for (const auto& p : *t.Game.Pieces())
        before[{p->Column, p->Row}] = p->Bounds;

    t.Game.ArrangeEdgesFirst();
    EXPECT_EQ(t.Game.Placement(), PiecePlacement::Random);
    std::map<std::pair<int, int>, const Piece*> byBox;
    int edges = 0;
    for (const auto& p : *t.Game.Pieces()) {
        const bool stays = (p->Row == 1 && p->Column <= 1) || p->Screen == 1;
        if (stays) {
            EXPECT_EQ(p->Bounds, (before[{p->Column, p->Row}])) << p->Column << "," << p->Row;
            continue;
        }
        byBox[{p->Bounds.Top, p->Bounds.Left}] = p;
        edges += p->HasStraightSide();
    }
    ASSERT_EQ(byBox.size(), 45u);
    EXPECT_EQ(edges, 22); // 24 edge pieces, less the joined one and the one on the other screen
    int k = 0;
    for (const auto& [corner, piece] : byBox) {
        EXPECT_EQ(corner, std::make_pair(10 + 101 * (k / 9), 10 + 101 * (k % 9))) << k;
        EXPECT_EQ(piece->HasStraightSide(), k < edges)
            << "box " << k << " holds " << piece->Column << "," << piece->Row;
        ++k;
    }
}

TEST(StartGameTest, FailedOpenLeavesTheTableClearAndTheClockStopped) {
    Table t;
    ASSERT_TRUE(t.Game.StartGame(t.Bmp(400, 300)));
    EXPECT_TRUE(t.Game.Clock().IsTicking());
    EXPECT_FALSE(t.Game.StartGame((t.Dir / "missing.jpg").string()));
    EXPECT_FALSE(t.Game.Clock().IsTicking());
    EXPECT_FALSE(t.Game.HasPicture());
    EXPECT_EQ(t.Game.PathText(), " ");
    // The play area shows the background only.
    const Image32& play = *t.Game.PlayBuffer();
    for (int y = 0; y < play.Height(); y += 13)
        for (int x = 0; x < play.Width(); x += 11)
            ASSERT_EQ(play.Pixel(x, y), ToPixel(t.Game.BackgroundColor()));
}

// Every window that shows the game learns of a change from the game itself: what each kind of
// start reports, and that the picture is reported gone before a failure's message box comes up.
TEST(StartGameTest, ReportsWhatChangedToTheWindow) {
    Table t;
    const std::string good = t.Bmp(400, 300);
    t.Game.SetZoom(100);
    EXPECT_EQ(t.Host.Changes, std::vector<Change>{Change::Options});

    t.Host.Changes.clear();
    ASSERT_TRUE(t.Game.StartGame(good));
    const std::vector<Change> started = t.Host.Changes;
    EXPECT_EQ(std::count(started.begin(), started.end(), Change::Picture), 1);
    EXPECT_EQ(std::count(started.begin(), started.end(), Change::GameStarted), 1);
    EXPECT_EQ(started.back(), Change::GameState);

    // A failed open: the old picture is reported gone before the message is shown (a thumbnail
    // window would repaint while the box is up), and no game starts.
    struct RecordingHost : FakeHost {
        std::vector<Change> ChangesAtAsk;
        Answer Ask(std::string_view text, Icon icon, Buttons buttons) override {
            ChangesAtAsk = Changes;
            return FakeHost::Ask(text, icon, buttons);
        }
    } host;
    Game game(host, host, GameVariant::Main(), 3, PictureFiles());
    game.RecreateBuffers(999, 700);
    ASSERT_TRUE(game.StartGame(good));
    host.Changes.clear();
    EXPECT_FALSE(game.StartGame((t.Dir / "missing.jpg").string()));
    EXPECT_EQ(std::count(host.ChangesAtAsk.begin(), host.ChangesAtAsk.end(), Change::Picture), 1);
    EXPECT_EQ(std::count(host.Changes.begin(), host.Changes.end(), Change::GameStarted), 0);
    EXPECT_EQ(host.Changes.back(), Change::GameState);

    // Level and placement set by the window's commands or by stored settings report themselves.
    t.Host.Changes.clear();
    t.Game.SetLevel(4);
    t.Game.SetPlacement(PiecePlacement::Random);
    t.Game.ShowScreen(1);
    EXPECT_EQ(t.Host.Changes, (std::vector<Change>{Change::Options, Change::Options, Change::Screen}));
}

} // namespace
} // namespace mosvik
