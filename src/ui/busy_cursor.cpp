/*
 * Pushes the wait cursor onto Qt's override-cursor stack on construction and pops it on
 * destruction.
 */
#include "ui/busy_cursor.h"

#include <QCursor>
#include <QGuiApplication>

namespace mosvik {

BusyCursor::BusyCursor() {
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
}

BusyCursor::~BusyCursor() {
    QGuiApplication::restoreOverrideCursor();
}

} // namespace mosvik
