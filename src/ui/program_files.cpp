#include "ui/program_files.h"

#include <QCoreApplication>

namespace mosvik {

std::filesystem::path ProgramFolder() {
    return std::filesystem::path(QCoreApplication::applicationDirPath().toStdU16String());
}

std::filesystem::path HelpFolder() {
    return ProgramFolder() / "help";
}

} // namespace mosvik
