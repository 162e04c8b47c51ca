// The browser tests' native half (test code, never shipped):
//   web_page_tool fill TEMPLATE PICTURE OUTPUT LEVEL PLACEMENT ZOOM BACKGROUND [MESSAGE]
//     writes a page from the template as the sender does: the placeholder replaced by the base64 of
//     the picture file's bytes followed by its PlayerTrailer;
//   web_page_tool render PICTURE LEVEL PLACEMENT ZOOM BACKGROUND WIDTH HEIGHT SCALE SEED OUTPUT
//     cuts the picture with the native core as the page plays it (the page's variant, the player's
//     start-up) on a play area of WIDTH x HEIGHT logical pixels at SCALE, and writes the play area the
//     page would show: WIDTH*SCALE x HEIGHT*SCALE pixels, RGBA bytes, rows from the top; with NEW_WIDTH
//     NEW_HEIGHT after OUTPUT, the play area is resized to that after the cut first;
//   web_page_tool pieces PICTURE LEVEL PLACEMENT ZOOM BACKGROUND WIDTH HEIGHT SCALE SEED
//     [NEW_WIDTH NEW_HEIGHT] cuts (and resizes) as render does and prints where every piece lies;
//   web_page_tool thumbnail PICTURE LEVEL PLACEMENT ZOOM BACKGROUND WIDTH HEIGHT SCALE SEED OUTPUT
//     cuts as render does and writes the thumbnail picture as RGBA bytes, rows from the top;
//   web_page_tool trailer OUTPUT LEVEL PLACEMENT ZOOM BACKGROUND PICTURE_SIZE
//     writes a bare trailer (for damaged payloads made by the test).
// BACKGROUND is 0xRRGGBB; MESSAGE is UTF-8.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "game/game.h"
#include "game/host.h"
#include "game/picture_provider.h"
#include "game/play_surface.h"
#include "game/player_payload.h"

using namespace mosvik;

namespace {

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteAll(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + path);
}

std::string Base64(const std::string& bytes) {
    static const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    std::size_t i = 0;
    for (; i + 2 < bytes.size(); i += 3) {
        const std::uint32_t n = std::uint32_t(std::uint8_t(bytes[i])) << 16 |
                                std::uint32_t(std::uint8_t(bytes[i + 1])) << 8 | std::uint8_t(bytes[i + 2]);
        for (int k = 18; k >= 0; k -= 6)
            out += alphabet[(n >> k) & 63];
    }
    if (i + 1 == bytes.size()) {
        const std::uint32_t n = std::uint32_t(std::uint8_t(bytes[i])) << 16;
        out += alphabet[(n >> 18) & 63];
        out += alphabet[(n >> 12) & 63];
        out += "==";
    } else if (i + 2 == bytes.size()) {
        const std::uint32_t n =
            std::uint32_t(std::uint8_t(bytes[i])) << 16 | std::uint32_t(std::uint8_t(bytes[i + 1])) << 8;
        out += alphabet[(n >> 18) & 63];
        out += alphabet[(n >> 12) & 63];
        out += alphabet[(n >> 6) & 63];
        out += '=';
    }
    return out;
}

PlayerTrailer Settings(char** argv, std::int32_t pictureSize, bool bitmap) {
    PlayerTrailer t;
    t.Level = std::int8_t(std::atoi(argv[0]));
    t.Placement = std::atoi(argv[1]);
    t.ZoomPercent = std::atoi(argv[2]);
    t.BackgroundColor = Color(std::strtoul(argv[3], nullptr, 16));
    t.PictureSize = pictureSize;
    t.PictureIsBitmap = bitmap ? 1 : 0;
    return t;
}

