#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "puzzle/piece.h"
#include "raster/raster_ops.h"
#include "support/test_files.h"

namespace mosvik {
namespace {

struct LevelSizes {
    int Level, P, K;
};
constexpr LevelSizes Levels[] = {{1, 96, 16}, {2, 80, 14}, {3, 64, 10}, {4, 48, 8}};

Picture Grey(int w, int h, std::uint8_t v) {
    Picture p(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            p.SetPixel(x, y, v, v, v);
    return p;
}

// A piece of a cut grid, built the way cutting builds it.
std::unique_ptr<Piece> MakePiece(const LevelSizes& l, int column, int row, int columns, int rows,
                                 Picture* picture, int rightMargin, int bottomMargin, bool knobs = true) {
    const int g = l.P - l.K;
    auto p = std::make_unique<Piece>(column * (l.P + 4), row * (l.P + 4), l.P, l.P);
    p->Column = std::int16_t(column);
    p->Row = std::int16_t(row);
    p->SourceX = column * g - l.K;
    p->SourceY = row * g - l.K;
    p->TopKnob = row > 0 && !knobs;
    p->LeftKnob = column > 0 && knobs;
    p->RightKnob = !knobs;
    p->BottomKnob = knobs;
    p->TopFlat = row == 0;
    p->LeftFlat = column == 0;
    p->RightFlat = column == columns - 1;
    p->BottomFlat = row == rows - 1;
    p->BuildOutline({l.K, l.K, g, g}, picture, l.Level, rightMargin, bottomMargin);
    return p;
}

// Draws a piece with the four GDI transfers the drawing is defined by, as the reference.
void ReferenceDraw(const Piece& piece, Image32& canvas, const Rect& clip, const Picture& picture) {
    const Rect& b = piece.Bounds;
    Rect i = Intersect(clip, b);
    if (i.IsEmpty()) return;
    Mask mask = *piece.Mask;
    Blt(canvas, i.Left, i.Top, i.Width(), i.Height(), mask, i.Left - b.Left, i.Top - b.Top, Rop::And);
    Image32 temp(b.Width(), b.Height());
    CopyPicture(temp, 0, 0, b.Width(), b.Height(), picture, piece.SourceX, piece.SourceY);
    Invert(mask, mask.Bounds());
    Blt(temp, 0, 0, b.Width(), b.Height(), mask, 0, 0, Rop::And);
    Blt(canvas, i.Left, i.Top, i.Width(), i.Height(), temp, i.Left - b.Left, i.Top - b.Top, Rop::Or);
}

TEST(PuzzleTest, ConstructorSetsTheBoxAndZeroesTheRest) {
    Piece p(5, 7, 96, 96);
    EXPECT_EQ(p.Bounds, (Rect{5, 7, 101, 103}));
    EXPECT_EQ(p.SourceX, 0);
    EXPECT_FALSE(p.TopKnob || p.LeftKnob || p.RightKnob || p.BottomKnob);
    EXPECT_FALSE(p.TopFlat || p.LeftFlat || p.RightFlat || p.BottomFlat);
    EXPECT_EQ(p.Group, 0);
    EXPECT_EQ(p.Mask, nullptr);
}

TEST(BuildOutlineTest, WithoutAPictureOnlyTheBodyIsMarked) {
    Piece p(0, 0, 96, 96);
    p.BuildOutline({16, 16, 80, 80}, nullptr, 1, 16, 16);
    ASSERT_NE(p.Mask, nullptr);
    for (int y = 0; y < 96; ++y)
        for (int x = 0; x < 96; ++x)
            ASSERT_EQ(p.Mask->IsBlack(x, y), x >= 16 && x < 80 && y >= 16 && y < 80) << x << "," << y;
}

TEST(BuildOutlineTest, CornerPieceHasWhiteOuterBandsAndALightEdgeAlongThem) {
    for (const LevelSizes& l : Levels) {
        Picture picture = Grey(400, 400, 100);
        auto p = MakePiece(l, 0, 0, 3, 3, &picture, l.K + 4, l.K + 4);
        for (int i = 0; i < l.P; ++i)
            for (int band = 0; band < l.K; ++band) {
                ASSERT_FALSE(p->Mask->IsBlack(i, band)) << "top band, level " << l.Level;
                ASSERT_FALSE(p->Mask->IsBlack(band, i)) << "left band, level " << l.Level;
            }
        // The top edge line runs along picture row 0 and the left one along column 0, lightened.
        for (int x = 0; x < l.P - 2 * l.K; ++x)
            EXPECT_EQ(picture.Row(0)[3 * x], 150) << x;
        for (int y = 0; y <= l.P - (l.K + 4) - 2 - l.K; ++y)
            EXPECT_EQ(picture.Row(y)[0], 150) << y;
        // Nothing left of or above the picture can have been touched, and the body inside is plain.
        EXPECT_EQ(picture.Row(l.K)[3 * l.K], 100);
        // Right and bottom sides carry strips: some mask pixel in those bands is black.
        int rightBlack = 0, bottomBlack = 0;
        for (int i = 0; i < l.P; ++i)
            for (int band = l.P - l.K; band < l.P; ++band) {
                rightBlack += p->Mask->IsBlack(band, i);
                bottomBlack += p->Mask->IsBlack(i, band);
            }
        EXPECT_GT(rightBlack, 0);
        EXPECT_GT(bottomBlack, 0);
    }
}

TEST(BuildOutlineTest, BottomMarginLargerThanTheKnobMovesTheBottomEdgeUp) {
    const LevelSizes l = Levels[0];
    const int a = 20; // bottom margin, more than K = 16
    Picture picture = Grey(600, 600, 100);
    auto p = MakePiece(l, 0, 2, 3, 3, &picture, 24, a); // a first-column piece of the last row
    const int h = l.P;
    for (int x = l.K; x < l.P - l.K; ++x) {
        EXPECT_TRUE(p->Mask->IsBlack(x, h - a - 1)) << x;
        EXPECT_FALSE(p->Mask->IsBlack(x, h - a)) << x;
    }
    // The dark bottom line lies on box row h - a - 1; the light left line ends at box row h - a - 2.
    const int pictureRow = p->SourceY + h - a - 1;
    EXPECT_EQ(picture.Row(pictureRow)[3 * 30], 50);
    EXPECT_EQ(picture.Row(p->SourceY + h - a - 2)[0], 150);
    EXPECT_EQ(picture.Row(pictureRow)[0], 50); // the bottom line runs over the left edge's end

    // A first-column piece of another row: its left line also ends at box row P - a - 2.
    Picture other = Grey(600, 600, 100);
    auto q = MakePiece(l, 0, 1, 3, 3, &other, 24, a);
    EXPECT_EQ(other.Row(q->SourceY + h - a - 2)[0], 150);
    EXPECT_EQ(other.Row(q->SourceY + h - a - 1)[0], 100);
}

TEST(BuildOutlineTest, BevelClampsAtBothEnds) {
    struct Case {
        std::uint8_t Before, Lightened, Darkened;
    };
    const Case cases[] = {{49, 99, 0},     {50, 100, 0},    {51, 101, 1},
                          {204, 254, 154}, {205, 255, 155}, {206, 255, 156}};
    const LevelSizes l = Levels[0];
    for (const Case& c : cases) {
        Picture picture = Grey(300, 300, c.Before);
        // A single piece is first and last in both directions: light top/left, dark bottom/right lines.
        auto p = MakePiece(l, 0, 0, 1, 1, &picture, 30, 30);
        EXPECT_EQ(picture.Row(0)[3 * 20], c.Lightened) << int(c.Before);
        const int bottomRow = p->SourceY + l.P - 30 - 1;
        EXPECT_EQ(picture.Row(bottomRow)[3 * 20 + 1], c.Darkened) << int(c.Before);
        EXPECT_EQ(picture.Row(20)[3 * 20 + 2], c.Before); // inside the body: untouched
    }
}

// Every side kind (flat, knob, hole) on all four sides at every level, each shape met twice and at
// two margins: pieces built with shared shapes get the same masks, runs and bevel in the picture as
// pieces built one by one, and so do pieces whose bevels are all baked at the end; the boxes pile up
// on a few places, so pixels are lightened and darkened by many pieces, in an order that matters
// where they clamp. A piece without a picture after them still gets only its body square.
TEST(BuildOutlineTest, SharedShapesGiveWhatEachPieceMakesAlone) {
    for (const LevelSizes& l : Levels) {
        SCOPED_TRACE(l.Level);
        const int g = l.P - l.K;
        Picture alone = test::PatternPicture(12 * l.P, 12 * l.P);
        Picture shared = alone, later = alone;
        OutlineShapes shapes, laterShapes;
        int n = 0;
        for (int margin : {l.K, l.K + 5})
            for (int repeat = 0; repeat < 2; ++repeat)
                for (int kinds = 0; kinds < 81; ++kinds, ++n) {
                    std::unique_ptr<Piece> made[3];
                    for (int way = 0; way < 3; ++way) {
                        auto& p = made[way] = std::make_unique<Piece>(0, 0, l.P, l.P);
                        p->SourceX = n % 10 * g - l.K;
                        p->SourceY = n / 10 % 10 * g - l.K;
                        int k = kinds;
                        bool* sides[4][2] = {{&p->TopFlat, &p->TopKnob},
                                             {&p->LeftFlat, &p->LeftKnob},
                                             {&p->RightFlat, &p->RightKnob},
                                             {&p->BottomFlat, &p->BottomKnob}};
                        for (auto& side : sides) {
                            *side[0] = k % 3 == 0;
                            *side[1] = k % 3 == 1;
                            k /= 3;
                        }
                        if (way == 2)
                            p->BuildOutline({l.K, l.K, g, g}, &later, l.Level, margin, margin, &laterShapes,
                                            Piece::Bevel::Later);
                        else
                            p->BuildOutline({l.K, l.K, g, g}, way ? &shared : &alone, l.Level, margin, margin,
                                            way ? &shapes : nullptr);
                    }
                    ASSERT_EQ(*made[0]->Mask, *made[1]->Mask) << kinds;
                    ASSERT_EQ(*made[0]->Mask, *made[2]->Mask) << kinds;
                    Image32 drawn[2] = {Image32(l.P, l.P), Image32(l.P, l.P)};
                    for (int way = 0; way < 2; ++way) {
                        made[way]->Bounds = {0, 0, l.P, l.P};
                        made[way]->Draw(drawn[way], way ? shared : alone);
                    }
                    ASSERT_TRUE(std::equal(drawn[0].Row(0), drawn[0].Row(0) + l.P * l.P, drawn[1].Row(0)))
                        << kinds;
                }
        EXPECT_TRUE(alone == shared);
        EXPECT_FALSE(alone == later); // nothing baked yet
        laterShapes.BakeBevels(later);
        EXPECT_TRUE(alone == later);
        Piece bare(0, 0, l.P, l.P);
        bare.BuildOutline({l.K, l.K, g, g}, nullptr, l.Level, l.K, l.K, &shapes);
        for (int y = 0; y < l.P; ++y)
            for (int x = 0; x < l.P; ++x)
                ASSERT_EQ(bare.Mask->IsBlack(x, y), x >= l.K && x < g && y >= l.K && y < g) << x << "," << y;
    }
}

TEST(HitTestTest, EdgesAreExclusiveAndTransparentPartsMiss) {
    Piece p(100, 50, 96, 96);
    p.BuildOutline({16, 16, 80, 80}, nullptr, 1, 16, 16);
    struct Case {
        int X, Y;
        bool Hit;
    };
    const Case cases[] = {
        {116, 66, true},   // body corner
        {179, 129, true},  // last body pixel
        {180, 100, false}, // right of the body: band is white without strips
        {196, 100, false}, // x = Right
        {120, 146, false}, // y = Bottom
        {100, 50, false},  // transparent box corner
        {99, 100, false},  // left of the box
    };
    for (const Case& c : cases)
        EXPECT_EQ(p.HitTest(c.X, c.Y), c.Hit) << c.X << "," << c.Y;
}

TEST(DrawTest, MatchesTheMaskTransfersAndLeavesTheMaskAlone) {
    for (const LevelSizes& l : Levels) {
        Picture picture = test::PatternPicture(300, 300);
        std::vector<std::unique_ptr<Piece>> pieces;
        for (int row = 0; row < 3; ++row)
            for (int column = 0; column < 3; ++column)
                pieces.push_back(
                    MakePiece(l, column, row, 3, 3, &picture, l.K + 3, l.K + 7, (row + column) % 2));
        Image32 drawn(400, 400), expected(400, 400);
        Fill(drawn, drawn.Bounds(), 0x336699);
        Fill(expected, expected.Bounds(), 0x336699);
        for (auto& p : pieces)
            p->Bounds = p->Bounds.Translated(-7, 3); // one box partly off the canvas
        for (auto& p : pieces) {
            Mask before = *p->Mask;
            p->Draw(drawn, picture);
            ReferenceDraw(*p, expected, p->Bounds, picture);
            EXPECT_EQ(*p->Mask, before);
        }
        EXPECT_TRUE(drawn == expected) << "level " << l.Level;
    }
}

TEST(DrawClippedTest, BackgroundFillThenClippedDrawsEqualsAFullRedraw) {
    const LevelSizes l = Levels[1];
    Picture picture = test::PatternPicture(300, 300);
    std::vector<std::unique_ptr<Piece>> pieces;
    for (int row = 0; row < 2; ++row)
        for (int column = 0; column < 3; ++column) {
            pieces.push_back(MakePiece(l, column, row, 3, 2, &picture, 20, 20));
            // Overlapping pile: every piece shifted onto its neighbours.
            pieces.back()->Bounds = Rect::FromSize(20 + column * 40, 30 + row * 35, l.P, l.P);
        }
    Image32 full(300, 250);
    Fill(full, full.Bounds(), 0x102030);
    for (auto& p : pieces)
        p->Draw(full, picture);

    const Rect areas[] = {{50, 40, 130, 110}, {0, 0, 300, 250}, {61, 77, 62, 78}};
    for (const Rect& area : areas) {
        Image32 repaired = full;
        Fill(repaired, area, 0x102030);
        for (auto& p : pieces)
            p->DrawClipped(repaired, area, picture);
        EXPECT_TRUE(repaired == full) << area.Left << "," << area.Top;
    }
    // A rectangle that only touches the box's edge draws nothing.
    Image32 untouched(300, 250);
    const Rect& b = pieces[0]->Bounds;
    pieces[0]->DrawClipped(untouched, {b.Right, b.Top, b.Right + 10, b.Bottom}, picture);
    pieces[0]->DrawClipped(untouched, {b.Left, b.Bottom, b.Right, b.Bottom + 5}, picture);
    EXPECT_TRUE(untouched == Image32(300, 250));
}

TEST(DrawShadowTest, BlackensOnlyTheShiftedSilhouette) {
    const LevelSizes l = Levels[2];
    Picture picture = test::PatternPicture(200, 200);
    auto p = MakePiece(l, 1, 1, 3, 3, &picture, 20, 20);
    p->Bounds = Rect::FromSize(10, 20, l.P, l.P);
    Image32 canvas(120, 120);
    Fill(canvas, canvas.Bounds(), 0xABCDEF);
    p->DrawShadow(canvas);
    for (int y = 0; y < 120; ++y)
        for (int x = 0; x < 120; ++x) {
            int mx = x - 12, my = y - 22;
            bool inside = mx >= 0 && my >= 0 && mx < l.P && my < l.P && p->Mask->IsBlack(mx, my);
            ASSERT_EQ(canvas.Pixel(x, y), inside ? 0xFF000000u : ToPixel(0xABCDEF)) << x << "," << y;
        }
}

} // namespace
} // namespace mosvik
