// The native half of the web page's benchmark (bench/web_page_bench.py runs both halves side by side):
//   web_page_native PICTURE.bmp LEVEL WIDTH HEIGHT SCALE SEED STEPS
// cuts the picture as the page does (the page's variant, the picture already decoded, as the page is
// given it by the browser), then picks up the piece at the middle of the first one's box and drags it
// STEPS steps. Prints the processor milliseconds of the cut and of one drag step (the mean) as JSON.

#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <iostream>

#include "game/game.h"
#include "game/given_picture.h"
#include "game/host.h"
#include "game/play_surface.h"
#include "raster/bitmap_file.h"

using namespace mosvik;

namespace {

class QuietHost : public Host, public PlayAreaView {
  public:
    Answer Ask(std::string_view, Icon, Buttons) override { return Answer::Ok; }
    void ProgressBegin(int) override {}
    void ProgressSet(int) override {}
    void ProgressEnd() override {}
    std::uint32_t TickCount() override { return 0; }
    void GameChanged(Change) override {}
    void PuzzleSolved() override {}
    void ShowWhole(const Image32*) override {}
    // Counts what a window would copy, to compare with the page, whose copy is part of its step.
    void ShowRect(const Image32&, const Rect& area) override {
        Shown += double(area.Width()) * area.Height();
    }
    double Shown = 0;
    void ConfineCursor(const Rect&) override {}
    void ReleaseCursor() override {}
};

// Milliseconds of processor time the process has used: a busy machine stretches wall time, not this.
double CpuMs() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 8) {
        std::cerr << "usage: web_page_native PICTURE.bmp LEVEL WIDTH HEIGHT SCALE SEED STEPS\n";
        return 1;
    }
    GivenPicture picture(ReadBitmapFile(argv[1]));
    const int width = std::atoi(argv[3]), height = std::atoi(argv[4]), scale = std::atoi(argv[5]);
    const int steps = std::atoi(argv[7]);
    QuietHost host;
    Game game(host, host, GameVariant::Page(), std::uint32_t(std::strtoul(argv[6], nullptr, 10)), picture);
    game.SetPlacement(PiecePlacement::Grid);
    game.SetLevel(std::atoi(argv[2]));
    game.SetZoom(100);
    game.SetDeviceScale(scale);
    game.RecreateBuffers(width, height);
    double start = CpuMs();
    // The start renders the play area, as the page's does.
    if (!game.StartGame("the picture")) return 2;
    const double cut = CpuMs() - start;
    const Piece* first = *game.Pieces()->begin();
    const int x = (first->Bounds.Left + first->Bounds.Right) / 2,
              y = (first->Bounds.Top + first->Bounds.Bottom) / 2;
    game.MouseDown(MouseButton::Left, x, y);
    host.Shown = 0;
    start = CpuMs();
    for (int i = 1; i <= steps; ++i)
        game.MouseMove(x + (i % 200), y + (i % 150));
    const double step = (CpuMs() - start) / steps;
    game.MouseUp(x, y);
    std::cout << "{\"cut\": " << cut << ", \"step\": " << step << ", \"pieces\": " << game.Pieces()->size()
              << ", \"press\": [" << x << ", " << y << "], \"shown\": " << host.Shown / steps << "}\n";
    return 0;
}
