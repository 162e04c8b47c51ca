#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "puzzle/outline_strips.h"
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

// A piece of a 3 x 3 cut with both outlines: the logical one on picture and the one at scale on
// scaled (the same picture sampled at scale times the size).
std::unique_ptr<Piece> MakeScaledPiece(const LevelSizes& l, int column, int row, Picture& picture,
                                       Picture& scaled, int scale, int margin) {
    auto p = MakePiece(l, column, row, 3, 3, &picture, margin, margin, (row + column) % 2);
    const int g = l.P - l.K;
    p->BuildScaledOutline({l.K, l.K, g, g}, &scaled, l.Level, margin, margin, scale);
    return p;
}

TEST(ScaledOutlineTest, MaskIsTheBodyAndTheStripsOfThatScale) {
    for (int scale = 1; scale <= LargestStripScale; ++scale)
        for (const LevelSizes& l : Levels) {
            Picture picture = test::PatternPicture(300, 300);
            Picture scaled = test::PatternPicture(300 * scale, 300 * scale);
            auto p = MakeScaledPiece(l, 1, 1, picture, scaled, scale, l.K + 4);
            ASSERT_EQ(p->Scale(), scale);
            const int P = l.P * scale, K = l.K * scale;
            Mask expected(P, P);
            Fill(expected, expected.Bounds(), false);
            Fill(expected, {K, K, P - K, P - K}, true);
            const struct {
                Side Which;
                bool Knob;
                int X, Y;
            } sides[] = {{Side::Top, p->TopKnob, 0, 0},
                         {Side::Bottom, p->BottomKnob, 0, P - K},
                         {Side::Left, p->LeftKnob, 0, 0},
                         {Side::Right, p->RightKnob, P - K, 0}};
            for (const auto& side : sides) {
                const Mask& strip = StripMask(StripNumber(l.Level, side.Which, side.Knob), scale);
                Blt(expected, side.X, side.Y, strip.Width(), strip.Height(), strip, 0, 0, Rop::And);
            }
            EXPECT_TRUE(*p->ScaledMask == expected) << "level " << l.Level << " scale " << scale;
            if (scale == 1) {
                EXPECT_TRUE(*p->ScaledMask == *p->Mask);
            }
        }
    Piece p(0, 0, 96, 96);
    for (int scale : {0, LargestStripScale + 1})
        EXPECT_THROW(p.BuildScaledOutline({16, 16, 80, 80}, nullptr, 1, 16, 16, scale), std::out_of_range);
}

// At scale 2 a piece shows, pixel for pixel, the picture sampled at twice the zoom inside the mask of
// the scale-2 strips, at twice its logical place; elsewhere the canvas is left alone.
TEST(ScaledDrawTest, ShowsThePictureAtTwiceTheZoomInsideTheScaledMask) {
    for (const LevelSizes& l : Levels) {
        Picture picture = test::PatternPicture(300, 300);
        Picture scaled = test::PatternPicture(600, 600);
        for (const auto& [column, row] : {std::pair{0, 0}, std::pair{1, 1}, std::pair{2, 2}}) {
            const Picture before = scaled;
            auto p = MakeScaledPiece(l, column, row, picture, scaled, 2, l.K + 4);
            p->Bounds = Rect::FromSize(13, 7, l.P, l.P);
            Image32 canvas(2 * (l.P + 30), 2 * (l.P + 30));
            Fill(canvas, canvas.Bounds(), 0x5A6B7C);
            const Mask mask = *p->ScaledMask;
            p->DrawScaled(canvas, scaled);
            EXPECT_TRUE(*p->ScaledMask == mask);
            int changed = 0;
            for (int y = 0; y < canvas.Height(); ++y)
                for (int x = 0; x < canvas.Width(); ++x) {
                    const int mx = x - 26, my = y - 14;
                    const int px = 2 * p->SourceX + mx, py = 2 * p->SourceY + my;
                    const bool in =
                        mx >= 0 && my >= 0 && mx < 2 * l.P && my < 2 * l.P && mask.IsBlack(mx, my);
                    const bool onPicture = px >= 0 && py >= 0 && px < scaled.Width() && py < scaled.Height();
                    std::uint32_t want = ToPixel(0x5A6B7C);
                    if (in) {
                        want = 0xFF000000u;
                        if (onPicture) {
                            const std::uint8_t* c = scaled.Row(py) + 3 * px;
                            want |= std::uint32_t(c[2]) << 16 | std::uint32_t(c[1]) << 8 | c[0];
                        }
                    }
                    ASSERT_EQ(canvas.Pixel(x, y), want) << "level " << l.Level << " at " << x << "," << y;
                    if (in && onPicture && scaled.Row(py)[3 * px] != before.Row(py)[3 * px]) ++changed;
                }
            // The bevel was baked into the scaled picture along the outline.
            EXPECT_GT(changed, 0) << "level " << l.Level;
        }
    }
}

