#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "game/game.h"
#include "game/picture_provider.h"
#include "game/piece_index.h"
#include "game/random.h"
#include "game/saved_game.h"
#include "raster/raster_ops.h"
#include "support/test_files.h"
#include "tests/game/fake_host.h"

namespace mosvik {
namespace {

using test::FakeHost;
using test::TempDir;
using Cell = std::pair<int, int>; // column, row

// Copies a rectangle (clipped to both images) from one image to the same place in another.
void CopyRect(Image32& to, const Image32& from, const Rect& area) {
    Rect r = Intersect(Intersect(area, to.Bounds()), from.Bounds());
    for (int y = r.Top; y < r.Bottom; ++y)
        std::copy(from.Row(y) + r.Left, from.Row(y) + r.Right, to.Row(y) + r.Left);
}

// Compares two images; on a difference names the first differing pixel and how many differ.
::testing::AssertionResult SameImage(const Image32& actual, const Image32& expected) {
    if (actual.Width() != expected.Width() || actual.Height() != expected.Height())
        return ::testing::AssertionFailure() << "size " << actual.Width() << "x" << actual.Height() << " vs "
                                             << expected.Width() << "x" << expected.Height();
    int count = 0, fx = 0, fy = 0;
    for (int y = 0; y < actual.Height(); ++y)
        for (int x = 0; x < actual.Width(); ++x)
            if (actual.Pixel(x, y) != expected.Pixel(x, y) && count++ == 0) {
                fx = x;
                fy = y;
            }
    if (count == 0) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << count << " pixels differ, first at " << fx << "," << fy << ": " << std::hex
           << actual.Pixel(fx, fy) << " instead of " << expected.Pixel(fx, fy);
}

// A level-1 game (piece 96, knob 16, grid step 80) on a 999 x 700 play area, cut from a pattern
// picture of the given size, every piece parked apart from all others along the bottom. A test lays
// pieces out by their cells; the layout takes effect at Settle, which restores the game as a saved
// game of that layout would, so pieces found before it are gone after it.
struct Board {
    explicit Board(int pictureWidth, int pictureHeight, GameVariant variant = GameVariant::Main(),
                   int scale = 1)
        : Game(Host, Host, variant, 1234, PictureFiles()) {
        Game.SetDeviceScale(scale);
        Game.RecreateBuffers(999, 700);
        auto path = Dir / "p.bmp";
        test::WriteBitmap24(path, test::PatternPicture(pictureWidth, pictureHeight));
        Game.SetPlacement(PiecePlacement::Grid);
        EXPECT_TRUE(Game.StartGame(path.string()));
        Layout = Game.Capture();
        int i = 0;
        for (SavedPiece& p : Layout.Pieces) {
            p.Left = 10 + 110 * i++;
            p.Top = 590;
        }
        Settle();
    }

    int Step() const { return Game.PieceSize() - Game.KnobSize(); }

    const Piece& At(int column, int row) const {
        for (const auto& p : *Game.Pieces())
            if (p->Column == column && p->Row == row) return *p;
        ADD_FAILURE() << "no piece " << column << "," << row;
        return *Game.Pieces()->front();
    }
    const Piece& At(Cell c) const { return At(c.first, c.second); }

    // The record of a cell in the layout the next Settle restores.
    SavedPiece& Record(Cell c) {
        if (!Layout.Pieces.size()) Layout = Game.Capture();
        for (SavedPiece& p : Layout.Pieces)
            if (p.Column == c.first && p.Row == c.second) return p;
        ADD_FAILURE() << "no piece " << c.first << "," << c.second;
        return Layout.Pieces.front();
    }

    void Put(Cell c, int x, int y) {
        SavedPiece& p = Record(c);
        p.Left = x;
        p.Top = y;
    }
    void SetGroup(Cell c, std::int16_t group) { Record(c).Group = group; }
    void SetScreen(Cell c, int screen) { Record(c).Screen = std::uint8_t(screen); }

    // Lays the cells out at their home offsets from the first one, whose box goes to (x, y), and
    // makes them one group with the first cell's number.
    void Group(const std::vector<Cell>& cells, int x, int y) {
        const Cell first = cells.front();
        const std::int16_t group = Record(first).Group;
        for (Cell c : cells) {
            Put(c, x + (c.first - first.first) * Step(), y + (c.second - first.second) * Step());
            SetGroup(c, group);
        }
    }

    // Moves the given cells to the top of the pile, in order.
    void Order(const std::vector<Cell>& cells) {
        Record(cells.front());
        for (Cell c : cells) {
            auto it = std::find_if(Layout.Pieces.begin(), Layout.Pieces.end(), [&](const SavedPiece& p) {
                return p.Column == c.first && p.Row == c.second;
            });
            ASSERT_NE(it, Layout.Pieces.end());
            std::rotate(it, it + 1, Layout.Pieces.end());
        }
    }
    std::vector<Cell> Order() const {
        std::vector<Cell> cells;
        for (const auto& p : *Game.Pieces())
            cells.push_back({p->Column, p->Row});
        return cells;
    }

    // Restores the game from the layout laid out since the last Settle: the pieces are made anew,
    // screen 1 is shown, and PlayBuffer is rendered.
    void Settle() {
        if (Layout.Pieces.empty()) return;
        ASSERT_TRUE(Game.Restore(Layout, "layout"));
        Layout = SavedGame();
    }

    // The play area drawn by hand: background, then the pieces of a screen in list order, leaving
    // out one group (0: none). Sized from BackgroundBuffer: asking PlayBuffer would settle a group
    // left floating by a drop, which the caller may be about to check unsettled.
    Image32 Drawn(int screen, std::int16_t without = 0) const {
        Image32 image(Game.Surface().BackgroundBuffer()->Width(),
                      Game.Surface().BackgroundBuffer()->Height());
        Fill(image, image.Bounds(), Game.BackgroundColor());
        for (const auto& p : *Game.Pieces())
            if (p->Screen == screen && (without == 0 || p->Group != without)) p->Draw(image, *Game.Picture());
        return image;
    }

    // The same at the device scale the game draws at, from the pieces' scaled outlines.
    Image32 DrawnScaled(int screen, std::int16_t without = 0) const {
        Image32 image(Game.Surface().BackgroundBuffer()->Width(),
                      Game.Surface().BackgroundBuffer()->Height());
        Fill(image, image.Bounds(), Game.BackgroundColor());
        for (const auto& p : *Game.Pieces())
            if (p->Screen == screen && (without == 0 || p->Group != without))
                p->DrawScaled(image, *Game.ScaledPicture());
        return image;
    }

    // Presses on the middle of a piece and checks that it is the one picked.
    void Press(const Piece& p) {
        const int cx = p.Bounds.Left + Game.PieceSize() / 2, cy = p.Bounds.Top + Game.PieceSize() / 2;
        ASSERT_TRUE(p.HitTest(cx, cy));
        Game.MouseDown(MouseButton::Left, cx, cy);
        ASSERT_EQ(Game.Surface().GrabbedPiece(), &p);
    }
    // Drags a piece by its middle in two steps so that its box's top-left lands on (x, y), and
    // releases there.
    void DragTo(const Piece& p, int x, int y) {
        const int dx = x - p.Bounds.Left, dy = y - p.Bounds.Top;
        Press(p);
        const int mx = Game.Surface().LastMouseX(), my = Game.Surface().LastMouseY();
        Game.MouseMove(mx + dx / 2, my + dy / 2);
        Game.MouseMove(mx + dx, my + dy);
        Game.MouseUp(mx + dx, my + dy);
    }
    void DragTo(Cell c, int x, int y) { DragTo(At(c), x, y); }

    std::set<int> Groups() const {
        std::set<int> groups;
        for (const auto& p : *Game.Pieces())
            groups.insert(p->Group);
        return groups;
    }

