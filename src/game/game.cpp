#include "game/game.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <new>
#include <stdexcept>
#include <string>
#include <system_error>
#include <unordered_map>

#include "game/message_text.h"
#include "game/picture_provider.h"
#include "game/piece_cut.h"
#include "game/piece_layout.h"
#include "game/saved_game_record.h"
#include "puzzle/outline_strips.h"
#include "raster/bitmap_file.h"
#include "raster/raster_error.h"
#include "raster/raster_ops.h"

namespace mosvik {

namespace {

constexpr int ZoomOutSteps[] = {100, 90, 80, 70, 60, 50, 40, 30, 20};

// What follows "Unable to open %s." for a picture refused for its size (that of the upright picture).
std::string TooLargeReason(long long width, long long height) {
    const std::string size = FormatMessage(Translate(QT_TRANSLATE_NOOP("mosvik::Messages", "%s pixels")),
                                           std::to_string(width) + " \u00D7 " + std::to_string(height));
    if (width > MaxPictureSide || height > MaxPictureSide)
        return FormatMessage(
            Translate(QT_TRANSLATE_NOOP("mosvik::Messages",
                                        "At %s the picture is wider or taller than Mosvik can play.")),
            size);
    return FormatMessage(
        Translate(QT_TRANSLATE_NOOP("mosvik::Messages",
                                    "The picture is too large for this computer's memory (%s).")),
        size);
}

// A piece from its record; the outline is not built yet.
std::unique_ptr<Piece> PieceOf(const SavedPiece& r, int pieceSize) {
    auto p = std::make_unique<Piece>(r.Left, r.Top, pieceSize, pieceSize);
    p->SourceX = r.SourceX;
    p->SourceY = r.SourceY;
    p->Sides() = r.Sides();
    p->Column = r.Column;
    p->Row = r.Row;
    p->Group = r.Group;
    p->Screen = r.Screen;
    return p;
}

SavedPiece RecordOf(const Piece& p) {
    SavedPiece r;
    r.Left = p.Bounds.Left;
    r.Top = p.Bounds.Top;
    r.Right = p.Bounds.Right;
    r.Bottom = p.Bounds.Bottom;
    r.SourceX = p.SourceX;
    r.SourceY = p.SourceY;
    r.Sides() = p.Sides();
    r.Column = p.Column;
    r.Row = p.Row;
    r.Group = p.Group;
    r.Screen = p.Screen;
    return r;
}

// A group of real pieces lies on one screen and spans at most the cut grid. Anything else comes from
// a damaged file, and a group spread wider would make picking it up allocate for its whole extent.
bool PlausibleGroups(const PieceList& pieces, long long maxWidth, long long maxHeight) {
    struct Extent {
        Rect Box;
        std::uint8_t Screen;
    };
    std::unordered_map<std::int16_t, Extent> groups;
    for (const auto& p : pieces) {
        if (p->Screen > 1) return false;
        auto [it, added] = groups.try_emplace(p->Group, Extent{p->Bounds, p->Screen});
        if (added) continue;
        Extent& e = it->second;
        if (e.Screen != p->Screen) return false;
        e.Box = {std::min(e.Box.Left, p->Bounds.Left), std::min(e.Box.Top, p->Bounds.Top),
                 std::max(e.Box.Right, p->Bounds.Right), std::max(e.Box.Bottom, p->Bounds.Bottom)};
    }
    return std::all_of(groups.begin(), groups.end(), [&](const auto& g) {
        return g.second.Box.Width() <= maxWidth && g.second.Box.Height() <= maxHeight;
    });
}

} // namespace

// The window is not told of anything here: it may still be building itself around the game.
Game::Game(Host& host, PlayAreaView& view, GameVariant variant, std::uint32_t seed, PictureProvider& pictures)
    : Window(host), Kind(variant), Rng(seed), Area(view, variant), Pictures(&pictures) {
    ApplyLevel(1);
}

Game::~Game() = default;

void Game::ApplyLevel(int n) {
    CurrentLevel = LevelOf(n, Kind);
    Sizes = SizesOfLevel(CurrentLevel);
}

void Game::SetLevel(int n) {
    ApplyLevel(n);
    Window.GameChanged(Change::Options);
}

void Game::SetZoom(int percent) {
    Zoom = percent;
    Window.GameChanged(Change::Options);
}

void Game::SetPlacement(PiecePlacement placement) {
    Layout = placement;
    Window.GameChanged(Change::Options);
}

Scene Game::CurrentScene() {
    MarkShownGroups();
    return {PieceStack.get(),
            // The picture at the scale the surface's images have; none when that is missing.
            Area.Scale() > 1 ? ScaledSource.get() : Source.get(), Screen, Background, Sizes.PieceSize,
            Sizes.KnobSize, EdgesOnly && PieceStack ? &ShownGroups : nullptr};
}

void Game::MarkShownGroups() {
    if (!EdgesOnly || !PieceStack) return;
    ShownGroups.assign(65536, 0);
    for (const auto& p : *PieceStack)
        if (p->HasStraightSide()) ShownGroups[std::uint16_t(p->Group)] = 1;
}

void Game::ShowScreen(int screen) {
    Screen = std::uint8_t(screen);
    RenderPlayArea();
    Area.Invalidate();
    Window.GameChanged(Change::Screen);
}

void Game::SetBackgroundColor(Color color) {
    Background = color;
    RenderPlayArea();
    Area.Invalidate();
    Window.GameChanged(Change::Options);
}

void Game::RecreateBuffers(int playWidth, int playHeight) {
    Area.Resize(playWidth, playHeight, DrawingScale());
    RenderPlayArea();
    Area.Invalidate();
}

int Game::DrawingScale() const {
    return Scale > 1 && (!Source || ScaledSource) ? Scale : 1;
}

bool Game::MakeScaledPicture(const std::string& path) {
    ScaledSource.reset();
    if (Scale <= 1 || !Source) return true;
    try {
        ScaledSource = std::make_unique<mosvik::Picture>(
            Pictures->Open(path)->Decode(Source->Width() * Scale, Source->Height() * Scale));
    } catch (const std::exception&) {
        ScaledSource.reset();
        return false;
    }
    return true;
}

// The scaled picture is decoded afresh and every piece's bevel baked into it again, in list order.
void Game::SetDeviceScale(int scale) {
    scale = std::clamp(scale, 1, LargestStripScale);
    if (scale == Scale) return;
    Scale = scale;
    ScaledSource.reset();
    if (Source && ImageFile && MakeScaledPicture(*ImageFile) && ScaledSource && PieceStack) {
        const int k = Sizes.KnobSize;
        const Rect inner{k, k, Sizes.PieceSize - k, Sizes.PieceSize - k};
        OutlineShapes shapes;
        try {
            for (const auto& p : *PieceStack)
                p->BuildScaledOutline(inner, ScaledSource.get(), CurrentLevel, Cut.RightMargin,
                                      Cut.BottomMargin, Scale, &shapes, Piece::Bevel::Later);
            shapes.BakeBevels(*ScaledSource);
        } catch (const std::exception&) {
            ScaledSource.reset();
        }
    }
    if (Area.PlayBuffer()) RecreateBuffers(Area.PlayWidth(), Area.PlayHeight());
}

void Game::RenderPlayArea() {
    Area.Render(CurrentScene());
}

// ---------------------------------------------------------------------------------------------
// Building a puzzle

bool Game::StartGame(const std::optional<std::string>& path) {
    // The game on the table ends here; a start that fails shows the time it ended at.
    PlayClock.Stop(Window.TickCount());
    bool ok = LoadPicture(path, true);
    Unsaved = false;
    if (ok) {
        // The cut has just rendered the play area: only a change of screen needs it again.
        if (Kind.HasScreens && Screen != 0)
            ShowScreen(0);
        else if (Kind.HasScreens)
            Window.GameChanged(Change::Screen);
        PlayClock.Start(Window.TickCount());
        Window.GameChanged(Change::GameStarted);
    }
    Window.GameChanged(Change::GameState);
    return ok;
}

// A JPEG file is zoomed while it is decoded: its header gives the size the zoom is chosen from, and
// the full-size picture is never held. The zoom-out is told once the picture is read, so a file
// that cannot be read leaves the zoom as it was, as a bitmap does.
bool Game::LoadPicture(const std::optional<std::string>& path, bool cut, bool keepZoom) {
    ClearPieces();
    if (path) {
        if (Kind.HasScreens) ShowScreen(0);
        DropPicture();
        const auto readFailed = [&](const std::string& pattern) {
            Window.Ask(FormatMessage(pattern, *path), Icon::Error, Buttons::Ok);
            ResetToNoGame();
            ForgetImageFileName();
            return false;
        };
        const std::string cannotOpen = Translate(QT_TRANSLATE_NOOP("mosvik::Messages", "Unable to open %s."));
        const auto tooLarge = [&](long long width, long long height) {
            return readFailed(cannotOpen + " " + TooLargeReason(width, height));
        };
        std::unique_ptr<PictureDecoder> file;
        try {
            file = Pictures->Open(*path);
        } catch (const UnknownPictureFormat&) {
            // No kind of picture at all: say which kinds would do.
            return readFailed(
                cannotOpen + " " +
                FormatMessage(Translate(QT_TRANSLATE_NOOP("mosvik::Messages", "Mosvik opens %s pictures.")),
                              Translate(ReadablePictureKinds)));
        } catch (const PictureTooLarge& e) {
            return tooLarge(e.Width, e.Height);
        } catch (const std::exception&) {
            return readFailed(cannotOpen);
        }
        const long long w = file->Width(), h = file->Height();
        const bool haveBuffer = Area.PlayBuffer() != nullptr;
        const int bufferWidth = Area.PlayWidth() + 1, bufferHeight = Area.PlayHeight();
        int zoom = Zoom;
        const auto fits = [&](int z) {
            return !haveBuffer || (int(w * z / 100) < bufferWidth && int(h * z / 100) < bufferHeight);
        };
        const bool zoomOut = !keepZoom && !fits(zoom);
        if (zoomOut) {
            for (int z : ZoomOutSteps) {
                zoom = z;
                if (fits(z)) break;
            }
        }
        Width = int(w * zoom / 100);
        Height = int(h * zoom / 100);
        try {
            // At a scale above 1 the file is decoded once, at that many times the size, and the
            // logical picture is worked out from it.
            if (Scale > 1) {
                ScaledSource = std::make_unique<mosvik::Picture>(file->Decode(Width * Scale, Height * Scale));
                Source = std::make_unique<mosvik::Picture>(Shrunk(*ScaledSource, Scale));
            } else {
                Source = std::make_unique<mosvik::Picture>(file->Decode(Width, Height));
            }
        } catch (const PictureTooLarge&) {
            ScaledSource.reset();
            return tooLarge(w, h);
        } catch (const std::bad_alloc&) {
            ScaledSource.reset();
            return tooLarge(w, h);
        } catch (const std::exception&) {
            ScaledSource.reset();
            return readFailed(cannotOpen);
        }
        file.reset();
        // The window names the new picture before the notice comes up.
        Thumbnail = std::make_unique<mosvik::Picture>(*Source);
        ImageFile = *path;
        Window.GameChanged(Change::Picture);
        if (zoomOut) {
            Window.TellZoomOut();
            for (int z : ZoomOutSteps) {
                Zoom = z;
                Window.GameChanged(Change::Options);
                if (z == zoom) break;
            }
        }
    }
    if (Source) Playing = true;
    if (!cut) return true;
    bool ok = CutPicture();
    Playing = ok;
    return Playing;
}

void Game::ClearPieces() {
    // The game ends here: its time stands from now on, whatever pauses come.
    if (Playing) PlayClock.Stop(Window.TickCount());
    if (EdgesOnly) {
        EdgesOnly = false;
        Window.GameChanged(Change::Filter);
    }
    if (!PieceStack) return;
    Area.Forget();
    PieceStack.reset();
    Playing = false;
}

void Game::DropPicture() {
    if (Playing) PlayClock.Stop(Window.TickCount());
    const bool had = Source || Thumbnail;
    Source.reset();
    ScaledSource.reset();
    Thumbnail.reset();
    Playing = false;
    // At once: a window showing the thumbnail must not paint from it once it is gone.
    if (had) Window.GameChanged(Change::Picture);
}

void Game::ResetToNoGame() {
    Unsaved = false;
    ClearPieces();
    DropPicture();
    Window.ProgressEnd();
    RenderPlayArea();
    Area.Invalidate();
    Window.GameChanged(Change::GameState);
}

void Game::EnableClock() {
    PlayClock.Enable();
}

void Game::SetGameFileName(std::optional<std::string> path) {
    GameFile = std::move(path);
    Window.GameChanged(Change::GameState);
}

void Game::ForgetImageFileName() {
    ImageFile.reset();
    Window.GameChanged(Change::GameState);
}

bool Game::FitGrid() {
    Cut = mosvik::FitGrid(CurrentLevel, Width, Height, Kind);
    Width = Cut.PictureWidth;
    Height = Cut.PictureHeight;
    if (Cut.Playable()) return true;
    // The thumbnail stays: only the picture to cut from is gone.
    Source.reset();
    ScaledSource.reset();
    Window.Ask(Translate(QT_TRANSLATE_NOOP("mosvik::Messages",
                                           "Cannot create puzzle because the image is too small.")),
               Icon::Error, Buttons::Ok);
    RenderPlayArea();
    Area.Invalidate();
    Playing = false;
    return false;
}

void Game::BuildOutlines(const std::vector<Piece*>& pieces, Piece::Bevel bevel) {
    const int k = Sizes.KnobSize;
    const Rect inner{k, k, Sizes.PieceSize - k, Sizes.PieceSize - k};
    OutlineShapes shapes;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        Window.ProgressSet(int(i) + 1);
        pieces[i]->BuildOutline(inner, Source.get(), CurrentLevel, Cut.RightMargin, Cut.BottomMargin, &shapes,
                                bevel);
    }
    if (bevel == Piece::Bevel::Later) shapes.BakeBevels(*Source);
    if (!ScaledSource) return;
    OutlineShapes scaledShapes;
    for (Piece* piece : pieces)
        piece->BuildScaledOutline(inner, ScaledSource.get(), CurrentLevel, Cut.RightMargin, Cut.BottomMargin,
                                  Scale, &scaledShapes, bevel);
    if (bevel == Piece::Bevel::Later) scaledShapes.BakeBevels(*ScaledSource);
}