// Drawing a part of a scaled piece equals the full drawing there, and the shadow is the scaled
// silhouette moved two logical pixels.
TEST(ScaledDrawTest, ClippedDrawAndShadowFollowTheScaledMask) {
    const LevelSizes l = Levels[1];
    Picture picture = test::PatternPicture(300, 300);
    Picture scaled = test::PatternPicture(600, 600);
    auto p = MakeScaledPiece(l, 1, 1, picture, scaled, 2, 20);
    p->Bounds = Rect::FromSize(10, 20, l.P, l.P);
    Image32 full(240, 240);
    Fill(full, full.Bounds(), 0x102030);
    p->DrawScaled(full, scaled);
    for (const Rect& area : {Rect{40, 60, 130, 150}, Rect{0, 0, 240, 240}, Rect{101, 77, 102, 78}}) {
        Image32 part(240, 240);
        Fill(part, part.Bounds(), 0x102030);
        p->DrawScaledClipped(part, area, scaled);
        for (int y = 0; y < 240; ++y)
            for (int x = 0; x < 240; ++x)
                ASSERT_EQ(part.Pixel(x, y), area.Contains(x, y) ? full.Pixel(x, y) : ToPixel(0x102030))
                    << x << "," << y;
    }
    Image32 canvas(240, 240);
    Fill(canvas, canvas.Bounds(), 0xABCDEF);
    p->DrawScaledShadow(canvas);
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 240; ++x) {
            const int mx = x - 24, my = y - 44;
            const bool inside =
                mx >= 0 && my >= 0 && mx < 2 * l.P && my < 2 * l.P && p->ScaledMask->IsBlack(mx, my);
            ASSERT_EQ(canvas.Pixel(x, y), inside ? 0xFF000000u : ToPixel(0xABCDEF)) << x << "," << y;
        }
}

// A solved 3 x 3 puzzle drawn at scale 2 shows the whole picture: the seams leave no background pixel
// inside it, and every pixel is the picture's own (neighbours never show each other's pixels).
TEST(ScaledDrawTest, SolvedPuzzleSeamsCloseAtEveryScale) {
    for (int scale = 1; scale <= LargestStripScale; ++scale)
        for (const LevelSizes& l : Levels) {
            const int g = l.P - l.K, margin = l.K + 4;
            const int width = 3 * g - margin; // the picture ends where the last column's edge lies
            Picture picture = test::PatternPicture(width, width);
            Picture scaled = test::PatternPicture(width * scale, width * scale);
            // A cut with mixed seams: a knob on the right of (column, row) and below it as these say,
            // the neighbour across the seam having the hole.
            const auto rightKnob = [](int column, int row) { return (column + row) % 2 == 0; };
            const auto bottomKnob = [](int column, int row) { return (2 * column + row) % 3 != 0; };
            std::vector<std::unique_ptr<Piece>> pieces;
            for (int row = 0; row < 3; ++row)
                for (int column = 0; column < 3; ++column) {
                    auto p = std::make_unique<Piece>(column * g, row * g, l.P, l.P);
                    p->Column = std::int16_t(column);
                    p->Row = std::int16_t(row);
                    p->SourceX = column * g - l.K;
                    p->SourceY = row * g - l.K;
                    p->RightKnob = rightKnob(column, row);
                    p->BottomKnob = bottomKnob(column, row);
                    p->LeftKnob = column > 0 && !rightKnob(column - 1, row);
                    p->TopKnob = row > 0 && !bottomKnob(column, row - 1);
                    p->TopFlat = row == 0;
                    p->LeftFlat = column == 0;
                    p->RightFlat = column == 2;
                    p->BottomFlat = row == 2;
                    p->BuildOutline({l.K, l.K, g, g}, &picture, l.Level, margin, margin);
                    p->BuildScaledOutline({l.K, l.K, g, g}, &scaled, l.Level, margin, margin, scale);
                    pieces.push_back(std::move(p));
                }
            Image32 canvas((3 * g + l.K) * scale, (3 * g + l.K) * scale);
            Fill(canvas, canvas.Bounds(), 0x00FE01);
            for (const auto& p : pieces)
                p->DrawScaled(canvas, scaled);
            const int at = l.K * scale;
            for (int y = 0; y < canvas.Height(); ++y)
                for (int x = 0; x < canvas.Width(); ++x) {
                    const int px = x - at, py = y - at;
                    const bool inPicture = px >= 0 && py >= 0 && px < scaled.Width() && py < scaled.Height();
                    std::uint32_t want = ToPixel(0x00FE01);
                    if (inPicture) {
                        const std::uint8_t* c = scaled.Row(py) + 3 * px;
                        want = 0xFF000000u | std::uint32_t(c[2]) << 16 | std::uint32_t(c[1]) << 8 | c[0];
                    }
                    ASSERT_EQ(canvas.Pixel(x, y), want)
                        << "level " << l.Level << " scale " << scale << " at " << x << "," << y;
                }
        }
}

