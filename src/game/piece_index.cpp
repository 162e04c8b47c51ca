#include "game/piece_index.h"

#include <algorithm>

namespace mosvik {

namespace {

std::uint32_t GridKey(int column, int row) {
    return (std::uint32_t(std::uint16_t(column)) << 16) | std::uint16_t(row);
}

} // namespace

void PieceIndex::Build(PieceList& list, const Rect& area) {
    Clear();
    List = &list;
    Entries.reserve(list.size());
    for (auto it = list.begin(); it != list.end(); ++it) {
        Entries.push_back({it->get(), it, NextOrder++});
        CellSide = std::max({CellSide, (*it)->Bounds.Width(), (*it)->Bounds.Height()});
    }
    Left = area.Left;
    Top = area.Top;
    // Without pieces one cell does: a cell a pixel would cost a game that has not started yet
    // hundreds of thousands of empty cells to make and to throw away at the next Build.
    if (!Entries.empty()) {
        Columns = std::max(1, (area.Width() + CellSide - 1) / CellSide);
        Rows = std::max(1, (area.Height() + CellSide - 1) / CellSide);
    }
    Cells.assign(std::size_t(Columns) * Rows, {});
    GridCells.reserve(Entries.size());
    for (Slot s = 0; s < Slot(Entries.size()); ++s) {
        const Piece& p = *Entries[std::size_t(s)].Item;
        Place(s);
        Groups[p.Group].push_back(s);
        GridCells.push_back({GridKey(p.Column, p.Row), s});
    }
    std::sort(GridCells.begin(), GridCells.end());
}

void PieceIndex::Clear() {
    List = nullptr;
    Entries.clear();
    NextOrder = 0;
    CellSide = 1;
    Columns = Rows = 1;
    Cells.clear();
    Groups.clear();
    GridCells.clear();
}

int PieceIndex::CellColumn(int x) const {
    // Rounded down for corners left of the area, then clamped to the grid.
    const int offset = x - Left;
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
    static const std::vector<Slot> none;
    const auto it = Groups.find(group);
    return it == Groups.end() ? none : it->second;
}

std::pair<const PieceIndex::Slot*, const PieceIndex::Slot*> PieceIndex::AtCell(int column, int row) const {
    if (column != std::int16_t(column) || row != std::int16_t(row)) return {nullptr, nullptr};
    const std::uint32_t key = GridKey(column, row);
    auto first =
        std::lower_bound(GridCells.begin(), GridCells.end(), std::pair<std::uint32_t, Slot>(key, -1));
    auto last = first;
    while (last != GridCells.end() && last->first == key)
        ++last;
    if (first == last) return {nullptr, nullptr};
    return {&first->second, &first->second + (last - first)};
}

void PieceIndex::MoveToEnd(Slot s) {
    Entry& e = Entries[std::size_t(s)];
    List->splice(List->end(), *List, e.At);
    e.Order = NextOrder++;
}

void PieceIndex::Lift(Slot s) {
    Entry& e = Entries[std::size_t(s)];
    if (e.Cell < 0) return;
    std::vector<Slot>& cell = Cells[std::size_t(e.Cell)];
    const Slot moved = cell.back();
    cell[std::size_t(e.InCell)] = moved;
    Entries[std::size_t(moved)].InCell = e.InCell;
    cell.pop_back();
    e.Cell = -1;
}

void PieceIndex::Place(Slot s) {
    Entry& e = Entries[std::size_t(s)];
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
