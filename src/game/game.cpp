#include "game/game.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <new>
#include <stdexcept>

#include "game/message_text.h"
#include "raster/bitmap_file.h"
#include "raster/jpeg_file.h"
#include "raster/raster_error.h"
#include "raster/raster_ops.h"

namespace mosvik {

namespace {

constexpr int SnapTolerance = 5;
constexpr int ZoomOutSteps[] = {100, 90, 80, 70, 60, 50, 40, 30, 20};

bool IsBitmapExtension(const std::string& path, std::size_t dot) {
    std::string ext = path.substr(dot);
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::toupper(c); });
    return ext == ".BMP";
}

// The knob window of a level, used to decide whether a narrow last column or row is kept.
std::pair<int, int> KnobWindow(int level) {
    switch (level) {
    case 2:
        return {24, 29};
    case 3:
        return {19, 24};
    case 4:
        return {14, 18};
    default:
        return {29, 36};
    }
}

// Columns of an image, row by row: Runs[RowStart[y] .. RowStart[y + 1]) are the [First, End) columns
// of row y, left to right.
struct RunRows {
    struct Run {
        int First;
        int End;
        // For the runs a held group paints: shadow (black) rather than picture.
        bool Shadow = false;
    };
    std::vector<Run> Runs;
    std::vector<int> RowStart{0};

    void Clear() {
        Runs.clear();
        RowStart.assign(1, 0);
    }

    int Rows() const { return int(RowStart.size()) - 1; }
    void EndRow() { RowStart.push_back(int(Runs.size())); }

    // Appends a row given as bits (leftmost pixel in bit 7 of the first byte), bytes long.
    void AppendRow(const std::uint8_t* bits, int bytes) {
        bool inside = false;
        int first = 0;
        for (int i = 0; i < bytes;) {
            const std::uint8_t same = inside ? 0xFF : 0x00;
            if (i + 8 <= bytes) {
                std::uint64_t word;
                std::memcpy(&word, bits + i, 8);
                if (word == (inside ? ~std::uint64_t(0) : 0)) {
                    i += 8;
                    continue;
                }
            }
            const std::uint8_t b = bits[i];
            if (b != same) {
                for (int k = 0; k < 8; ++k) {
                    const bool on = (b >> (7 - k)) & 1;
                    if (on == inside) continue;
                    if (on)
                        first = 8 * i + k;
                    else
                        Runs.push_back({first, 8 * i + k});
                    inside = on;
                }
            }
            ++i;
        }
        if (inside) Runs.push_back({first, 8 * bytes});
        EndRow();
    }
    const Run* RowBegin(int y) const { return Runs.data() + RowStart[std::size_t(y)]; }
    const Run* RowEnd(int y) const { return Runs.data() + RowStart[std::size_t(y) + 1]; }
};

// Sets the bits of the black pixels among the first count pixels of a mask row in a row of bits,
// from column x on. The bit row needs a spare byte past the last column.
void MarkBlack(const std::uint8_t* mask, int count, std::uint8_t* bits, int x) {
    if (count <= 0) return;
    const int bytes = (count + 7) / 8, shift = x & 7;
    std::uint8_t* d = bits + (x >> 3);
    for (int i = 0; i < bytes; ++i) {
        std::uint8_t b = std::uint8_t(~mask[i]);
        if (i == bytes - 1 && (count & 7)) b &= std::uint8_t(0xFF << (8 - (count & 7)));
        d[i] |= std::uint8_t(b >> shift);
        if (shift) d[i + 1] |= std::uint8_t(b << (8 - shift));
    }
}

// Appends to paint one row of the runs a held group writes: body, the group's own runs of this row,
// and, marked as shadow, the parts of shadow (sorted and disjoint, moved right by dx) outside body.
// Both lists are sorted and disjoint; scratch is working storage.
void AppendPaintRow(const RunRows::Run* shadow, const RunRows::Run* shadowEnd, int dx,
                    const RunRows::Run* body, const RunRows::Run* bodyEnd, std::vector<RunRows::Run>& scratch,
                    RunRows& paint) {
    scratch.clear();
    const RunRows::Run* cut = body;
    for (; shadow != shadowEnd; ++shadow) {
        int first = shadow->First + dx;
        const int end = shadow->End + dx;
        while (cut != bodyEnd && cut->End <= first)
            ++cut;
        for (const RunRows::Run* c = cut; c != bodyEnd && c->First < end; ++c) {
            if (c->First > first) scratch.push_back({first, c->First, true});
            first = std::max(first, c->End);
        }
        if (first < end) scratch.push_back({first, end, true});
    }
    auto s = scratch.begin();
    while (s != scratch.end() || body != bodyEnd) {
        if (body == bodyEnd || (s != scratch.end() && s->First < body->First))
            paint.Runs.push_back(*s++);
        else
            paint.Runs.push_back(*body++);
    }
    paint.EndRow();
}

