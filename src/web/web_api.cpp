// The C API the web page's JavaScript calls: one game of the page variant, the puzzle's payload, the
// screen image the canvas mirrors and the messages the page shows. Every entry catches what the game
// throws and turns it into a message, so a failure never leaves the page without an answer.

#include <emscripten/emscripten.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <new>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "game/game.h"
#include "game/given_picture.h"
#include "game/player_payload.h"
#include "raster/bitmap_file.h"
#include "raster/color.h"
#include "raster/image32.h"
#include "raster/raster_ops.h"

namespace mosvik::web {

namespace {

constexpr const char* OutOfMemory = "There is not enough memory in this browser to play this puzzle.";
constexpr const char* PictureTooLargeForPage =
    "The picture of this puzzle is too large to be played in a web browser.";
constexpr const char* Solved = "Congratulations. You've solved the puzzle.";
// The name the game's own messages give the picture.
constexpr const char* PictureName = "the picture";

struct Message {
    std::string Text;
    Icon Kind;
};

static_assert(CanvasPixels, "the page's core keeps its pixels in the canvas's byte order");

// The screen the canvas shows, in device pixels, as the canvas's RGBA bytes (the core's own pixels):
// what the game shows is copied in as it comes, drag frames are composed straight into it, and the
// page copies what changed since it last asked.
class Screen : public PlayAreaView {
  public:
    void Resize(int width, int height) {
        // The old image goes first: a phone's memory need not hold both.
        Pixels = Image32();
        Pixels = Image32(width, height);
        W = width;
        H = height;
        Dirty = {0, 0, W, H};
    }
    void Fill(Color color) {
        FillPixels(Pixels.Row(0), W * H, ToPixel(color));
        Dirty = {0, 0, W, H};
    }
    void ShowWhole(const Image32* image) override {
        if (!image) {
            Fill(Background);
            return;
        }
        ShowRect(*image, image->Bounds());
    }
    void ShowRect(const Image32& from, const Rect& area) override {
        if (Quiet) return;
        const Rect shown = Intersect(area, Intersect(from.Bounds(), Pixels.Bounds()));
        if (shown.IsEmpty()) return;
        for (int y = shown.Top; y < shown.Bottom; ++y) {
            const std::uint32_t* row = from.Row(y) + shown.Left;
            std::copy(row, row + shown.Width(), Pixels.Row(y) + shown.Left);
        }
        MarkDirty(shown);
    }
    Image32* DirectScreen() override { return Quiet ? nullptr : &Pixels; }
    void ShowComposed(const Rect& area) override { MarkDirty(Intersect(area, Pixels.Bounds())); }
    // What changed since the last call; nothing afterwards.
    Rect TakeDirty() {
        const Rect d = Dirty;
        Dirty = {};
        return d;
    }
    void ConfineCursor(const Rect& area) override { Confinement = area; }
    void ReleaseCursor() override { Confinement.reset(); }

    // The mouse position the drag uses: inside the confinement while a group is held.
    void Clamp(int& x, int& y) const {
        if (!Confinement) return;
        x = std::clamp(x, Confinement->Left, std::max(Confinement->Left, Confinement->Right - 1));
        y = std::clamp(y, Confinement->Top, std::max(Confinement->Top, Confinement->Bottom - 1));
    }

    int W = 0;
    int H = 0;
    // While set, what the game shows is not copied: a call that ends by showing the whole play
    // area from the game's buffer sets it for what the game shows on the way.
    bool Quiet = false;
    // RGBA bytes, a pixel a word.
    Image32 Pixels;
    Rect Dirty;
    Color Background = 0x808000;
    std::optional<Rect> Confinement;

  private:
    void MarkDirty(const Rect& shown) {
        if (shown.IsEmpty()) return;
        Dirty = Dirty.IsEmpty()
                    ? shown
                    : Rect{std::min(Dirty.Left, shown.Left), std::min(Dirty.Top, shown.Top),
                           std::max(Dirty.Right, shown.Right), std::max(Dirty.Bottom, shown.Bottom)};
    }
};

class Page : public Host {
  public:
    Answer Ask(std::string_view text, Icon icon, Buttons) override {
        Messages.push_back({std::string(text), icon});
        return Answer::Ok;
    }
    void ProgressBegin(int) override {}
    void ProgressSet(int) override {}
    void ProgressEnd() override {}
    std::uint32_t TickCount() override { return std::uint32_t(std::int64_t(emscripten_get_now())); }
    void GameChanged(Change) override { ++Changes; }
    void PuzzleSolved() override { Messages.push_back({Solved, Icon::Information}); }

