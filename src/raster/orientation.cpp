/*
 * Finds the orientation value in an EXIF APP1 segment. It checks the six-byte signature, reads the
 * TIFF byte order and the value 42, then follows the first directory offset. It scans the 12-byte
 * entries for tag 0x0112 holding a single SHORT. TiffBytes keeps the data and byte order, and
 * every offset is passed through Has before Get16 or Get32 reads it. Any mismatch or out-of-range
 * value yields Upright.
 */
#include "raster/orientation.h"

namespace mosvik {

namespace {

constexpr std::uint16_t OrientationTag = 0x0112;
constexpr std::uint16_t ShortType = 3;

// Reads the TIFF data of an EXIF segment in its own byte order; every read is checked against the
// end of the data.
class TiffBytes {
  public:
    explicit TiffBytes(std::span<const std::uint8_t> data) : Data(data) {}

    bool BigEndian = false;

    // Comparing count with size − offset avoids overflow in offset + count. For size 10, offset 8
    // and count 4, 4 > 2 fails.
    bool Has(std::size_t offset, std::size_t count) const {
        return offset <= Data.size() && count <= Data.size() - offset;
    }
    std::uint16_t Get16(std::size_t at) const {
        return BigEndian ? std::uint16_t(Data[at] << 8 | Data[at + 1])
                         : std::uint16_t(Data[at + 1] << 8 | Data[at]);
    }
    // Builds the value from two 16-bit halves. In "II" order the bytes 08 00 00 00 give a = 8, b =
    // 0, so 8.
    std::uint32_t Get32(std::size_t at) const {
        const std::uint32_t a = Get16(at), b = Get16(at + 2);
        return BigEndian ? (a << 16 | b) : (b << 16 | a);
    }
    std::uint8_t operator[](std::size_t at) const { return Data[at]; }

  private:
    std::span<const std::uint8_t> Data;
};

} // namespace

Orientation ExifOrientation(std::span<const std::uint8_t> data) {
    static constexpr std::uint8_t Signature[6] = {'E', 'x', 'i', 'f', 0, 0};
    if (data.size() < sizeof Signature) return Orientation::Upright;
    for (std::size_t i = 0; i < sizeof Signature; ++i)
        if (data[i] != Signature[i]) return Orientation::Upright;
    // TIFF offsets count from the byte order mark, just after the signature.
    TiffBytes tiff(data.subspan(sizeof Signature));
    // Eight bytes hold the byte order, the 42 and the first directory offset.
    if (!tiff.Has(0, 8)) return Orientation::Upright;
    if (tiff[0] == 'I' && tiff[1] == 'I')
        tiff.BigEndian = false;
    else if (tiff[0] == 'M' && tiff[1] == 'M')
        tiff.BigEndian = true;
    else
        return Orientation::Upright;
    if (tiff.Get16(2) != 42) return Orientation::Upright;
    const std::size_t directory = tiff.Get32(4);
    if (!tiff.Has(directory, 2)) return Orientation::Upright;
    // The entry count comes from the data. The loop stops at the first entry that is not wholly
    // inside it.
    const std::size_t entries = tiff.Get16(directory);
    for (std::size_t i = 0; i < entries; ++i) {
        const std::size_t entry = directory + 2 + 12 * i;
        if (!tiff.Has(entry, 12)) break;
        if (tiff.Get16(entry) != OrientationTag) continue;
        // A single SHORT sits in the first two bytes of the value field.
        if (tiff.Get16(entry + 2) != ShortType || tiff.Get32(entry + 4) != 1) return Orientation::Upright;
        const std::uint16_t value = tiff.Get16(entry + 8);
        // A value of 0 or above 8 falls back to Upright.
        return value >= 1 && value <= 8 ? Orientation(value) : Orientation::Upright;
    }
    return Orientation::Upright;
}

} // namespace mosvik
