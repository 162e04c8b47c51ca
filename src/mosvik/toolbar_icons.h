#pragma once

#include <QIcon>

namespace mosvik {

// The pictures of the toolbar buttons, in toolbar order.
enum class ToolIcon {
    NewGame,
    OpenImage,
    LoadGame,
    SaveGame,
    BestTimes,
    Screen1,
    Screen2,
    Thumbnail,
    SetMusic,
    SetBackground,
};

// Returns the desktop theme's icon for a toolbar button, or one drawn here when the theme has none.
// The two screen buttons carry their number over the picture in either case, since the theme has no
// numbered screens.
QIcon ToolbarIcon(ToolIcon which);

// Returns the fallback picture drawn for a toolbar button, 24 x 24, whatever the theme holds.
QPixmap DrawnToolIcon(ToolIcon which);

} // namespace mosvik
