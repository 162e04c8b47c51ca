#pragma once

#include <filesystem>

namespace mosvik {

// Returns the folder of the running executable.
std::filesystem::path ExecutableFolder();

// Chooses where the program's own files (the player stub, the default music, the help) are for an
// executable in executableFolder: that folder itself when the player stub lies beside it (the build
// tree); else executableFolder / fromBinaries when that folder exists (an installation, also one
// moved as a whole or staged under a DESTDIR); else installedFolder when it exists; else
// executableFolder. Looks at the file system only.
std::filesystem::path ChooseProgramDataFolder(const std::filesystem::path& executableFolder,
                                              const std::filesystem::path& fromBinaries,
                                              const std::filesystem::path& installedFolder);

// Returns the folder of the program's own files for the running executable: beside it in the build
// tree, the installed data folder (share/mosvik) otherwise.
std::filesystem::path ProgramDataFolder();

// Returns the folder of the help pages, inside ProgramDataFolder().
std::filesystem::path HelpFolder();

} // namespace mosvik
