/*
 * Exercises the piece cutter. Each test builds a grid with GridOf and passes it, with level sizes,
 * a window size and a seeded Random, to CutPieces. The tests check the order of the pieces, their
 * groups, sources and borders, and that every knob meets a hole. They also check that pieces are
 * laid off the picture but inside the window, and that a seed always gives the same cut. The last
 * test starts a game with seed 77 and checks that it cuts the same pieces CutPieces made directly.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "game/game.h"
#include "game/picture_provider.h"
#include "game/piece_cut.h"
#include "support/test_files.h"
#include "tests/game/fake_host.h"

namespace mosvik {
namespace {

// A grid as FitGrid leaves it for a picture of the given size (the margins play no part in a cut).
Grid GridOf(int columns, int rows, int pictureWidth, int pictureHeight) {
    // Only the cell counts and picture size are set; the other Grid fields keep their defaults.
    Grid grid;
    grid.Columns = columns;
    grid.Rows = rows;
    grid.PictureWidth = pictureWidth;
    grid.PictureHeight = pictureHeight;
    return grid;
}

// What a cut decides for a piece, the place aside.
using Decided = std::tuple<int, int, int, int, int, PieceSides>;

// Bounds is left out because the layout, not the cut, decides where a piece lies. A tuple compares
// with == and <, so whole cuts can be compared as maps.
Decided DecidedOf(const Piece& p) {
    return {p.Column, p.Row, p.Group, p.SourceX, p.SourceY, p.Sides()};
}

TEST(CutPiecesTest, PiecesComeRowByRowWithTheirCellsGroupsSourcesAndFittingSides) {
    struct Case {
        int Columns, Rows;
        LevelSizes Sizes;
    };
    for (const Case c : {Case{2, 2, {96, 16}}, Case{5, 3, {64, 10}}, Case{3, 7, {48, 8}}}) {
        // Neighbouring pieces overlap by a knob, so cells advance by this step. For 96/16 the step
        // is 80, so a 2 x 2 grid covers a 160 x 160 picture.
        const int step = c.Sizes.PieceSize - c.Sizes.KnobSize;
        Random rng(3);
        const auto pieces =
            CutPieces(GridOf(c.Columns, c.Rows, c.Columns * step, c.Rows * step), c.Sizes, {800, 600}, rng);
        ASSERT_EQ(pieces.size(), std::size_t(c.Columns * c.Rows));
        // Pieces come row by row, so a cell sits at row * Columns + column. In a 5 x 3 grid,
        // column 2 of row 1 is index 7.
        const auto at = [&](int column, int row) -> const Piece& {
            return *pieces[std::size_t(row * c.Columns + column)];
        };
        for (int i = 0; i < c.Rows; ++i) {
            for (int j = 0; j < c.Columns; ++j) {
                const Piece& p = at(j, i);
                const std::string where = std::to_string(c.Columns) + "x" + std::to_string(c.Rows) + " at " +
                                          std::to_string(j) + "," + std::to_string(i);
                EXPECT_EQ(p.Column, j) << where;
                EXPECT_EQ(p.Row, i) << where;
                // Each piece starts in a group of its own, numbered from 1 in the same order.
                // Column 2 of row 1 in a 5 x 3 grid is group 8.
                EXPECT_EQ(p.Group, i * c.Columns + j + 1) << where;
                EXPECT_EQ(p.Screen, 0) << where;
                // The source reaches one knob width left of the cell, so that a knob has room.
                // Column 0 at 96/16 starts at -16.
                EXPECT_EQ(p.SourceX, j * step - c.Sizes.KnobSize) << where;
                EXPECT_EQ(p.SourceY, i * step - c.Sizes.KnobSize) << where;
                EXPECT_EQ(p.Bounds.Width(), c.Sizes.PieceSize) << where;
                EXPECT_EQ(p.Bounds.Height(), c.Sizes.PieceSize) << where;
                EXPECT_EQ(p.TopFlat, i == 0) << where;
                EXPECT_EQ(p.BottomFlat, i == c.Rows - 1) << where;
                EXPECT_EQ(p.LeftFlat, j == 0) << where;
                EXPECT_EQ(p.RightFlat, j == c.Columns - 1) << where;
                // A knob faces a hole; the border has neither.
                EXPECT_EQ(p.LeftKnob, j > 0 && !at(j - 1, i).RightKnob) << where;
                EXPECT_EQ(p.TopKnob, i > 0 && !at(j, i - 1).BottomKnob) << where;
                EXPECT_EQ(p.Mask, nullptr) << where;
            }
        }
    }
}

TEST(CutPiecesTest, PiecesLieRightOfOrBelowThePictureInsideTheWindowGrownToHoldIt) {
    struct Case {
        const char* Name;
        int PictureWidth, PictureHeight;
        int WindowWidth, WindowHeight;
    };
    const Case cases[] = {
        {"a picture smaller than the window", 400, 300, 1034, 700},
        {"a picture wider and taller than the window", 1500, 1000, 634, 480},
        {"a picture wider than the window only", 900, 200, 634, 480},
    };
    const LevelSizes sizes{80, 14};
    for (const Case& c : cases) {
        Random rng(11);
        const auto pieces = CutPieces(GridOf(12, 9, c.PictureWidth, c.PictureHeight), sizes,
                                      {c.WindowWidth, c.WindowHeight}, rng);
        // The window grown to hold the picture with 200 pixels to spare, less a piece and 10 pixels.
        const int right = std::max(c.WindowWidth, c.PictureWidth + 200) - 80 - 10;
        const int bottom = std::max(c.WindowHeight, c.PictureHeight + 200) - 80 - 10;
        // Counting both places shows the cut uses the space beside the picture and the space below
        // it, not just one.
        int besides = 0, below = 0;
        for (const auto& p : pieces) {
            const Rect& b = p->Bounds;
            EXPECT_GE(b.Left, 0) << c.Name;
            EXPECT_GE(b.Top, 0) << c.Name;
            EXPECT_LT(b.Left, right) << c.Name;
            EXPECT_LT(b.Top, bottom) << c.Name;
            // A piece may overlap the picture's columns or its rows, but never both at once.
            EXPECT_TRUE(b.Left >= c.PictureWidth || b.Top >= c.PictureHeight)
                << c.Name << ": " << b.Left << "," << b.Top << " lies on the picture";
            besides += b.Left >= c.PictureWidth;
            below += b.Top >= c.PictureHeight;
        }
        EXPECT_GT(besides, 0) << c.Name;
        EXPECT_GT(below, 0) << c.Name;
    }
}

TEST(CutPiecesTest, ASeedGivesOneCutAndTheGameTakesItAsItIs) {
    const Grid grid = GridOf(8, 6, 640, 480);
    const auto decided = [&](std::uint32_t seed) {
        Random rng(seed);
        // Keying by cell makes the comparison independent of the order the pieces come in.
        std::map<std::pair<int, int>, std::pair<Decided, Rect>> cut;
        for (const auto& p : CutPieces(grid, {96, 16}, {1034, 700}, rng))
            cut[{p->Column, p->Row}] = {DecidedOf(*p), p->Bounds};
        return cut;
    };
    // The same seed must give equal cuts. A different seed must change at least one piece's sides
    // or place.
    EXPECT_EQ(decided(77), decided(77));
    EXPECT_NE(decided(77), decided(78));

    // A game of seed 77 on a 999 x 700 play area beside the main program's 35-pixel panel cuts the
    // same pieces; only the layout moves them.
    test::TempDir dir;
    test::WriteBitmap24(dir / "p.bmp", test::PatternPicture(640, 480));
    test::FakeHost host;
    Game game(host, host, GameVariant::Main(), 77, PictureFiles());
    game.RecreateBuffers(999, 700);
    ASSERT_TRUE(game.StartGame((dir / "p.bmp").string()));
    ASSERT_EQ(game.Columns(), 8);
    ASSERT_EQ(game.Rows(), 6);
    const auto expected = decided(77);
    // The game's pieces are matched by cell, not by position in the list. at throws
    // std::out_of_range for a cell the direct cut lacks.
    for (const Piece* p : *game.Pieces())
        EXPECT_EQ(DecidedOf(*p), expected.at({p->Column, p->Row}).first) << p->Column << "," << p->Row;
}

} // namespace
} // namespace mosvik