// Where held piece o belongs when w is its grid neighbour in contact within the snap tolerance
// (and, with exactOnly, already exactly there).
bool FitsPartner(const Piece& o, const Piece& w, int s, int k, bool exactOnly, int& targetLeft,
                 int& targetTop) {
    if (w.Group == o.Group || w.Screen != o.Screen) return false;
    Rect i = Intersect(w.Bounds, o.Bounds);
    if (i.IsEmpty()) return false;
    bool vertical = i.Width() >= w.Bounds.Width() - SnapTolerance && i.Height() >= k - SnapTolerance &&
                    i.Height() <= k + SnapTolerance;
    bool horizontal = i.Height() >= w.Bounds.Height() - SnapTolerance && i.Width() >= k - SnapTolerance &&
                      i.Width() <= k + SnapTolerance;
    int left = 0, top = 0;
    if (vertical && w.Bounds.Top < o.Bounds.Top && w.Column == o.Column && w.Row == o.Row - 1) {
        left = w.Bounds.Left;
        top = w.Bounds.Bottom - k;
    } else if (vertical && w.Bounds.Top > o.Bounds.Top && w.Column == o.Column && w.Row == o.Row + 1) {
        left = w.Bounds.Left;
        top = w.Bounds.Top + k - s;
    } else if (horizontal && w.Bounds.Left > o.Bounds.Left && w.Row == o.Row && w.Column == o.Column + 1) {
        left = w.Bounds.Left + k - s;
        top = w.Bounds.Top;
    } else if (horizontal && w.Bounds.Left < o.Bounds.Left && w.Row == o.Row && w.Column == o.Column - 1) {
        left = w.Bounds.Right - k;
        top = w.Bounds.Top;
    } else {
        return false;
    }
    if (exactOnly && (left != o.Bounds.Left || top != o.Bounds.Top)) return false;
    targetLeft = left;
    targetTop = top;
    return true;
}

std::uint32_t CellKey(int column, int row) {
    return (std::uint32_t(std::uint16_t(column)) << 16) | std::uint16_t(row);
}

} // namespace

// The held group as prepared at the press, relative to the top-left of DragBounds: the runs it
// paints row by row (its shadows, then every piece, exactly as a drag step draws them) and where its
// pixels come from. Body lists the pixels of the pieces alone, which the drop puts into PlayBuffer.
// The storage is kept from one press to the next.
struct Game::HeldSprite {
    RunRows Paint;
    RunRows Body;
    // The group's pixels where Body lists them.
    Image32 Pixels;
    // The pieces' masks as one bit image while the sprite is made.
    std::vector<std::uint8_t> BodyBits;
    std::vector<RunRows::Run> Scratch;
    // True from the press that made it to the drop.
    bool Active = false;
    // Where the sprite's top-left lies on the play area now.
    int X = 0;
    int Y = 0;

    // Writes the group's pixels of sprite row y, columns x0 to x1, to dst.
    void PutBody(int y, int x0, int x1, std::uint32_t* dst) const {
        std::copy(Pixels.Row(y) + x0, Pixels.Row(y) + x1, dst);
    }
    // Calls put(dst, y, x0, x1) for each run of Body where it lies on canvas now: dst is where the
    // run's visible part starts on canvas, x0 to x1 that part in sprite columns of sprite row y.
    template <class Put> void ForEachBodyRun(Image32& canvas, Put put) const {
        for (int sy = 0; sy < Body.Rows(); ++sy) {
            const int row = Y + sy;
            if (row < 0 || row >= canvas.Height()) continue;
            for (const RunRows::Run* r = Body.RowBegin(sy); r != Body.RowEnd(sy); ++r) {
                const int x0 = std::max(X + r->First, 0), x1 = std::min(X + r->End, canvas.Width());
                if (x0 < x1) put(canvas.Row(row) + x0, sy, x0 - X, x1 - X);
            }
        }
    }
};

// The window is not told of anything here: it may still be building itself around the game.
Game::Game(Host& host, GameVariant variant, std::uint32_t seed) : Rng(seed), Window(host), Kind(variant) {
    Timer.Start(Window.TickCount());
    ApplyLevel(1);
}

Game::~Game() = default;

void Game::ApplyLevel(int n) {
    if (Kind.MapsLevelAliases && n >= 11 && n <= 14) n -= 10;
    Level = (n >= 1 && n <= 4) ? n : 3;
    static constexpr int Sizes[5][2] = {{0, 0}, {96, 16}, {80, 14}, {64, 10}, {48, 8}};
    PieceSize = Sizes[Level][0];
    KnobSize = Sizes[Level][1];
}

void Game::SetLevel(int n) {
    ApplyLevel(n);
    Window.GameChanged(Change::Options);
}

void Game::SetZoom(int percent) {
    ZoomPercent = percent;
    Window.GameChanged(Change::Options);
}

void Game::SetPlacement(PiecePlacement placement) {
    Placement = placement;
    Window.GameChanged(Change::Options);
}

bool Game::OnCurrentScreen(const Piece& p) const {
    return !Kind.HasScreens || p.Screen == CurrentScreen;
}

void Game::ShowScreen(int screen) {
    CurrentScreen = std::uint8_t(screen);
    RenderPlayArea();
    Window.Invalidate();
    Window.GameChanged(Change::Screen);
}

void Game::SetBackgroundColor(Color color) {
    BackgroundColor = color;
    RenderPlayArea();
    Window.Invalidate();
    Window.GameChanged(Change::Options);
}

void Game::RecreateBuffers(int playWidth, int playHeight) {
    PlayWidth = std::max(playWidth, 0);
    PlayHeight = std::max(playHeight, 0);
    // Images of the right size are kept: rendering overwrites them whole.
    if (!PlayBuffer || PlayBuffer->Width() != PlayWidth + 1 || PlayBuffer->Height() != PlayHeight) {
        BackgroundBuffer = std::make_unique<Image32>(PlayWidth + 1, PlayHeight);
        PlayBuffer = std::make_unique<Image32>(PlayWidth + 1, PlayHeight);
    }
    RenderPlayArea();
    Window.Invalidate();
}

void Game::RenderPlayArea() {
    if (!PlayBuffer) return;
    Fill(*PlayBuffer, PlayBuffer->Bounds(), BackgroundColor);
    Fill(*BackgroundBuffer, BackgroundBuffer->Bounds(), BackgroundColor);
    if (!Pieces || !Picture) return;
    for (const auto& p : *Pieces)
        if (OnCurrentScreen(*p)) p->Draw(*PlayBuffer, *Picture);
}

