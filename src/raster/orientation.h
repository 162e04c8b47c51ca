#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace mosvik {

// How a stored picture is turned to stand upright, as the EXIF orientation tag (0x0112) names it:
// 1 as stored, 2 mirrored left to right, 3 turned half round, 4 mirrored top to bottom, 5 mirrored
// along the main diagonal, 6 turned a quarter clockwise, 7 mirrored along the other diagonal, 8
// turned a quarter anticlockwise.
enum class Orientation : std::uint8_t {
    Upright = 1,
    Mirrored = 2,
    HalfTurn = 3,
    Flipped = 4,
    Transposed = 5,
    QuarterClockwise = 6,
    Transversed = 7,
    QuarterAnticlockwise = 8,
};

// Returns the orientation an APP1 segment's data (the bytes after its length field) records. Any
// segment that is not EXIF, or whose TIFF header, first directory or orientation entry is damaged
// or out of range, gives Orientation::Upright; no byte outside data is read.
Orientation ExifOrientation(std::span<const std::uint8_t> data);

// True for the orientations whose upright picture has the stored height as its width.
constexpr bool SwapsSides(Orientation o) {
    return std::uint8_t(o) >= 5;
}

// How the upright picture's pixels lie in the stored one. Upright pixel (x, y) is stored at
// column StoredColumn(x), row StoredRow(y); with SwapsSides it is stored at column StoredColumn(y),
// row StoredRow(x).
struct OrientedAxes {
    Orientation Turn = Orientation::Upright;
    int StoredWidth = 0;
    int StoredHeight = 0;

    int UprightWidth() const { return SwapsSides(Turn) ? StoredHeight : StoredWidth; }
    int UprightHeight() const { return SwapsSides(Turn) ? StoredWidth : StoredHeight; }
    int StoredRow(int u) const { return MirrorsRows() ? StoredHeight - 1 - u : u; }
    int StoredColumn(int u) const { return MirrorsColumns() ? StoredWidth - 1 - u : u; }

  private:
    bool MirrorsRows() const {
        return Turn == Orientation::HalfTurn || Turn == Orientation::Flipped ||
               Turn == Orientation::QuarterClockwise || Turn == Orientation::Transversed;
    }
    bool MirrorsColumns() const {
        return Turn == Orientation::Mirrored || Turn == Orientation::HalfTurn ||
               Turn == Orientation::Transversed || Turn == Orientation::QuarterAnticlockwise;
    }
};

} // namespace mosvik