// Hit testing stays logical: at outline points of a level-1 piece the scale-2 mask pixel under the
// cursor decides as the logical mask does, and over the whole box the two disagree only within one
// logical pixel of the outline.
TEST(ScaledHitTest, ScaledMaskUnderTheCursorAgreesWithTheLogicalHit) {
    const LevelSizes l = Levels[0];
    Picture picture = test::PatternPicture(300, 300);
    Picture scaled = test::PatternPicture(600, 600);
    // Column 1 of the first row: a straight top, knobs at the left and the bottom, a hole at the right.
    auto p = MakeScaledPiece(l, 1, 0, picture, scaled, 2, 20);
    p->Bounds = Rect::FromSize(100, 50, l.P, l.P);
    ASSERT_TRUE(p->BottomKnob && p->LeftKnob && !p->RightKnob && p->TopFlat);
    struct Case {
        int X, Y; // in the box
        bool Hit;
        bool OnOutline; // the last pixel in or the first out; otherwise a logical pixel away from it
    };
    // Along the bottom knob: the bottom strip is the top strip turned, so box row 95 is strip row 0
    // with black 44..51, box row 88 is strip row 7 with black 30..65.
    const Case cases[] = {
        {44, 95, true, true},  {43, 95, false, true},  {51, 95, true, true},  {52, 95, false, true},
        {45, 95, true, false}, {42, 95, false, false}, {50, 95, true, false}, {53, 95, false, false},
        {30, 88, true, true},  {29, 88, false, true},  {65, 88, true, true},  {66, 88, false, true},
        {31, 88, true, false}, {28, 88, false, false}, {64, 88, true, false}, {67, 88, false, false},
        {16, 40, true, true},  {15, 65, false, false}, {40, 16, true, true},  {40, 14, false, false},
        {79, 79, true, false}, {0, 0, false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(p->HitTest(p->Bounds.Left + c.X, p->Bounds.Top + c.Y), c.Hit) << c.X << "," << c.Y;
        if (c.OnOutline) continue; // covered by the tolerance below
        for (int d = 0; d < 4; ++d)
            EXPECT_EQ(p->ScaledMask->IsBlack(2 * c.X + d % 2, 2 * c.Y + d / 2), c.Hit) << c.X << "," << c.Y;
    }
    for (int y = 0; y < 2 * l.P; ++y)
        for (int x = 0; x < 2 * l.P; ++x) {
            const bool black = p->ScaledMask->IsBlack(x, y);
            const int lx = x / 2, ly = y / 2;
            if (p->HitTest(p->Bounds.Left + lx, p->Bounds.Top + ly) == black) continue;
            bool nearby = false;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx)
                    nearby = nearby || p->HitTest(p->Bounds.Left + lx + dx, p->Bounds.Top + ly + dy) == black;
            EXPECT_TRUE(nearby) << x << "," << y;
        }
}

} // namespace
} // namespace mosvik
