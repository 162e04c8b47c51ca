#pragma once

#include <cstdint>
#include <vector>

#include "raster/orientation.h"
#include "raster/picture.h"

namespace mosvik {

// Makes a picture stretched and turned upright from a stored picture that arrives one row at a
// time, in any order: the target ends up as StretchColorOnColor would make it from the upright
// picture (rows and columns dropped or repeated, never blended), pixel for pixel, without the
// stored or upright picture ever being held whole. Which stored rows and columns are picked is
// worked out once: a stretch keeps whole rows and columns of the upright picture, and an upright
// row or column is a whole stored row or column. The target must outlive the object.
class RowStretch {
  public:
    RowStretch(const OrientedAxes& axes, Picture& target);

    // True when stored row `row` shows anywhere in the target; the others need not be decoded.
    bool Needs(int row) const { return LineStart[std::size_t(row)] != LineStart[std::size_t(row) + 1]; }
    // Where stored row `row` may be decoded straight into (blue, green, red): its one place in the
    // target at full size and upright, so that Put has nothing to move; null otherwise.
    std::uint8_t* Place(int row) noexcept;
    // Puts the picked pixels of stored row `row` (blue, green, red, StoredWidth pixels) into the target.
    // Only the pixels of PickedColumns are read.
    void Put(int row, const std::uint8_t* bgr) noexcept;
    // The stored columns the target shows, in increasing order, each once.
    const std::vector<int>& PickedColumns() const { return Picked; }

  private:
    Picture& Target;
    bool Swapped;
    bool Identity = false;
    // Target lines (rows, or columns when the sides swap) by the stored row they come from: those of
    // stored row r are Lines[LineStart[r]] up to Lines[LineStart[r + 1]].
    std::vector<int> LineStart;
    std::vector<int> Lines;
    // The stored column of each target column, or of each target row when the sides swap.
    std::vector<int> StoredColumn;
    std::vector<int> Picked;
};

} // namespace mosvik
