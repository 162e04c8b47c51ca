// Replaces files again and again until it is killed, so that a kill lands at any moment of a
// write. Usage: replace_writer WAY TARGETS FOLDER
//   WAY      ours: FileReplacement through ReplaceFile, a nameless file linked into place;
//            qsavefile: Qt's QSaveFile;
//            named: a temporary file with a name beside the target, flushed and renamed over it
//            (what both of the others fall back to where nameless files cannot be made).
//   TARGETS  new: each round writes a file that does not exist yet ("file-<round>");
//            existing: every round replaces the same file ("file").
// Every file written holds WrittenFileSize bytes of one value, so a file cut short or mixed shows.
// Says "writing" on its standard output once the first round begins.
#include <fcntl.h>
#include <unistd.h>

#include <QSaveFile>
#include <QString>
#include <cstdio>
#include <filesystem>
#include <string>

#include "files/file_access.h"
#include "support/killed_writer.h"

namespace {

namespace fs = std::filesystem;

bool WriteOurs(const fs::path& target, const std::string& bytes) {
    return mosvik::ReplaceFile(target, bytes) == mosvik::ReplaceResult::Replaced;
}

bool WriteQSaveFile(const fs::path& target, const std::string& bytes) {
    QSaveFile file(QString::fromStdString(target.string()));
    if (!file.open(QIODevice::WriteOnly)) return false;
    if (file.write(bytes.data(), qint64(bytes.size())) != qint64(bytes.size())) return false;
    return file.commit();
}

bool WriteNamed(const fs::path& target, const std::string& bytes, unsigned round) {
    const fs::path temporary =
        target.parent_path() / (target.filename().string() + ".tmp-" + std::to_string(round));
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    const bool written = ::write(fd, bytes.data(), bytes.size()) == ssize_t(bytes.size()) && ::fsync(fd) == 0;
    ::close(fd);
    return written && ::rename(temporary.c_str(), target.c_str()) == 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 4) return 2;
    const std::string way = argv[1], targets = argv[2];
    const fs::path folder = argv[3];
    if ((way != "ours" && way != "qsavefile" && way != "named") ||
        (targets != "new" && targets != "existing"))
        return 2;
    std::puts("writing");
    std::fflush(stdout);
    for (unsigned round = 0;; ++round) {
        const fs::path target =
            folder / (targets == "new" ? "file-" + std::to_string(round) : std::string("file"));
        const std::string bytes(mosvik::test::WrittenFileSize, char('A' + round % 26));
        const bool written = way == "ours"        ? WriteOurs(target, bytes)
                             : way == "qsavefile" ? WriteQSaveFile(target, bytes)
                                                  : WriteNamed(target, bytes, round);
        if (!written) return 1;
    }
}