    TempDir Dir;
    FakeHost Host;
    mosvik::Game Game;
    // Empty while nothing waits for Settle.
    SavedGame Layout;
};

// Every two pieces of one group lie exactly at their home offset from each other.
void ExpectHomeOffsets(Board& b) {
    for (const auto& p : *b.Game.Pieces())
        for (const auto& q : *b.Game.Pieces())
            if (p->Group == q->Group) {
                EXPECT_EQ(q->Bounds.Left - p->Bounds.Left, (q->Column - p->Column) * b.Step())
                    << q->Column << "," << q->Row << " from " << p->Column << "," << p->Row;
                EXPECT_EQ(q->Bounds.Top - p->Bounds.Top, (q->Row - p->Row) * b.Step())
                    << q->Column << "," << q->Row << " from " << p->Column << "," << p->Row;
            }
}

// ---------------------------------------------------------------------------------------------
// Snapping and joining

TEST(SnapTest, FivePixelsOffSnapsSixDoesNotInEveryDirection) {
    struct Direction {
        const char* Name;
        Cell Held, Partner;
    };
    const Direction directions[] = {
        {"partner above", {0, 1}, {0, 0}},
        {"partner below", {0, 0}, {0, 1}},
        {"partner right", {0, 0}, {1, 0}},
        {"partner left", {1, 0}, {0, 0}},
    };
    struct Offset {
        int Dx, Dy;
        bool Joins;
    };
    const Offset offsets[] = {{0, 0, true},  {5, 5, true},   {-5, -5, true}, {5, -5, true}, {-5, 5, true},
                              {6, 0, false}, {-6, 0, false}, {0, 6, false},  {0, -6, false}};
    for (const Direction& d : directions) {
        for (const Offset& o : offsets) {
            SCOPED_TRACE(std::string(d.Name) + " offset " + std::to_string(o.Dx) + "," +
                         std::to_string(o.Dy));
            Board b(160, 160);
            ASSERT_EQ(b.Game.Columns(), 2);
            ASSERT_EQ(b.Game.Rows(), 2);
            b.Put(d.Partner, 300, 200);
            b.Settle();
            const Piece& held = b.At(d.Held);
            const Piece& partner = b.At(d.Partner);
            const Rect partnerBox = partner.Bounds;
            const int homeX = 300 + (held.Column - partner.Column) * 80;
            const int homeY = 200 + (held.Row - partner.Row) * 80;
            const int invalidations = b.Host.Invalidations;
            b.DragTo(held, homeX + o.Dx, homeY + o.Dy);
            EXPECT_EQ(partner.Bounds, partnerBox); // the held group moves, never the partner
            if (o.Joins) {
                EXPECT_EQ(held.Bounds.Left, homeX);
                EXPECT_EQ(held.Bounds.Top, homeY);
                EXPECT_EQ(partner.Group, held.Group);
                EXPECT_GT(b.Host.Invalidations, invalidations);
            } else {
                EXPECT_EQ(held.Bounds.Left, homeX + o.Dx);
                EXPECT_EQ(held.Bounds.Top, homeY + o.Dy);
                EXPECT_NE(partner.Group, held.Group);
                EXPECT_EQ(b.Host.Invalidations, invalidations);
            }
        }
    }
}

TEST(SnapTest, NonNeighboursOwnGroupAndOtherScreenNeverJoin) {
    struct Case {
        const char* Name;
        Cell Held, Other;
        int Dx, Dy;      // the held piece's drop place relative to the other piece's box
        int OtherScreen; // the other piece's screen
        int Current;     // the screen shown
        bool SameGroup;  // the other piece belongs to the held group, 3 pixels off its home
    };
    const Case cases[] = {
        {"two columns apart, right", {2, 0}, {0, 0}, 80, 0, 0, 0, false},
        {"two columns apart, left", {0, 0}, {2, 0}, -80, 0, 0, 0, false},
        {"neighbours swapped", {0, 0}, {1, 0}, 80, 0, 0, 0, false},
        {"diagonal", {1, 1}, {0, 0}, 80, 80, 0, 0, false},
        {"partner on screen 2", {1, 0}, {0, 0}, 80, 0, 1, 0, false},
        {"partner on screen 1", {1, 0}, {0, 0}, 80, 0, 0, 1, false},
        {"own group", {1, 0}, {0, 0}, 83, 0, 0, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Board b(240, 160);
        ASSERT_EQ(b.Game.Columns(), 3);
        ASSERT_EQ(b.Game.Rows(), 2);
        for (const Cell& cell : b.Order())
            b.SetScreen(cell, c.Current);
        b.SetScreen(c.Other, c.OtherScreen);
        b.Put(c.Other, 300, 200);
        if (c.SameGroup) {
            b.SetGroup(c.Other, b.Record(c.Held).Group);
            b.Put(c.Held, 100, 300);
            b.Put(c.Other, 100 - c.Dx, 300 - c.Dy);
        }
        b.Settle();
        b.Game.ShowScreen(c.Current);
        const Piece& held = b.At(c.Held);
        const Piece& other = b.At(c.Other);
        const std::set<int> groups = b.Groups();
        const int invalidations = b.Host.Invalidations;
        // A deformed own group is dropped where it is; anything else is dropped on the other piece.
        const int x = c.SameGroup ? 300 : 300 + c.Dx, y = c.SameGroup ? 200 : 200 + c.Dy;
        b.DragTo(held, x, y);
        EXPECT_EQ(held.Bounds.Left, x);
        EXPECT_EQ(held.Bounds.Top, y);
        EXPECT_EQ(other.Bounds.Left - held.Bounds.Left, -c.Dx);
        EXPECT_EQ(b.Groups(), groups);
        EXPECT_EQ(b.Host.Invalidations, invalidations);
    }
}

// With two partners in reach, the held piece snaps to the one earlier in the piece list. The two
// targets lie 6 pixels apart, so after the first snap the other partner is out of reach.
TEST(SnapTest, EarlierPartnerInThePieceListWins) {
    struct Case {
        std::vector<Cell> Order;
        Cell Winner;
        int HeldLeft;
    };
    const Case cases[] = {
        {{{0, 0}, {2, 0}, {1, 0}, {0, 1}, {1, 1}, {2, 1}}, {0, 0}, 180},
        {{{2, 0}, {0, 0}, {1, 0}, {0, 1}, {1, 1}, {2, 1}}, {2, 0}, 186},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.HeldLeft);
        Board b(240, 160);
        b.Put({0, 0}, 100, 100); // the held piece belongs at 180
        b.Put({2, 0}, 266, 100); // the held piece belongs at 186
        b.Order(c.Order);
        b.Settle();
        b.DragTo({1, 0}, 183, 100);
        const Piece& held = b.At(1, 0);
        EXPECT_EQ(held.Bounds.Left, c.HeldLeft);
        EXPECT_EQ(held.Bounds.Top, 100);
        EXPECT_EQ(b.At(c.Winner).Group, held.Group);
        EXPECT_EQ(b.Groups().size(), 5u);
    }
}

// A held row (0,0)-(n-1,0) could join (0,1) under its left piece or (n-1,1) under its right one, at
// places 6 pixels apart: the held piece nearest the front of HeldGroup decides, for a pair as for a
// row of ten (which the search looks up by grid cell).
TEST(SnapTest, HeldPieceNearestTheFrontOfTheHeldGroupWins) {
    struct Case {
        int Pieces;
        bool LeftLeads; // the left piece, else the right one, moved to the end of the piece list,
                        // so it leads HeldGroup
        int LeftOfRow;
    };
    const Case cases[] = {{2, true, 100}, {2, false, 106}, {10, true, 100}, {10, false, 106}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.Pieces) + (c.LeftLeads ? " left leads" : " right leads"));
        Board b(c.Pieces == 2 ? 240 : 920, 160);
        ASSERT_GT(b.Game.Columns(), c.Pieces);
        const int last = c.Pieces - 1;
        std::vector<Cell> row;
        for (int i = 0; i < c.Pieces; ++i)
            row.push_back({i, 0});
        b.Group(row, 103, 400);
        b.Put({0, 1}, 100, 300);                      // the row's left piece belongs 80 above: (100, 220)
        b.Put({last, 1}, 106 + last * b.Step(), 300); // the right piece belongs where the row is at 106
        b.Order({c.LeftLeads ? Cell(0, 0) : Cell(last, 0)});
        b.Settle();
        b.Press(b.At(0, 0));
        ASSERT_EQ(int(b.Game.Surface().HeldGroup().size()), c.Pieces);
        ASSERT_EQ(b.Game.Surface().HeldGroup().front(), &b.At(c.LeftLeads ? 0 : last, 0));
        b.Game.MouseMove(b.Game.Surface().LastMouseX(), b.Game.Surface().LastMouseY() - 180);
        b.Game.MouseUp(b.Game.Surface().LastMouseX(), b.Game.Surface().LastMouseY());
        EXPECT_EQ(b.At(0, 0).Bounds.Left, c.LeftOfRow);
        EXPECT_EQ(b.At(0, 0).Bounds.Top, 220);
        EXPECT_EQ(b.At(c.LeftLeads ? 0 : last, 1).Group, b.At(0, 0).Group);
        EXPECT_NE(b.At(c.LeftLeads ? last : 0, 1).Group, b.At(0, 0).Group);
        ExpectHomeOffsets(b);
    }
}

// The held row of ten's right piece could join (10,0) at its right or (9,1) below it, at places 6
// pixels apart: the partner earlier in the piece list wins, as for a single held piece.
TEST(SnapTest, EarlierPartnerInThePieceListWinsForALargeHeldGroup) {
    for (bool rightFirst : {true, false}) {
        SCOPED_TRACE(rightFirst ? "(10,0) first" : "(9,1) first");
        Board b(920, 160);
        ASSERT_GT(b.Game.Columns(), 10);
        std::vector<Cell> row;
        for (int i = 0; i < 10; ++i)
            row.push_back({i, 0});
        b.Group(row, 103, 400);
        b.Put({10, 0}, 100 + 10 * b.Step(), 220); // the row belongs at 100
        b.Put({9, 1}, 106 + 9 * b.Step(), 300);   // the row belongs at 106
        b.Order({rightFirst ? Cell(10, 0) : Cell(9, 1), rightFirst ? Cell(9, 1) : Cell(10, 0)});
        b.Order(row); // the row on top, in its order
        b.Settle();
        b.Press(b.At(0, 0));
        b.Game.MouseMove(b.Game.Surface().LastMouseX(), b.Game.Surface().LastMouseY() - 180);
        b.Game.MouseUp(b.Game.Surface().LastMouseX(), b.Game.Surface().LastMouseY());
        EXPECT_EQ(b.At(0, 0).Bounds.Left, rightFirst ? 100 : 106);
        EXPECT_EQ(b.At(rightFirst ? Cell(10, 0) : Cell(9, 1)).Group, b.At(0, 0).Group);
        EXPECT_NE(b.At(rightFirst ? Cell(9, 1) : Cell(10, 0)).Group, b.At(0, 0).Group);
        ExpectHomeOffsets(b);
    }
}

// Both neighbours of the middle piece lie in place for it: the game repeats the snap search after
// each join, so the one drop joins all three, and PlayBuffer shows the result as a full render.
TEST(SnapTest, OneDropJoinsEveryGroupThatHasComeIntoPlace) {
    Board b(240, 160);
    b.Group({{0, 0}, {0, 1}}, 100, 100);
    b.Put({2, 0}, 260, 100);
    b.Settle();
    const int invalidations = b.Host.Invalidations;
    b.DragTo({1, 0}, 182, 97);
    const std::int16_t group = b.At(1, 0).Group;
    EXPECT_EQ(b.At(0, 0).Group, group);
    EXPECT_EQ(b.At(0, 1).Group, group);
    EXPECT_EQ(b.At(2, 0).Group, group);
    EXPECT_EQ(b.Groups().size(), 3u);
    ExpectHomeOffsets(b);
    EXPECT_GT(b.Host.Invalidations, invalidations);
    // The joined group is on top: the held piece, then the absorbed pieces.
    std::vector<Cell> order = b.Order();
    EXPECT_EQ(order[2], Cell(1, 0));
    EXPECT_EQ(std::set<Cell>(order.begin() + 3, order.end()), (std::set<Cell>{{0, 0}, {0, 1}, {2, 0}}));
    EXPECT_TRUE(SameImage(*b.Game.PlayBuffer(), b.Drawn(0)));
}

