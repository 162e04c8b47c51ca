#pragma once

#include <QString>
#include <optional>
#include <string>

class QWidget;

namespace mosvik {

// The filter of the open-picture dialog, in the "description|patterns" form.
QString PictureFilter();
// The filter of the saved-game dialogs, in the same form.
QString GameFilter();

// The file dialogs of the main window's game files. Each returns the path the player chose, or an
// empty string when the dialog was cancelled. Paths in are UTF-8.

// "Open": a picture to cut, starting in the folder of the current picture, else of the last one
// opened, else the user's pictures folder.
QString ChoosePictureToOpen(QWidget* parent, const std::optional<std::string>& currentPicture,
                            const std::string& lastPicture);
// "Load Game": a saved game, starting at the current game file, else in the folder of the last game
// saved or loaded, else the user's documents folder.
QString ChooseGameToLoad(QWidget* parent, const std::optional<std::string>& currentGame,
                         const std::string& lastGame);
// "Save Game": where to save the game, starting as ChooseGameToLoad does. Replacing an existing
// file is not asked about.
QString ChooseGameToSave(QWidget* parent, const std::optional<std::string>& currentGame,
                         const std::string& lastGame);

} // namespace mosvik
