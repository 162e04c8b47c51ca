#pragma once

#include <cstdint>
#include <string_view>

#include "game/message_text.h"

namespace mosvik {

enum class Icon { Error, Information, Question };
enum class Buttons { Ok, YesNo, YesNoCancel };
enum class Answer { Ok, Yes, No, Cancel };

// The notice of a picture too large for the play area at the zoom asked for.
inline constexpr std::string_view ZoomOutNotice =
    QT_TRANSLATE_NOOP("mosvik::Messages", "The image will be zoomed out because it is too large.");

// What changed in a game, for the windows that show it.
enum class Change {
    // Picture and ThumbnailPicture were replaced or dropped; the old ones are gone already.
    Picture,
    // A new game was cut or a saved game restored, and its clock runs.
    GameStarted,
    // Pieces, grid, file names, or the game ended (solved, failed, discarded).
    GameState,
    // Pieces were moved, joined or sent to the other screen (how many free pieces a screen holds may
    // have changed); while a puzzle is in play (Game::PuzzleInPlay), it has changes not saved.
    Pieces,
    // CurrentScreen.
    Screen,
    // Level, ZoomPercent, Placement or BackgroundColor.
    Options,
    // The seconds the clock shows.
    Clock,
    // Whether only the edge pieces are shown (EdgePiecesOnly).
    Filter,
    // A right click sent a group to the other screen; LastSentGroup says how many pieces and where.
    GroupSent,
};

// What the game asks of its window: boxes, the progress window, ticks and change reports. The play
// area is reached through the PlayAreaView of the game's surface instead. The window implements it;
// tests replace it with a script.
class Host {
  public:
    virtual ~Host() = default;
    // Shows a modal box captioned "Mosvik" and returns the button chosen. text is UTF-8.
    virtual Answer Ask(std::string_view text, Icon icon, Buttons buttons) = 0;
    // Shows the progress window with a bar from 0 to maximum; the bar only moves through ProgressSet.
    virtual void ProgressBegin(int maximum) = 0;
    virtual void ProgressSet(int position) = 0;
    virtual void ProgressEnd() = 0;
    // Returns milliseconds of a steady clock; wraps around at 2^32.
    virtual std::uint32_t TickCount() = 0;
    // Tells the windows that show the game what changed; called after the change is made.
    virtual void GameChanged(Change what) = 0;
    // The puzzle is solved and the clock stopped: congratulate, record a best time. Runs once per game.
    virtual void PuzzleSolved() = 0;
    // The picture just read does not fit the play area and is zoomed out: shows ZoomOutNotice as an
    // information box. A window may offer not to show it again and then skip it.
    virtual void TellZoomOut() { Ask(Translate(ZoomOutNotice.data()), Icon::Information, Buttons::Ok); }
};

} // namespace mosvik