// Two partners 3 pixels apart are both in reach of the held piece. The first join moves the held
// piece onto the earlier partner; a repeated search must not then pull it 3 pixels over to the
// second one, which would leave a joined group out of its home offsets for good.
TEST(SnapTest, RepeatedSnapSearchKeepsJoinedPiecesAtHomeOffsets) {
    Board b(240, 160);
    b.Put({0, 0}, 100, 100); // the held piece belongs at 180
    b.Put({2, 0}, 263, 100); // the held piece belongs at 183
    b.Order({{0, 0}, {2, 0}});
    b.Settle();
    b.DragTo({1, 0}, 181, 100);
    EXPECT_EQ(b.At(0, 0).Group, b.At(1, 0).Group); // the first join always happens
    ExpectHomeOffsets(b);
}

// ---------------------------------------------------------------------------------------------
// Pressing and releasing

TEST(PickUpTest, GroupGoesToTheEndReversedAndASecondPickUpRestoresTheOrder) {
    Board b(240, 160);
    b.Group({{0, 0}, {1, 0}, {2, 0}}, 100, 100);
    b.Order({{0, 1}, {0, 0}, {1, 1}, {1, 0}, {2, 1}, {2, 0}});
    b.Settle();
    b.Press(b.At(1, 0));
    const std::vector<const Piece*> expectedHeld{&b.At(2, 0), &b.At(1, 0), &b.At(0, 0)};
    const auto& held = b.Game.Surface().HeldGroup();
    EXPECT_EQ(std::vector<const Piece*>(held.begin(), held.end()), expectedHeld);
    EXPECT_EQ(b.Order(), (std::vector<Cell>{{0, 1}, {1, 1}, {2, 1}, {2, 0}, {1, 0}, {0, 0}}));
    EXPECT_TRUE(b.Host.Confined);
    b.Game.MouseUp(b.Game.Surface().LastMouseX(), b.Game.Surface().LastMouseY());
    EXPECT_FALSE(b.Host.Confined);
    EXPECT_EQ(b.Game.Surface().GrabbedPiece(), nullptr);
    EXPECT_TRUE(b.Game.Surface().HeldGroup().empty());

    b.Press(b.At(0, 0));
    EXPECT_EQ(b.Order(), (std::vector<Cell>{{0, 1}, {1, 1}, {2, 1}, {0, 0}, {1, 0}, {2, 0}}));
    b.Game.MouseUp(b.Game.Surface().LastMouseX(), b.Game.Surface().LastMouseY());
}

// The release handler does not care which button goes up; presses while holding are ignored.
TEST(PickUpTest, OtherButtonsWhileHoldingAreIgnoredAndTheReleaseDrops) {
    Board b(240, 160);
    b.Put({0, 0}, 100, 100);
    b.Settle();
    const Piece& piece = b.At(0, 0);
    b.Press(piece);
    const int x = b.Game.Surface().LastMouseX() + 30, y = b.Game.Surface().LastMouseY() + 20;
    b.Game.MouseMove(x, y);
    b.Game.MouseDown(MouseButton::Right, x, y);
    b.Game.MouseDown(MouseButton::Middle, x, y);
    b.Game.MouseDown(MouseButton::Left, x, y);
    EXPECT_EQ(b.Game.Surface().GrabbedPiece(), &piece);
    EXPECT_EQ(piece.Screen, 0);
    b.Game.MouseUp(x, y);
    EXPECT_EQ(b.Game.Surface().GrabbedPiece(), nullptr);
    EXPECT_TRUE(b.Game.Surface().HeldGroup().empty());
    EXPECT_FALSE(b.Host.Confined);
    EXPECT_EQ(piece.Bounds, Rect::FromSize(130, 120, 96, 96));
    EXPECT_TRUE(SameImage(*b.Game.PlayBuffer(), b.Drawn(0)));
}

TEST(ScreenTest, RightPressSendsTheWholeGroupToTheOtherScreenUnlessTheGameIsOver) {
    Board b(240, 160);
    b.Group({{0, 0}, {1, 0}}, 100, 100);
    b.Put({2, 0}, 150, 150); // overlaps the group, stays on screen 1
    b.Order({{0, 0}, {1, 0}, {2, 0}});
    b.Settle();
    b.Host.Shown.clear();
    const Piece& right = b.At(1, 0);
    b.Game.MouseDown(MouseButton::Right, right.Bounds.Left + 48, right.Bounds.Top + 48);
    EXPECT_EQ(b.At(0, 0).Screen, 1);
    EXPECT_EQ(right.Screen, 1);
    EXPECT_EQ(b.At(2, 0).Screen, 0);
    EXPECT_EQ(b.Game.Surface().GrabbedPiece(), nullptr);
    EXPECT_TRUE(b.Game.Surface().HeldGroup().empty());
    EXPECT_FALSE(b.Host.Confined);
    EXPECT_TRUE(SameImage(*b.Game.PlayBuffer(), b.Drawn(0)));
    // The window is repaired from PlayBuffer where the group was.
    ASSERT_EQ(b.Host.Shown.size(), 1u);
    const Rect shown = b.Host.Shown[0];
    for (const Piece* p : {&b.At(0, 0), &right})
        EXPECT_EQ(Intersect(shown, p->Bounds), p->Bounds);
    for (int y = shown.Top; y < shown.Bottom; ++y)
        for (int x = shown.Left; x < shown.Right; ++x)
            ASSERT_EQ(b.Host.Screen.Pixel(x, y), b.Game.PlayBuffer()->Pixel(x, y)) << x << "," << y;
    // On the other screen the group lies at the same place, on top of that screen's pile.
    EXPECT_EQ(b.Order().back(), Cell(0, 0));
    b.Game.ShowScreen(1);
    EXPECT_TRUE(SameImage(*b.Game.PlayBuffer(), b.Drawn(1)));
    EXPECT_EQ(b.At(0, 0).Bounds, Rect::FromSize(100, 100, 96, 96));

    // Solved: every piece but one at home in one group, the last one dropped onto it.
    Board solved(240, 160);
    solved.Group({{0, 0}, {1, 0}, {2, 0}, {0, 1}, {1, 1}}, 100, 100);
    solved.Settle();
    solved.DragTo({2, 1}, 100 + 2 * solved.Step(), 100 + solved.Step());
    ASSERT_FALSE(solved.Game.PuzzleInPlay());
    ASSERT_EQ(solved.Host.Solved, 1);
    const std::vector<Cell> order = solved.Order();
    const Piece& over = solved.At(1, 0);
    solved.Game.MouseDown(MouseButton::Right, over.Bounds.Left + 48, over.Bounds.Top + 48);
    EXPECT_EQ(over.Screen, 0);
    EXPECT_EQ(solved.Order(), order);
    EXPECT_TRUE(SameImage(*solved.Game.PlayBuffer(), solved.Drawn(0)));
}

TEST(ScreenTest, SwitchingDrawsAndPicksOnlyTheCurrentScreen) {
    Board b(240, 160);
    b.Put({0, 0}, 100, 100);
    b.Put({1, 0}, 130, 120); // later in the list, on screen 2, over (0,0)
    b.Order({{0, 0}, {1, 0}});
    b.SetScreen({1, 0}, 1);
    b.SetScreen({2, 1}, 1);
    b.Settle();
    const Image32 first = b.Drawn(0);
    const std::vector<Rect> before = [&] {
        std::vector<Rect> boxes;
        for (const auto& p : *b.Game.Pieces())
            boxes.push_back(p->Bounds);
        return boxes;
    }();
    EXPECT_TRUE(SameImage(*b.Game.PlayBuffer(), first));

    int invalidations = b.Host.Invalidations;
    b.Game.ShowScreen(1);
    EXPECT_EQ(b.Game.CurrentScreen(), 1);
    EXPECT_TRUE(SameImage(*b.Game.PlayBuffer(), b.Drawn(1)));
    EXPECT_FALSE(SameImage(*b.Game.PlayBuffer(), first));
    EXPECT_GT(b.Host.Invalidations, invalidations);
    // A piece of screen 1 is not picked while screen 2 is shown.
    const Piece& hidden = b.At(0, 1);
    b.Game.MouseDown(MouseButton::Left, hidden.Bounds.Left + 48, hidden.Bounds.Top + 48);
    EXPECT_EQ(b.Game.Surface().GrabbedPiece(), nullptr);

    invalidations = b.Host.Invalidations;
    b.Game.ShowScreen(0);
    EXPECT_TRUE(SameImage(*b.Game.PlayBuffer(), first));
    EXPECT_GT(b.Host.Invalidations, invalidations);
    std::vector<Rect> after;
    for (const auto& p : *b.Game.Pieces())
        after.push_back(p->Bounds);
    EXPECT_EQ(after, before);
    // Where the piece of screen 2 covers (0,0), the press goes through to (0,0).
    b.Game.MouseDown(MouseButton::Left, 150, 150);
    EXPECT_EQ(b.Game.Surface().GrabbedPiece(), &b.At(0, 0));
    b.Game.MouseUp(150, 150);
}

// ---------------------------------------------------------------------------------------------
// Dropping at the edges of the play area

