#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "game/game_clock.h"
#include "game/game_variant.h"
#include "game/grid_fit.h"
#include "game/host.h"
#include "game/play_surface.h"
#include "game/random.h"
#include "puzzle/piece.h"
#include "raster/color.h"
#include "raster/picture.h"

namespace mosvik {

class PictureProvider;
struct LayoutArea;
struct SavedGame;
struct ShownPieces;

// How new puzzles and the Pieces commands lay out loose pieces. A stored setting may hold another
// value; it is kept as it is and lays pieces out at random.
enum class PiecePlacement : std::uint32_t { Grid = 1, Random = 2 };

// The game both programs play: the options, the picture and its pieces, cutting and restoring, the
// clock. The play area with its images and the held group is its PlaySurface. It reaches its window
// only through Host, and the screen only through the PlayAreaView its surface draws on. Every change
// is announced to the window through Host::GameChanged; the state is read through the accessors.
class Game {
  public:
    // Pictures come from pictures (PictureFiles() for the desktop programs), which must outlive the
    // game.
    Game(Host& host, PlayAreaView& view, GameVariant variant, std::uint32_t seed, PictureProvider& pictures);
    ~Game();
    Game(const Game&) = delete;
    Game& operator=(const Game&) = delete;

    // Starts the random numbers again from seed: the next cut is the one a game made with that seed
    // would cut.
    void Reseed(std::uint32_t seed) { Rng.Seed(seed); }

    // Level, zoom, screen and placement.
    // Maps a level number to Level, PieceSize and KnobSize (11-14 count as 1-4 in the main
    // program; anything else outside 1-4 gives level 3).
    void SetLevel(int n);
    // Sets the zoom in percent that the next picture is loaded at.
    void SetZoom(int percent);
    void SetPlacement(PiecePlacement placement);
    // Makes screen 0 or 1 current and redraws the play area.
    void ShowScreen(int screen);
    // Sets the background colour and redraws.
    void SetBackgroundColor(Color color);

    // Play-area images.
    // Remakes both images for a play area of the given size (the images are one pixel wider),
    // renders and repaints.
    void RecreateBuffers(int playWidth, int playHeight);
    // Renders PlayBuffer from scratch and resets BackgroundBuffer to plain background.
    void RenderPlayArea();
    // Sets how many device pixels the screen shows per logical pixel (1 to LargestStripScale; the
    // window passes its device pixel ratio rounded up). Above 1 the picture is sampled at that many
    // times the zoom and the pieces are outlined and drawn at that scale; every rule of play keeps to
    // logical pixels. A game in progress is drawn again at the new scale.
    void SetDeviceScale(int scale);
    int DeviceScale() const { return Scale; }

    // Building a puzzle.
    // Starts a new game from a picture file (nullopt: cut the current picture again); true when
    // a playable puzzle lies on the play area. Starts the clock on success.
    bool StartGame(const std::optional<std::string>& path);
    // Clears the old game, loads and zooms the picture and, with cut, cuts and places the pieces.
    // A picture too large for the play area at the zoom is zoomed out unless keepZoom is set.
    bool LoadPicture(const std::optional<std::string>& path, bool cut, bool keepZoom = false);
    // Leaves no game: no pieces, no picture, screen 1 current, the empty play area shown. What every
    // failure to build or restore a game ends in; the picture file name is kept.
    void ResetToNoGame();
    // Moves every group that sticks out past the right or bottom edge of the play area back in as
    // far as its left and top edges allow, and redraws (a window that shrank after the cut, a phone
    // turned on its side). Does nothing while a group is held.
    void BringPiecesInside();
    void ScatterPieces();
    void ArrangeInGrid();
    // Lays the free pieces of the current screen out as ArrangeInGrid does, every edge piece before
    // every other one; changes no setting. Does nothing while a group is held.
    void ArrangeEdgesFirst();
    // Shows only the groups that hold an edge piece, or every group again; the others keep their
    // places and can be neither picked nor snapped to meanwhile. Not saved; a new or loaded game
    // shows every group. Does nothing while a group is held.
    void ShowEdgePiecesOnly(bool on);

