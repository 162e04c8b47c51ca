#include "puzzle/outline_strips.h"

#include <array>
#include <stdexcept>
#include <string>

#include "puzzle/strips/strip_data.h"
#include "raster/strip_bitmap.h"

namespace mosvik {

namespace {

constexpr int FirstMask = 151;
constexpr int LevelStep = 10;
constexpr int StripsPerLevel = 8;
constexpr int Levels = 4;
constexpr int ShadeOffset = 100;

// Position of a mask strip number among the 32 (level-major), or -1 for any other number.
int MaskIndex(int number) {
    int level = (number - FirstMask) / LevelStep;
    int offset = (number - FirstMask) % LevelStep;
    if (number < FirstMask || level >= Levels || offset >= StripsPerLevel) return -1;
    return level * StripsPerLevel + offset;
}

// Decodes every strip of one kind at once; a damaged strip throws and the next call tries again.
template <typename Strip, typename Decode>
std::array<Strip, Levels * StripsPerLevel> DecodeAll(int firstNumber, int scale, Decode decode) {
    std::array<Strip, Levels * StripsPerLevel> strips;
    for (int level = 0; level < Levels; ++level)
        for (int offset = 0; offset < StripsPerLevel; ++offset)
            strips[level * StripsPerLevel + offset] =
                decode(StripBitmapData(firstNumber + level * LevelStep + offset, scale));
    return strips;
}

int CheckedIndex(int maskNumber, int shown, int scale) {
    int index = MaskIndex(maskNumber);
    if (index < 0) throw std::out_of_range("no outline strip " + std::to_string(shown));
    if (scale < 1 || scale > LargestStripScale)
        throw std::out_of_range("no outline strips at scale " + std::to_string(scale));
    return index;
}

// The strips of one kind at every scale, each scale decoded on its first use.
template <typename Strip, typename Decode>
const Strip& StripAt(int firstNumber, int index, int scale, Decode decode) {
    switch (scale) {
    case 1: {
        static const auto strips = DecodeAll<Strip>(firstNumber, 1, decode);
        return strips[index];
    }
    case 2: {
        static const auto strips = DecodeAll<Strip>(firstNumber, 2, decode);
        return strips[index];
    }
    default: {
        static const auto strips = DecodeAll<Strip>(firstNumber, 3, decode);
        return strips[index];
    }
    }
}

} // namespace

int StripNumber(int level, Side side, bool knob) {
    if (level < 1 || level > Levels)
        throw std::out_of_range("no outline strips for level " + std::to_string(level));
    int offset = 0;
    switch (side) {
    case Side::Top:
        offset = knob ? 2 : 5;
        break;
    case Side::Bottom:
        offset = knob ? 1 : 6;
        break;
    case Side::Left:
        offset = knob ? 3 : 7;
        break;
    case Side::Right:
        offset = knob ? 0 : 4;
        break;
    }
    return FirstMask + LevelStep * (level - 1) + offset;
}

const Mask& StripMask(int number, int scale) {
    int index = CheckedIndex(number, number, scale);
    return StripAt<Mask>(FirstMask, index, scale, ReadMaskBitmap);
}

const ShadeMap& StripShade(int number, int scale) {
    int index = CheckedIndex(number - ShadeOffset, number, scale);
    return StripAt<ShadeMap>(FirstMask + ShadeOffset, index, scale, ReadShadeBitmap);
}

} // namespace mosvik
