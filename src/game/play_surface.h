#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <list>
#include <memory>
#include <vector>

#include "game/game_variant.h"
#include "puzzle/piece.h"
#include "raster/color.h"
#include "raster/image32.h"
#include "raster/picture.h"
#include "raster/rect.h"

namespace mosvik {

enum class MouseButton { Left, Right, Middle };

class PieceIndex;
struct DragSprite;

// The ordered piece list: first drawn first (bottom of the pile), last drawn last (top).
using PieceList = std::list<std::unique_ptr<Piece>>;

// A piece list as others read it: the pieces in order, none of them writable. It reads whatever list
// its owner holds at the time.
class PieceView {
  public:
    class Iterator {
      public:
        using iterator_category = std::bidirectional_iterator_tag;
        using value_type = const Piece*;
        using difference_type = std::ptrdiff_t;
        using pointer = const Piece* const*;
        using reference = const Piece*;

        Iterator() = default;
        explicit Iterator(PieceList::const_iterator at) : At(at) {}
        const Piece* operator*() const { return At->get(); }
        Iterator& operator++() {
            ++At;
            return *this;
        }
        Iterator operator++(int) {
            Iterator before = *this;
            ++At;
            return before;
        }
        Iterator& operator--() {
            --At;
            return *this;
        }
        Iterator operator--(int) {
            Iterator before = *this;
            --At;
            return before;
        }
        bool operator==(const Iterator&) const = default;

      private:
        PieceList::const_iterator At;
    };

    explicit PieceView(const std::unique_ptr<PieceList>& owner) : Owner(&owner) {}
    Iterator begin() const { return Iterator(List().begin()); }
    Iterator end() const { return Iterator(List().end()); }
    std::reverse_iterator<Iterator> rbegin() const { return std::reverse_iterator<Iterator>(end()); }
    std::reverse_iterator<Iterator> rend() const { return std::reverse_iterator<Iterator>(begin()); }
    std::size_t size() const { return List().size(); }
    bool empty() const { return List().empty(); }
    const Piece* front() const { return List().front().get(); }
    const Piece* back() const { return List().back().get(); }

  private:
    const std::unique_ptr<PieceList>* Owner;
    const PieceList& List() const { return **Owner; }
};

// What the play surface needs of the widget that shows it. Coordinates are play-area coordinates,
// except that the images handed over are in device pixels, Scale() of the surface per logical
// pixel, and so are the rectangles given with them.
class PlayAreaView {
  public:
    virtual ~PlayAreaView() = default;
    // Repaints the whole play area from image; null shows the plain background.
    virtual void ShowWhole(const Image32* image) = 0;
    // Copies the part area (in the image's device pixels) of an image to the screen at once.
    virtual void ShowRect(const Image32& from, const Rect& area) = 0;
    // The view's own image of the play area in device pixels, shown as it stands (the web page's
    // canvas); null when the view has none or it is not to be drawn into now. Drag frames are then
    // composed straight into it and shown through ShowComposed, rather than composed in the
    // surface's image and handed to ShowRect: the page saves a pass over every frame.
    virtual Image32* DirectScreen() { return nullptr; }
    // Says that area of DirectScreen (device pixels, inside it) was drawn.
    virtual void ShowComposed(const Rect&) {}
    // Keeps the mouse position used for dragging inside area until ReleaseCursor.
    virtual void ConfineCursor(const Rect& area) = 0;
    virtual void ReleaseCursor() = 0;
};

// What lies on the play surface, as the game holds it; handed to every call that draws or picks.
struct Scene {
    // Null while there are no pieces.
    PieceList* Pieces = nullptr;
    // Null while there is no picture. When the surface's images have a scale above 1, this is the
    // picture sampled at that many times the zoom and every piece has its outline at that scale
    // (Piece::BuildScaledOutline); the geometry of play stays in logical pixels all the same.
    const Picture* Source = nullptr;
    std::uint8_t CurrentScreen = 0;
    Color Background = 0;
    int PieceSize = 96;
    int KnobSize = 16;
    // Null while every piece of the current screen is shown. Otherwise only the groups it marks
    // (indexed by the group number as unsigned 16 bits) are shown; the others are neither drawn,
    // picked nor snapped to.
    const std::vector<std::uint8_t>* ShownGroups = nullptr;
};

// The play area of a game: its images (PlayBuffer, what the pieces look like; BackgroundBuffer,
// where drag frames are composed; UnderBuffer, what lies under the top piece), the held group with the sprite
// prepared at the press, the snap search and the join. It shows itself through a PlayAreaView and knows
// nothing of pictures, clocks or files.
class PlaySurface {
  public:
    PlaySurface(PlayAreaView& view, GameVariant variant);
    ~PlaySurface();
    PlaySurface(const PlaySurface&) = delete;
    PlaySurface& operator=(const PlaySurface&) = delete;