    // Saved games.
    // Returns the game as a saved-game file holds it: the picture path, level, zoom, the seconds
    // played and every piece in list order.
    SavedGame Capture() const;
    // Replaces the game by a saved one: loads its picture without cutting, refits the grid, rebuilds
    // every piece and restarts the clock from the saved seconds. Every failure is reported through
    // Host with the saved-game messages (fileName is the name they give the saved game) and leaves
    // no game, the picture file name cleared. The value must have passed the checks of its reader.
    bool Restore(const SavedGame& saved, std::string_view fileName);
    // Lets the timer refresh the shown time again without moving the clock (after a load that failed).
    void EnableClock();
    // Sets or clears the saved-game file the game came from or went to.
    void SetGameFileName(std::optional<std::string> path);
    // True when pieces were moved, joined or sent to the other screen since the game was started,
    // restored or last marked saved: what a save question would protect.
    bool HasUnsavedChanges() const { return Unsaved; }
    // The game as it lies is kept in a file now (or, with saved false, kept nowhere: a game brought
    // back from somewhere else than a file the player chose).
    void MarkSaved(bool saved = true) { Unsaved = !saved; }

    // Play surface (play-area coordinates).
    void MouseDown(MouseButton button, int x, int y);
    void MouseMove(int x, int y);
    void MouseUp(int x, int y);
    // Brings a little more of what the play area knows to lie under its pieces up to date, so that
    // the next press has less to draw; true while more is left. For idle time after a drop.
    bool TidyPlayArea(int tiles = 256);
    // Stops the clock and hands the solved puzzle to the window; runs once per solved game.
    void PuzzleSolved();
    // What the last right click sent to the other screen.
    struct SentGroup {
        int Pieces = 0;
        // The screen it went to, 0 or 1.
        int Screen = 0;
    };
    const SentGroup& LastSentGroup() const { return LastSent; }

    // Clock and status.
    // Returns the elapsed seconds the clock shows now.
    std::int32_t ElapsedSeconds() const;
    // Returns the seconds played until now, pauses left out, and while the time stands (paused,
    // solved) the seconds it stands at: what a saved game and the recovery file store.
    std::uint32_t PlayedSeconds() const;
    // The window timer's step (every 250 ms): brings the shown seconds up to date; true when they
    // changed (the window is told too).
    bool TickClock();
    // Pause and resume the clock while the window is not active or a dialog of its own is open;
    // the pause of a running game is left out of its time. They need not come in pairs.
    void PauseClock();
    void ResumeClock();
    const GameClock& Clock() const { return PlayClock; }
    std::string ElapsedText() const;
    std::string GridText() const;
    std::string PathText() const;

    // True when the save, best-times, print and send commands are available.
    bool HasPicture() const { return Source != nullptr; }
    bool HasPieces() const { return PieceStack != nullptr; }
    const GameVariant& Variant() const { return Kind; }

    // The state, named as the rest of the program knows it.
    // True while a puzzle is in play: from a cut or restore until it is solved or its pieces go (a new
    // start or load, no game left). False before the first game, once solved, and after a start or
    // restore that failed.
    bool PuzzleInPlay() const { return Playing; }
    std::int32_t Columns() const { return Cut.Columns; }
    std::int32_t Rows() const { return Cut.Rows; }
    std::int32_t RightMargin() const { return Cut.RightMargin; }
    std::int32_t BottomMargin() const { return Cut.BottomMargin; }
    std::int32_t PictureWidth() const { return Width; }
    std::int32_t PictureHeight() const { return Height; }
    std::int32_t PieceSize() const { return Sizes.PieceSize; }
    std::int32_t KnobSize() const { return Sizes.KnobSize; }
    std::int32_t Level() const { return CurrentLevel; }
    PiecePlacement Placement() const { return Layout; }
    bool EdgePiecesOnly() const { return EdgesOnly; }
    // Returns how many pieces of a screen (0 or 1) are joined to no other piece.
    int FreePieces(int screen) const;
    std::uint8_t CurrentScreen() const { return Screen; }
    Color BackgroundColor() const { return Background; }
    std::int32_t ZoomPercent() const { return Zoom; }
    const std::optional<std::string>& ImageFileName() const { return ImageFile; }
    const std::optional<std::string>& GameFileName() const { return GameFile; }
    // The pieces, first drawn first; null while there are none.
    const PieceView* Pieces() const { return PieceStack ? &PieceReader : nullptr; }
    // The zoomed picture the pieces show, their bevels baked in; null without a game.
    const mosvik::Picture* Picture() const { return Source.get(); }
    // The same sampled at DeviceScale() times the zoom, with the bevels at that scale; null at scale 1.
    const mosvik::Picture* ScaledPicture() const { return ScaledSource.get(); }
    // A clean copy of the zoomed picture for the thumbnail; it outlives a picture too small to cut.
    const mosvik::Picture* ThumbnailPicture() const { return Thumbnail.get(); }
    // The play area: its images, the held group and the mouse.
    const PlaySurface& Surface() const { return Area; }
    const Image32* PlayBuffer() const { return Area.PlayBuffer(); }
    int PlayWidth() const { return Area.PlayWidth(); }
    int PlayHeight() const { return Area.PlayHeight(); }

