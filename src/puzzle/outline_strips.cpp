#include "puzzle/outline_strips.h"

#include <array>
#include <mutex>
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

int CheckedIndex(int maskNumber, int shown, int scale) {
    int index = MaskIndex(maskNumber);
    if (index < 0) throw std::out_of_range("no outline strip " + std::to_string(shown));
    if (scale < 1 || scale > LargestStripScale)
        throw std::out_of_range("no outline strips at scale " + std::to_string(scale));
    return index;
}

// The strips of one kind at every scale, each strip decoded on its first use: a cut needs the eight
// of its level. A damaged strip throws, and the next call tries again.
template <typename Strip, typename Decode>
const Strip& StripAt(int firstNumber, int index, int scale, Decode decode) {
    struct Decoded {
        std::once_flag Once;
        Strip Value;
    };
    static std::array<std::array<Decoded, Levels * StripsPerLevel>, LargestStripScale> strips;
    Decoded& strip = strips[std::size_t(scale - 1)][std::size_t(index)];
    std::call_once(strip.Once, [&] {
        const int number = firstNumber + index / StripsPerLevel * LevelStep + index % StripsPerLevel;
        strip.Value = decode(StripBitmapData(number, scale));
    });
    return strip.Value;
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
