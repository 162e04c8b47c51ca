/*
 * Holds the playlist's file paths and a selected index, kept either in range or None, which each
 * edit moves along with its entry.
 */
#include "ui/music/playlist.h"

#include <utility>

namespace mosvik {

void Playlist::Assign(std::vector<std::string> items) {
    Entries = std::move(items);
    Current = None;
}

void Playlist::Select(int index) {
    Current = index >= 0 && index < Count() ? index : None;
}

void Playlist::Append(const std::vector<std::string>& files) {
    Entries.insert(Entries.end(), files.begin(), files.end());
}

void Playlist::MoveUp() {
    if (Current <= 0) return;
    std::swap(Entries[Current], Entries[Current - 1]);
    --Current;
}

void Playlist::MoveDown() {
    if (Current < 0 || Current >= Count() - 1) return;
    std::swap(Entries[Current], Entries[Current + 1]);
    ++Current;
}

void Playlist::Remove() {
    if (Current < 0) return;
    Entries.erase(Entries.begin() + Current);
    // Removing index 2 of 5 selects 1, so NextIndex gives 2, the entry that was index 3.
    --Current;
}

void Playlist::Clear() {
    Entries.clear();
    Current = None;
}

int Playlist::NextIndex() const {
    // With 3 entries and index 2 selected, this gives 0.
    return Current < 0 || Current + 1 >= Count() ? 0 : Current + 1;
}

} // namespace mosvik
