/*
 * Indexes a piece list three ways. A grid of square cells over the area files each piece by its
 * top-left corner, a map gives each group's slots, and a table or sorted key list finds the pieces
 * at a grid place. Build fills all three; Lift and Place must bracket any change of a piece's
 * bounds.
 */
#include "game/piece_index.h"

#include <algorithm>

namespace mosvik {

namespace {

std::uint32_t GridKey(int column, int row) {
    // The column goes in the high half and the row in the low half, so keys sort by the 16-bit
    // column and then the row; values are truncated to 16 bits.
    return (std::uint32_t(std::uint16_t(column)) << 16) | std::uint16_t(row);
}

} // namespace

void PieceIndex::Build(PieceList& list, const Rect& area) {
    Clear();
    List = &list;
    Entries.reserve(list.size());
    // A new cut has as many groups as pieces: the table is not grown step by step.
    Groups.reserve(list.size());
    for (auto it = list.begin(); it != list.end(); ++it) {
        Entries.push_back({it->get(), it, NextOrder++});
        CellSide = std::max({CellSide, (*it)->Bounds.Width(), (*it)->Bounds.Height()});
    }
    Left = area.Left;
    Top = area.Top;
    // Without pieces one cell does: a cell a pixel would cost a game that has not started yet
    // hundreds of thousands of empty cells to make and to throw away at the next Build.
    if (!Entries.empty()) {
        // Rounded up: a 1000-pixel area with 96-pixel cells gets 11 columns.
        Columns = std::max(1, (area.Width() + CellSide - 1) / CellSide);
        Rows = std::max(1, (area.Height() + CellSide - 1) / CellSide);
    }
    Cells.assign(std::size_t(Columns) * Rows, {});
    for (Slot s = 0; s < Slot(Entries.size()); ++s) {
        Place(s);
        Groups[Entries[std::size_t(s)].Item->Group].push_back(s);
    }
    IndexGrid();
}

// A cut puts one piece at each place of its grid, so the grid's places are normally a table of
// slots read in one step; places spread far apart (a damaged saved game) fall back to a sorted list.
void PieceIndex::IndexGrid() {
    if (Entries.empty()) return;
    int c0 = Entries.front().Item->Column, c1 = c0, r0 = Entries.front().Item->Row, r1 = r0;
    for (const Entry& e : Entries) {
        c0 = std::min<int>(c0, e.Item->Column);
        c1 = std::max<int>(c1, e.Item->Column);
        r0 = std::min<int>(r0, e.Item->Row);
        r1 = std::max<int>(r1, e.Item->Row);
    }
    const long long places = (long long)(c1 - c0 + 1) * (r1 - r0 + 1);
    // Example: a 10 x 10 cut spans 100 places against a limit of 464 and gets the table; a single
    // place far off can push the span past that limit.
    if (places > 4 * (long long)Entries.size() + 64) {
        std::vector<std::pair<std::uint32_t, Slot>> keyed;
        keyed.reserve(Entries.size());
        for (Slot s = 0; s < Slot(Entries.size()); ++s) {
            const Piece& p = *Entries[std::size_t(s)].Item;
            keyed.push_back({GridKey(p.Column, p.Row), s});
        }
        std::sort(keyed.begin(), keyed.end());
        for (const auto& [key, s] : keyed) {
            GridKeys.push_back(key);
            GridSlots.push_back(s);
        }
        return;
    }
    GridLeft = c0;
    GridTop = r0;
    GridColumns = c1 - c0 + 1;
    GridRows = r1 - r0 + 1;
    GridStart.assign(std::size_t(places) + 1, 0);
    const auto placeOf = [&](const Piece& p) {
        return std::size_t(p.Row - GridTop) * std::size_t(GridColumns) + std::size_t(p.Column - GridLeft);
    };
    for (const Entry& e : Entries)
        ++GridStart[placeOf(*e.Item) + 1];
    for (std::size_t i = 1; i < GridStart.size(); ++i)
        GridStart[i] += GridStart[i - 1];
    GridSlots.resize(Entries.size());
    std::vector<int> next(GridStart.begin(), GridStart.end() - 1);
    for (Slot s = 0; s < Slot(Entries.size()); ++s)
        GridSlots[std::size_t(next[placeOf(*Entries[std::size_t(s)].Item)]++)] = s;
}

void PieceIndex::Clear() {
    List = nullptr;
    Entries.clear();
    NextOrder = 0;
    CellSide = 1;
    Columns = Rows = 1;
    Cells.clear();
    Groups.clear();
    GridKeys.clear();
    GridStart.clear();
    GridSlots.clear();
}

int PieceIndex::CellColumn(int x) const {
    // Rounded down for corners left of the area, then clamped to the grid.
    const int offset = x - Left;
    // Division rounds toward zero, so a corner left of the area is mapped to -1 explicitly. The
    // clamp then files it, like anything past the last cell, in a border cell.
    const int column = offset >= 0 ? offset / CellSide : -1;
    return std::clamp(column, 0, Columns - 1);
}

int PieceIndex::CellRow(int y) const {
    const int offset = y - Top;
    const int row = offset >= 0 ? offset / CellSide : -1;
    return std::clamp(row, 0, Rows - 1);
}

void PieceIndex::Meeting(const Rect& area, std::vector<Slot>& out) const {
    ForEachCell(area, [&](const std::vector<Slot>& cell) {
        for (Slot s : cell)
            if (!Intersect(Entries[std::size_t(s)].Item->Bounds, area).IsEmpty()) out.push_back(s);
    });
}

const std::vector<PieceIndex::Slot>& PieceIndex::Members(std::int16_t group) const {
    // An unknown group gets a static empty list, so the returned reference stays valid.
    static const std::vector<Slot> none;
    const auto it = Groups.find(group);
    return it == Groups.end() ? none : it->second;
}

std::pair<const PieceIndex::Slot*, const PieceIndex::Slot*> PieceIndex::AtCell(int column, int row) const {
    if (!GridStart.empty()) {
        const int c = column - GridLeft, r = row - GridTop;
        if (c < 0 || c >= GridColumns || r < 0 || r >= GridRows) return {nullptr, nullptr};
        const std::size_t at = std::size_t(r) * std::size_t(GridColumns) + std::size_t(c);
        return {GridSlots.data() + GridStart[at], GridSlots.data() + GridStart[at + 1]};
    }
    // Values outside int16 would be truncated by GridKey onto another place's key, so they match
    // nothing.
    if (column != std::int16_t(column) || row != std::int16_t(row)) return {nullptr, nullptr};
    const auto [first, last] = std::equal_range(GridKeys.begin(), GridKeys.end(), GridKey(column, row));
    const Slot* slots = GridSlots.data();
    return {slots + (first - GridKeys.begin()), slots + (last - GridKeys.begin())};
}

void PieceIndex::MoveToEnd(Slot s) {
    Entry& e = Entries[std::size_t(s)];
    // splice relinks the node, so the iterator kept in the entry stays valid; the cells are
    // untouched.
    List->splice(List->end(), *List, e.At);
    e.Order = NextOrder++;
}

void PieceIndex::Lift(Slot s) {
    Entry& e = Entries[std::size_t(s)];
    if (e.Cell < 0) return;
    std::vector<Slot>& cell = Cells[std::size_t(e.Cell)];
    // Swap-remove: the cell's last slot takes the lifted slot's place and its InCell follows, so
    // the order within a cell is not kept.
    const Slot moved = cell.back();
    cell[std::size_t(e.InCell)] = moved;
    Entries[std::size_t(moved)].InCell = e.InCell;
    cell.pop_back();
    e.Cell = -1;
}

void PieceIndex::Place(Slot s) {
    Entry& e = Entries[std::size_t(s)];
    // Place does nothing for a slot still filed, so a piece whose bounds change without a Lift
    // first stays under its old cell.
    if (e.Cell >= 0) return;
    const Rect& b = e.Item->Bounds;
    e.Cell = CellRow(b.Top) * Columns + CellColumn(b.Left);
    std::vector<Slot>& cell = Cells[std::size_t(e.Cell)];
    e.InCell = int(cell.size());
    cell.push_back(s);
}

void PieceIndex::Merge(std::int16_t from, std::int16_t to) {
    if (from == to) return;
    const auto it = Groups.find(from);
    if (it == Groups.end()) return;
    std::vector<Slot> moved = std::move(it->second);
    Groups.erase(it);
    for (Slot s : moved)
        Entries[std::size_t(s)].Item->Group = to;
    std::vector<Slot>& into = Groups[to];
    into.insert(into.end(), moved.begin(), moved.end());
}

} // namespace mosvik
