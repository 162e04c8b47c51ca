#pragma once

namespace mosvik {

// How the two programs differ in the shared building and play-surface rules. Everything not
// described here is the same for both.
struct GameVariant {
    // Two screens: only pieces of the current screen are drawn, picked, placed and snapped, and
    // the right button sends a group to the other screen.
    bool HasScreens = true;
    // Pieces placed by scattering or the grid layout move to the front of the piece list.
    bool PlacedPiecesToFront = true;
    // The grid layout starts a new row once the next box would pass the play-area width minus one
    // piece, instead of the width itself.
    bool GridRowEndsOnePieceEarly = false;
    // Columns are dropped for a right margin within the knob window lowered by 2 pixels (the
    // player uses the same window as for rows).
    bool ColumnWindowLowered = true;
    // Width of the window area left of the play area (the toolbar panel), counted in the
    // window's client size.
    int PanelWidth = 35;
    // Level numbers 11 to 14 are read as 1 to 4.
    bool MapsLevelAliases = true;

    static GameVariant Main() { return {}; }
    static GameVariant Player() {
        return {.HasScreens = false,
                .PlacedPiecesToFront = false,
                .GridRowEndsOnePieceEarly = true,
                .ColumnWindowLowered = false,
                .PanelWidth = 0,
                .MapsLevelAliases = false};
    }
    // The web page plays as the player does, with the two screens of the main program: a phone's
    // small play area needs the room.
    static GameVariant Page() {
        GameVariant page = Player();
        page.HasScreens = true;
        return page;
    }
};

} // namespace mosvik
