/*
 * Walks the '|'-separated parts in description/patterns pairs and builds one Qt name filter from
 * each pair.
 */
#include "ui/file_filter.h"

#include <QRegularExpression>

namespace mosvik {

QStringList ToQtNameFilters(const QString& filter) {
    // Matches a final parenthesised group and the spaces around it, so "Pictures (*.jpg;*.bmp)"
    // becomes "Pictures".
    static const QRegularExpression trailingPatterns(QStringLiteral("\\s*\\([^()]*\\)\\s*$"));
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList result;
    // i + 1 < size stops before a final part that has no pattern part to pair with.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString description = parts[i];
        description.remove(trailingPatterns);
        // "*.jpg; *.bmp;" yields "*.jpg" and "*.bmp" after trimming; these are then joined with a
        // space.
        QStringList patterns = parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts);
        for (QString& p : patterns)
            p = p.trimmed();
        result << QStringLiteral("%1 (%2)").arg(description.trimmed(), patterns.join(QLatin1Char(' ')));
    }
    return result;
}

} // namespace mosvik