bool Game::CutPicture() {
    if (!Source) return false;
    if (!FitGrid()) return false;
    PieceStack = std::make_unique<PieceList>();
    RecreateBuffers(Area.PlayWidth(), Area.PlayHeight());

    Window.ProgressBegin(Cut.Columns * Cut.Rows);
    try {
        std::vector<std::unique_ptr<Piece>> cut =
            CutPieces(Cut, Sizes, {Area.PlayWidth() + Kind.PanelWidth, Area.PlayHeight()}, Rng);
        std::vector<Piece*> inGridOrder;
        inGridOrder.reserve(cut.size());
        for (const auto& piece : cut)
            inGridOrder.push_back(piece.get());
        BuildOutlines(inGridOrder, Piece::Bevel::Now);
        // The last piece cut lies first in the list.
        for (auto& piece : cut)
            PieceStack->push_front(std::move(piece));
    } catch (const RasterError&) {
        AbandonCut();
        return false;
    } catch (const std::bad_alloc&) {
        AbandonCut();
        return false;
    } catch (const std::length_error&) {
        AbandonCut();
        return false;
    }
    // Either layout renders the play area.
    if (Layout == PiecePlacement::Grid)
        LayOutInGrid(false);
    else
        LayOutAtRandom();
    Window.ProgressEnd();
    return true;
}