  private:
    Host& Window;
    GameVariant Kind;
    Random Rng;
    GameClock PlayClock;
    PlaySurface Area;
    PictureProvider* Pictures;

    bool Playing = false;
    bool Unsaved = false;
    Grid Cut;
    std::int32_t Width = 0;
    std::int32_t Height = 0;
    LevelSizes Sizes;
    std::int32_t CurrentLevel = 1;
    PiecePlacement Layout = PiecePlacement::Grid;
    std::uint8_t Screen = 0;
    Color Background = 0x000080;
    std::int32_t Zoom = 100;
    std::optional<std::string> ImageFile;
    std::optional<std::string> GameFile;
    std::unique_ptr<PieceList> PieceStack;
    PieceView PieceReader{PieceStack};
    std::unique_ptr<mosvik::Picture> Source;
    std::unique_ptr<mosvik::Picture> Thumbnail;
    int Scale = 1;
    // Source sampled at Scale times the zoom; null at scale 1.
    std::unique_ptr<mosvik::Picture> ScaledSource;
    bool EdgesOnly = false;
    // While EdgesOnly: non-zero for the groups that hold an edge piece, by group number as unsigned
    // 16 bits; brought up to date by MarkShownGroups.
    std::vector<std::uint8_t> ShownGroups;
    SentGroup LastSent;

    // SetLevel without telling the window.
    void ApplyLevel(int n);
    // Decodes ScaledSource from the picture file (or drops it at scale 1); false when it cannot.
    bool MakeScaledPicture(const std::string& path);
    // The scale the play-area images are drawn at: Scale when the scaled picture is there.
    int DrawingScale() const;
    // Notes that pieces moved and tells the window.
    void PiecesChanged();
    // The layout of ScatterPieces, which a new cut uses too (as it uses LayOutInGrid); both render.
    void LayOutAtRandom();
    void LayOutInGrid(bool edgesFirst);
    // Where the layouts place pieces, and which (as MarkShownGroups last found).
    LayoutArea Room() const;
    ShownPieces Shown() const;
    Scene CurrentScene();
    void MarkShownGroups();
    void ClearPieces();
    void DropPicture();
    // Clears the picture file name without touching the picture (a load that failed).
    void ForgetImageFileName();
    // Fits the grid to the picture; a picture too small is reported and dropped (its thumbnail
    // stays), and false returned.
    bool FitGrid();
    // Takes the pieces of a new cut (CutPieces) of the fitted grid, builds their outlines and lays
    // them out as Placement says; a failure is reported and leaves no game.
    bool CutPicture();
    // Reports a failed cut and leaves no picture and no pieces.
    void AbandonCut();
    // Builds the outline of each piece on the picture, in the order given, moving the progress bar
    // (which the caller opened) to i + 1 before piece i. With Bevel::Later the bevels are baked at
    // the end, band by band in the order given.
    void BuildOutlines(const std::vector<Piece*>& pieces, Piece::Bevel bevel);
};

// Formats seconds as hours, minutes and seconds, each at least two digits after its sign:
// 3725 -> "01:02:05", -5 -> "00:00:-05".
std::string FormatElapsed(std::int32_t seconds);

} // namespace mosvik