// ---------------------------------------------------------------------------------------------
// Building a puzzle

bool Game::StartGame(const std::optional<std::string>& path) {
    Timer.Halt();
    bool ok = LoadPicture(path, true);
    if (ok) {
        if (Kind.HasScreens) ShowScreen(0);
        Timer.Start(Window.TickCount());
        Window.GameChanged(Change::GameStarted);
    }
    Window.GameChanged(Change::GameState);
    return ok;
}

// A JPEG file is zoomed while it is decoded: its header gives the size the zoom is chosen from, and
// the full-size picture is never held. The zoom-out is told once the picture is read, so a file
// that cannot be read leaves the zoom as it was, as a bitmap does.
bool Game::LoadPicture(const std::optional<std::string>& path, bool cut) {
    ClearPieces();
    if (path) {
        if (Kind.HasScreens) ShowScreen(0);
        DropPicture();
        const auto readFailed = [&] {
            Window.Ask(FormatMessage("Unable to open %s.", *path), Icon::Error, Buttons::Ok);
            ResetToNoGame();
            ForgetImageFileName();
            return false;
        };
        mosvik::Picture full;
        std::unique_ptr<JpegReader> jpeg;
        try {
            std::size_t dot = path->rfind('.');
            if (dot == std::string::npos) throw RasterError("no extension");
            if (IsBitmapExtension(*path, dot)) {
                full = ReadBitmapFile(*path);
                if (full.IsEmpty()) throw RasterError("empty picture");
            } else {
                jpeg = std::make_unique<JpegReader>(*path);
            }
        } catch (const std::exception&) {
            return readFailed();
        }
        const long long w = jpeg ? jpeg->Width() : full.Width(), h = jpeg ? jpeg->Height() : full.Height();
        int zoom = ZoomPercent;
        const auto fits = [&](int z) {
            return !PlayBuffer ||
                   (int(w * z / 100) < PlayBuffer->Width() && int(h * z / 100) < PlayBuffer->Height());
        };
        const bool zoomOut = !fits(zoom);
        if (zoomOut) {
            for (int z : ZoomOutSteps) {
                zoom = z;
                if (fits(z)) break;
            }
        }
        PictureWidth = int(w * zoom / 100);
        PictureHeight = int(h * zoom / 100);
        if (jpeg) {
            try {
                Picture = std::make_unique<mosvik::Picture>(jpeg->Decode(PictureWidth, PictureHeight));
            } catch (const std::exception&) {
                return readFailed();
            }
            jpeg.reset();
        } else if (PictureWidth == int(w) && PictureHeight == int(h)) {
            Picture = std::make_unique<mosvik::Picture>(std::move(full));
        } else {
            Picture = std::make_unique<mosvik::Picture>(PictureWidth, PictureHeight,
                                                        mosvik::Picture::Uninitialized{});
            StretchColorOnColor(full, *Picture);
            full = mosvik::Picture();
        }
        if (zoomOut) {
            Window.Ask("The image will be zoomed out because it is too large.", Icon::Information,
                       Buttons::Ok);
            for (int z : ZoomOutSteps) {
                ZoomPercent = z;
                Window.GameChanged(Change::Options);
                if (z == zoom) break;
            }
        }
        ThumbnailPicture = std::make_unique<mosvik::Picture>(*Picture);
        ImageFileName = *path;
        Window.GameChanged(Change::Picture);
    }
    if (Picture) GameOver = false;
    if (!cut) return true;
    bool ok = CutPicture();
    GameOver = !ok;
    return !GameOver;
}

void Game::ClearPieces() {
    if (!Pieces) return;
    HeldGroup.clear();
    GrabbedPiece = nullptr;
    Sprite.reset();
    Pieces.reset();
    GameOver = true;
}

void Game::DropPicture() {
    const bool had = Picture || ThumbnailPicture;
    Picture.reset();
    ThumbnailPicture.reset();
    GameOver = true;
    // At once: a window showing the thumbnail must not paint from it once it is gone.
    if (had) Window.GameChanged(Change::Picture);
}

void Game::ResetToNoGame() {
    ClearPieces();
    DropPicture();
    Window.ProgressEnd();
    RenderPlayArea();
    Window.Invalidate();
    Window.GameChanged(Change::GameState);
}

void Game::RestorePieces(PieceList pieces) {
    Pieces = std::make_unique<PieceList>(std::move(pieces));
    GameOver = false;
    RenderPlayArea();
    Window.Invalidate();
    Window.GameChanged(Change::GameState);
}

void Game::RestoreClock(std::uint32_t seconds) {
    Timer.Restore(Window.TickCount(), seconds);
    Window.GameChanged(Change::GameStarted);
}

void Game::EnableClock() {
    Timer.Enable();
}

void Game::SetGameFileName(std::optional<std::string> path) {
    GameFileName = std::move(path);
    Window.GameChanged(Change::GameState);
}

void Game::ForgetImageFileName() {
    ImageFileName.reset();
    Window.GameChanged(Change::GameState);
}