void Game::AbandonCut() {
    Window.Ask(Translate(QT_TRANSLATE_NOOP("mosvik::Messages", "Cannot create puzzle.")), Icon::Error,
               Buttons::Ok);
    ResetToNoGame();
}

void Game::ScatterPieces() {
    if (!PieceStack) return;
    LayOutAtRandom();
    PiecesChanged();
}

void Game::LayOutAtRandom() {
    if (!PieceStack) return;
    MarkShownGroups();
    PlaceAtRandom(*PieceStack, Room(), Shown(), Kind, Rng);
    RenderPlayArea();
    Area.Invalidate();
}

void Game::ArrangeInGrid() {
    if (!PieceStack) return;
    LayOutInGrid(false);
    PiecesChanged();
}

void Game::ArrangeEdgesFirst() {
    if (!PieceStack || Area.GrabbedPiece()) return;
    LayOutInGrid(true);
    PiecesChanged();
}

void Game::ShowEdgePiecesOnly(bool on) {
    if (EdgesOnly == on || Area.GrabbedPiece()) return;
    EdgesOnly = on;
    RenderPlayArea();
    Area.Invalidate();
    Window.GameChanged(Change::Filter);
}

void Game::LayOutInGrid(bool edgesFirst) {
    if (!PieceStack) return;
    MarkShownGroups();
    PlaceInGrid(*PieceStack, Room(), Shown(), Kind, Rng, edgesFirst);
    RenderPlayArea();
    Area.Invalidate();
}