// A pair joined in a row is dragged by a point near a corner of its left piece's body, so that the
// grabbed point stays inside the play area (999 x 700; the cursor is confined to 1..997 x 1..698)
// while the box may hang out of it. At least half of the grabbed piece's box stays inside after the
// drop: 48 of its 96 pixels across a side, and in a corner half its area (68 x 68 pixels).
TEST(ReachTest, ADropKeepsHalfOfTheGrabbedPiecesBoxInside) {
    struct Case {
        const char* Name;
        int GrabX, GrabY; // where in the box the piece is grabbed
        int ToX, ToY;     // where the mouse lets go
        int Left, Top;    // the box after the drop
    };
    const Case cases[] = {
        {"bottom", 20, 20, 320, 698, 300, 652},
        {"top", 20, 76, 320, 1, 300, -48},
        {"left", 76, 20, 1, 320, -48, 300},
        {"right", 20, 20, 997, 320, 951, 300},
        {"bottom right corner", 20, 20, 997, 698, 931, 632},
        {"top left corner", 76, 76, 1, 1, -28, -28},
        {"bottom, exactly half inside", 20, 20, 320, 672, 300, 652},
        {"bottom, one pixel short of half", 20, 20, 320, 673, 300, 652},
        {"inside", 20, 20, 500, 400, 480, 380},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Board b(240, 160);
        b.Group({{0, 0}, {1, 0}}, 300, 300);
        b.Settle();
        const Piece& grabbed = b.At(0, 0);
        const Piece& other = b.At(1, 0);
        ASSERT_TRUE(grabbed.HitTest(300 + c.GrabX, 300 + c.GrabY));
        b.Game.MouseDown(MouseButton::Left, 300 + c.GrabX, 300 + c.GrabY);
        ASSERT_EQ(b.Game.Surface().GrabbedPiece(), &grabbed);
        EXPECT_EQ(b.Host.Confinement, (Rect{1, 1, 997, 698})); // the grabbed point's bounds as before
        b.Game.MouseMove(c.ToX, c.ToY);
        b.Game.MouseUp(c.ToX, c.ToY);
        EXPECT_EQ(grabbed.Bounds, Rect::FromSize(c.Left, c.Top, 96, 96));
        EXPECT_EQ(other.Bounds, grabbed.Bounds.Translated(b.Step(), 0)); // the group moves as one
        EXPECT_TRUE(SameImage(*b.Game.PlayBuffer(), b.Drawn(0)));
        // The window shows the group where it now lies.
        const Rect box = Intersect(grabbed.Bounds, b.Game.PlayBuffer()->Bounds());
        for (int y = box.Top; y < box.Bottom; ++y)
            for (int x = box.Left; x < box.Right; ++x)
                ASSERT_EQ(b.Host.Screen.Pixel(x, y), b.Game.PlayBuffer()->Pixel(x, y)) << x << "," << y;
    }
}

// A snap may move the held group by up to the snap tolerance after it was brought in; if that takes
// the grabbed piece out again, the joined group comes in as a whole.
TEST(ReachTest, AJoinNearTheEdgeStillLeavesHalfInside) {
    Board b(160, 160);
    // (0,1) lies with its box half inside at the bottom; (0,0) joins onto it from above.
    b.Put({0, 1}, 300, 700 - 48 + 4);
    b.Put({0, 0}, 100, 100);
    b.Settle();
    const Piece& upper = b.At(0, 0);
    const Piece& lower = b.At(0, 1);
    b.DragTo(upper, 300 + 3, 700 - 48 + 4 - b.Step() + 3);
    ASSERT_EQ(upper.Group, lower.Group);
    EXPECT_EQ(lower.Bounds.Left - upper.Bounds.Left, 0);
    EXPECT_EQ(lower.Bounds.Top - upper.Bounds.Top, b.Step());
    EXPECT_GE(700 - upper.Bounds.Top, 48);
    EXPECT_TRUE(SameImage(*b.Game.PlayBuffer(), b.Drawn(0)));
}

// ---------------------------------------------------------------------------------------------
// Showing the edge pieces only

// A 4 x 4 puzzle laid out apart: its inner pieces (1,1), (2,1), (1,2), (2,2); (1,1) and (2,1)
// are joined, and (1,2) is joined to the edge piece (0,2).
struct FilterScene : Board {
    FilterScene() : Board(320, 320) {
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c)
                Put({c, r}, 10 + 130 * c, 10 + 130 * r);
        Group({{1, 1}, {2, 1}}, 140, 140);
        Group({{0, 2}, {1, 2}}, 10, 270);
        Put({2, 2}, 560, 420);
        Settle();
    }
    bool Hidden(const Piece& p) const {
        const Cell c{p.Column, p.Row};
        return c == Cell(1, 1) || c == Cell(2, 1) || c == Cell(2, 2);
    }
    // Background, then every shown piece in list order.
    Image32 DrawnEdgesOnly() const {
        Image32 image(Game.Surface().BackgroundBuffer()->Width(),
                      Game.Surface().BackgroundBuffer()->Height());
        Fill(image, image.Bounds(), Game.BackgroundColor());
        for (const auto& p : *Game.Pieces())
            if (!Hidden(*p)) p->Draw(image, *Game.Picture());
        return image;
    }
    std::vector<SavedPiece> Records() const { return Game.Capture().Pieces; }
};

TEST(EdgeFilterTest, HiddenGroupsCannotBePickedOrJoinedAndComeBackUnchanged) {
    FilterScene s;
    ASSERT_EQ(s.Game.Columns(), 4);
    ASSERT_EQ(s.Game.Rows(), 4);
    const std::vector<SavedPiece> before = s.Records();

    s.Host.Changes.clear();
    s.Game.ShowEdgePiecesOnly(true);
    EXPECT_TRUE(s.Game.EdgePiecesOnly());
    EXPECT_EQ(s.Host.Changes, std::vector<Change>{Change::Filter});
    EXPECT_TRUE(SameImage(*s.Game.PlayBuffer(), s.DrawnEdgesOnly()));
    // The filter is no part of the game as a saved game keeps it.
    EXPECT_EQ(s.Records(), before);

    // Neither button picks a hidden piece; the background is hit instead.
    const Piece& inner = s.At(2, 2);
    const int ix = inner.Bounds.Left + 48, iy = inner.Bounds.Top + 48;
    ASSERT_TRUE(inner.HitTest(ix, iy));
    s.Game.MouseDown(MouseButton::Left, ix, iy);
    EXPECT_EQ(s.Game.Surface().GrabbedPiece(), nullptr);
    s.Game.MouseUp(ix, iy);
    s.Game.MouseDown(MouseButton::Right, ix, iy);
    EXPECT_EQ(inner.Screen, 0);
    // An edge piece put exactly where it belongs above a hidden piece does not join it.
    const Piece& top = s.At(2, 0);
    const Piece& below = s.At(2, 1);
    s.DragTo(top, below.Bounds.Left, below.Bounds.Top - s.Step());
    EXPECT_NE(top.Group, below.Group);
    // The grid commands move the shown free pieces only.
    s.Game.ArrangeInGrid();
    s.Game.ArrangeEdgesFirst();
    s.Game.ScatterPieces();
    EXPECT_TRUE(SameImage(*s.Game.PlayBuffer(), s.DrawnEdgesOnly()));

    s.Host.Changes.clear();
    s.Game.ShowEdgePiecesOnly(false);
    EXPECT_EQ(s.Host.Changes, std::vector<Change>{Change::Filter});
    EXPECT_TRUE(SameImage(*s.Game.PlayBuffer(), s.Drawn(0)));
    // The hidden pieces kept their places, groups and screens.
    const std::vector<SavedPiece> after = s.Records();
    int compared = 0;
    for (const SavedPiece& b : before) {
        const Piece& p = s.At(b.Column, b.Row);
        if (!s.Hidden(p)) continue;
        const auto same = std::find_if(after.begin(), after.end(), [&](const SavedPiece& a) {
            return a.Column == b.Column && a.Row == b.Row;
        });
        ASSERT_NE(same, after.end());
        EXPECT_TRUE(*same == b) << b.Column << "," << b.Row;
        ++compared;
    }
    EXPECT_EQ(compared, 3);
    // Shown again, the hidden piece is picked where it lay.
    s.Game.MouseDown(MouseButton::Left, ix, iy);
    EXPECT_EQ(s.Game.Surface().GrabbedPiece(), &inner);
    s.Game.MouseUp(ix, iy);

    // A new game shows every piece.
    s.Game.ShowEdgePiecesOnly(true);
    s.Host.Changes.clear();
    ASSERT_TRUE(s.Game.StartGame(std::nullopt));
    EXPECT_FALSE(s.Game.EdgePiecesOnly());
    EXPECT_EQ(std::count(s.Host.Changes.begin(), s.Host.Changes.end(), Change::Filter), 1);
    EXPECT_TRUE(SameImage(*s.Game.PlayBuffer(), s.Drawn(0)));
}

// ---------------------------------------------------------------------------------------------
// Completion

TEST(CompletionTest, APieceOnTheOtherScreenKeepsThePuzzleUnsolved) {
    Board b(160, 160);
    b.Group({{0, 0}, {1, 0}, {0, 1}}, 100, 100);
    b.Put({1, 1}, 180, 180); // in place, but on screen 2
    b.SetScreen({1, 1}, 1);
    b.Settle();
    b.Host.Messages.clear();
    b.DragTo({0, 0}, 102, 101);
    EXPECT_TRUE(b.Game.PuzzleInPlay());
    EXPECT_TRUE(b.Host.Messages.empty());
    EXPECT_EQ(b.Groups().size(), 2u);

    // Bring it back and put it in place: now the puzzle is solved.
    b.Game.ShowScreen(1);
    const Piece& last = b.At(1, 1);
    b.Game.MouseDown(MouseButton::Right, last.Bounds.Left + 48, last.Bounds.Top + 48);
    EXPECT_EQ(last.Screen, 0);
    b.Game.ShowScreen(0);
    b.DragTo(last, 184, 179);
    EXPECT_EQ(last.Bounds.Left, 182);
    EXPECT_EQ(last.Bounds.Top, 181);
    EXPECT_FALSE(b.Game.PuzzleInPlay());
    EXPECT_EQ(b.Host.Solved, 1);
}

TEST(CompletionTest, ReportsTheSolvedPuzzleOnceInEachProgram) {
    for (bool player : {false, true}) {
        SCOPED_TRACE(player);
        Board b(160, 160, player ? GameVariant::Player() : GameVariant::Main());
        b.Group({{0, 0}, {1, 0}, {0, 1}}, 100, 100);
        b.Settle();
        b.Host.Messages.clear();
        b.DragTo({1, 1}, 178, 183);
        EXPECT_FALSE(b.Game.PuzzleInPlay());
        EXPECT_FALSE(b.Game.Clock().IsTicking());
        // The clock stops before the window hears of it, and the game itself shows nothing.
        EXPECT_EQ(b.Host.Solved, 1);
        EXPECT_TRUE(b.Host.Messages.empty());
        ExpectHomeOffsets(b);
        // Later drops of the solved puzzle, whose pieces all form one group, never congratulate again.
        b.DragTo({0, 0}, 300, 200);
        b.DragTo({1, 1}, 20, 30);
        EXPECT_FALSE(b.Game.PuzzleInPlay());
        EXPECT_EQ(b.Host.Solved, 1);
    }
}