bool Game::FitGrid() {
    const int p = PieceSize, k = KnobSize, g = p - k;
    int w = PictureWidth, h = PictureHeight;
    const int we = w - (w % 2), he = h - (h % 2);
    Columns = we / g + 1;
    Rows = he / g + 1;
    auto margin = [&](int size, int count) { return p - std::max(0, size + k - g * (count - 1)); };
    RightMargin = margin(w, Columns);
    BottomMargin = margin(h, Rows);
    const auto [lo, hi] = KnobWindow(Level);
    const int shift = Kind.ColumnWindowLowered ? 2 : 0;
    const int right = RightMargin, bottom = BottomMargin;
    if ((p - hi - shift <= right && right <= p - lo - shift) || right >= p - 2 * k) Columns -= 1;
    if ((p - hi <= bottom && bottom <= p - lo) || bottom >= p - 2 * k) Rows -= 1;
    if (lo <= right && right <= hi + 1) w -= hi - right + 2;
    if (lo <= bottom && bottom <= hi + 1) h -= hi - bottom + 2;
    if (right <= k) w -= k - right + 1;
    if (bottom <= k) h -= k - bottom + 2;
    PictureWidth = w;
    PictureHeight = h;
    RightMargin = std::max(0, margin(w, Columns));
    BottomMargin = std::max(0, margin(h, Rows));
    if (RightMargin <= k) RightMargin += k;
    if (BottomMargin <= k) BottomMargin += k;
    if (Columns >= 2 && Rows >= 2) return true;
    // The thumbnail stays: only the picture to cut from is gone.
    Picture.reset();
    Window.Ask("Cannot create puzzle because the image is too small.", Icon::Error, Buttons::Ok);
    RenderPlayArea();
    Window.Invalidate();
    GameOver = true;
    return false;
}

bool Game::CutPicture() {
    if (!Picture) return false;
    if (!FitGrid()) return false;
    const int p = PieceSize, k = KnobSize, g = p - k;
    Pieces = std::make_unique<PieceList>();
    std::vector<char> knobsAbove(std::size_t(Columns), 0);
    OutlineShapes shapes;
    bool knobOnLeft = false;
    std::int16_t running = 0;
    RecreateBuffers(PlayWidth, PlayHeight);

    Window.ProgressBegin(Columns * Rows);
    int position = 0;
    const int clientWidth = PlayWidth + Kind.PanelWidth, clientHeight = PlayHeight;
    const int xr = std::max(0, PictureWidth - clientWidth + 200) + clientWidth - p - 10;
    const int yr = std::max(0, PictureHeight - clientHeight + 200) + clientHeight - p - 10;
    const Rect inner{k, k, g, g};
    try {
        for (std::int16_t i = 0; i < Rows; ++i) {
            for (std::int16_t j = 0; j < Columns; ++j) {
                int n = i * Columns + j;
                if (position < n) Window.ProgressSet(position = n);
                int x, y;
                if (Rng.Next() % 2 != 0) {
                    x = PictureWidth + Rng.Mod(xr - PictureWidth);
                    y = Rng.Mod(yr);
                } else {
                    x = Rng.Mod(xr);
                    y = PictureHeight + Rng.Mod(yr - PictureHeight);
                }
                auto piece = std::make_unique<Piece>(x, y, p, p);
                piece->Column = j;
                piece->Row = i;
                piece->Group = ++running;
                piece->SourceX = j * g - k;
                piece->SourceY = i * g - k;
                bool b = Rng.Next() % 2 != 0;
                bool r = Rng.Next() % 2 != 0;
                piece->TopKnob = i > 0 && !knobsAbove[j];
                piece->LeftKnob = j > 0 && !knobOnLeft;
                piece->RightKnob = r;
                piece->BottomKnob = b;
                knobOnLeft = r;
                knobsAbove[j] = b;
                piece->TopFlat = i == 0;
                piece->LeftFlat = j == 0;
                piece->RightFlat = j == Columns - 1;
                piece->BottomFlat = i == Rows - 1;
                piece->BuildOutline(inner, Picture.get(), Level, RightMargin, BottomMargin, &shapes);
                Pieces->push_front(std::move(piece));
            }
        }
    } catch (const RasterError&) {
        return CutFailed();
    } catch (const std::bad_alloc&) {
        return CutFailed();
    } catch (const std::length_error&) {
        return CutFailed();
    }
    Window.ProgressSet(Columns * Rows);
    // Either layout renders the play area.
    if (Placement == PiecePlacement::Grid)
        ArrangeInGrid();
    else
        ScatterPieces();
    Window.ProgressEnd();
    return true;
}

bool Game::CutFailed() {
    Window.Ask("Cannot create puzzle.", Icon::Error, Buttons::Ok);
    ResetToNoGame();
    return false;
}

std::vector<int> Game::GroupCounts() const {
    std::vector<int> counts(65536, 0);
    for (const auto& p : *Pieces)
        ++counts[std::uint16_t(p->Group)];
    return counts;
}

bool Game::IsFree(const Piece& p, const std::vector<int>& counts) const {
    return counts[std::uint16_t(p.Group)] == 1;
}

void Game::ScatterPieces() {
    if (!Pieces) return;
    const int p = PieceSize;
    const int xr = (PlayBuffer ? PlayBuffer->Width() : 0) - p - 10;
    const int yr = (PlayBuffer ? PlayBuffer->Height() : 0) - p - 10;
    const std::vector<int> counts = GroupCounts();
    for (auto it = Pieces->begin(); it != Pieces->end();) {
        auto next = std::next(it);
        Piece& piece = **it;
        if (IsFree(piece, counts) && OnCurrentScreen(piece)) {
            int x = Rng.Mod(xr);
            int y = Rng.Mod(yr);
            if (Kind.PlacedPiecesToFront) Pieces->splice(Pieces->begin(), *Pieces, it);
            piece.Bounds = {x, y, x + p, y + p};
        }
        it = next;
    }
    RenderPlayArea();
    Window.Invalidate();
}

