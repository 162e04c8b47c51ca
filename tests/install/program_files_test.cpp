// Where the program looks for its own files, for each way it can be laid out on disk.
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

#include "support/test_files.h"
#include "ui/program_files.h"

namespace mosvik {
namespace {

TEST(ProgramDataFolderTest, BuildTreeThenInstallationBesideTheBinariesThenTheConfiguredOne) {
    struct Case {
        const char* Name;
        std::vector<const char*> Made; // folders, and files where the name has a dot
        const char* Expected;          // relative to the test's folder
    };
    const Case cases[] = {
        {"build tree", {"prefix/bin/mosvik.e32", "prefix/share/mosvik", "configured"}, "prefix/bin"},
        {"installed", {"prefix/bin", "prefix/share/mosvik", "configured"}, "prefix/share/mosvik"},
        // A folder named like the stub is not the stub.
        {"stub folder", {"prefix/bin/mosvik.e32/x", "prefix/share/mosvik"}, "prefix/share/mosvik"},
        {"installed elsewhere", {"prefix/bin", "configured"}, "configured"},
        {"nothing anywhere", {"prefix/bin"}, "prefix/bin"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        test::TempDir dir;
        for (const char* made : c.Made) {
            const std::filesystem::path path = dir / made;
            if (path.has_extension()) {
                std::filesystem::create_directories(path.parent_path());
                std::ofstream(path) << "stub";
            } else {
                std::filesystem::create_directories(path);
            }
        }
        EXPECT_EQ(ChooseProgramDataFolder(dir / "prefix/bin", "../share/mosvik", dir / "configured"),
                  dir / c.Expected);
    }
}

} // namespace
} // namespace mosvik
