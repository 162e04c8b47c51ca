#pragma once

#include "raster/mask.h"
#include "raster/shade_map.h"

namespace mosvik {

// The four sides of a piece, in the order the outline code visits them.
enum class Side { Top, Bottom, Left, Right };

// Returns the resource number of a side's mask strip for level 1 to 4 (151 to 188);
// the shade strip's number is this plus 100.
int StripNumber(int level, Side side, bool knob);

// The strips exist drawn at 1, 2 and 3 device pixels per logical pixel.
constexpr int LargestStripScale = 3;

// Returns the built-in mask strip with the given resource number (151-158, 161-168, 171-178,
// 181-188), drawn at scale (1 to LargestStripScale): every size is scale times the logical one. The
// strip is decoded on first use and lives as long as the program.
// Throws std::out_of_range for any other number or scale and RasterError when the built-in data is
// damaged.
const Mask& StripMask(int number, int scale = 1);

// Returns the built-in shade strip with the given resource number (251-258, ..., 281-288); as StripMask.
const ShadeMap& StripShade(int number, int scale = 1);

} // namespace mosvik
