// Feeds arbitrary bytes as a ".mzk" file to the saved-game reader and, when they pass its checks,
// restores the game from them. The pictures a file may name, "p.bmp" (170 x 130) and "q.bmp"
// (220 x 140; a grid of 24 pieces at level 4), are made once and handed out by a provider, so no
// input decodes a file; the play area is 240 x 180, small enough that every image an input makes
// stays cheap, large enough for both pictures at 100 % and p.bmp at 125 %. Every input must end in a loaded
// game or in one of the reader's messages, without a crash, a leak, a hang or a huge allocation, and a loaded
// game must be playable. One game serves every input and is emptied first, so an input behaves the same
// whatever ran before it.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "game/game.h"
#include "game/picture_provider.h"
#include "game/saved_game.h"
#include "raster/raster_error.h"
#include "raster/raster_ops.h"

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

// A smooth pattern, so the bevels and the stretch have something to work on.
Picture Pattern(int w, int h) {
    Picture picture(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            std::uint8_t* p = picture.Row(y) + 3 * x;
            p[0] = std::uint8_t(x * 3 + y);
            p[1] = std::uint8_t(y * 5);
            p[2] = std::uint8_t(x ^ y);
        }
    return picture;
}

// Hands out copies of pictures made once, stretched as the file reader would stretch a bitmap.
class MadePictures : public PictureProvider {
  public:
    MadePictures() {
        Made.emplace("p.bmp", Pattern(170, 130));
        Made.emplace("q.bmp", Pattern(220, 140));
    }
    std::unique_ptr<PictureDecoder> Open(const std::string& path) override {
        const auto it = Made.find(path);
        if (it == Made.end()) throw RasterError("no such picture");
        return std::make_unique<Copy>(it->second);
    }

  private:
    class Copy : public PictureDecoder {
      public:
        explicit Copy(const Picture& source) : Source(source) {}
        long long Width() const override { return Source.Width(); }
        long long Height() const override { return Source.Height(); }
        Picture Decode(int width, int height) override {
            if (width == Source.Width() && height == Source.Height()) return Source;
            Picture picture(width, height, Picture::Uninitialized{});
            StretchColorOnColor(Source, picture);
            return picture;
        }

      private:
        const Picture& Source;
    };
    std::map<std::string, Picture, std::less<>> Made;
};

struct World {
    QuietHost Host;
    MadePictures Pictures;
    Game TheGame{Host, Host, GameVariant::Main(), 1, Pictures};
    World() { TheGame.RecreateBuffers(240, 180); }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static World* world = new World;
    Game& game = world->TheGame;
    // The options a fresh game starts with; no picture and no pieces. (Nothing here shows the
    // second screen, and a parse that fails changes nothing.)
    if (game.HasPicture() || game.HasPieces()) game.ResetToNoGame();
    game.SetLevel(1);
    game.SetZoom(100);

    const SavedGameRead read = ParseSavedGame(std::string_view(reinterpret_cast<const char*>(data), size));
    if (read.Error != SavedGameError::None) return 0;
    if (!RestoreSavedGame(game, read.Game, "in.mzk")) return 0;
    // A restored game must be playable: pick up, drag and drop the top piece.
    const Rect b = game.Pieces()->back()->Bounds;
    game.MouseDown(MouseButton::Left, b.Left + b.Width() / 2, b.Top + b.Height() / 2);
    game.MouseMove(b.Left + 7, b.Top + 9);
    game.MouseUp(b.Left + 7, b.Top + 9);
    return 0;
}