    Screen View;
    std::deque<Message> Messages;
    std::string Shown;
    unsigned Changes = 0;
    std::optional<PlayerTrailer> Trailer;
    std::vector<std::uint8_t> Payload;
    std::vector<std::uint8_t> Rgba;
    int RgbaWidth = 0;
    int RgbaHeight = 0;
    std::unique_ptr<GivenPicture> Pictures;
    std::unique_ptr<Game> TheGame;
    int PlayWidth = 0;
    int PlayHeight = 0;
    int Scale = 1;
    std::vector<std::uint8_t> Thumbnail;
    int Dirty[4] = {};
};

// Grows the heap, where it has less free room than bytes at its end, by what is missing, and leaves
// that room free: growing memory costs the engine a few milliseconds each time (more than the
// allocation it serves), so it is done while the page sets up rather than in the middle of the
// first cut. The room is address space until used. Where the browser gives no more, nothing happens.
void KeepRoom(std::size_t bytes) {
    // Held through a volatile pointer, or the compiler drops an allocation that is never used.
    void* volatile room = std::malloc(bytes);
    std::free(room);
}

Page& ThePage() {
    static Page page;
    return page;
}

// Runs an entry's body; whatever it throws becomes a message and the fallback value.
template <typename Body, typename Result> Result Guarded(Body body, Result fallback) {
    Page& page = ThePage();
    try {
        return body(page);
    } catch (const std::bad_alloc&) {
        page.Messages.push_back({OutOfMemory, Icon::Error});
    } catch (const std::exception& e) {
        page.Messages.push_back({std::string("Something went wrong: ") + e.what(), Icon::Error});
    } catch (...) {
        page.Messages.push_back({"Something went wrong.", Icon::Error});
    }
    return fallback;
}

} // namespace

} // namespace mosvik::web

using namespace mosvik;
using namespace mosvik::web;

