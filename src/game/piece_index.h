#pragma once

#include <cstdint>
#include <unordered_map>
#include <utility>
#include <vector>

#include "game/play_surface.h"

namespace mosvik {

// Where the pieces of one piece list lie, which group each belongs to and in what order they are
// drawn, so that the play surface can find the pieces under a point or a rectangle, a group's
// pieces and a piece's grid neighbours without walking the whole list. A piece is named by its
// slot, fixed from Build to the next Build.
//
// The index holds what the list held at Build plus the changes made through it: a piece moved
// without the index must be lifted before the move and placed after it, and the list must not be
// reordered except through MoveToEnd. Placed pieces are found by Meeting and Topmost; lifted ones
// (a held group) only through their slots, their group and their cell.
class PieceIndex {
  public:
    using Slot = int;

    // Indexes every piece of list, all placed, in list order; area is where the pieces mostly lie
    // (the play area), though any place is allowed.
    void Build(PieceList& list, const Rect& area);
    void Clear();
    // True when the index was built from list and still has as many pieces as list.
    bool Covers(const PieceList* list) const {
        return list && List == list && Entries.size() == list->size();
    }

    // How many pieces there are: the slots are 0 to Size() - 1.
    int Size() const { return int(Entries.size()); }
    Piece& At(Slot s) const { return *Entries[std::size_t(s)].Item; }
    // Rises with the place in the list: a piece drawn later has a larger order.
    std::uint64_t Order(Slot s) const { return Entries[std::size_t(s)].Order; }
    // The placed piece latest in the list whose box contains (x, y) and for which accept(piece)
    // holds; -1 when there is none.
    template <class Accept> Slot Topmost(int x, int y, Accept accept) const {
        Slot best = -1;
        ForEachCell({x, y, x + 1, y + 1}, [&](const std::vector<Slot>& cell) {
            for (Slot s : cell) {
                const Entry& e = Entries[std::size_t(s)];
                if ((best < 0 || e.Order > Entries[std::size_t(best)].Order) &&
                    e.Item->Bounds.Contains(x, y) && accept(*e.Item))
                    best = s;
            }
        });
        return best;
    }
    // Appends the placed pieces whose boxes meet area to out, in no particular order.
    void Meeting(const Rect& area, std::vector<Slot>& out) const;
    // The pieces of a group, placed or lifted, in no particular order.
    const std::vector<Slot>& Members(std::int16_t group) const;
    // The pieces cut at (column, row): normally one.
    std::pair<const Slot*, const Slot*> AtCell(int column, int row) const;

    // Takes the piece out of its place in the list and appends it at the end.
    void MoveToEnd(Slot s);
    // Takes the piece off the play area, for a move or while it is held.
    void Lift(Slot s);
    // Puts a lifted piece back where its box now lies.
    void Place(Slot s);
    bool Placed(Slot s) const { return Entries[std::size_t(s)].Cell >= 0; }
    // Gives every piece of group from the number to, as a join does.
    void Merge(std::int16_t from, std::int16_t to);

  private:
    struct Entry {
        Piece* Item;
        PieceList::iterator At;
        std::uint64_t Order;
        // The area cell holding the piece, and where in it; -1 while lifted.
        int Cell = -1;
        int InCell = 0;
    };
    PieceList* List = nullptr;
    std::vector<Entry> Entries;
    std::uint64_t NextOrder = 0;

    // The area given to Build in square cells of the largest box side: a piece belongs to the cell
    // of its box's top-left corner, a corner outside the area to the nearest cell at its border.
    int CellSide = 1;
    int Left = 0;
    int Top = 0;
    int Columns = 1;
    int Rows = 1;
    std::vector<std::vector<Slot>> Cells;

    std::unordered_map<std::int16_t, std::vector<Slot>> Groups;
    // The pieces by their place in the cut's grid: GridSlots[GridStart[i] .. GridStart[i + 1]) are
    // at place i, row by row over GridColumns x GridRows places from (GridLeft, GridTop). When the
    // places lie too far apart for that table, GridStart is empty and GridKeys holds the (column,
    // row) key of each of GridSlots, sorted.
    std::vector<int> GridStart;
    std::vector<Slot> GridSlots;
    std::vector<std::uint32_t> GridKeys;
    int GridLeft = 0;
    int GridTop = 0;
    int GridColumns = 0;
    int GridRows = 0;

    void IndexGrid();

    int CellColumn(int x) const;
    int CellRow(int y) const;
    // Calls visit(cell) for every cell that may hold a piece whose box meets area.
    template <class Visit> void ForEachCell(const Rect& area, Visit visit) const {
        if (Entries.empty() || area.IsEmpty()) return;
        const int c0 = CellColumn(area.Left - CellSide + 1), c1 = CellColumn(area.Right - 1);
        const int r0 = CellRow(area.Top - CellSide + 1), r1 = CellRow(area.Bottom - 1);
        for (int r = r0; r <= r1; ++r)
            for (int c = c0; c <= c1; ++c)
                visit(Cells[std::size_t(r) * Columns + c]);
    }
};

} // namespace mosvik