TEST(PlayerTest, RightButtonIsIgnored) {
    Board b(240, 160, GameVariant::Player());
    b.Put({0, 0}, 100, 100);
    b.Settle();
    const std::vector<Cell> order = b.Order();
    const Image32 before = *b.Game.PlayBuffer();
    b.Host.Shown.clear();
    b.Game.MouseDown(MouseButton::Right, 148, 148);
    EXPECT_EQ(b.At(0, 0).Screen, 0);
    EXPECT_EQ(b.Order(), order);
    EXPECT_TRUE(SameImage(*b.Game.PlayBuffer(), before));
    EXPECT_TRUE(b.Host.Shown.empty());
    // The left button still works while the right press left nothing behind.
    b.Game.MouseDown(MouseButton::Left, 148, 148);
    EXPECT_EQ(b.Game.Surface().GrabbedPiece(), &b.At(0, 0));
    b.Game.MouseUp(148, 148);
}

// ---------------------------------------------------------------------------------------------
// Pixels of dragging and dropping

// Four pieces joined as a 2 x 2 block; the other two lie where the block passes over them.
struct DragScene : Board {
    DragScene() : Board(240, 160) {
        Group({{0, 0}, {1, 0}, {0, 1}, {1, 1}}, 100, 100);
        Put({2, 0}, 150, 130);
        Put({2, 1}, 420, 300);
        Order({{2, 0}}); // (2,0) on top of the block until it is picked up
        Settle();
    }
};

// Each frame of a drag is checked against the frame composed the slow way: the repaint rectangle
// copied from PlayBuffer into BackgroundBuffer, every held piece's shadow, then every held piece,
// and the rectangle copied to the window.
// A joined group lies at its home offsets; the second pass moves one piece 3 pixels off them, as no
// join would leave it, so the group's pixels no longer all come from one place in the picture.
TEST(DragPixelsTest, FramesMatchTheStepByStepComposition) {
    for (bool offHome : {false, true}) {
        SCOPED_TRACE(offHome ? "one piece off its home offset" : "at home offsets");
        DragScene s;
        if (offHome) {
            s.Put({1, 1}, s.At(1, 1).Bounds.Left + 3, s.At(1, 1).Bounds.Top - 2);
            s.Settle();
        }
        Game& g = s.Game;
        Image32 background = *g.Surface().BackgroundBuffer();
        Image32 window(g.PlayBuffer()->Width(), g.PlayBuffer()->Height());
        s.Host.Screen = Image32();

        const Piece& grabbed = s.At(0, 0);
        std::vector<std::pair<const Piece*, Rect>> start;
        for (Cell c : {Cell(0, 0), Cell(1, 0), Cell(0, 1), Cell(1, 1)})
            start.push_back({&s.At(c), s.At(c).Bounds});
        const int px = 120, py = 170; // inside (0,0), outside the box of the (2,0) on top of it
        ASSERT_TRUE(grabbed.HitTest(px, py));
        g.MouseDown(MouseButton::Left, px, py);
        ASSERT_EQ(g.Surface().GrabbedPiece(), &grabbed);
        ASSERT_EQ(g.Surface().HeldGroup().size(), 4u);
        // PlayBuffer now shows everything but the held group.
        EXPECT_TRUE(SameImage(*g.PlayBuffer(), s.Drawn(0, grabbed.Group)));

        Rect extent = start.front().second; // contains the press point
        for (auto [piece, box] : start)
            extent = {std::min(extent.Left, box.Left), std::min(extent.Top, box.Top),
                      std::max(extent.Right, box.Right), std::max(extent.Bottom, box.Bottom)};
        const int dw = extent.Width(), dh = extent.Height();
        auto frame = [&](const Rect& area) {
            CopyRect(background, *g.PlayBuffer(), area);
            for (Piece* h : g.Surface().HeldGroup())
                h->DrawShadow(background);
            for (Piece* h : g.Surface().HeldGroup())
                h->Draw(background, *g.Picture());
            CopyRect(window, background, area);
        };
        // The first frame reaches the window; BackgroundBuffer, where the drag steps compose, may
        // not hold it.
        const Image32 untouched = background;
        frame(Rect::FromSize(extent.Left, extent.Top, dw + 2, dh + 2));
        EXPECT_TRUE(SameImage(*g.Surface().BackgroundBuffer(), background) ||
                    SameImage(*g.Surface().BackgroundBuffer(), untouched));
        EXPECT_TRUE(SameImage(s.Host.Screen, window));

        // Small and large steps, the group partly past the left and top edges, then past the right
        // and bottom edges, then back inside.
        const std::pair<int, int> path[] = {{123, 172}, {120, 172}, {300, 140}, {12, 25},  {3, 2},
                                            {990, 690}, {996, 697}, {700, 400}, {701, 399}};
        int lastX = px, lastY = py;
        for (auto [x, y] : path) {
            SCOPED_TRACE(std::to_string(x) + "," + std::to_string(y));
            g.MouseMove(x, y);
            for (auto [piece, box] : start)
                ASSERT_EQ(piece->Bounds, box.Translated(x - px, y - py));
            frame(Rect::FromSize(std::min(x, lastX) - dw - 2, std::min(y, lastY) - dh - 2,
                                 std::abs(x - lastX) + 2 * dw + 4, std::abs(y - lastY) + 2 * dh + 4));
            ASSERT_TRUE(SameImage(*g.Surface().BackgroundBuffer(), background));
            ASSERT_TRUE(SameImage(s.Host.Screen, window));
            lastX = x;
            lastY = y;
        }
        EXPECT_TRUE(SameImage(*g.PlayBuffer(), s.Drawn(0, grabbed.Group))); // untouched while dragging
        g.MouseUp(lastX, lastY);
    }
}

// A view with a screen of its own (the web page's canvas) has the drag frames composed straight
// into it, and only where they differ from what it shows already: after every step it shows what
// a plain view shows, at both scales, for a first press, a drag over the edges, a drop that joins
// nothing and a press of the same group again (which takes the sprite kept at the drop).
TEST(DragPixelsTest, ADirectScreenShowsTheSameFramesAsAPlainView) {
    for (int scale : {1, 2}) {
        SCOPED_TRACE(scale);
        Board plain(560, 400, GameVariant::Main(), scale), direct(560, 400, GameVariant::Main(), scale);
        for (Board* b : {&plain, &direct}) {
            b->Group({{0, 0}, {1, 0}, {0, 1}, {1, 1}}, 100, 150);
            b->Put({4, 4}, 130, 170);
            b->Order({{4, 4}, {0, 0}, {1, 0}, {0, 1}, {1, 1}, {3, 4}});
            b->Put({3, 4}, 160, 100);
            b->Settle();
            // Both views show the whole play area to begin with.
            b->Host.Screen = *b->Game.PlayBuffer();
        }
        direct.Host.Direct = *direct.Game.PlayBuffer();
        const auto same = [&] { return SameImage(direct.Host.Screen, plain.Host.Screen); };
        const std::pair<int, int> steps[] = {{150, 200}, {153, 198}, {20, 15},
                                             {3, 2},     {990, 690}, {400, 300}};
        for (Board* b : {&plain, &direct})
            b->Game.MouseDown(MouseButton::Left, steps[0].first, steps[0].second);
        ASSERT_EQ(direct.Game.Surface().HeldGroup().size(), 4u);
        ASSERT_TRUE(same());
        for (auto [x, y] : steps) {
            SCOPED_TRACE(std::to_string(x) + "," + std::to_string(y));
            for (Board* b : {&plain, &direct})
                b->Game.MouseMove(x, y);
            ASSERT_TRUE(same());
        }
        for (Board* b : {&plain, &direct}) {
            b->Game.MouseUp(400, 300);
            b->Game.MouseDown(MouseButton::Left, 400, 300);
            b->Game.MouseMove(405, 296);
            b->Game.MouseUp(405, 296);
        }
        EXPECT_TRUE(same());
        EXPECT_GT(direct.Host.Composed, int(std::size(steps)));
        EXPECT_TRUE(SameImage(*direct.Game.PlayBuffer(), *plain.Game.PlayBuffer()));
    }
}

// An L-shaped group somewhere in the middle of the pile, with the other pieces strewn over and
// under it: the press leaves PlayBuffer as drawing everything but the group does, the frame shows
// the group and its shadow over that, and the drop leaves a full render. Several layouts.
TEST(DragPixelsTest, PressAndDropOfAGroupInsideAPileMatchARender) {
    int pressed = 0;
    for (unsigned seed = 1; seed <= 12; ++seed) {
        SCOPED_TRACE(seed);
        Board b(560, 400); // 7 x 5 pieces
        Random rng(seed);
        std::vector<Cell> shape;
        for (int r = 0; r < 5; ++r)
            shape.push_back({0, r});
        for (int c = 1; c < 5; ++c)
            shape.push_back({c, 4});
        b.Group(shape, 150, 60);
        const std::int16_t group = b.Record({0, 0}).Group;
        for (const Cell& cell : b.Order()) {
            if (b.Record(cell).Group == group) continue;
            b.Put(cell, 100 + int(rng.Next() % 450), 40 + int(rng.Next() % 420));
        }
        // Shuffled, the group's pieces scattered through the list.
        std::vector<Cell> order = b.Order();
        for (std::size_t i = order.size() - 1; i > 0; --i)
            std::swap(order[i], order[rng.Next() % (i + 1)]);
        b.Order(order);
        b.Settle();
        // A press point whose topmost piece belongs to the group.
        int px = -1, py = -1;
        for (Cell c : shape) {
            const Rect& box = b.At(c).Bounds;
            const int x = box.Left + 48, y = box.Top + 48;
            const Piece* top = nullptr;
            for (auto it = b.Game.Pieces()->rbegin(); it != b.Game.Pieces()->rend() && !top; ++it)
                if ((*it)->HitTest(x, y)) top = *it;
            if (top && top->Group == group) {
                px = x;
                py = y;
                break;
            }
        }
        if (px < 0) continue; // the whole group lies under other pieces in this layout
        ++pressed;
        b.Game.MouseDown(MouseButton::Left, px, py);
        ASSERT_NE(b.Game.Surface().GrabbedPiece(), nullptr);
        ASSERT_EQ(b.Game.Surface().GrabbedPiece()->Group, group);
        EXPECT_TRUE(SameImage(*b.Game.PlayBuffer(), b.Drawn(0, group)));
        Image32 expected = b.Drawn(0, group);
        for (Piece* h : b.Game.Surface().HeldGroup())
            h->DrawShadow(expected);
        for (Piece* h : b.Game.Surface().HeldGroup())
            h->Draw(expected, *b.Game.Picture());
        const Rect area = b.Host.Shown.back();
        EXPECT_EQ(area, Intersect(Rect::FromSize(b.Game.Surface().DragBounds().Left,
                                                 b.Game.Surface().DragBounds().Top,
                                                 b.Game.Surface().DragBounds().Width() + 2,
                                                 b.Game.Surface().DragBounds().Height() + 2),
                                  b.Game.PlayBuffer()->Bounds()));
        Image32 got(expected.Width(), expected.Height()), want(expected.Width(), expected.Height());
        CopyRect(got, b.Host.Screen, area);
        CopyRect(want, expected, area);
        EXPECT_TRUE(SameImage(got, want));
        b.Game.MouseMove(px + 37, py + 11);
        b.Game.MouseUp(px + 37, py + 11);
        const Image32 dropped = *b.Game.PlayBuffer();
        b.Settle();
        EXPECT_TRUE(SameImage(dropped, *b.Game.PlayBuffer()));
    }
    EXPECT_GE(pressed, 8); // most layouts leave part of the group on top
}

