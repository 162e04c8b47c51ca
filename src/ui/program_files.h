#pragma once

#include <filesystem>

namespace mosvik {

// Returns the folder of the program's own files (the player stub, the default music, the help):
// the folder of the running executable.
std::filesystem::path ProgramFolder();

// Returns the folder of the help pages.
std::filesystem::path HelpFolder();

} // namespace mosvik
