#pragma once

#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "game/game_clock.h"
#include "game/game_variant.h"
#include "game/host.h"
#include "game/random.h"
#include "puzzle/piece.h"
#include "raster/color.h"
#include "raster/image32.h"
#include "raster/picture.h"
#include "raster/rect.h"

namespace mosvik {

enum class MouseButton { Left, Right, Middle };

// The ordered piece list: first drawn first (bottom of the pile), last drawn last (top).
using PieceList = std::list<std::unique_ptr<Piece>>;

// How new puzzles and the Pieces commands lay out loose pieces. A stored setting may hold another
// value; it is kept as it is and lays pieces out at random.
enum class PiecePlacement : std::uint32_t { Grid = 1, Random = 2 };

// The game both programs play: the picture, the pieces, the play-area images, the placement and
// play-surface rules and the clock. It talks to its window only through Host.
class Game {
  public:
    Game(Host& host, GameVariant variant, std::uint32_t seed);
    ~Game();
    Game(const Game&) = delete;
    Game& operator=(const Game&) = delete;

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

    // Building a puzzle.
    // Starts a new game from a picture file (nullopt: cut the current picture again); true when
    // a playable puzzle lies on the play area. Starts the clock on success.
    bool StartGame(const std::optional<std::string>& path);
    // Clears the old game, loads and zooms the picture and, with cut, cuts and places the pieces.
    bool LoadPicture(const std::optional<std::string>& path, bool cut);
    void ClearPieces();
    void DropPicture();
    // Leaves no game: no pieces, no picture, no picture file name, screen 1 current, the empty
    // play area shown. What every failure to build or restore a game ends in.
    void ResetToNoGame();
    bool FitGrid();
    bool CutPicture();
    // Reports a failed cut and leaves no picture and no pieces.
    bool CutFailed();
    void ScatterPieces();
    void ArrangeInGrid();
    // Puts restored pieces (already built on the current picture and checked) on the play area
    // and renders them.
    void RestorePieces(PieceList pieces);
    // Runs the clock on from seconds already played and enables it.
    void RestoreClock(std::uint32_t seconds);
    // Lets the timer refresh the shown time again without moving the clock.
    void EnableClock();
    // Sets or clears the saved-game file the game came from or went to.
    void SetGameFileName(std::optional<std::string> path);
    // Clears the picture file name without touching the picture (a restore that failed).
    void ForgetImageFileName();

    // Play surface (play-area coordinates).
    bool PickUp(int x, int y);
    void MouseDown(MouseButton button, int x, int y);
    void MouseMove(int x, int y);
    void MouseUp(int x, int y);
    // Stops the clock and hands the solved puzzle to the window; runs once per solved game.
    void PuzzleSolved();

    // Clock and status.
    // Returns the elapsed seconds the clock shows now.
    std::int32_t ElapsedSeconds() const;
    // Returns the seconds played until now, pauses left out (what a saved game stores).
    std::uint32_t PlayedSeconds() const;
    // The timer's tick: returns true when the shown seconds changed (the window is told too).
    bool TimerTimer();
    // Pause and resume the clock of a running game while the window is not active.
    void PauseClock();
    void ResumeClock();
    const GameClock& Clock() const { return Timer; }
    std::string ElapsedText() const;
    std::string GridText() const;
    std::string PathText() const;

    // True when the save, best-times, print and send commands are available.
    bool HasPicture() const { return Picture != nullptr; }
    bool HasPieces() const { return Pieces != nullptr; }
    const GameVariant& Variant() const { return Kind; }

    // Game state, named as the rest of the program knows it. Read it freely; outside the game it
    // changes only through the operations above, which tell the window.
    bool GameOver = true;
    // The held group casts a shadow while dragged.
    bool DragShadow = true;
    std::int32_t Columns = 0;
    std::int32_t Rows = 0;
    std::int32_t RightMargin = 0;
    std::int32_t BottomMargin = 0;
    std::int32_t PictureWidth = 0;
    std::int32_t PictureHeight = 0;
    std::int32_t PieceSize = 96;
    std::int32_t KnobSize = 16;
    std::int32_t Level = 1;
    PiecePlacement Placement = PiecePlacement::Grid;
    Rect DragBounds;
    std::uint8_t CurrentScreen = 0;
    Color BackgroundColor = 0x000080;
    Piece* GrabbedPiece = nullptr;
    std::unique_ptr<PieceList> Pieces;
    // The pieces being dragged, front first; not owned.
    std::vector<Piece*> HeldGroup;
    std::unique_ptr<mosvik::Picture> Picture;
    std::unique_ptr<mosvik::Picture> ThumbnailPicture;
    std::unique_ptr<Image32> BackgroundBuffer;
    std::unique_ptr<Image32> PlayBuffer;
    std::int32_t LastMouseX = 0;
    std::int32_t LastMouseY = 0;
    std::int32_t ZoomPercent = 100;
    std::optional<std::string> ImageFileName;
    std::optional<std::string> GameFileName;
    // Width and height of the play area the images were last made for.
    int PlayWidth = 0;
    int PlayHeight = 0;

    Random Rng;

  private:
    Host& Window;
    GameVariant Kind;
    GameClock Timer;

    // A held group prepared at the press: the group's pixels and shadows relative to DragBounds,
    // so a drag step is a few rectangle copies however many pieces are held.
    struct HeldSprite;
    std::unique_ptr<HeldSprite> Sprite;

    // SetLevel without telling the window.
    void ApplyLevel(int n);
    bool OnCurrentScreen(const Piece& p) const;
    void MoveToBack(Piece* piece);
    std::vector<int> GroupCounts() const;
    bool IsFree(const Piece& p, const std::vector<int>& counts) const;
    // Erases the held group from PlayBuffer: its boxes show the background and every other piece of
    // the current screen again.
    void RepairUnder();
    void DrawInUnion(const Piece& piece, const std::vector<Rect>& parts, std::vector<int>& bands,
                     std::vector<std::pair<int, int>>& spans);
    Rect RepaintRect(int x, int y) const;
    // Finds the first held piece with a partner within the snap tolerance (exactly in place when
    // exactOnly) and where the held piece belongs.
    bool SnapSearch(bool exactOnly, Piece*& held, Piece*& partner, int& targetLeft, int& targetTop) const;
    void Join(Piece* held, Piece* partner, int targetLeft, int targetTop);
    void PrepareSprite();
    void ComposeDragFrame(const Rect& area);
};

// Formats seconds as hours, minutes and seconds, each at least two digits after its sign:
// 3725 -> "01:02:05", -5 -> "00:00:-05".
std::string FormatElapsed(std::int32_t seconds);

} // namespace mosvik