// What lies under the top piece is kept through play: a press takes it from there, a drop keeps
// what the group lands on, and tidying brings the rest up to date. Pieces are picked from a crowded
// pile and dropped at random, some of them onto their neighbours, at both scales, with the play
// area tidied never, a tile at a time or wholly between moves: every press shows the pile without
// the group, every drop a full render, and a whole tidy leaves what a full render keeps.
TEST(UnderTest, PilesPressedAndDroppedAtRandomMatchARenderHoweverTidied) {
    enum class Tidy { Never, OneTile, Whole };
    for (int scale : {1, 2})
        for (Tidy tidy : {Tidy::Never, Tidy::OneTile, Tidy::Whole}) {
            SCOPED_TRACE(testing::Message() << "scale " << scale << ", tidy " << int(tidy));
            Board b(560, 400, GameVariant::Main(), scale); // 7 x 5 pieces
            Random rng(unsigned(7 + scale * 3 + int(tidy)));
            for (const Cell& cell : b.Order())
                b.Put(cell, 100 + int(rng.Next() % 300), 40 + int(rng.Next() % 260));
            b.Settle();
            const Game& g = b.Game;
            const auto drawn = [&](std::int16_t without) {
                return scale == 1 ? b.Drawn(0, without) : b.DrawnScaled(0, without);
            };
            const auto sameUnderAsARender = [&] {
                const Image32 play = *g.PlayBuffer(), under = *g.Surface().UnderBuffer();
                b.Game.RenderPlayArea();
                return SameImage(play, *g.PlayBuffer()) && SameImage(under, *g.Surface().UnderBuffer());
            };
            int joins = 0;
            for (int move = 0; move < 40; ++move) {
                SCOPED_TRACE(move);
                // The top piece under a random point of the pile, pressed in the middle of its body.
                const Piece* top = nullptr;
                int px = 0, py = 0;
                for (int tries = 0; tries < 200 && !top; ++tries) {
                    px = 100 + int(rng.Next() % 380);
                    py = 40 + int(rng.Next() % 340);
                    for (auto it = g.Pieces()->rbegin(); it != g.Pieces()->rend() && !top; ++it)
                        if ((*it)->HitTest(px, py)) top = *it;
                }
                ASSERT_NE(top, nullptr);
                const std::int16_t group = top->Group;
                const std::size_t groups = b.Groups().size();
                b.Game.MouseDown(MouseButton::Left, px, py);
                ASSERT_NE(g.Surface().GrabbedPiece(), nullptr);
                ASSERT_EQ(g.Surface().GrabbedPiece()->Group, group);
                EXPECT_TRUE(SameImage(*g.PlayBuffer(), drawn(group)));
                // Every third move goes next to a neighbour of the grabbed piece, so that it joins.
                int tx = px + int(rng.Next() % 161) - 80, ty = py + int(rng.Next() % 161) - 80;
                const Piece& grabbed = *g.Surface().GrabbedPiece();
                if (move % 3 == 0)
                    for (const auto& p : *g.Pieces())
                        if (p->Group != group && p->Row == grabbed.Row && p->Column == grabbed.Column + 1) {
                            tx = px + (p->Bounds.Left - b.Step() - grabbed.Bounds.Left);
                            ty = py + (p->Bounds.Top - grabbed.Bounds.Top);
                        }
                tx = std::clamp(tx, 2, 990);
                ty = std::clamp(ty, 2, 690);
                b.Game.MouseMove((px + tx) / 2, (py + ty) / 2);
                b.Game.MouseMove(tx, ty);
                b.Game.MouseUp(tx, ty);
                if (b.Groups().size() < groups) ++joins;
                // Looking at PlayBuffer puts a group its drop left out of it in; every other drop is
                // left to the tidying and the next press.
                if (move % 2 == 1) {
                    EXPECT_TRUE(SameImage(*g.PlayBuffer(), drawn(0)));
                }
                if (tidy == Tidy::OneTile) {
                    b.Game.TidyPlayArea(1);
                } else if (tidy == Tidy::Whole) {
                    for (int calls = 0; b.Game.TidyPlayArea(); ++calls)
                        ASSERT_LT(calls, 1000);
                    if (move % 4 == 2) {
                        ASSERT_TRUE(sameUnderAsARender());
                    }
                }
            }
            EXPECT_GE(joins, 3);
        }
}

// A drop without a join leaves PlayBuffer as a full render would draw it, and the window, wherever
// the drag painted it, shows PlayBuffer: no shadow and no old place left behind.
TEST(DragPixelsTest, DropRepaintsAsAFullRender) {
    DragScene s;
    Game& g = s.Game;
    s.Host.Shown.clear();
    s.Host.Screen = Image32();
    g.MouseDown(MouseButton::Left, 120, 170);
    ASSERT_EQ(g.Surface().GrabbedPiece(), &s.At(0, 0));
    g.MouseMove(160, 250);
    g.MouseMove(320, 330); // the block now lies over (2,1) without touching its place
    g.MouseUp(326, 325);   // released a little off the last drag step
    EXPECT_EQ(s.At(0, 0).Bounds, Rect::FromSize(300, 260, 96, 96));
    EXPECT_EQ(s.Groups().size(), 3u);
    const Image32 dropped = *g.PlayBuffer();
    g.RenderPlayArea();
    EXPECT_TRUE(SameImage(dropped, *g.PlayBuffer()));
    Image32 window(dropped.Width(), dropped.Height());
    for (const Rect& r : s.Host.Shown)
        CopyRect(window, dropped, r);
    EXPECT_TRUE(SameImage(s.Host.Screen, window));
}

// A group just dropped may be put into PlayBuffer only later; whatever comes next (the group or
// another piece sent to the other screen, another piece picked up) finds it put down, and the play
// area and what lies under its pieces end as a render draws them.
TEST(DragPixelsTest, WhatFollowsADropFindsTheGroupPutDown) {
    struct Case {
        const char* Name;
        MouseButton Button;
        int X, Y;
    };
    for (const Case c : {Case{"the group sent away", MouseButton::Right, 330, 340},
                         Case{"another piece sent away", MouseButton::Right, 200, 180},
                         Case{"another piece picked up", MouseButton::Left, 200, 180}}) {
        SCOPED_TRACE(c.Name);
        DragScene s;
        Game& g = s.Game;
        g.MouseDown(MouseButton::Left, 120, 170);
        g.MouseMove(320, 330);
        g.MouseUp(320, 330);
        g.MouseDown(c.Button, c.X, c.Y);
        if (c.Button == MouseButton::Left) {
            ASSERT_EQ(g.Surface().GrabbedPiece(), &s.At(2, 0));
            g.MouseMove(c.X + 9, c.Y + 4);
            g.MouseUp(c.X + 9, c.Y + 4);
        } else {
            ASSERT_EQ(s.At(c.X < 300 ? Cell(2, 0) : Cell(0, 0)).Screen, 1);
        }
        EXPECT_TRUE(SameImage(*g.PlayBuffer(), s.Drawn(0)));
        for (int calls = 0; g.TidyPlayArea(); ++calls)
            ASSERT_LT(calls, 1000);
        const Image32 play = *g.PlayBuffer(), under = *g.Surface().UnderBuffer();
        g.RenderPlayArea();
        EXPECT_TRUE(SameImage(play, *g.PlayBuffer()));
        EXPECT_TRUE(SameImage(under, *g.Surface().UnderBuffer()));
    }
}

// A drop that joins erases the group where it was released and draws the joined group on top:
// PlayBuffer ends as a full render would draw it, with the piece lying under the group kept below.
TEST(DragPixelsTest, JoinRepaintsAsAFullRender) {
    DragScene s;
    Game& g = s.Game;
    s.Put({2, 0}, 500, 200);
    s.Settle();
    const int groupBefore = s.At(0, 0).Group;
    // (1,0) belongs just left of (2,0): the block's (0,0) at (340, 200); released 3 pixels off,
    // with (1,1) over (2,1).
    s.DragTo({0, 0}, 343, 197);
    EXPECT_EQ(s.At(0, 0).Bounds, Rect::FromSize(340, 200, 96, 96));
    EXPECT_EQ(s.At(2, 0).Group, groupBefore);
    EXPECT_NE(s.At(2, 1).Group, groupBefore);
    const Image32 dropped = *g.PlayBuffer();
    g.RenderPlayArea();
    EXPECT_TRUE(SameImage(dropped, *g.PlayBuffer()));
}

