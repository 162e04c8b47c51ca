#pragma once

#include <QString>
#include <QStringList>

namespace mosvik {

// Converts a filter in the "description|patterns|description|patterns" form the game's dialogs are
// written in into Qt name filters, "description (pattern pattern)". Qt only reads space-separated
// patterns from the parentheses, so a pattern list like "(*.jpg;*.bmp)" already in the description
// is replaced by the converted one. A trailing description without patterns is dropped.
QStringList ToQtNameFilters(const QString& filter);

} // namespace mosvik
