#pragma once

#include <string_view>

#include "game/host.h"

class QWidget;

namespace mosvik {

// Shows a modal box captioned "Mosvik" with the icon and buttons asked for and returns the button
// chosen. text is UTF-8. Closing a Yes/No/Cancel box without a button counts as Cancel, a Yes/No
// box as No; an OK box always answers Ok.
Answer AskUser(QWidget* parent, std::string_view text, Icon icon, Buttons buttons);

// The check box of a notice the player may turn off.
inline constexpr const char* DoNotShowAgain = QT_TRANSLATE_NOOP("mosvik::Messages", "Do not show this again");

// Shows a modal information box captioned "Mosvik" with an OK button and the check box
// DoNotShowAgain, unticked. Returns true when the box was ticked as it closed. text is UTF-8.
bool TellUnlessTurnedOff(QWidget* parent, std::string_view text);

} // namespace mosvik