std::string TrailerBytes(const PlayerTrailer& t) {
    const auto bytes = t.Encode();
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

class QuietHost : public Host, public PlayAreaView {
  public:
    Answer Ask(std::string_view text, Icon, Buttons) override {
        std::cerr << "message: " << text << "\n";
        return Answer::Ok;
    }
    void ProgressBegin(int) override {}
    void ProgressSet(int) override {}
    void ProgressEnd() override {}
    std::uint32_t TickCount() override { return 0; }
    void GameChanged(Change) override {}
    void PuzzleSolved() override {}
    void ShowWhole(const Image32*) override {}
    void ShowRect(const Image32&, const Rect&) override {}
    void ConfineCursor(const Rect&) override {}
    void ReleaseCursor() override {}
};

int Fill(char** argv, int argc) {
    const std::string page = ReadAll(argv[0]);
    const std::string picture = ReadAll(argv[1]);
    PlayerTrailer t = Settings(argv + 3, std::int32_t(picture.size()), IsBitmapPicture(argv[1]));
    if (argc > 7) t.Message = argv[7];
    const std::string placeholder = "@@MOSVIK_PUZZLE@@";
    const auto at = page.find(placeholder);
    if (at == std::string::npos) throw std::runtime_error("no placeholder in the template");
    WriteAll(argv[2],
             page.substr(0, at) + Base64(picture + TrailerBytes(t)) + page.substr(at + placeholder.size()));
    return 0;
}

// Starts the game as the page does: argv holds PICTURE LEVEL PLACEMENT ZOOM BACKGROUND WIDTH HEIGHT
// SCALE SEED.
std::unique_ptr<Game> StartNative(QuietHost& host, char** argv) {
    auto game = std::make_unique<Game>(host, host, GameVariant::Page(),
                                       std::uint32_t(std::strtoul(argv[8], nullptr, 10)), PictureFiles());
    const int width = std::atoi(argv[5]), height = std::atoi(argv[6]), scale = std::atoi(argv[7]);
    game->SetDeviceScale(scale);
    game->RecreateBuffers(width, height);
    const PlayerTrailer t = Settings(argv + 1, 0, false);
    game->SetPlacement(PiecePlacement(std::uint32_t(t.Placement)));
    game->SetLevel(t.Level);
    game->SetBackgroundColor(t.BackgroundColor);
    game->SetZoom(t.ZoomPercent);
    if (!game->StartGame(std::string(argv[0]))) throw std::runtime_error("no puzzle");
    game->RenderPlayArea();
    return game;
}

// The play area resized after the cut, as the page resizes it (a phone turned on its side).
void ResizeNative(Game& game, int width, int height) {
    game.RecreateBuffers(width, height);
    game.BringPiecesInside();
}

// Writes width x height pixels, each given as 0xRRGGBB by pixel(x, y), as RGBA bytes, rows from the
// top: what the page's canvas holds.
template <class PixelAt> void WriteRgba(const char* path, int width, int height, PixelAt pixel) {
    std::string out;
    out.reserve(std::size_t(width) * std::size_t(height) * 4);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const std::uint32_t p = pixel(x, y);
            out += char(p >> 16);
            out += char(p >> 8);
            out += char(p);
            out += char(0xFF);
        }
    WriteAll(path, out);
}

int Render(char** argv, int argc) {
    QuietHost host;
    const auto game = StartNative(host, argv);
    int width = std::atoi(argv[5]), height = std::atoi(argv[6]);
    const int scale = std::atoi(argv[7]);
    if (argc == 12) {
        width = std::atoi(argv[10]);
        height = std::atoi(argv[11]);
        ResizeNative(*game, width, height);
    }
    const Image32& image = *game->PlayBuffer();
    WriteRgba(argv[9], width * scale, height * scale, [&](int x, int y) { return image.Pixel(x, y); });
    return 0;
}

int Thumbnail(char** argv) {
    QuietHost host;
    const auto game = StartNative(host, argv);
    const Picture* picture = game->ThumbnailPicture();
    if (!picture) throw std::runtime_error("no thumbnail");
    WriteRgba(argv[9], picture->Width(), picture->Height(),
              [&](int x, int y) { return picture->PixelRgb(x, y); });
    return 0;
}

// Prints one line per piece: column, row, left, top, source x, source y, piece size.
int Pieces(char** argv, int argc) {
    QuietHost host;
    const auto game = StartNative(host, argv);
    if (argc == 11) ResizeNative(*game, std::atoi(argv[9]), std::atoi(argv[10]));
    for (const Piece* p : *game->Pieces())
        std::cout << p->Column << ' ' << p->Row << ' ' << p->Bounds.Left << ' ' << p->Bounds.Top << ' '
                  << p->SourceX << ' ' << p->SourceY << ' ' << game->PieceSize() << '\n';
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    try {
        const std::string command = argc > 1 ? argv[1] : "";
        if (command == "fill" && argc >= 9) return Fill(argv + 2, argc - 2);
        if (command == "render" && (argc == 12 || argc == 14)) return Render(argv + 2, argc - 2);
        if (command == "pieces" && (argc == 11 || argc == 13)) return Pieces(argv + 2, argc - 2);
        if (command == "thumbnail" && argc == 12) return Thumbnail(argv + 2);
        if (command == "trailer" && argc == 8) {
            WriteAll(argv[2], TrailerBytes(Settings(argv + 3, std::atoi(argv[7]), false)));
            return 0;
        }
        std::cerr << "usage: see the top of web_page_tool.cpp\n";
        return 1;
    } catch (const std::exception& e) {
        std::cerr << e.what() << "\n";
        return 1;
    }
}