    // Remakes both images for a play area of the given logical size (the images are one pixel wider)
    // at scale device pixels per logical pixel; images of the right size are kept. Draws nothing.
    void Resize(int playWidth, int playHeight, int scale = 1);
    // Renders PlayBuffer and UnderBuffer from scratch and resets BackgroundBuffer to plain background.
    void Render(const Scene& scene);
    // Brings up to a number of tiles of UnderBuffer up to date while no group is held, so that the next
    // press finds there what lies under the group; true while more are left to do. For idle time
    // after a drop: a press does what is left under its own group itself.
    bool Tidy(const Scene& scene, int tiles = 256);
    // Repaints the whole play area from PlayBuffer.
    void Invalidate();
    // Forgets the held group (its pieces are about to go).
    void Forget();

    // Makes the group under (x, y) the held group, on top of the pile; false when no piece of the
    // current screen is there.
    bool PickUp(const Scene& scene, int x, int y);
    // The left button's press: picks up the group under (x, y) and prepares the drag.
    void Press(const Scene& scene, int x, int y);
    // The right button's press: sends the group under (x, y) to the other screen; returns how many
    // pieces went (0 when nothing was there).
    int SendToOtherScreen(const Scene& scene, int x, int y);
    // Moves the held group to follow the mouse.
    void Drag(int x, int y);
    // Drops the held group at (x, y), snapping and joining it; false when nothing was held. A group
    // whose grabbed piece would keep less than half of its box inside the play area is first moved
    // in just far enough.
    bool Release(const Scene& scene, int x, int y);

    const Image32* PlayBuffer() const {
        Settle();
        return Play.get();
    }
    const Image32* BackgroundBuffer() const { return Background.get(); }
    // Each pixel of PlayBuffer as it would be without the topmost piece there: the next piece down
    // in the pile, or the background. Only tiles that are not stale are up to date.
    const Image32* UnderBuffer() const {
        Settle();
        return Under.get();
    }
    // Side of the square tiles UnderBuffer is kept up to date by, in logical pixels.
    static constexpr int TileSize = 32;
    // Width and height of the play area the images were last made for, in logical pixels.
    int PlayWidth() const { return Width; }
    int PlayHeight() const { return Height; }
    // Device pixels per logical pixel of the images.
    int Scale() const { return DeviceScale; }
    // The pieces being dragged, front first; not owned.
    const std::vector<Piece*>& HeldGroup() const { return Held; }
    const Piece* GrabbedPiece() const { return Grabbed; }
    const Rect& DragBounds() const { return Bounds; }
    int LastMouseX() const { return MouseX; }
    int LastMouseY() const { return MouseY; }

  private:
    PlayAreaView& View;
    GameVariant Kind;
    std::unique_ptr<Image32> Background;
    std::unique_ptr<Image32> Play;
    std::unique_ptr<Image32> Under;
    // One flag per tile of Under, row by row: set where Under may be out of date. Render clears
    // them all; a press sets those under the held group (what lies under it there is no longer
    // known) and a join those of the joined group; Tidy clears them again.
    std::vector<std::uint8_t> StaleTiles;
    int TileColumns = 0;
    int TileRows = 0;
    // Flags by group number (as unsigned 16 bits): set for a group whose pieces the last render
    // found parted in the pile by pieces of other groups. Under is kept by stretches of the pile that
    // belong to one group, so where two pieces of such a group overlap it may hold the group's own
    // pixel; a press of it draws what lies under it afresh.
    std::vector<std::uint8_t> Interleaved = std::vector<std::uint8_t>(std::size_t(1) << 16, 0);
    // Whether the held group's press took what lies under it from Under.
    bool UnderUsable = false;
    // Set by a drop that left the group out of PlayBuffer: the window shows it where it landed, but
    // PlayBuffer and Under are as they were while it was held, and the sprite is kept (UnderKept).
    // Settle puts it in; a press of the same group takes it up again as it is.
    mutable bool Floating = false;
    // Where pieces outside the held group lie over it (logical, inside DragBounds), found at the press.
    std::vector<Rect> Covered;
    int Width = 0;
    int Height = 0;
    int DeviceScale = 1;
    std::vector<Piece*> Held;
    Piece* Grabbed = nullptr;
    Rect Bounds;
    int MouseX = 0;
    int MouseY = 0;
    // The held group casts a shadow while dragged.
    bool DragShadow = true;

