/*
 * Finds the folder of the program's own files by probing the file system. ChooseProgramDataFolder
 * tries candidates in a fixed order, and ProgramDataFolder passes it the executable's folder and
 * two compiled-in paths. HelpFolder adds "help" to the result.
 */
#include "ui/program_files.h"

#include <QCoreApplication>
#include <system_error>

#include "ui/install_paths.h"

namespace mosvik {

namespace {

// The error_code overload turns a missing or unreadable folder into false instead of an exception.
bool IsDirectory(const std::filesystem::path& folder) {
    std::error_code error;
    return std::filesystem::is_directory(folder, error);
}

} // namespace

std::filesystem::path ExecutableFolder() {
    return std::filesystem::path(QCoreApplication::applicationDirPath().toStdU16String());
}

std::filesystem::path ChooseProgramDataFolder(const std::filesystem::path& executableFolder,
                                              const std::filesystem::path& fromBinaries,
                                              const std::filesystem::path& installedFolder) {
    std::error_code error;
    if (std::filesystem::is_regular_file(executableFolder / "mosvik.e32", error)) return executableFolder;
    // Relative to the executable first: `cmake --install --prefix` may choose another prefix than the
    // one compiled in.
    const std::filesystem::path besideBinaries = (executableFolder / fromBinaries).lexically_normal();
    // An empty fromBinaries would name the executable's folder itself, so it is skipped.
    if (!fromBinaries.empty() && IsDirectory(besideBinaries)) return besideBinaries;
    if (IsDirectory(installedFolder)) return installedFolder;
    // Nothing found: fall back to the executable's folder anyway.
    return executableFolder;
}

std::filesystem::path ProgramDataFolder() {
    return ChooseProgramDataFolder(ExecutableFolder(), std::filesystem::path(MOSVIK_DATA_FROM_BINARIES),
                                   std::filesystem::path(MOSVIK_INSTALLED_DATA_FOLDER));
}

std::filesystem::path HelpFolder() {
    return ProgramDataFolder() / "help";
}

} // namespace mosvik
