/*
 * Tests the functions that lay out loose pieces: random placement, grid placement, bringing groups
 * back inside the area, and counting group sizes. Helpers build a PieceList of Side-square pieces
 * from Loose records and read back their boxes, their group order, or the piece with a given group
 * and screen. In the first two tests, only single pieces on screen 0 whose group passes the filter
 * are free and shown. A second Random with the same seed predicts each draw and proves that no
 * extra draws were taken.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "game/piece_layout.h"

namespace mosvik {
namespace {

// Width and height of every test piece.
constexpr int Side = 40;

// A piece as a layout sees it: a box, a group, a screen and whether it is an edge piece.
struct Loose {
    int X, Y;
    std::int16_t Group;
    std::uint8_t Screen = 0;
    bool Edge = false;
};

// Edge is stored as TopFlat, so in these tests a flat top is what marks an edge piece for the
// edges-first grid.
PieceList ListOf(const std::vector<Loose>& pieces) {
    PieceList list;
    for (const Loose& l : pieces) {
        auto p = std::make_unique<Piece>(l.X, l.Y, Side, Side);
        p->Group = l.Group;
        p->Screen = l.Screen;
        p->TopFlat = l.Edge;
        list.push_back(std::move(p));
    }
    return list;
}

// Boxes in list order, so that two whole layouts can be compared at once.
std::vector<Rect> Boxes(const PieceList& list) {
    std::vector<Rect> boxes;
    for (const auto& p : list)
        boxes.push_back(p->Bounds);
    return boxes;
}

// The groups in list order: which piece is where in the list.
std::vector<int> Order(const PieceList& list) {
    std::vector<int> groups;
    for (const auto& p : list)
        groups.push_back(p->Group);
    return groups;
}

// Callers ask only for a group and screen present in the list; the first match is returned.
const Piece& OfGroup(const PieceList& list, int group, std::uint8_t screen = 0) {
    return **std::find_if(list.begin(), list.end(),
                          [&](const auto& p) { return p->Group == group && p->Screen == screen; });
}

// Groups 1 to 7 alone, 8 joined of two pieces; group 5 on the other screen; group 7 hidden by the
// edge filter.
std::vector<Loose> Mixed() {
    // List order is groups 1, 2, 8, 8, 3, 4, 5, 6, 7. Groups 3 and 6 are the edge pieces.
    return {{500, 0, 1}, {510, 0, 2},    {520, 0, 8},          {560, 0, 8}, {530, 0, 3, 0, true},
            {540, 0, 4}, {550, 0, 5, 1}, {570, 0, 6, 0, true}, {580, 0, 7}};
}

// One entry per std::int16_t group value, nonzero meaning shown. The result holds the vector's
// address, so the vector must outlive it.
ShownPieces ScreenZeroWithoutGroupSeven(std::vector<std::uint8_t>& groups) {
    groups.assign(65536, 1);
    groups[7] = 0;
    return {0, &groups};
}

TEST(PieceLayoutTest, RandomPlacesDrawXThenYForEachFreeShownPieceInListOrder) {
    struct Case {
        const char* Variant;
        GameVariant Rules;
        std::vector<int> OrderAfter;
    };
    // Placed pieces go to the front one by one, which turns their order round; the others follow.
    const Case cases[] = {
        {"main", GameVariant::Main(), {6, 4, 3, 2, 1, 8, 8, 5, 7}},
        {"player", GameVariant::Player(), {1, 2, 8, 8, 3, 4, 5, 6, 7}},
    };
    for (const Case& c : cases) {
        PieceList list = ListOf(Mixed());
        std::vector<std::uint8_t> groups;
        Random rng(42), same(42);
        // The area is 300 x 200 with Side 40, so x is drawn from Mod(250) and y from Mod(150).
        PlaceAtRandom(list, {300, 200, Side}, ScreenZeroWithoutGroupSeven(groups), c.Rules, rng);

        EXPECT_EQ(Order(list), c.OrderAfter) << c.Variant;
        for (int group : {1, 2, 3, 4, 6}) {
            // The replayed draws follow list order: x then y for groups 1, 2, 3, 4 and 6.
            const int x = same.Mod(300 - Side - 10), y = same.Mod(200 - Side - 10);
            EXPECT_EQ(OfGroup(list, group).Bounds, (Rect{x, y, x + Side, y + Side})) << c.Variant << group;
        }
        // The joined pieces, the other screen's and the hidden one stay, and took no draws.
        EXPECT_EQ(OfGroup(list, 5, 1).Bounds.Left, 550) << c.Variant;
        EXPECT_EQ(OfGroup(list, 7).Bounds.Left, 580) << c.Variant;
        std::vector<int> joined;
        for (const auto& p : list)
            if (p->Group == 8) joined.push_back(p->Bounds.Left);
        EXPECT_EQ(joined, (std::vector<int>{520, 560})) << c.Variant;
        // Equal next values show that the skipped pieces consumed no draws.
        EXPECT_EQ(rng.Next(), same.Next()) << c.Variant;
    }
}

TEST(PieceLayoutTest, TheGridMovesOnlyFreeShownPiecesAndHiddenOnesTakeNoDraws) {
    struct Case {
        const char* Name;
        bool EdgesFirst;
    };
    const auto hidden = [](const Piece& p) { return p.Group == 7 || p.Screen == 1; };
    for (const Case c : {Case{"grid", false}, Case{"edges first", true}}) {
        PieceList list = ListOf(Mixed());
        std::vector<std::uint8_t> groups;
        Random rng(7);
        PlaceInGrid(list, {300, 200, Side}, ScreenZeroWithoutGroupSeven(groups), GameVariant::Main(), rng,
                    c.EdgesFirst);

        // Without the hidden pieces the shown ones end in the same order and boxes, the draws in step.
        std::vector<Loose> shownOnly = Mixed();
        // The reference list drops the same pieces the filter and screen hide, then runs with the
        // same seed.
        std::erase_if(shownOnly, [](const Loose& l) { return l.Group == 7 || l.Screen == 1; });
        PieceList alone = ListOf(shownOnly);
        Random same(7);
        PlaceInGrid(alone, {300, 200, Side}, ScreenZeroWithoutGroupSeven(groups), GameVariant::Main(), same,
                    c.EdgesFirst);
        std::vector<Rect> shownBoxes;
        for (const auto& p : list)
            if (!hidden(*p)) shownBoxes.push_back(p->Bounds);
        EXPECT_EQ(shownBoxes, Boxes(alone)) << c.Name;
        EXPECT_EQ(rng.Next(), same.Next()) << c.Name;

        std::vector<Rect> placed;
        for (const auto& p : list) {
            if (p->Group == 8 || p->Group == 7 || p->Screen == 1) {
                EXPECT_EQ(p->Bounds.Top, 0) << c.Name << " moved group " << p->Group;
                continue;
            }
            placed.push_back(p->Bounds);
        }
        // The five free shown pieces took the first five boxes of the first row, 45 pixels apart.
        std::sort(placed.begin(), placed.end(), [](const Rect& a, const Rect& b) {
            return a.Left < b.Left || (a.Left == b.Left && a.Top < b.Top);
        });
        std::vector<Rect> boxes;
        for (int k = 0; k < 5; ++k)
            boxes.push_back({10 + 45 * k, 10, 10 + 45 * k + Side, 10 + Side});
        EXPECT_EQ(placed, boxes) << c.Name;
        if (c.EdgesFirst) {
            // The two edge pieces hold the first two boxes.
            EXPECT_LT(std::max(OfGroup(list, 3).Bounds.Left, OfGroup(list, 6).Bounds.Left), 100) << c.Name;
        }
    }
}

TEST(PieceLayoutTest, GroupsComeInsideAsAWholeButNeverPastTheLeftOrTopEdge) {
    struct Case {
        const char* Name;
        std::vector<Loose> Before;
        std::vector<Rect> After;
    };
    const Case cases[] = {
        {"a piece past the right edge", {{180, 20, 1}}, {{160, 20, 200, 60}}},
        {"a piece past the bottom edge", {{50, 130, 1}}, {{50, 110, 90, 150}}},
        {"a joined pair past the corner",
         {{150, 120, 1}, {185, 120, 1}},
         {{125, 110, 165, 150}, {160, 110, 200, 150}}},
        {"a group wider than the area ends at the left edge",
         {{10, 0, 1}, {230, 0, 1}},
         {{0, 0, 40, 40}, {220, 0, 260, 40}}},
        {"a group past the left edge stays",
         {{-20, 0, 1}, {190, 0, 1}},
         {{-20, 0, 20, 40}, {190, 0, 230, 40}}},
        {"a group past the top edge is not moved down", {{20, -30, 1}}, {{20, -30, 60, 10}}},
        {"only the group that sticks out moves",
         {{10, 10, 1}, {190, 10, 2}},
         {{10, 10, 50, 50}, {160, 10, 200, 50}}},
    };
    for (const Case& c : cases) {
        PieceList list = ListOf(c.Before);
        // The area is 200 x 150. For example, a piece at 180 with right edge 220 moves left by 20,
        // to 160.
        const bool moved = BringGroupsInside(list, 200, 150);
        EXPECT_EQ(Boxes(list), c.After) << c.Name;
        // The result is true exactly when some box changed.
        EXPECT_EQ(moved, Boxes(ListOf(c.Before)) != c.After) << c.Name;
    }
    PieceList inside = ListOf({{0, 0, 1}, {160, 110, 2}});
    // Boxes ending exactly on the right or bottom edge (160 + 40 = 200, 110 + 40 = 150) count as
    // inside.
    EXPECT_FALSE(BringGroupsInside(inside, 200, 150));
}

TEST(PieceLayoutTest, GroupSizesCountThePiecesOfEachGroupNumber) {
    PieceList list = ListOf({{0, 0, 3}, {0, 0, 3}, {0, 0, -1}, {0, 0, 5}, {0, 0, 3}});
    const std::vector<int> sizes = GroupSizes(list);
    // The result has one slot per 16-bit group value, indexed as unsigned, so group -1 lands at
    // 0xFFFF.
    ASSERT_EQ(sizes.size(), 65536u);
    EXPECT_EQ(sizes[3], 3);
    EXPECT_EQ(sizes[5], 1);
    EXPECT_EQ(sizes[0xFFFF], 1); // group -1
    EXPECT_EQ(sizes[4], 0);
}

} // namespace
} // namespace mosvik