LayoutArea Game::Room() const {
    if (!Area.PlayBuffer()) return {0, 0, Sizes.PieceSize};
    return {Area.PlayWidth() + 1, Area.PlayHeight(), Sizes.PieceSize};
}

ShownPieces Game::Shown() const {
    return {Kind.HasScreens ? std::optional<std::uint8_t>(Screen) : std::nullopt,
            EdgesOnly ? &ShownGroups : nullptr};
}

int Game::FreePieces(int screen) const {
    if (!PieceStack) return 0;
    const std::vector<int> sizes = GroupSizes(*PieceStack);
    return int(std::count_if(PieceStack->begin(), PieceStack->end(), [&](const auto& p) {
        return p->Screen == screen && sizes[std::uint16_t(p->Group)] == 1;
    }));
}

// ---------------------------------------------------------------------------------------------
// Saved games

SavedGame Game::Capture() const {
    SavedGame saved;
    saved.PicturePath = ImageFile.value_or(std::string());
    saved.Level = std::int8_t(CurrentLevel & 0xFF);
    saved.ElapsedSeconds = PlayedSeconds();
    saved.ZoomPercent = Zoom;
    if (PieceStack)
        for (const auto& p : *PieceStack)
            saved.Pieces.push_back(RecordOf(*p));
    return saved;
}