extern "C" {

// Returns a buffer of size bytes for the page to write the puzzle's payload into (the picture file's
// bytes followed by the trailer), or null when memory runs out (a message says so).
EMSCRIPTEN_KEEPALIVE std::uint8_t* MosvikPayloadBuffer(std::uint32_t size) {
    return Guarded(
        [&](Page& page) {
            page.Payload.assign(size, 0);
            return page.Payload.data();
        },
        static_cast<std::uint8_t*>(nullptr));
}

// Checks the trailer at the end of the payload and takes its settings; returns the byte offset of the
// picture in the payload, or -1 when no valid trailer ends it.
EMSCRIPTEN_KEEPALIVE int MosvikReadPayload() {
    return Guarded(
        [&](Page& page) {
            page.Trailer = ParsePlayerTrailer(page.Payload, page.Payload.size());
            if (!page.Trailer) return -1;
            page.View.Background = page.Trailer->BackgroundColor;
            return int(page.Payload.size() - PlayerTrailerSize - std::size_t(page.Trailer->PictureSize));
        },
        -1);
}

// The picture's length in bytes and the sender's message (UTF-8, CR LF line breaks), valid after
// MosvikReadPayload succeeded.
EMSCRIPTEN_KEEPALIVE int MosvikPictureSize() {
    return ThePage().Trailer ? ThePage().Trailer->PictureSize : 0;
}
EMSCRIPTEN_KEEPALIVE const char* MosvikSenderMessage() {
    return ThePage().Trailer ? ThePage().Trailer->Message.c_str() : "";
}
EMSCRIPTEN_KEEPALIVE std::uint32_t MosvikBackgroundColor() {
    return ThePage().View.Background;
}

// Returns a buffer for the decoded picture, width x height RGBA bytes, which the payload's bytes no
// longer need; null with a message when the picture is larger than the game plays or memory runs out.
EMSCRIPTEN_KEEPALIVE std::uint8_t* MosvikPictureBuffer(int width, int height) {
    return Guarded(
        [&](Page& page) -> std::uint8_t* {
            if (width <= 0 || height <= 0 || width > MaxPictureSide || height > MaxPictureSide ||
                (long long)width * height > MaxPicturePixels) {
                page.Messages.push_back({PictureTooLargeForPage, Icon::Error});
                return nullptr;
            }
            std::vector<std::uint8_t>().swap(page.Payload);
            page.RgbaWidth = width;
            page.RgbaHeight = height;
            page.Rgba.assign(std::size_t(width) * std::size_t(height) * 4, 0);
            return page.Rgba.data();
        },
        static_cast<std::uint8_t*>(nullptr));
}

// Takes the decoded picture written into the picture buffer; false with a message when it cannot.
EMSCRIPTEN_KEEPALIVE int MosvikTakePicture() {
    return Guarded(
        [&](Page& page) {
            Picture picture(page.RgbaWidth, page.RgbaHeight, Picture::Uninitialized{});
            for (int y = 0; y < page.RgbaHeight; ++y) {
                const std::uint8_t* in = page.Rgba.data() + std::size_t(y) * std::size_t(page.RgbaWidth) * 4;
                std::uint8_t* out = picture.Row(y);
                // The core's pictures keep red, green, blue, as the canvas does.
                for (int x = 0; x < page.RgbaWidth; ++x, in += 4, out += 3) {
                    out[0] = in[0];
                    out[1] = in[1];
                    out[2] = in[2];
                }
            }
            std::vector<std::uint8_t>().swap(page.Rgba);
            page.Pictures = std::make_unique<GivenPicture>(std::move(picture));
            return 1;
        },
        0);
}

// Sets the play area's size in logical pixels and the device pixels per logical pixel (1 to 3); the
// first call after the picture was taken makes the game, with the trailer's settings and its images.
// A game in play keeps its pieces; any that the new size leaves outside are moved in.
EMSCRIPTEN_KEEPALIVE int MosvikResize(int width, int height, int scale) {
    return Guarded(
        [&](Page& page) {
            page.PlayWidth = std::max(width, 1);
            page.PlayHeight = std::max(height, 1);
            page.Scale = std::clamp(scale, 1, 3);
            if (!page.TheGame && page.Pictures && page.Trailer) {
                page.TheGame =
                    std::make_unique<Game>(page, page.View, GameVariant::Page(), 0, *page.Pictures);
                page.TheGame->SetPlacement(PiecePlacement(std::uint32_t(page.Trailer->Placement)));
                page.TheGame->SetLevel(page.Trailer->Level);
                page.TheGame->SetZoom(page.Trailer->ZoomPercent);
            }
            if (!page.TheGame) {
                page.View.Resize(page.PlayWidth * page.Scale, page.PlayHeight * page.Scale);
                page.View.Fill(page.View.Background);
                return 1;
            }
            Game& game = *page.TheGame;
            game.SetDeviceScale(page.Scale);
            page.View.Resize(page.PlayWidth * game.DeviceScale(), page.PlayHeight * game.DeviceScale());
            game.RecreateBuffers(page.PlayWidth, page.PlayHeight);
            if (game.BackgroundColor() != page.View.Background) game.SetBackgroundColor(page.View.Background);
            game.BringPiecesInside();
            // A cut's pictures at this scale, which fit the play area unless it is tiny, take less
            // than a screen image.
            KeepRoom(std::size_t(page.View.W) * std::size_t(page.View.H) * 4);
            return 1;
        },
        0);
}

// Cuts a new puzzle from the picture, the random numbers from seed; as the player's New game, the
// zoom an earlier start lowered stays.
EMSCRIPTEN_KEEPALIVE int MosvikNewGame(std::uint32_t seed) {
    return Guarded(
        [&](Page& page) {
            if (!page.TheGame) return 0;
            page.TheGame->Reseed(seed);
            page.View.Quiet = true;
            bool started = false;
            try {
                // Whether it cuts or fails, the start leaves the play area rendered.
                started = page.TheGame->StartGame(PictureName);
            } catch (...) {
                page.View.Quiet = false;
                page.View.ShowWhole(page.TheGame->PlayBuffer());
                throw;
            }
            page.View.Quiet = false;
            page.View.ShowWhole(page.TheGame->PlayBuffer());
            return started ? 1 : 0;
        },
        0);
}

// Pointer events in logical play-area pixels; button 0 is the left (or the touch), 2 the right.
EMSCRIPTEN_KEEPALIVE void MosvikPointerDown(int button, int x, int y) {
    Guarded(
        [&](Page& page) {
            if (page.TheGame)
                page.TheGame->MouseDown(button == 2 ? MouseButton::Right : MouseButton::Left, x, y);
            return 0;
        },
        0);
}
EMSCRIPTEN_KEEPALIVE void MosvikPointerMove(int x, int y) {
    Guarded(
        [&](Page& page) {
            if (!page.TheGame) return 0;
            page.View.Clamp(x, y);
            page.TheGame->MouseMove(x, y);
            return 0;
        },
        0);
}
EMSCRIPTEN_KEEPALIVE void MosvikPointerUp(int x, int y) {
    Guarded(
        [&](Page& page) {
            if (!page.TheGame) return 0;
            page.View.Clamp(x, y);
            page.TheGame->MouseUp(x, y);
            return 0;
        },
        0);
}

// 1 while more is left to tidy: the page calls it again when idle.
EMSCRIPTEN_KEEPALIVE int MosvikTidy() {
    return Guarded([&](Page& page) { return page.TheGame && page.TheGame->TidyPlayArea() ? 1 : 0; }, 0);
}

// The commands of the page's menu: 1 Arrange in grid, 2 Random, 3 the other screen.
EMSCRIPTEN_KEEPALIVE void MosvikCommand(int command) {
    Guarded(
        [&](Page& page) {
            if (!page.TheGame || page.TheGame->Surface().GrabbedPiece()) return 0;
            switch (command) {
            case 1:
                page.TheGame->ArrangeInGrid();
                break;
            case 2:
                page.TheGame->ScatterPieces();
                break;
            case 3:
                page.TheGame->ShowScreen(1 - page.TheGame->CurrentScreen());
                break;
            default:
                break;
            }
            return 0;
        },
        0);
}

// The game's state for the page's controls: 0 current screen, 1 and 2 free pieces on screens 0 and
// 1, 3 whether a puzzle is in play, 4 the device scale the screen image has.
EMSCRIPTEN_KEEPALIVE int MosvikState(int what) {
    return Guarded(
        [&](Page& page) {
            const Game* game = page.TheGame.get();
            switch (what) {
            case 0:
                return game ? int(game->CurrentScreen()) : 0;
            case 1:
            case 2:
                return game && game->HasPieces() ? game->FreePieces(what - 1) : 0;
            case 3:
                return game && game->PuzzleInPlay() ? 1 : 0;
            case 4:
                return game ? game->DeviceScale() : page.Scale;
            default:
                return 0;
            }
        },
        0);
}

// The screen image: RGBA bytes, width x height device pixels.
EMSCRIPTEN_KEEPALIVE std::uint8_t* MosvikScreen() {
    return reinterpret_cast<std::uint8_t*>(ThePage().View.Pixels.Row(0));
}
EMSCRIPTEN_KEEPALIVE int MosvikScreenWidth() {
    return ThePage().View.W;
}
EMSCRIPTEN_KEEPALIVE int MosvikScreenHeight() {
    return ThePage().View.H;
}
// Returns left, top, width, height of what changed since the last call (width 0: nothing), and
// forgets it.
EMSCRIPTEN_KEEPALIVE int* MosvikTakeDirty() {
    Page& page = ThePage();
    const Rect d = page.View.TakeDirty();
    page.Dirty[0] = d.Left;
    page.Dirty[1] = d.Top;
    page.Dirty[2] = d.IsEmpty() ? 0 : d.Width();
    page.Dirty[3] = d.IsEmpty() ? 0 : d.Height();
    return page.Dirty;
}

// The thumbnail picture as RGBA bytes (width and height through MosvikThumbnailSize(0 / 1)); null
// without a picture.
EMSCRIPTEN_KEEPALIVE std::uint8_t* MosvikThumbnail() {
    return Guarded(
        [&](Page& page) -> std::uint8_t* {
            const Picture* p = page.TheGame ? page.TheGame->ThumbnailPicture() : nullptr;
            if (!p) return nullptr;
            page.Thumbnail.resize(std::size_t(p->Width()) * std::size_t(p->Height()) * 4);
            std::uint8_t* out = page.Thumbnail.data();
            for (int y = 0; y < p->Height(); ++y) {
                const std::uint8_t* in = p->Row(y);
                for (int x = 0; x < p->Width(); ++x, in += 3, out += 4) {
                    out[0] = in[0];
                    out[1] = in[1];
                    out[2] = in[2];
                    out[3] = 255;
                }
            }
            return page.Thumbnail.data();
        },
        static_cast<std::uint8_t*>(nullptr));
}
EMSCRIPTEN_KEEPALIVE int MosvikThumbnailSize(int what) {
    const Game* game = ThePage().TheGame.get();
    const Picture* p = game ? game->ThumbnailPicture() : nullptr;
    if (!p) return 0;
    return what == 0 ? p->Width() : p->Height();
}

// The next message to show (UTF-8, text only), or null when none waits. The text stays valid until the next
// call.
EMSCRIPTEN_KEEPALIVE const char* MosvikNextMessage() {
    Page& page = ThePage();
    if (page.Messages.empty()) return nullptr;
    page.Shown = std::move(page.Messages.front().Text);
    page.Messages.pop_front();
    return page.Shown.c_str();
}

// Queues the sender's message as the player shows it, after the game's own.
EMSCRIPTEN_KEEPALIVE void MosvikShowSenderMessage() {
    Guarded(
        [&](Page& page) {
            if (!page.Trailer || page.Trailer->Message.empty()) return 0;
            std::string shown = page.Trailer->Message;
            for (std::size_t at = shown.find("\r\n"); at != std::string::npos; at = shown.find("\r\n", at))
                shown.erase(at, 1);
            page.Messages.push_back({shown, Icon::Information});
            return 0;
        },
        0);
}

} // extern "C"