    // The held group prepared at the press: its pixels and shadows relative to DragBounds.
    std::unique_ptr<DragSprite> Sprite;
    // The pieces of the list last rendered, by place, group and order, kept up to date by picking
    // up, dropping and joining; the held group is lifted out of it from the press to the drop.
    std::unique_ptr<PieceIndex> Index;
    // The index's slots of the held pieces, in HeldGroup order.
    std::vector<int> HeldSlots;
    // The lowest order the held pieces had in the index before the press lifted them to the top.
    std::uint64_t HeldFrom = 0;
    // Working storage of the searches, kept from one call to the next.
    std::vector<int> Found;
    // What the shadow of the first frame of a press covers in PlayBuffer while it is shown.
    std::vector<std::uint32_t> ShadowedPixels;
    // The group's box with its shadow (device pixels) where the last drag frame composed into the
    // view's DirectScreen drew it; empty when that screen may differ from Play elsewhere too.
    Rect DirectBox;

    // Indexes the scene's pieces afresh; a held group stays lifted.
    void Reindex(const Scene& scene);
    // Sorts slots of the index by their order in the pile, bottom first when upwards, else top first.
    void SortByOrder(std::vector<int>& slots, bool upwards) const;
    // Reindexes unless the index is of the scene's piece list.
    void EnsureIndex(const Scene& scene);
    // Puts the held pieces back into the index where they now lie.
    void PlaceHeld();
    // The pieces of the current screen other than the held group whose boxes meet area, in list
    // order, into Found.
    void FindOthers(const Scene& scene, const Rect& area, bool shownOnly);
    bool OnCurrentScreen(const Scene& scene, const Piece& p) const;
    // On the current screen and not hidden by the scene's filter.
    bool Shown(const Scene& scene, const Piece& p) const;
    // Erases the held group from PlayBuffer: its boxes show the background and every other piece of
    // the current screen again.
    // Only inside the rectangles within, when given (the held boxes' parts inside them); the held
    // group's pixels there must show the background already.
    void RepairUnder(const Scene& scene, const std::vector<Rect>* within = nullptr);
    // The columns and rows of tiles (as a rectangle of tile numbers) that meet area (logical).
    Rect TilesMeeting(const Rect& area) const;
    void MarkStale(const Rect& area);
    // Redraws area (logical) of PlayBuffer and UnderBuffer from the pieces; nothing may be held.
    void RedrawWithUnder(const Scene& scene, const Rect& area);
    // Brings every stale tile meeting area (logical) up to date; nothing may be held.
    void TidyArea(const Scene& scene, const Rect& area);
    void DrawInUnion(const Scene& scene, const Piece& piece, const std::vector<Rect>& parts,
                     std::vector<int>& bands, std::vector<std::pair<int, int>>& spans);
    Rect RepaintRect(int x, int y) const;
    void Join(const Scene& scene, Piece* held, Piece* partner, int targetLeft, int targetTop);
    bool PrepareSprite(const Scene& scene);
    void ShowPressed();
    // A logical rectangle in device pixels of the images.
    Rect Device(const Rect& r) const;
    // Draws a piece at the images' scale, whole or inside a logical rectangle.
    void DrawPiece(const Scene& scene, const Piece& piece, Image32& canvas) const;
    void DrawPieceClipped(const Scene& scene, const Piece& piece, Image32& canvas, const Rect& area) const;
    void ComposeDragFrame(const Rect& area, bool shadow = true);
    // Puts a group left floating by its drop into PlayBuffer, and what it covers into Under.
    void Settle() const;
};

} // namespace mosvik
