#include "puzzle/outline_strips.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <stdexcept>
#include <utility>
#include <vector>

namespace mosvik {
namespace {

struct LevelSize {
    int Level;
    int P;      // box side
    int K;      // band width
    int Widest; // knob width in the middle of the band
    int Scale = 1;
};
constexpr std::array<LevelSize, 4> Sizes = {
    {{1, 96, 16, 36}, {2, 80, 14, 30}, {3, 64, 10, 22}, {4, 48, 8, 16}}};

// The four levels at every scale the strips are drawn at, sizes in device pixels.
std::vector<LevelSize> AllScales() {
    std::vector<LevelSize> all;
    for (int scale = 1; scale <= LargestStripScale; ++scale)
        for (const LevelSize& s : Sizes)
            all.push_back({s.Level, s.P * scale, s.K * scale, s.Widest * scale, scale});
    return all;
}
constexpr std::array<Side, 4> Sides = {Side::Top, Side::Bottom, Side::Left, Side::Right};

Side Opposite(Side side) {
    switch (side) {
    case Side::Top:
        return Side::Bottom;
    case Side::Bottom:
        return Side::Top;
    case Side::Left:
        return Side::Right;
    case Side::Right:
        return Side::Left;
    }
    return side;
}

// Where a side's strip lies in the box.
std::pair<int, int> Place(Side side, const LevelSize& s) {
    if (side == Side::Bottom) return {0, s.P - s.K};
    if (side == Side::Right) return {s.P - s.K, 0};
    return {0, 0};
}

// A box-sized picture of one piece, built from the strips the way pieces are outlined: body square
// black, each side's mask strip ORed in as black, shade strips ANDed into a map filled with 15.
struct CutPiece {
    int P;
    std::vector<bool> Black;
    std::vector<int> Shade;
    bool IsBlack(int x, int y) const { return x >= 0 && y >= 0 && x < P && y < P && Black[y * P + x]; }
};

// knobs[i] tells whether Sides[i] carries a knob.
CutPiece Build(const LevelSize& s, std::array<bool, 4> knobs) {
    CutPiece piece{s.P, std::vector<bool>(s.P * s.P), std::vector<int>(s.P * s.P, 15)};
    for (int y = s.K; y < s.P - s.K; ++y)
        for (int x = s.K; x < s.P - s.K; ++x)
            piece.Black[y * s.P + x] = true;
    for (int i = 0; i < 4; ++i) {
        int number = StripNumber(s.Level, Sides[i], knobs[i]);
        const Mask& mask = StripMask(number, s.Scale);
        const ShadeMap& shade = StripShade(number + 100, s.Scale);
        auto [ox, oy] = Place(Sides[i], s);
        for (int y = 0; y < mask.Height(); ++y)
            for (int x = 0; x < mask.Width(); ++x) {
                int at = (oy + y) * s.P + ox + x;
                if (mask.IsBlack(x, y)) piece.Black[at] = true;
                piece.Shade[at] &= shade.At(x, y);
            }
    }
    return piece;
}

// Every combination of knobs and holes on the four sides.
std::vector<std::array<bool, 4>> AllSideShapes() {
    std::vector<std::array<bool, 4>> all;
    for (int bits = 0; bits < 16; ++bits)
        all.push_back({bool(bits & 1), bool(bits & 2), bool(bits & 4), bool(bits & 8)});
    return all;
}

TEST(OutlineStrips, NumbersFollowTheLevelAndSideTable) {
    EXPECT_EQ(StripNumber(1, Side::Right, true), 151);
    EXPECT_EQ(StripNumber(1, Side::Bottom, true), 152);
    EXPECT_EQ(StripNumber(1, Side::Top, true), 153);
    EXPECT_EQ(StripNumber(1, Side::Left, true), 154);
    EXPECT_EQ(StripNumber(2, Side::Right, false), 165);
    EXPECT_EQ(StripNumber(3, Side::Top, false), 176);
    EXPECT_EQ(StripNumber(4, Side::Bottom, false), 187);
    EXPECT_EQ(StripNumber(4, Side::Left, false), 188);
    EXPECT_THROW(StripNumber(5, Side::Top, true), std::out_of_range);
    for (int number : {150, 159, 160, 189, 251})
        EXPECT_THROW(StripMask(number), std::out_of_range) << number;
    for (int number : {250, 259, 289, 151})
        EXPECT_THROW(StripShade(number), std::out_of_range) << number;
    for (int scale : {0, LargestStripScale + 1}) {
        EXPECT_THROW(StripMask(151, scale), std::out_of_range) << scale;
        EXPECT_THROW(StripShade(251, scale), std::out_of_range) << scale;
    }
}

TEST(OutlineStrips, AllStripsHaveTheSizeOfTheirBand) {
    for (const LevelSize& s : AllScales())
        for (Side side : Sides)
            for (bool knob : {true, false}) {
                int number = StripNumber(s.Level, side, knob);
                bool across = side == Side::Top || side == Side::Bottom;
                int w = across ? s.P : s.K, h = across ? s.K : s.P;
                const Mask& mask = StripMask(number, s.Scale);
                const ShadeMap& shade = StripShade(number + 100, s.Scale);
                EXPECT_EQ(mask.Width(), w) << number;
                EXPECT_EQ(mask.Height(), h) << number;
                EXPECT_EQ(shade.Width(), w) << number;
                EXPECT_EQ(shade.Height(), h) << number;
            }
}

using Runs = std::vector<std::pair<int, int>>;

Runs BlackRuns(const Mask& mask, int y) {
    Runs runs;
    for (int x = 0; x < mask.Width();) {
        if (!mask.IsBlack(x, y)) {
            ++x;
            continue;
        }
        int first = x;
        while (x < mask.Width() && mask.IsBlack(x, y))
            ++x;
        runs.push_back({first, x - 1});
    }
    return runs;
}

TEST(OutlineStrips, LevelOneTopStripsHaveTheirExactShape) {
    const std::vector<Runs> knob = {{{44, 51}},
                                    {{41, 54}},
                                    {{38, 57}},
                                    {{36, 59}},
                                    {{34, 61}},
                                    {{32, 63}},
                                    {{31, 64}},
                                    {{30, 65}},
                                    {{8, 9}, {30, 65}, {87, 88}},
                                    {{9, 11}, {30, 65}, {85, 87}},
                                    {{10, 13}, {30, 65}, {83, 86}},
                                    {{11, 15}, {31, 64}, {81, 85}},
                                    {{12, 17}, {32, 63}, {79, 84}},
                                    {{13, 19}, {33, 62}, {77, 83}},
                                    {{14, 22}, {34, 61}, {74, 82}},
                                    {{15, 26}, {35, 60}, {70, 81}}};
    const std::vector<Runs> hole = {
        {{27, 35}, {60, 69}}, {{23, 34}, {61, 73}}, {{20, 33}, {62, 76}}, {{18, 32}, {63, 78}},
        {{16, 31}, {64, 80}}, {{14, 30}, {65, 82}}, {{12, 30}, {65, 84}}, {{10, 30}, {65, 86}},
        {{8, 30}, {65, 88}},  {{9, 31}, {64, 87}},  {{10, 32}, {63, 86}}, {{11, 34}, {61, 85}},
        {{12, 36}, {59, 84}}, {{13, 38}, {57, 83}}, {{14, 41}, {54, 82}}, {{15, 44}, {51, 81}}};
    for (int y = 0; y < 16; ++y) {
        EXPECT_EQ(BlackRuns(StripMask(153), y), knob[y]) << "knob row " << y;
        EXPECT_EQ(BlackRuns(StripMask(156), y), hole[y]) << "hole row " << y;
    }
}

// Reads a strip as if it were the top one: along is the position along the side, across the
// distance into the band from the box edge (0) towards the body (K - 1).
bool BlackInBand(const Mask& mask, Side side, int along, int across, int k) {
    switch (side) {
    case Side::Top:
        return mask.IsBlack(along, across);
    case Side::Bottom:
        return mask.IsBlack(along, k - 1 - across);
    case Side::Left:
        return mask.IsBlack(across, along);
    case Side::Right:
        return mask.IsBlack(k - 1 - across, along);
    }
    return false;
}

TEST(OutlineStrips, KnobAndNeighboursHoleFillTheSeamBetweenTheCorners) {
    for (const LevelSize& s : AllScales())
        for (Side side : Sides) {
            const Mask& knob = StripMask(StripNumber(s.Level, side, true), s.Scale);
            const Mask& hole = StripMask(StripNumber(s.Level, Opposite(side), false), s.Scale);
            // The neighbour's strip lies over the same picture pixels at the same strip coordinates.
            for (int y = 0; y < knob.Height(); ++y) {
                int shared = 0;
                for (int x = 0; x < knob.Width(); ++x) {
                    bool inCorner = (side == Side::Top || side == Side::Bottom) ? (x < s.K || x >= s.P - s.K)
                                                                                : (y < s.K || y >= s.P - s.K);
                    if (inCorner) continue;
                    EXPECT_TRUE(knob.IsBlack(x, y) || hole.IsBlack(x, y))
                        << "level " << s.Level << " scale " << s.Scale << " side " << int(side) << " gap at "
                        << x << "," << y;
                    shared += knob.IsBlack(x, y) && hole.IsBlack(x, y);
                }
                if (side == Side::Top || side == Side::Bottom) {
                    EXPECT_LE(shared, 2) << "level " << s.Level << " row " << y;
                }
            }
            // The knob is widest inside the band, narrower where it leaves the body and at its tip.
            auto width = [&](int across) {
                int first = s.P / 2 - 1, last = s.P / 2;
                while (BlackInBand(knob, side, first - 1, across, s.K))
                    --first;
                while (BlackInBand(knob, side, last + 1, across, s.K))
                    ++last;
                return last - first + 1;
            };
            int widest = 0;
            for (int across = 0; across < s.K; ++across)
                widest = std::max(widest, width(across));
            EXPECT_EQ(widest, s.Widest) << "level " << s.Level << " scale " << s.Scale;
            EXPECT_LT(width(s.K - 1), widest);
            EXPECT_LT(width(0), width(s.K - 1));
        }
}

TEST(OutlineStrips, FourPiecesTileTheCornerAroundTheHalfBandPoint) {
    // Pieces around one grid corner, with the corner square at the top left of D's box:
    // A above left, B above, C left, D. Grid step P - K.
    for (const LevelSize& s : AllScales()) {
        int step = s.P - s.K;
        for (int seams = 0; seams < 16; ++seams) {
            bool dTop = seams & 1, dLeft = seams & 2, bLeft = seams & 4, cTop = seams & 8;
            // Sides order: top, bottom, left, right; sides away from this corner carry knobs.
            std::array<std::pair<CutPiece, std::pair<int, int>>, 4> around = {{
                {Build(s, {true, !cTop, true, !bLeft}), {-step, -step}}, // A
                {Build(s, {true, !dTop, bLeft, true}), {0, -step}},      // B
                {Build(s, {cTop, true, true, !dLeft}), {-step, 0}},      // C
                {Build(s, {dTop, true, dLeft, true}), {0, 0}},           // D
            }};
            std::array<int, 4> nearPoint{};
            for (int y = 0; y < s.K; ++y)
                for (int x = 0; x < s.K; ++x) {
                    int owners = 0;
                    for (int i = 0; i < 4; ++i) {
                        auto& [piece, offset] = around[i];
                        bool black = piece.IsBlack(x - offset.first, y - offset.second);
                        owners += black;
                        if (black && std::abs(x - s.K / 2) <= s.Scale && std::abs(y - s.K / 2) <= s.Scale)
                            ++nearPoint[i];
                    }
                    EXPECT_GE(owners, 1) << "level " << s.Level << " scale " << s.Scale << " seams " << seams
                                         << " gap at " << x << "," << y;
                }
            for (int i = 0; i < 4; ++i)
                EXPECT_GT(nearPoint[i], 0) << "level " << s.Level << " seams " << seams << " piece " << i
                                           << " does not reach the half-band point";
        }
    }
}

TEST(OutlineStrips, ShadeStripsOnlyUseLinesAndNeutralFills) {
    for (const LevelSize& s : AllScales())
        for (Side side : Sides)
            for (bool knob : {true, false}) {
                int number = StripNumber(s.Level, side, knob) + 100;
                const ShadeMap& shade = StripShade(number, s.Scale);
                for (int y = 0; y < shade.Height(); ++y)
                    for (int x = 0; x < shade.Width(); ++x) {
                        int v = shade.At(x, y);
                        EXPECT_TRUE(v == 1 || v == 2 || v == 3 || v == 12)
                            << number << " at " << x << "," << y;
                    }
            }
}

// In a whole piece, a pixel carries a bevel line exactly when it is the piece's alone (not shared
// with a neighbour across a seam) and lies within the line's thickness (the scale, counted in steps
// across and along) of a pixel that is not: lines never fall inside the piece, on the neighbour's
// pixels or on shared ones, and the outline has no unlit stretch. Checked along the seams, away from
// the corner squares where the diagonal neighbour also overlaps.
TEST(OutlineStrips, BevelFollowsTheOutlineOfEveryPieceShape) {
    for (const LevelSize& s : AllScales())
        for (const auto& knobs : AllSideShapes()) {
            CutPiece piece = Build(s, knobs);
            std::vector<bool> neighbour(s.P * s.P);
            for (int i = 0; i < 4; ++i) {
                const Mask& other = StripMask(StripNumber(s.Level, Opposite(Sides[i]), !knobs[i]), s.Scale);
                auto [ox, oy] = Place(Sides[i], s);
                for (int y = 0; y < other.Height(); ++y)
                    for (int x = 0; x < other.Width(); ++x)
                        if (other.IsBlack(x, y)) neighbour[(oy + y) * s.P + ox + x] = true;
            }
            auto alone = [&](int x, int y) { return piece.IsBlack(x, y) && !neighbour[y * s.P + x]; };
            for (int y = 0; y < s.P; ++y)
                for (int x = 0; x < s.P; ++x) {
                    bool inBand = x < s.K || y < s.K || x >= s.P - s.K || y >= s.P - s.K;
                    bool inCorner = (x < s.K || x >= s.P - s.K) && (y < s.K || y >= s.P - s.K);
                    int v = piece.Shade[y * s.P + x] & 7;
                    bool line = v == 1 || v == 2;
                    if (!inBand) continue;
                    bool up = !alone(x, y - 1), left = !alone(x - 1, y), right = !alone(x + 1, y),
                         down = !alone(x, y + 1);
                    bool near = false;
                    for (int dy = -s.Scale; dy <= s.Scale; ++dy)
                        for (int dx = -s.Scale; dx <= s.Scale; ++dx)
                            if (std::abs(dx) + std::abs(dy) <= s.Scale && !alone(x + dx, y + dy)) near = true;
                    bool edge = alone(x, y) && near;
                    if (inCorner) {
                        if (line) {
                            EXPECT_TRUE(alone(x, y)) << x << "," << y;
                        }
                        continue;
                    }
                    ASSERT_EQ(line, edge)
                        << "level " << s.Level << " scale " << s.Scale << " shape " << knobs[0] << knobs[1]
                        << knobs[2] << knobs[3] << " at " << x << "," << y;
                    // Edges that face only up or left are light, only down or right dark.
                    if (edge && (up || left) && !(down || right)) {
                        EXPECT_EQ(v, 1) << "scale " << s.Scale << " at " << x << "," << y;
                    }
                    if (edge && (down || right) && !(up || left)) {
                        EXPECT_EQ(v, 2) << "scale " << s.Scale << " at " << x << "," << y;
                    }
                }
        }
}

// The strips drawn at a larger scale have the shape of the scale-1 strips: a device pixel differs
// from the scale-1 pixel it lies in only where the scale-1 strip has the other value within one
// logical pixel, that is along the outline; and the sharper outline does not wander off to one side.
TEST(OutlineStrips, LargerScalesFollowTheScaleOneShape) {
    for (int scale = 2; scale <= LargestStripScale; ++scale)
        for (const LevelSize& s : Sizes)
            for (Side side : Sides)
                for (bool knob : {true, false}) {
                    const int number = StripNumber(s.Level, side, knob);
                    const Mask& one = StripMask(number);
                    const Mask& big = StripMask(number, scale);
                    ASSERT_EQ(big.Width(), one.Width() * scale);
                    ASSERT_EQ(big.Height(), one.Height() * scale);
                    long blackOne = 0, blackBig = 0;
                    for (int y = 0; y < big.Height(); ++y)
                        for (int x = 0; x < big.Width(); ++x) {
                            const bool black = big.IsBlack(x, y);
                            blackBig += black;
                            const int lx = x / scale, ly = y / scale;
                            if (one.IsBlack(lx, ly) == black) continue;
                            bool nearby = false;
                            for (int dy = -1; dy <= 1; ++dy)
                                for (int dx = -1; dx <= 1; ++dx) {
                                    const int nx = lx + dx, ny = ly + dy;
                                    if (nx >= 0 && ny >= 0 && nx < one.Width() && ny < one.Height() &&
                                        one.IsBlack(nx, ny) == black)
                                        nearby = true;
                                }
                            EXPECT_TRUE(nearby)
                                << "strip " << number << " scale " << scale << " at " << x << "," << y;
                        }
                    for (int y = 0; y < one.Height(); ++y)
                        for (int x = 0; x < one.Width(); ++x)
                            blackOne += one.IsBlack(x, y);
                    // The area agrees within one device pixel per logical pixel of the strip's length.
                    const long length = std::max(one.Width(), one.Height());
                    EXPECT_LE(std::abs(blackBig - blackOne * scale * scale), length * scale * 2)
                        << "strip " << number << " scale " << scale;
                }
}

} // namespace
} // namespace mosvik