void Game::ArrangeInGrid() {
    if (!Pieces) return;
    const int p = PieceSize;
    const int pw = PlayBuffer ? PlayBuffer->Width() : 0;
    const int ph = PlayBuffer ? PlayBuffer->Height() : 0;
    for (int pass = 0; pass < 10; ++pass) {
        for (auto it = Pieces->begin(); it != Pieces->end();) {
            auto next = std::next(it);
            if (OnCurrentScreen(**it) && Rng.Next() % 2 == 0) Pieces->splice(Pieces->end(), *Pieces, it);
            it = next;
        }
    }
    const std::vector<int> counts = GroupCounts();
    const int rowLimit = Kind.GridRowEndsOnePieceEarly ? pw - p : pw;
    int m = 10;
    Rect box{10, 10, 10 + p, 10 + p};
    for (auto it = Pieces->begin(); it != Pieces->end();) {
        auto next = std::next(it);
        Piece& piece = **it;
        if (IsFree(piece, counts) && OnCurrentScreen(piece)) {
            if (Kind.PlacedPiecesToFront) Pieces->splice(Pieces->begin(), *Pieces, it);
            piece.Bounds = box;
            box.Left += p + 5;
            box.Right += p + 5;
            if (box.Right > rowLimit) {
                box.Top += p + 5;
                box.Bottom += p + 5;
                if (box.Bottom > ph) {
                    m += 10;
                    box.Top = m;
                    box.Bottom = m + p;
                }
                box.Left = m;
                box.Right = m + p;
            }
        }
        it = next;
    }
    RenderPlayArea();
    Window.Invalidate();
}

// ---------------------------------------------------------------------------------------------
// Picking up, dragging and dropping

bool Game::PickUp(int x, int y) {
    LastMouseX = x;
    LastMouseY = y;
    GrabbedPiece = nullptr;
    if (!Pieces) return false;
    for (auto it = Pieces->rbegin(); it != Pieces->rend(); ++it) {
        if ((*it)->HitTest(x, y) && OnCurrentScreen(**it)) {
            GrabbedPiece = it->get();
            break;
        }
    }
    if (!GrabbedPiece) return false;
    DragBounds = {x, y, x, y};
    const std::int16_t group = GrabbedPiece->Group;
    // Take the group out in list order, then append it reversed: the held group ends on top in
    // HeldGroup order (front first), the reverse of its previous order.
    PieceList held;
    for (auto it = Pieces->begin(); it != Pieces->end();) {
        auto next = std::next(it);
        if ((*it)->Group == group) {
            const Rect& b = (*it)->Bounds;
            DragBounds = {std::min(DragBounds.Left, b.Left), std::min(DragBounds.Top, b.Top),
                          std::max(DragBounds.Right, b.Right), std::max(DragBounds.Bottom, b.Bottom)};
            held.splice(held.begin(), *Pieces, it);
        }
        it = next;
    }
    HeldGroup.clear();
    for (const auto& p : held)
        HeldGroup.push_back(p.get());
    Pieces->splice(Pieces->end(), held);
    return true;
}

// Each other piece is visited once, in list order, and drawn only inside the held boxes it meets.
// That gives every pixel of the boxes what redrawing all pieces clipped to one held box after
// another gives it: the topmost other piece there, or the background.
void Game::RepairUnder() {
    if (HeldGroup.empty()) return;
    const std::int16_t group = HeldGroup.front()->Group;
    Rect extent = HeldGroup.front()->Bounds;
    int cell = 1;
    const bool bodyKnown = Sprite && Sprite->Active;
    for (Piece* h : HeldGroup) {
        const Rect& b = h->Bounds;
        if (!bodyKnown) Fill(*PlayBuffer, b, BackgroundColor);
        extent = {std::min(extent.Left, b.Left), std::min(extent.Top, b.Top), std::max(extent.Right, b.Right),
                  std::max(extent.Bottom, b.Bottom)};
        cell = std::max({cell, b.Width(), b.Height()});
    }
    // With the sprite made, only the group's own pixels are cleared: everything else in the boxes
    // already shows the other pieces, which are drawn over it again below.
    if (bodyKnown) {
        const std::uint32_t background = ToPixel(BackgroundColor);
        Sprite->ForEachBodyRun(*PlayBuffer, [background](std::uint32_t* dst, int, int x0, int x1) {
            FillPixels(dst, x1 - x0, background);
        });
    }
    // The held boxes sorted into square cells by their top-left corner: a box meets a rectangle
    // only if its corner lies less than a cell left of and above the rectangle.
    const int columns = extent.Width() / cell + 1, rows = extent.Height() / cell + 1;
    std::vector<int> first(std::size_t(columns) * rows + 1, 0);
    const auto cellOf = [&](const Rect& b) {
        return std::size_t((b.Top - extent.Top) / cell) * columns +
               std::size_t((b.Left - extent.Left) / cell);
    };
    for (Piece* h : HeldGroup)
        ++first[cellOf(h->Bounds) + 1];
    for (std::size_t i = 1; i < first.size(); ++i)
        first[i] += first[i - 1];
    std::vector<const Rect*> boxes(HeldGroup.size());
    {
        std::vector<int> fill(first.begin(), first.end() - 1);
        for (Piece* h : HeldGroup)
            boxes[std::size_t(fill[cellOf(h->Bounds)]++)] = &h->Bounds;
    }
    // Each other piece is drawn over the union of the held boxes it meets. Wherever one piece is
    // drawn, every other piece there meets the same box and is drawn too, in list order.
    std::vector<Rect> meeting;
    std::vector<int> bands;
    std::vector<std::pair<int, int>> spans;
    for (const auto& d : *Pieces) {
        if (d->Group == group || !OnCurrentScreen(*d)) continue;
        const Rect& b = d->Bounds;
        if (Intersect(b, extent).IsEmpty()) continue;
        const int c0 = (std::max(b.Left - cell + 1, extent.Left) - extent.Left) / cell;
        const int c1 = (std::min(b.Right - 1, extent.Right - 1) - extent.Left) / cell;
        const int r0 = (std::max(b.Top - cell + 1, extent.Top) - extent.Top) / cell;
        const int r1 = (std::min(b.Bottom - 1, extent.Bottom - 1) - extent.Top) / cell;
        meeting.clear();
        for (int r = r0; r <= r1; ++r)
            for (int i = first[std::size_t(r) * columns + c0]; i < first[std::size_t(r) * columns + c1 + 1];
                 ++i) {
                const Rect part = Intersect(b, *boxes[std::size_t(i)]);
                if (!part.IsEmpty()) meeting.push_back(part);
            }
        DrawInUnion(*d, meeting, bands, spans);
    }
}

