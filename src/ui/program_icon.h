#pragma once

#include <QIcon>

namespace mosvik {

// Returns the program's icon, a jigsaw piece with a landscape, at the sizes the desktop files ship.
QIcon ProgramIcon();

} // namespace mosvik
