#pragma once

#include <QString>
#include <functional>

#include "game/message_text.h"

class QPrinter;
class QWidget;

namespace mosvik {

class Game;
class PlayAreaWidget;

// The hint shown before printing.
inline constexpr char PrintHint[] =
    QT_TRANSLATE_NOOP("mosvik::Messages", "For best results, please do:\n\n"
                                          "* Select Pieces | Arrange in grid menu\n"
                                          "* Select Level | Beginner menu\n\n"
                                          "before printing your jigsaw puzzle.");

// What a print the printing system refused or failed says.
inline constexpr char PrintFailure[] = QT_TRANSLATE_NOOP("mosvik::Messages", "Unable to print.");

// The two questions the print command asks; tests replace them with answers of their own.
struct PrintDialogs {
    // Shows text in a box captioned "Mosvik" with an information icon, OK and Cancel; true for OK.
    std::function<bool(QWidget* parent, const QString& text)> ConfirmHint;
    // Lets the player choose and set up the printer (or a file); true when the player chose to print.
    std::function<bool(QWidget* parent, QPrinter& printer)> ChoosePrinter;
};

// Returns the real dialogs: a message box and Qt's print dialog.
PrintDialogs DefaultPrintDialogs();

// Prints the current screen of game as it lies in its play-area image, on white, on one page of the
// printer the player chooses. The image is scaled by the printer's resolution over the screen's
// (shrunk further only when it would not fit the page) and put at the top left of the page's
// printable area. The background colour is white while printing and restored afterwards; area
// (may be null) shows the printing look meanwhile. Cancelling either dialog changes nothing. A
// printer that cannot be opened or fails to take the page gives PrintFailure in an error box.
// Returns true when a page was printed. Missing dialogs in dialogs mean the real ones.
bool PrintPlayArea(QWidget* parent, Game& game, PlayAreaWidget* area,
                   const PrintDialogs& dialogs = DefaultPrintDialogs());

} // namespace mosvik