// Draws the piece once over the union of the rectangles, which lie inside its box: band by band
// between the rectangles' top and bottom edges, over the merged columns of the rectangles that
// span the band.
void Game::DrawInUnion(const Piece& piece, const std::vector<Rect>& parts, std::vector<int>& bands,
                       std::vector<std::pair<int, int>>& spans) {
    if (parts.size() == 1) {
        piece.DrawClipped(*PlayBuffer, parts.front(), *Picture);
        return;
    }
    bands.clear();
    for (const Rect& r : parts) {
        bands.push_back(r.Top);
        bands.push_back(r.Bottom);
    }
    std::sort(bands.begin(), bands.end());
    bands.erase(std::unique(bands.begin(), bands.end()), bands.end());
    for (std::size_t k = 0; k + 1 < bands.size(); ++k) {
        const int top = bands[k], bottom = bands[k + 1];
        spans.clear();
        for (const Rect& r : parts)
            if (r.Top <= top && r.Bottom >= bottom) spans.push_back({r.Left, r.Right});
        std::sort(spans.begin(), spans.end());
        for (std::size_t i = 0; i < spans.size();) {
            int left = spans[i].first, right = spans[i].second;
            for (++i; i < spans.size() && spans[i].first <= right; ++i)
                right = std::max(right, spans[i].second);
            piece.DrawClipped(*PlayBuffer, {left, top, right, bottom}, *Picture);
        }
    }
}

// The pieces' mask runs give the group's pixels row by row; the group itself is drawn once.
void Game::PrepareSprite() {
    const int w = DragBounds.Width() + 2, h = DragBounds.Height() + 2;
    if (!Sprite) Sprite = std::make_unique<HeldSprite>();
    HeldSprite& sprite = *Sprite;
    std::vector<Piece*> drawn;
    drawn.reserve(HeldGroup.size());
    for (Piece* piece : HeldGroup)
        if (OnCurrentScreen(*piece) && piece->Mask) drawn.push_back(piece);
    // The pieces' masks marked in one bit image, read back as runs. A piece is drawn inside its box
    // only.
    const int stride = (w + 7) / 8 + 1;
    sprite.BodyBits.assign(std::size_t(stride) * h, 0);
    for (Piece* piece : drawn) {
        const Mask& mask = *piece->Mask;
        const int ox = piece->Bounds.Left - DragBounds.Left, oy = piece->Bounds.Top - DragBounds.Top;
        const int rows = std::min({mask.Height(), piece->Bounds.Height(), h - oy});
        const int columns = std::min({mask.Width(), piece->Bounds.Width(), w - ox});
        for (int my = 0; my < rows; ++my)
            MarkBlack(mask.Row(my), columns, &sprite.BodyBits[std::size_t(oy + my) * stride], ox);
    }
    sprite.Body.Clear();
    for (int y = 0; y < h; ++y)
        sprite.Body.AppendRow(&sprite.BodyBits[std::size_t(y) * stride], stride);
    // A piece's shadow is its whole mask moved 2 pixels right and down; pieces have masks of their
    // box's size, so the shadows are the body moved. Shadows past the sprite's right edge are cut off.
    sprite.Paint.Clear();
    for (int y = 0; y < h; ++y) {
        const RunRows::Run* none = sprite.Body.RowBegin(y);
        const bool shaded = DragShadow && y >= 2;
        AppendPaintRow(shaded ? sprite.Body.RowBegin(y - 2) : none, shaded ? sprite.Body.RowEnd(y - 2) : none,
                       2, sprite.Body.RowBegin(y), sprite.Body.RowEnd(y), sprite.Scratch, sprite.Paint);
    }
    for (auto& r : sprite.Paint.Runs)
        r.End = std::min(r.End, w);
    // The pieces of a joined group lie at their home offsets from each other, so all of them show
    // the picture through one offset: then the group's pixels are copied from the picture along the
    // runs, each once. Otherwise each piece is drawn in turn, the later over the earlier.
    bool aligned = true, first = true;
    int shiftX = 0, shiftY = 0;
    for (Piece* piece : drawn) {
        const int sx = piece->Bounds.Left - DragBounds.Left - piece->SourceX;
        const int sy = piece->Bounds.Top - DragBounds.Top - piece->SourceY;
        if (!first && (sx != shiftX || sy != shiftY)) aligned = false;
        shiftX = sx;
        shiftY = sy;
        first = false;
    }
    sprite.Pixels.Resize(w, h);
    if (aligned) {
        for (int y = 0; y < h; ++y) {
            std::uint32_t* row = sprite.Pixels.Row(y);
            for (const RunRows::Run* r = sprite.Body.RowBegin(y); r != sprite.Body.RowEnd(y); ++r)
                CopyPictureRun(*Picture, y - shiftY, r->First - shiftX, row + r->First, r->End - r->First);
        }
    } else {
        for (Piece* piece : HeldGroup) {
            if (!OnCurrentScreen(*piece)) continue;
            piece->Bounds = piece->Bounds.Translated(-DragBounds.Left, -DragBounds.Top);
            piece->Draw(sprite.Pixels, *Picture);
            piece->Bounds = piece->Bounds.Translated(DragBounds.Left, DragBounds.Top);
        }
    }
    sprite.X = DragBounds.Left;
    sprite.Y = DragBounds.Top;
    sprite.Active = true;
}

