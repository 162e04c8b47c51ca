// Feeds arbitrary bytes as a ".mzk" file to LoadGameFile. The working folder holds p.bmp, so a
// file naming "p.bmp" reaches the piece records. Every input must end in a loaded game or in one
// of the reader's messages, without a crash, a leak, a hang or a huge allocation.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "game/game.h"
#include "game/saved_game.h"
#include "game/settings.h"

namespace {

using namespace mosvik;

class QuietHost : public Host {
  public:
    Answer Ask(std::string_view, Icon, Buttons) override { return Answer::Ok; }
    void ProgressBegin(int) override {}
    void ProgressSet(int) override {}
    void ProgressEnd() override {}
    void Invalidate() override {}
    void ShowRect(const Image32&, const Rect&) override {}
    void ConfineCursor(const Rect&) override {}
    void ReleaseCursor() override {}
    std::uint32_t TickCount() override { return 123456; }
};

class NoStore : public SettingsStore {
  public:
    bool Open() override { return false; }
    Read<std::uint32_t> ReadDWord(std::string_view) override { return {}; }
    Read<std::string> ReadString(std::string_view) override { return {}; }
    void WriteDWord(std::string_view, std::uint32_t) override {}
    void WriteString(std::string_view, std::string_view) override {}
};

// A 24-bit bottom-up Windows bitmap with a smooth pattern.
void WriteBitmap(const std::filesystem::path& path, int w, int h) {
    const int stride = (3 * w + 3) & ~3;
    const std::uint32_t size = 54 + std::uint32_t(stride * h);
    std::string b(54, '\0');
    auto put = [&](std::size_t at, std::uint32_t v, int n) {
        for (int i = 0; i < n; ++i)
            b[at + std::size_t(i)] = char((v >> (8 * i)) & 0xFF);
    };
    b[0] = 'B';
    b[1] = 'M';
    put(2, size, 4);
    put(10, 54, 4);
    put(14, 40, 4);
    put(18, std::uint32_t(w), 4);
    put(22, std::uint32_t(h), 4);
    put(26, 1, 2);
    put(28, 24, 2);
    for (int y = 0; y < h; ++y) {
        std::string row(std::size_t(stride), '\0');
        for (int x = 0; x < w; ++x) {
            row[std::size_t(3 * x)] = char(x * 3 + y);
            row[std::size_t(3 * x + 1)] = char(y * 5);
            row[std::size_t(3 * x + 2)] = char(x ^ y);
        }
        b += row;
    }
    std::ofstream(path, std::ios::binary).write(b.data(), std::streamsize(b.size()));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const auto dir = std::filesystem::temp_directory_path() / ("mosvik-fuzz-mzk-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    WriteBitmap(dir / "p.bmp", 170, 130);
    std::filesystem::current_path(dir);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::ofstream("in.mzk", std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), std::streamsize(size));
    QuietHost host;
    NoStore store;
    Settings settings(store);
    Game game(host, GameVariant::Main(), 1);
    game.RecreateBuffers(320, 240);
    if (LoadGameFile(game, "in.mzk", host, settings)) {
        // A loaded game must be playable: pick up, drag and drop the top piece.
        const Rect b = game.Pieces->back()->Bounds;
        game.MouseDown(MouseButton::Left, b.Left + b.Width() / 2, b.Top + b.Height() / 2);
        game.MouseMove(b.Left + 7, b.Top + 9);
        game.MouseUp(b.Left + 7, b.Top + 9);
    }
    return 0;
}
