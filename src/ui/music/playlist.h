#pragma once

#include <string>
#include <vector>

namespace mosvik {

// The music playlist: full paths of MIDI files in playing order (duplicates allowed) and the
// selected entry, which is the current track, the one playing or last started. The edits are the
// buttons of the "Set Music" dialog and take effect at once.
class Playlist {
  public:
    static constexpr int None = -1;

    const std::vector<std::string>& Items() const { return Entries; }
    int Count() const { return int(Entries.size()); }
    bool Empty() const { return Entries.empty(); }
    // Returns the selected index, or None.
    int Selected() const { return Current; }

    // Replaces every entry and selects none.
    void Assign(std::vector<std::string> items);
    // Selects index, or nothing when it is outside the list.
    void Select(int index);
    // Appends files in the given order; the selection stays.
    void Append(const std::vector<std::string>& files);
    // Swaps the selected entry with the one above and keeps it selected; nothing on the first entry.
    void MoveUp();
    // Swaps the selected entry with the one below and keeps it selected; nothing on the last entry.
    void MoveDown();
    // Deletes the selected entry and selects the one before it (none after the first), so the track
    // chosen after the current one ends is the one that followed the removed entry.
    void Remove();
    // Empties the list.
    void Clear();
    // Returns the entry to play after the current track: the one after the selection, wrapping to
    // the first, and the first when nothing is selected. The list must not be empty.
    int NextIndex() const;

  private:
    std::vector<std::string> Entries;
    int Current = None;
};

} // namespace mosvik