// The area of BackgroundBuffer is PlayBuffer with the group over it, written once per pixel.
void Game::ComposeDragFrame(const Rect& area) {
    const Rect clipped = Intersect(area, Intersect(BackgroundBuffer->Bounds(), PlayBuffer->Bounds()));
    if (clipped.IsEmpty()) return;
    const HeldSprite& sprite = *Sprite;
    const int rows = sprite.Paint.Rows();
    for (int y = clipped.Top; y < clipped.Bottom; ++y) {
        std::uint32_t* dst = BackgroundBuffer->Row(y);
        const std::uint32_t* under = PlayBuffer->Row(y);
        int x = clipped.Left;
        const int sy = y - sprite.Y;
        if (sy >= 0 && sy < rows) {
            for (const RunRows::Run* r = sprite.Paint.RowBegin(sy); r != sprite.Paint.RowEnd(sy); ++r) {
                const int x0 = std::max(sprite.X + r->First, x),
                          x1 = std::min(sprite.X + r->End, clipped.Right);
                if (x0 >= clipped.Right) break;
                if (x0 >= x1) continue;
                std::copy(under + x, under + x0, dst + x);
                if (r->Shadow)
                    FillPixels(dst + x0, x1 - x0, 0xFF000000u);
                else
                    sprite.PutBody(sy, x0 - sprite.X, x1 - sprite.X, dst + x0);
                x = x1;
            }
        }
        std::copy(under + x, under + clipped.Right, dst + x);
    }
    Window.ShowRect(*BackgroundBuffer, clipped);
}

void Game::MouseDown(MouseButton button, int x, int y) {
    if (button == MouseButton::Left) {
        if (!Picture || GrabbedPiece || !PickUp(x, y)) return;
        PrepareSprite();
        RepairUnder();
        ComposeDragFrame(
            Rect::FromSize(DragBounds.Left, DragBounds.Top, DragBounds.Width() + 2, DragBounds.Height() + 2));
        // One pixel in from the top-left, two short of the bottom-right, so the group cannot leave.
        Window.ConfineCursor({1, 1, PlayWidth - 2, PlayHeight - 2});
    } else if (button == MouseButton::Right && Kind.HasScreens) {
        if (GrabbedPiece || GameOver || !PickUp(x, y)) return;
        RepairUnder();
        for (Piece* h : HeldGroup)
            h->Screen = CurrentScreen == 0 ? 1 : 0;
        Rect area = Intersect(
            Rect::FromSize(DragBounds.Left, DragBounds.Top, DragBounds.Width() + 2, DragBounds.Height() + 2),
            PlayBuffer->Bounds());
        if (!area.IsEmpty()) Window.ShowRect(*PlayBuffer, area);
        HeldGroup.clear();
        GrabbedPiece = nullptr;
    }
}

Rect Game::RepaintRect(int x, int y) const {
    const int dw = DragBounds.Width(), dh = DragBounds.Height();
    return Rect::FromSize(std::min(x, LastMouseX) - dw - 2, std::min(y, LastMouseY) - dh - 2,
                          std::abs(x - LastMouseX) + 2 * dw + 4, std::abs(y - LastMouseY) + 2 * dh + 4);
}

void Game::MouseMove(int x, int y) {
    if (!GrabbedPiece) return;
    const int dx = x - LastMouseX, dy = y - LastMouseY;
    for (Piece* h : HeldGroup)
        h->Bounds = h->Bounds.Translated(dx, dy);
    Sprite->X += dx;
    Sprite->Y += dy;
    ComposeDragFrame(RepaintRect(x, y));
    LastMouseX = x;
    LastMouseY = y;
}

// Only a grid neighbour can be a partner, so each held piece looks at the pieces of its four
// neighbouring cells only; of those that fit, the one earliest in the piece list wins.
bool Game::SnapSearch(bool exactOnly, Piece*& held, Piece*& partner, int& targetLeft, int& targetTop) const {
    struct Entry {
        std::uint32_t Cell;
        int Order;
        Piece* Candidate;
        bool operator<(const Entry& e) const { return Cell != e.Cell ? Cell < e.Cell : Order < e.Order; }
    };
    // A few held pieces are tried against the list as it stands; sorting it would cost more.
    if (HeldGroup.size() <= 8) {
        for (Piece* o : HeldGroup)
            for (const auto& w : *Pieces)
                if (FitsPartner(*o, *w, PieceSize, KnobSize, exactOnly, targetLeft, targetTop)) {
                    held = o;
                    partner = w.get();
                    return true;
                }
        return false;
    }
    std::vector<Entry> byCell;
    byCell.reserve(Pieces->size());
    int order = 0;
    for (const auto& p : *Pieces)
        byCell.push_back({CellKey(p->Column, p->Row), order++, p.get()});
    std::sort(byCell.begin(), byCell.end());
    static constexpr int Neighbours[4][2] = {{0, -1}, {0, 1}, {1, 0}, {-1, 0}};
    for (Piece* o : HeldGroup) {
        const Entry* best = nullptr;
        for (const auto& n : Neighbours) {
            const int column = o->Column + n[0], row = o->Row + n[1];
            if (column != std::int16_t(column) || row != std::int16_t(row)) continue;
            const Entry key{CellKey(column, row), -1, nullptr};
            for (auto it = std::upper_bound(byCell.begin(), byCell.end(), key);
                 it != byCell.end() && it->Cell == key.Cell && (!best || it->Order < best->Order); ++it) {
                int left = 0, top = 0;
                if (FitsPartner(*o, *it->Candidate, PieceSize, KnobSize, exactOnly, left, top)) {
                    best = &*it;
                    targetLeft = left;
                    targetTop = top;
                    break;
                }
            }
        }
        if (best) {
            held = o;
            partner = best->Candidate;
            return true;
        }
    }
    return false;
}

