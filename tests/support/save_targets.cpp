/*
 * Builds, inside a TempDir, each kind of awkward target a save may meet, then checks what a save
 * left there. MakeSaveTarget and SaveTargetFault both take the file's path from TargetFile, so
 * they agree on where the target lies. SaveTargetFault returns the first fault it meets as a short
 * text, or an empty string when there is none. RunWithFileSizeLimit forks so that a file size
 * limit binds only the child.
 */
#include "support/save_targets.h"

#include <algorithm>

#ifndef _WIN32
#include <csignal>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace mosvik::test {

namespace fs = std::filesystem;

namespace {

fs::path TargetFile(SaveTargetKind kind, const TempDir& dir) {
    switch (kind) {
    case SaveTargetKind::SymbolicLink:
        return dir / "real" / "target.dat";
    case SaveTargetKind::LongName:
        // 246 letters and ".dat" make a name of 250 bytes.
        return dir / (std::string(246, 'n') + ".dat");
    default:
        return dir / "target.dat";
    }
}

std::string ModeText(fs::perms mode) {
    char text[8];
    // Only the nine permission bits, in octal: mode 0640 prints as 640.
    std::snprintf(text, sizeof text, "%03o", unsigned(mode & fs::perms::all));
    return text;
}

} // namespace

std::vector<SaveTargetCase> SaveTargetCases() {
    // The third field tells whether a careful save must succeed; only the read-only file and the
    // folder refuse.
    return {{"read-only file", SaveTargetKind::ReadOnlyFile, false},
            {"symbolic link", SaveTargetKind::SymbolicLink, true},
            {"permissions of its own", SaveTargetKind::OwnPermissions, true},
            {"file name of 250 bytes", SaveTargetKind::LongName, true},
            {"folder", SaveTargetKind::Folder, false}};
}

fs::path MakeSaveTarget(SaveTargetKind kind, const TempDir& dir, const std::vector<std::uint8_t>& old) {
    const fs::path file = TargetFile(kind, dir);
    if (kind == SaveTargetKind::Folder) {
        fs::create_directory(file);
        return file;
    }
    fs::create_directories(file.parent_path());
    WriteBytes(file, old);
    if (kind == SaveTargetKind::ReadOnlyFile)
        fs::permissions(file, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    if (kind == SaveTargetKind::OwnPermissions)
        fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    if (kind == SaveTargetKind::SymbolicLink) {
        // The link is relative, so it resolves against dir itself. The path returned is the link,
        // so the save must write through it.
        fs::create_symlink(fs::path("real") / "target.dat", dir / "link.dat");
        return dir / "link.dat";
    }
    return file;
}

std::string SaveTargetFault(const SaveTargetCase& c, const TempDir& dir, const std::vector<std::uint8_t>& old,
                            bool saved, const std::function<bool(const std::vector<std::uint8_t>&)>& isNew) {
    // A wrong outcome is reported before anything else.
    if (saved != c.Saves) return saved ? "saved" : "not saved";
    const fs::path file = TargetFile(c.Kind, dir);
    std::vector<std::string> expected = {file.filename().string()};
    if (c.Kind == SaveTargetKind::SymbolicLink) {
        // With a link, the top folder must hold exactly the link and the real folder.
        expected = {"link.dat", "real"};
        if (!fs::is_symlink(dir / "link.dat")) return "the link was replaced";
        if (fs::read_symlink(dir / "link.dat") != fs::path("real") / "target.dat") return "the link changed";
        if (FolderEntries(dir / "real") != std::vector<std::string>{"target.dat"})
            return "files left beside the target";
    }
    // The sorted names are compared exactly, so any extra file, such as a temporary one, shows up
    // here.
    if (FolderEntries(dir.Path()) != expected) return "files left beside the target";
    if (c.Kind == SaveTargetKind::Folder)
        return fs::is_directory(file) && fs::is_empty(file) ? "" : "the folder changed";
    const std::vector<std::uint8_t> now = ReadBytes(file);
    // A save that succeeds is judged by isNew; a refused one must leave old unchanged, byte for
    // byte.
    if (c.Saves ? !isNew(now) : now != old) return c.Saves ? "new bytes not written" : "old bytes changed";
    // Masked to the rwx bits, so setuid, setgid and sticky bits never enter the comparison.
    const fs::perms mode = fs::status(file).permissions() & fs::perms::all;
    if (c.Kind == SaveTargetKind::ReadOnlyFile &&
        mode != (fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read))
        return "mode changed to " + ModeText(mode);
    if (c.Kind == SaveTargetKind::OwnPermissions &&
        mode != (fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read))
        return "mode changed to " + ModeText(mode);
    return "";
}

int RunWithFileSizeLimit(long limitBytes, const std::function<int()>& body) {
#ifdef _WIN32
    (void)limitBytes;
    return body();
#else
    // Forking keeps the limit and the ignored signal in the child; the parent's own settings stay
    // as they were.
    const pid_t child = ::fork();
    if (child == 0) {
        // Only the child ignores the signal: the parent shows that the program itself must.
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{};
        ::getrlimit(RLIMIT_FSIZE, &limit);
        // Only the soft limit moves; the hard limit read above is kept.
        limit.rlim_cur = rlim_t(limitBytes);
        ::setrlimit(RLIMIT_FSIZE, &limit);
        ::_exit(body());
    }
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child) return -1;
    // A child ended by a signal maps above 100: SIGKILL, signal 9, gives 109.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 100 + WTERMSIG(status);
#endif
}

std::vector<std::string> FolderEntries(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    // directory_iterator gives no fixed order, so sorting makes listings comparable.
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace mosvik::test
