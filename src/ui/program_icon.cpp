/*
 * Builds the icon from six square resource images, 16 to 256 pixels.
 */
#include "ui/program_icon.h"

namespace mosvik {

QIcon ProgramIcon() {
    QIcon icon;
    for (int size : {16, 32, 48, 64, 128, 256})
        icon.addFile(QStringLiteral(":/mosvik/icons/mosvik-%1.png").arg(size), QSize(size, size));
    return icon;
}

} // namespace mosvik