// ---------------------------------------------------------------------------------------------
// Drawing at device pixels

// At scale 2 the images are twice the play area each way and show the pieces drawn from their
// scale-2 outlines and the picture sampled at twice the zoom; picking, dragging, dropping and
// joining work in logical pixels as at scale 1 and leave the same layout.
TEST(ScaledPlayTest, PressDragDropAndJoinAtScaleTwoMatchAScaledRender) {
    Board one(560, 400);
    Board two(560, 400, GameVariant::Main(), 2);
    ASSERT_EQ(two.Game.Surface().Scale(), 2);
    ASSERT_NE(two.Game.ScaledPicture(), nullptr);
    EXPECT_EQ(two.Game.ScaledPicture()->Width(), 2 * two.Game.Picture()->Width());
    EXPECT_EQ(two.Game.PlayBuffer()->Width(), 2 * 1000);
    EXPECT_EQ(two.Game.PlayBuffer()->Height(), 2 * 700);
    EXPECT_EQ(one.Game.Surface().Scale(), 1);
    EXPECT_EQ(one.Game.ScaledPicture(), nullptr);
    EXPECT_EQ(one.Game.Columns(), two.Game.Columns());
    EXPECT_EQ(one.Game.Rows(), two.Game.Rows());
    EXPECT_TRUE(SameImage(*two.Game.PlayBuffer(), two.DrawnScaled(0)));

    for (Board* b : {&one, &two}) {
        const int s = b->Game.Surface().Scale();
        SCOPED_TRACE(s);
        b->Put({2, 0}, 500, 200);
        b->Group({{0, 0}, {1, 0}, {0, 1}, {1, 1}}, 100, 150);
        b->Settle();
        // The press: the group leaves PlayBuffer and the first frame shows it with its shadow.
        b->Game.MouseDown(MouseButton::Left, 140, 190);
        ASSERT_EQ(b->Game.Surface().GrabbedPiece(), &b->At(0, 0));
        const std::int16_t group = b->At(0, 0).Group;
        const Image32 under = s == 1 ? b->Drawn(0, group) : b->DrawnScaled(0, group);
        EXPECT_TRUE(SameImage(*b->Game.PlayBuffer(), under));
        Image32 expected = under;
        for (Piece* h : b->Game.Surface().HeldGroup())
            s == 1 ? h->DrawShadow(expected) : h->DrawScaledShadow(expected);
        for (Piece* h : b->Game.Surface().HeldGroup())
            s == 1 ? h->Draw(expected, *b->Game.Picture())
                   : h->DrawScaled(expected, *b->Game.ScaledPicture());
        const Rect drag = b->Game.Surface().DragBounds();
        const Rect area = b->Host.Shown.back();
        EXPECT_EQ(area, Rect::FromSize(drag.Left * s, drag.Top * s, (drag.Width() + 2) * s,
                                       (drag.Height() + 2) * s));
        Image32 got(expected.Width(), expected.Height()), want(expected.Width(), expected.Height());
        CopyRect(got, b->Host.Screen, area);
        CopyRect(want, expected, area);
        EXPECT_TRUE(SameImage(got, want));
        // A drop three logical pixels off the place left of (2, 0) snaps and joins.
        b->Game.MouseMove(200, 230);
        b->Game.MouseMove(140 + 343 - 100, 190 + 197 - 150);
        b->Game.MouseUp(140 + 343 - 100, 190 + 197 - 150);
        EXPECT_EQ(b->At(0, 0).Bounds, Rect::FromSize(340, 200, 96, 96));
        EXPECT_EQ(b->At(2, 0).Group, group);
        const Image32 dropped = *b->Game.PlayBuffer();
        EXPECT_TRUE(SameImage(dropped, s == 1 ? b->Drawn(0) : b->DrawnScaled(0)));
    }
    // The same layout and groups at both scales (the two boards' picture files lie in different places).
    EXPECT_TRUE(one.Game.Capture().Pieces == two.Game.Capture().Pieces);
}

// A game saved at one scale restores at the other with the same layout, drawn at the scale it is
// restored at; moving a running game to a screen of another ratio draws it again at that scale.
TEST(ScaledPlayTest, GamesCrossScalesBothWays) {
    struct Case {
        int From, To;
    };
    for (const Case c : {Case{2, 1}, Case{1, 2}, Case{1, 3}}) {
        SCOPED_TRACE(std::to_string(c.From) + " to " + std::to_string(c.To));
        Board from(480, 400, GameVariant::Main(), c.From);
        from.Put({1, 1}, 300, 100);
        from.Group({{0, 0}, {1, 0}}, 500, 300);
        from.Settle();
        const SavedGame saved = from.Game.Capture();

        Board to(480, 400, GameVariant::Main(), c.To);
        ASSERT_TRUE(to.Game.Restore(saved, "saved"));
        EXPECT_TRUE(to.Game.Capture() == saved);
        EXPECT_EQ(to.Game.Surface().Scale(), c.To);
        EXPECT_TRUE(SameImage(*to.Game.PlayBuffer(), c.To == 1 ? to.Drawn(0) : to.DrawnScaled(0)));

        // The running game moves to the other ratio and back.
        from.Game.SetDeviceScale(c.To);
        EXPECT_EQ(from.Game.Surface().Scale(), c.To);
        EXPECT_TRUE(from.Game.Capture() == saved);
        EXPECT_TRUE(SameImage(*from.Game.PlayBuffer(), *to.Game.PlayBuffer()));
        from.Game.SetDeviceScale(c.From);
        EXPECT_TRUE(SameImage(*from.Game.PlayBuffer(), c.From == 1 ? from.Drawn(0) : from.DrawnScaled(0)));
    }
}

// ---------------------------------------------------------------------------------------------
// Long sessions against the step-by-step algorithm

// A session of presses, drags, drops, joins, groups sent to the other screen and screen switches on
// a heavily overlapping pile, checked after every step against the plain algorithm: PlayBuffer
// against a render from scratch, BackgroundBuffer and the window against frames composed by
// copying the repaint rectangle from that render and drawing every held shadow and piece over it.
// Groups are picked up again where they were dropped, picked from under other pieces, dropped
// where they snap, and dragged partly out of the play area.
class SessionCheck {
  public:
    SessionCheck(Board& board) : B(board), G(board.Game), S(board.Game.Surface().Scale()) {
        B.Host.ScreenTakesWhole = true;
        G.ShowScreen(G.CurrentScreen());
        Background = *G.Surface().BackgroundBuffer();
        Window = B.Host.Screen;
    }

    // The play area drawn from scratch, without one group (0: none).
    Image32 Render(std::int16_t without = 0) const {
        return S == 1 ? B.Drawn(G.CurrentScreen(), without) : B.DrawnScaled(G.CurrentScreen(), without);
    }
    Rect Device(const Rect& r) const { return {r.Left * S, r.Top * S, r.Right * S, r.Bottom * S}; }

    // A frame of the held group over PlayBuffer as it should be, composed into the models. The first
    // frame of a press may be shown without composing it in BackgroundBuffer, which then stays as it
    // was.
    void Frame(const Rect& logical, bool pressed = false) {
        const Rect area = Device(logical);
        const Image32 under = Render(G.Surface().GrabbedPiece()->Group);
        ASSERT_TRUE(SameImage(*G.PlayBuffer(), under)) << "PlayBuffer while holding";
        const Image32 before = Background;
        CopyRect(Background, under, area);
        for (Piece* h : G.Surface().HeldGroup())
            S == 1 ? h->DrawShadow(Background) : h->DrawScaledShadow(Background);
        for (Piece* h : G.Surface().HeldGroup())
            S == 1 ? h->Draw(Background, *G.Picture()) : h->DrawScaled(Background, *G.ScaledPicture());
        CopyRect(Window, Background, area);
        if (pressed && SameImage(*G.Surface().BackgroundBuffer(), before)) Background = before;
        ASSERT_TRUE(SameImage(*G.Surface().BackgroundBuffer(), Background)) << "BackgroundBuffer";
        ASSERT_TRUE(SameImage(B.Host.Screen, Window)) << "window while holding";
    }

    // Presses at (x, y); true when a group was picked up, which must be the one expected.
    bool Press(int x, int y) {
        const Piece* expected = nullptr;
        for (auto it = G.Pieces()->rbegin(); it != G.Pieces()->rend() && !expected; ++it)
            if ((*it)->Screen == G.CurrentScreen() && (*it)->HitTest(x, y)) expected = *it;
        G.MouseDown(MouseButton::Left, x, y);
        EXPECT_EQ(G.Surface().GrabbedPiece(), expected);
        if (!expected) return false;
        const Rect d = G.Surface().DragBounds();
        Frame(Rect::FromSize(d.Left, d.Top, d.Width() + 2, d.Height() + 2), true);
        return !::testing::Test::HasFatalFailure();
    }
    void Drag(int x, int y) {
        const int lastX = G.Surface().LastMouseX(), lastY = G.Surface().LastMouseY();
        const Rect d = G.Surface().DragBounds();
        G.MouseMove(x, y);
        Frame(Rect::FromSize(std::min(x, lastX) - d.Width() - 2, std::min(y, lastY) - d.Height() - 2,
                             std::abs(x - lastX) + 2 * d.Width() + 4,
                             std::abs(y - lastY) + 2 * d.Height() + 4));
    }
    // After a drop, a group sent away or a screen switch: all of the play area as a render draws
    // it, on the window too.
    // Without readBuffer PlayBuffer is not looked at, which would put a group left out of it by its
    // drop in: the next press then finds it as the drop left it.
    void Idle(const char* what, bool readBuffer = true) {
        ASSERT_EQ(G.Surface().GrabbedPiece(), nullptr) << what;
        const Image32 all = Render();
        if (readBuffer) {
            ASSERT_TRUE(SameImage(*G.PlayBuffer(), all)) << what << ": PlayBuffer";
        }
        ASSERT_TRUE(SameImage(B.Host.Screen, all)) << what << ": window";
        ASSERT_TRUE(SameImage(*G.Surface().BackgroundBuffer(), Background)) << what << ": BackgroundBuffer";
        Window = B.Host.Screen;
    }
    // A drop that joins nothing may compose its frame (the play area as a render draws it, without
    // the group's shadow) in BackgroundBuffer, over the drag step's repaint rectangle.
    void Release(int x, int y, bool readBuffer = true) {
        const int lastX = G.Surface().LastMouseX(), lastY = G.Surface().LastMouseY();
        const Rect d = G.Surface().DragBounds();
        const std::size_t groups = B.Groups().size();
        G.MouseUp(x, y);
        if (B.Groups().size() == groups) {
            const Image32 before = Background;
            CopyRect(Background, Render(),
                     Device(Rect::FromSize(
                         std::min(x, lastX) - d.Width() - 2, std::min(y, lastY) - d.Height() - 2,
                         std::abs(x - lastX) + 2 * d.Width() + 4, std::abs(y - lastY) + 2 * d.Height() + 4)));
            if (SameImage(*G.Surface().BackgroundBuffer(), before)) Background = before;
        }
        Idle("drop", readBuffer);
    }