bool Game::Restore(const SavedGame& saved, std::string_view fileName) {
    const auto report = [&](const char* message, std::string_view name) {
        Window.Ask(FormatMessage(Translate(message), std::string(name)), Icon::Error, Buttons::Ok);
    };
    const auto discard = [&] {
        ResetToNoGame();
        ForgetImageFileName();
        return false;
    };
    SetLevel(saved.Level);
    SetZoom(saved.ZoomPercent);

    const std::filesystem::path picture = std::filesystem::u8path(saved.PicturePath);
    std::error_code error;
    if (std::filesystem::exists(picture, error) && !std::filesystem::is_regular_file(picture, error)) {
        // The picture loader would open a pipe or a device and wait for it; fail as it fails.
        if (Kind.HasScreens) ShowScreen(0);
        ResetToNoGame();
        report(QT_TRANSLATE_NOOP("mosvik::Messages", "Unable to open %s."), saved.PicturePath);
        ForgetImageFileName();
        return false;
    }
    // The pieces were cut from the picture at the saved zoom: zoomed out further for a smaller play
    // area, the grid would differ and the saved pieces would show other parts of the picture, or
    // none. The game comes back at its zoom; its groups were brought inside the play area.
    if (!LoadPicture(saved.PicturePath, false, true) || !Source) {
        ForgetImageFileName();
        return false;
    }
    if (!FitGrid()) {
        DropPicture(); // the thumbnail goes with the picture
        ForgetImageFileName();
        return false;
    }
    RecreateBuffers(Area.PlayWidth(), Area.PlayHeight());
    const std::size_t count = std::size_t(Cut.Columns) * std::size_t(Cut.Rows);
    Window.ProgressBegin(int(count));
    // Records past the grid's count are ignored; too few of them is damage.
    if (saved.Pieces.size() < count) {
        for (std::size_t i = 0; i < saved.Pieces.size(); ++i)
            Window.ProgressSet(int(i) + 1);
        report(QT_TRANSLATE_NOOP("mosvik::Messages", "File %s may be corrupted."), fileName);
        return discard();
    }
    auto pieces = std::make_unique<PieceList>();
    try {
        std::vector<Piece*> inFileOrder;
        inFileOrder.reserve(count);
        for (std::size_t i = 0; i < count; ++i) {
            pieces->push_back(PieceOf(saved.Pieces[i], Sizes.PieceSize));
            inFileOrder.push_back(pieces->back().get());
        }
        BuildOutlines(inFileOrder, Piece::Bevel::Later);
    } catch (const std::exception&) {
        // A strip that cannot be loaded or memory that runs out: the same end as a failed cut.
        Window.Ask(Translate(QT_TRANSLATE_NOOP("mosvik::Messages", "Cannot create puzzle.")), Icon::Error,
                   Buttons::Ok);
        return discard();
    }
    if (!PlausibleGroups(*pieces, (long long)Cut.Columns * Sizes.PieceSize,
                         (long long)Cut.Rows * Sizes.PieceSize)) {
        report(QT_TRANSLATE_NOOP("mosvik::Messages", "File %s may be corrupted."), fileName);
        return discard();
    }
    Window.ProgressEnd();

    PieceStack = std::move(pieces);
    Playing = true;
    Unsaved = false;
    RenderPlayArea();
    Area.Invalidate();
    Window.GameChanged(Change::GameState);
    PlayClock.Restore(Window.TickCount(), saved.ElapsedSeconds);
    Window.GameChanged(Change::GameStarted);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Play surface

void Game::MouseDown(MouseButton button, int x, int y) {
    if (button == MouseButton::Left) {
        Area.Press(CurrentScene(), x, y);
    } else if (button == MouseButton::Right && Kind.HasScreens) {
        if (Area.GrabbedPiece() || !Playing) return;
        const int sent = Area.SendToOtherScreen(CurrentScene(), x, y);
        if (sent > 0) {
            LastSent = {sent, Screen == 0 ? 1 : 0};
            Window.GameChanged(Change::GroupSent);
            PiecesChanged();
        }
    }
}

void Game::MouseMove(int x, int y) {
    Area.Drag(x, y);
}

void Game::MouseUp(int x, int y) {
    if (!Area.Release(CurrentScene(), x, y)) return;
    if (!Playing) {
        Window.GameChanged(Change::Pieces);
        return;
    }
    PiecesChanged();
    const std::int16_t first = PieceStack->front()->Group;
    const bool solved =
        std::all_of(PieceStack->begin(), PieceStack->end(), [&](const auto& p) { return p->Group == first; });
    if (solved) {
        Playing = false;
        PuzzleSolved();
    }
}

bool Game::TidyPlayArea(int tiles) {
    return Area.Tidy(CurrentScene(), tiles);
}

void Game::BringPiecesInside() {
    if (!PieceStack || Area.GrabbedPiece()) return;
    if (!BringGroupsInside(*PieceStack, Area.PlayWidth(), Area.PlayHeight())) return;
    RenderPlayArea();
    Area.Invalidate();
    PiecesChanged();
}

void Game::PiecesChanged() {
    Unsaved = true;
    Window.GameChanged(Change::Pieces);
}

void Game::PuzzleSolved() {
    PlayClock.Stop(Window.TickCount());
    Window.GameChanged(Change::GameState);
    Window.PuzzleSolved();
}

// ---------------------------------------------------------------------------------------------
// Clock and status

std::int32_t Game::ElapsedSeconds() const {
    if (!Playing) return PlayClock.FrozenSeconds();
    return PlayClock.RunningSeconds(Window.TickCount());
}

std::uint32_t Game::PlayedSeconds() const {
    return PlayClock.PlayedSeconds(Window.TickCount());
}

bool Game::TickClock() {
    if (!Playing || !PlayClock.Tick(Window.TickCount())) return false;
    Window.GameChanged(Change::Clock);
    return true;
}

void Game::PauseClock() {
    const std::int32_t shown = PlayClock.ShownSeconds();
    PlayClock.Pause(Window.TickCount());
    // The status bar shows the seconds a save or a best time would take now.
    if (Playing && PlayClock.ShownSeconds() != shown) Window.GameChanged(Change::Clock);
}

void Game::ResumeClock() {
    PlayClock.Resume(Window.TickCount());
}

std::string Game::ElapsedText() const {
    return FormatMessage(Translate(QT_TRANSLATE_NOOP("mosvik::Messages", "Elapsed time: %s")),
                         FormatElapsed(ElapsedSeconds()));
}

std::string Game::GridText() const {
    if (Cut.Columns == 0 || Cut.Rows == 0) return {};
    return FormatMessage(
        Translate(QT_TRANSLATE_NOOP("mosvik::Messages", "%s x %s (%s pieces)")),
        {std::to_string(Cut.Rows), std::to_string(Cut.Columns), std::to_string(Cut.Columns * Cut.Rows)});
}

std::string Game::PathText() const {
    return ImageFile ? *ImageFile : std::string(" ");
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