void Game::Join(Piece* held, Piece* partner, int targetLeft, int targetTop) {
    const int dx = targetLeft - held->Bounds.Left, dy = targetTop - held->Bounds.Top;
    RepairUnder();
    for (Piece* h : HeldGroup)
        h->Bounds = h->Bounds.Translated(dx, dy);
    const std::int16_t absorbed = partner->Group;
    PieceList moved;
    for (auto it = Pieces->begin(); it != Pieces->end();) {
        auto next = std::next(it);
        if ((*it)->Group == absorbed) {
            (*it)->Group = GrabbedPiece->Group;
            moved.splice(moved.begin(), *Pieces, it);
        }
        it = next;
    }
    Pieces->splice(Pieces->end(), moved);
}

void Game::MouseUp(int x, int y) {
    Window.ReleaseCursor();
    if (!GrabbedPiece) return;
    // PlayBuffer already shows every other piece correctly under the group's new place (the group
    // was cut out of it at the press and nothing else moved), so only the group is put back, along
    // the sprite's runs, which hold the held pieces of the current screen as drawing them would.
    if (Sprite && Sprite->Active) {
        const HeldSprite& sprite = *Sprite;
        sprite.ForEachBodyRun(*PlayBuffer, [&sprite](std::uint32_t* dst, int row, int x0, int x1) {
            sprite.PutBody(row, x0, x1, dst);
        });
        Sprite->Active = false;
    } else {
        for (Piece* h : HeldGroup)
            if (OnCurrentScreen(*h)) h->Draw(*PlayBuffer, *Picture);
    }
    Rect shown = Intersect(RepaintRect(x, y), PlayBuffer->Bounds());
    if (!shown.IsEmpty()) Window.ShowRect(*PlayBuffer, shown);

    bool joined = false;
    Piece* held = nullptr;
    Piece* partner = nullptr;
    int targetLeft = 0, targetTop = 0;
    // The first join may move the held group by up to the snap tolerance. Every other group that then
    // lies exactly in place joins on the same drop; one that is merely near is left alone, since
    // joining it would move the held group again and leave joined pieces out of line.
    while (SnapSearch(joined, held, partner, targetLeft, targetTop)) {
        Join(held, partner, targetLeft, targetTop);
        joined = true;
    }
    if (joined) {
        const std::int16_t group = HeldGroup.front()->Group;
        for (const auto& p : *Pieces)
            if (p->Group == group) p->Draw(*PlayBuffer, *Picture);
        Window.Invalidate();
    }
    if (!GameOver) {
        const std::int16_t first = Pieces->front()->Group;
        bool solved =
            std::all_of(Pieces->begin(), Pieces->end(), [&](const auto& p) { return p->Group == first; });
        if (solved) {
            GameOver = true;
            PuzzleSolved();
        }
    }
    HeldGroup.clear();
    GrabbedPiece = nullptr;
}

void Game::PuzzleSolved() {
    Timer.Stop(Window.TickCount());
    Window.GameChanged(Change::GameState);
    Window.PuzzleSolved();
}

// ---------------------------------------------------------------------------------------------
// Clock and status

std::int32_t Game::ElapsedSeconds() const {
    if (GameOver) return Timer.FrozenSeconds();
    return Timer.RunningSeconds(Window.TickCount());
}

std::uint32_t Game::PlayedSeconds() const {
    return (Window.TickCount() - Timer.StartTick()) / 1000u;
}

bool Game::TimerTimer() {
    if (GameOver || !Timer.Tick(Window.TickCount())) return false;
    Window.GameChanged(Change::Clock);
    return true;
}

void Game::PauseClock() {
    if (!GameOver) Timer.Pause(Window.TickCount());
}

void Game::ResumeClock() {
    if (!GameOver) Timer.Resume(Window.TickCount());
}

std::string Game::ElapsedText() const {
    return "Elapsed time: " + FormatElapsed(ElapsedSeconds());
}

std::string Game::GridText() const {
    if (Columns == 0 || Rows == 0) return {};
    char text[64];
    std::snprintf(text, sizeof text, "%d x %d (%d pieces)", Rows, Columns, Columns * Rows);
    return text;
}

std::string Game::PathText() const {
    return ImageFileName ? *ImageFileName : std::string(" ");
}

std::string FormatElapsed(std::int32_t seconds) {
    const long long h = seconds / 3600;
    const long long m = (seconds - 3600 * h) / 60;
    const long long x = seconds - 3600 * h - 60 * m;
    // Each part on its own: a negative one keeps two digits after its sign.
    const auto part = [](long long v) {
        char digits[24];
        std::snprintf(digits, sizeof digits, v < 0 ? "-%02lld" : "%02lld", v < 0 ? -v : v);
        return std::string(digits);
    };
    return part(h) + ":" + part(m) + ":" + part(x);
}

} // namespace mosvik
