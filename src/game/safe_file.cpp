#include "game/safe_file.h"

#include <QFile>
#include <QSaveFile>
#include <QString>

#include <fstream>
#include <system_error>

namespace mosvik {

namespace {

QString ToQString(const std::filesystem::path& path) {
#ifdef _WIN32
    return QString::fromStdWString(path.native());
#else
    return QFile::decodeName(QByteArray::fromStdString(path.native()));
#endif
}

} // namespace

ReplaceResult ReplaceFile(const std::filesystem::path& path, std::string_view bytes) {
    QSaveFile file(ToQString(path));
    // A failed write must never leave half a file in place of the old one, not even on file
    // systems where QSaveFile would otherwise fall back to writing in place.
    file.setDirectWriteFallback(false);
    if (!file.open(QIODevice::WriteOnly)) return ReplaceResult::CannotCreate;
    qint64 written = file.write(bytes.data(), qint64(bytes.size()));
    if (written != qint64(bytes.size())) {
        file.cancelWriting();
        return ReplaceResult::CannotWrite;
    }
    return file.commit() ? ReplaceResult::Replaced : ReplaceResult::CannotWrite;
}

std::optional<std::string> ReadSmallFile(const std::filesystem::path& path, std::uintmax_t maxSize) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) return std::nullopt;
    std::uintmax_t size = std::filesystem::file_size(path, error);
    if (error || size > maxSize) return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    // The size is only a hint (the file may change meanwhile): read at most maxSize + 1 bytes.
    std::string bytes;
    bytes.resize(std::size_t(size));
    in.read(bytes.data(), std::streamsize(size));
    bytes.resize(std::size_t(in.gcount()));
    if (in.bad()) return std::nullopt;
    if (in.peek() != std::char_traits<char>::eof()) return std::nullopt;
    return bytes;
}

std::string PathText(const std::filesystem::path& path) {
    auto text = path.u8string();
    return std::string(text.begin(), text.end());
}

} // namespace mosvik