    Board& B;
    Game& G;
    int S;
    Image32 Background;
    Image32 Window;
};

TEST(SessionTest, EveryStepMatchesThePlainAlgorithm) {
    struct Case {
        int Scale;
        unsigned Seed;
    };
    for (const Case c : {Case{1, 7}, Case{1, 8}, Case{2, 9}, Case{2, 10}}) {
        SCOPED_TRACE("scale " + std::to_string(c.Scale) + ", seed " + std::to_string(c.Seed));
        Board b(560, 400, GameVariant::Main(), c.Scale); // 7 x 5 pieces of 96 pixels
        Random rng(c.Seed);
        const auto upTo = [&](int n) { return int(rng.Next() % unsigned(n)); };
        // A pile: three joined groups and every other piece strewn over and under them, some of
        // them on the second screen, in shuffled order.
        b.Group({{0, 0}, {1, 0}, {0, 1}, {1, 1}}, 120, 90);
        b.Group({{3, 2}, {4, 2}, {5, 2}}, 300, 260);
        b.Group({{6, 0}, {6, 1}}, 560, 40);
        for (const Cell& cell : b.Order()) {
            const std::int16_t group = b.Record(cell).Group;
            if (group == b.Record({0, 0}).Group || group == b.Record({3, 2}).Group ||
                group == b.Record({6, 0}).Group)
                continue;
            b.Put(cell, 60 + upTo(560), 30 + upTo(420));
            if (upTo(6) == 0) b.SetScreen(cell, 1);
        }
        std::vector<Cell> order = b.Order();
        for (std::size_t i = order.size() - 1; i > 0; --i)
            std::swap(order[i], order[std::size_t(upTo(int(i) + 1))]);
        b.Order(order);
        b.Settle();
        SessionCheck check(b);
        Game& g = b.Game;
        int joins = 0, keptPresses = 0;
        for (int step = 0; step < 24 && !::testing::Test::HasFatalFailure(); ++step) {
            SCOPED_TRACE("step " + std::to_string(step));
            const int what = upTo(20);
            if (what == 0) {
                g.ShowScreen(g.CurrentScreen() == 0 ? 1 : 0);
                // A render leaves BackgroundBuffer plain background.
                Fill(check.Background, check.Background.Bounds(), g.BackgroundColor());
                check.Idle("screen switch");
                continue;
            }
            // A point on some piece of the current screen.
            std::vector<const Piece*> shown;
            for (const auto& p : *g.Pieces())
                if (p->Screen == g.CurrentScreen()) shown.push_back(p);
            if (shown.empty()) continue;
            const Piece& target = *shown[std::size_t(upTo(int(shown.size())))];
            int x = -1, y = -1;
            for (int i = 0; i < 50 && x < 0; ++i) {
                const int px = target.Bounds.Left + upTo(96), py = target.Bounds.Top + upTo(96);
                if (target.HitTest(px, py) && px >= 1 && py >= 1 && px < 997 && py < 698) {
                    x = px;
                    y = py;
                }
            }
            if (x < 0) continue;
            if (what == 1) {
                g.MouseDown(MouseButton::Right, x, y);
                check.Idle("sent to the other screen");
                continue;
            }
            if (!check.Press(x, y)) {
                g.MouseUp(x, y);
                continue;
            }
            const Piece* grabbed = g.Surface().GrabbedPiece();
            const std::size_t groupsBefore = b.Groups().size();
            if (what < 6) {
                // Dropped where it was picked up, then picked up there again.
                check.Release(x, y, step % 2 == 1);
                ASSERT_TRUE(check.Press(x, y));
                ++keptPresses;
            }
            // Where a held piece would snap to a neighbour of another group, a few pixels off.
            int toX = x + upTo(301) - 150, toY = y + upTo(301) - 150;
            if (what < 12) {
                for (const Piece* o : g.Surface().HeldGroup())
                    for (const auto& w : *g.Pieces()) {
                        if (w->Group == o->Group || w->Screen != o->Screen) continue;
                        const int dc = w->Column - o->Column, dr = w->Row - o->Row;
                        if (std::abs(dc) + std::abs(dr) != 1) continue;
                        const int left = w->Bounds.Left - dc * b.Step(), top = w->Bounds.Top - dr * b.Step();
                        toX = x + left - o->Bounds.Left + upTo(7) - 3;
                        toY = y + top - o->Bounds.Top + upTo(7) - 3;
                    }
            }
            // Confined as the window confines the mouse.
            toX = std::clamp(toX, 1, 997);
            toY = std::clamp(toY, 1, 698);
            const int steps = 1 + upTo(3);
            for (int i = 1; i <= steps && !::testing::Test::HasFatalFailure(); ++i)
                check.Drag(x + (toX - x) * i / steps, y + (toY - y) * i / steps);
            check.Release(toX, toY, step % 3 != 0);
            if (b.Groups().size() < groupsBefore) ++joins;
            (void)grabbed;
        }
        // The session did what it is meant to check.
        EXPECT_GT(joins, 0);
        EXPECT_GT(keptPresses, 0);
    }
}

// A group hanging over an edge of the play area, dropped where it was picked up and picked up there
// again, gets back what lay under it only where the play area shows it.
TEST(SessionTest, AGroupOverAnEdgePickedUpAgainWhereItWasDroppedMatchesThePlainAlgorithm) {
    struct Case {
        const char* Name;
        int Scale;
        // Where the box of the group's top-left piece goes, as steps (of the board's step) and
        // pixels from the play area's top-left.
        int StepsX, X, StepsY, Y;
    };
    for (const Case c :
         {Case{"right and bottom", 1, 0, 900, 0, 620}, Case{"left and top", 1, -1, -40, -1, -30},
          Case{"right and bottom", 2, 0, 900, 0, 620}, Case{"left and top", 2, -1, -40, -1, -30}}) {
        SCOPED_TRACE(std::string(c.Name) + ", scale " + std::to_string(c.Scale));
        Board b(560, 400, GameVariant::Main(), c.Scale);
        const int left = c.StepsX * b.Step() + c.X, top = c.StepsY * b.Step() + c.Y;
        // The box of the group's piece that lies most inside.
        const int inLeft = left - c.StepsX * b.Step(), inTop = top - c.StepsY * b.Step();
        b.Group({{0, 0}, {1, 0}, {0, 1}, {1, 1}}, left, top);
        // A piece under the group and one over a corner of it.
        b.Put({4, 4}, inLeft + 20, inTop + 30);
        b.Order({{4, 4}, {0, 0}, {1, 0}, {0, 1}, {1, 1}, {3, 4}});
        b.Put({3, 4}, inLeft + 60, inTop - 60);
        b.Settle();
        SessionCheck check(b);
        const int x = inLeft + b.Game.PieceSize() / 2, y = inTop + b.Game.PieceSize() / 2;
        ASSERT_TRUE(check.Press(x, y));
        check.Release(x, y);
        ASSERT_TRUE(check.Press(x, y));
        ASSERT_EQ(b.Game.Surface().HeldGroup().size(), 4u);
        check.Drag(x + 7, y - 5);
        check.Release(x + 7, y - 5);
        ASSERT_TRUE(check.Press(x + 7, y - 5));
        check.Release(x + 7, y - 5);
    }
}

// ---------------------------------------------------------------------------------------------
// The piece index

// Pieces are found by their place in the cut's grid, whether the places form the usual table or lie
// far apart, as a damaged saved game may have them; a place may hold two pieces or none.
TEST(PieceIndexTest, FindsPiecesByTheirPlaceInTheGrid) {
    struct Case {
        const char* Name;
        std::vector<std::pair<int, int>> Places;
    };
    const Case cases[] = {
        {"a table", {{0, 0}, {1, 0}, {2, 0}, {0, 1}, {1, 1}, {2, 1}}},
        {"a table with a place twice", {{0, 0}, {1, 0}, {1, 0}, {0, 1}}},
        {"far apart", {{0, 0}, {30000, 5}, {-3, 200}, {-32768, -32768}, {30000, 5}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        PieceList list;
        for (auto [column, row] : c.Places) {
            auto piece = std::make_unique<Piece>(10, 10, 96, 96);
            piece->Column = std::int16_t(column);
            piece->Row = std::int16_t(row);
            list.push_back(std::move(piece));
        }
        PieceIndex index;
        index.Build(list, {0, 0, 400, 300});
        std::set<std::pair<int, int>> places(c.Places.begin(), c.Places.end());
        for (auto [column, row] : places) {
            std::multiset<const Piece*> found, expected;
            const auto [first, last] = index.AtCell(column, row);
            for (const int* s = first; s != last; ++s)
                found.insert(&index.At(*s));
            for (const auto& p : list)
                if (p->Column == column && p->Row == row) expected.insert(p.get());
            EXPECT_EQ(found, expected) << column << "," << row;
        }
        for (auto [column, row] : {std::pair{1, 2}, {3, 0}, {-1, 0}, {29999, 5}, {70000, 0}, {0, -32769}}) {
            const auto [first, last] = index.AtCell(column, row);
            EXPECT_EQ(first, last) << column << "," << row;
        }
    }
}

} // namespace
} // namespace mosvik
