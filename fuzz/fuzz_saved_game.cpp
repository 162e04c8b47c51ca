// Feeds arbitrary bytes as a ".mzk" file to LoadGameFile. The working folder holds p.bmp and the
// larger q.bmp, so a file naming either reaches the piece records (q.bmp at level 4 gives a grid of
// about 300 pieces). Every input must end in a loaded game or in one of the reader's messages,
// without a crash, a leak, a hang or a huge allocation. The game, its window and its settings are
// made once per run; each input starts from the same empty game.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <unistd.h>
#include <vector>

#include "game/game.h"
#include "game/saved_game.h"
#include "game/settings.h"

namespace {

using namespace mosvik;

class QuietHost : public Host, public PlayAreaView {
  public:
    Answer Ask(std::string_view, Icon, Buttons) override { return Answer::Ok; }
    void ProgressBegin(int) override {}
    void ProgressSet(int) override {}
    void ProgressEnd() override {}
    void ShowWhole(const Image32*) override {}
    void ShowRect(const Image32&, const Rect&) override {}
    void ConfineCursor(const Rect&) override {}
    void ReleaseCursor() override {}
    std::uint32_t TickCount() override { return 123456; }
    void GameChanged(Change) override {}
    void PuzzleSolved() override {}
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

// Everything that does not depend on the input, made once.
struct World {
    QuietHost Host;
    NoStore Store;
    Settings Prefs{Store};
};
World* Shared = nullptr;

// Room for a grid of hundreds of records: 272 bytes of header and 28 bytes a piece.
constexpr const char* DefaultMaxLen = "-max_len=16384";

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    // A longer default input than libFuzzer's 4096 bytes (146 records); -max_len given wins.
    static std::vector<char*> args(*argv, *argv + *argc);
    bool given = false;
    for (char* a : args)
        given = given || std::string(a).rfind("-max_len=", 0) == 0;
    if (!given) {
        args.insert(args.begin() + 1, const_cast<char*>(DefaultMaxLen));
        *argc = int(args.size());
        args.push_back(nullptr);
        *argv = args.data();
    }
    std::error_code error;
    const std::filesystem::path base = std::filesystem::is_directory("/dev/shm", error)
                                           ? "/dev/shm"
                                           : std::filesystem::temp_directory_path();
    static const auto dir = base / ("mosvik-fuzz-mzk-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    std::atexit([] {
        std::error_code ignored;
        std::filesystem::remove_all(dir, ignored);
    });
    WriteBitmap(dir / "p.bmp", 170, 130);
    WriteBitmap(dir / "q.bmp", 780, 580);
    std::filesystem::current_path(dir);
    Shared = new World;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::ofstream("in.mzk", std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), std::streamsize(size));
    QuietHost& host = Shared->Host;
    Settings& settings = Shared->Prefs;
    // A fresh game for each input, so an input behaves the same whatever ran before it.
    Game game(host, host, GameVariant::Main(), 1);
    game.RecreateBuffers(800, 600);
    if (LoadGameFile(game, "in.mzk", host, settings)) {
        // A loaded game must be playable: pick up, drag and drop the top piece.
        const Rect b = game.Pieces()->back()->Bounds;
        game.MouseDown(MouseButton::Left, b.Left + b.Width() / 2, b.Top + b.Height() / 2);
        game.MouseMove(b.Left + 7, b.Top + 9);
        game.MouseUp(b.Left + 7, b.Top + 9);
    }
    return 0;
}
