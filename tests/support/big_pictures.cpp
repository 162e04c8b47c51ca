/*
 * Writes large or unusual image files for tests by building their bytes directly. PNGs go through
 * WritePng, which deflates one row at a time with zlib and emits the output as IDAT chunks while
 * it grows, so a big picture never has to be held in memory whole. There is also a
 * deflate-compressed strip TIFF, and a lossless WebP whose prefix codes each have a single symbol,
 * which keeps it tiny at any size. The Put helpers fix byte order: big-endian for PNG,
 * little-endian for TIFF and WebP. WritePngClaiming patches a finished PNG's header so that it
 * claims rows it does not hold.
 */
#include "support/big_pictures.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include <zlib.h>

#include "support/test_files.h"

namespace mosvik::test {

namespace {

using Bytes = std::vector<std::uint8_t>;

// Most significant byte first, as PNG stores its integers: 0x01020304 becomes 01 02 03 04.
void Put32Big(Bytes& out, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(std::uint8_t(v >> shift));
}

// Low byte first. Only the low 16 bits of v are written.
void Put16Little(Bytes& out, std::uint32_t v) {
    out.push_back(std::uint8_t(v));
    out.push_back(std::uint8_t(v >> 8));
}

void Put32Little(Bytes& out, std::uint32_t v) {
    Put16Little(out, v & 0xFFFF);
    Put16Little(out, v >> 16);
}

std::ofstream OpenForWriting(const std::filesystem::path& path) {
    // trunc discards any earlier contents. A failed open throws instead of silently writing
    // nothing.
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    if (!file) throw std::runtime_error("cannot write " + path.string());
    return file;
}

void Write(std::ofstream& file, const Bytes& bytes) {
    // A failure here is left in the stream's state, not reported.
    file.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// Writes a PNG chunk: length, type, data, and the checksum of type and data.
void WriteChunk(std::ofstream& file, const char* type, const Bytes& data) {
    Bytes chunk;
    Put32Big(chunk, std::uint32_t(data.size()));
    chunk.insert(chunk.end(), type, type + 4);
    chunk.insert(chunk.end(), data.begin(), data.end());
    // The CRC starts after the 4-byte length field, so it covers only the type and the data.
    const uLong crc = crc32(0L, chunk.data() + 4, uInt(chunk.size() - 4));
    Put32Big(chunk, std::uint32_t(crc));
    Write(file, chunk);
}

// Streams a PNG whose row y (filter byte first) makeRow fills, through one deflate stream cut into
// IDAT chunks as its output grows.
void WritePng(const std::filesystem::path& path, int width, int height, int bitDepth, int colourType,
              std::size_t rowBytes, int level, const std::function<void(int, Bytes&)>& makeRow) {
    std::ofstream file = OpenForWriting(path);
    static constexpr std::uint8_t Signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    file.write(reinterpret_cast<const char*>(Signature), 8);
    Bytes header;
    Put32Big(header, std::uint32_t(width));
    Put32Big(header, std::uint32_t(height));
    // After bit depth and colour type come compression method, filter method and interlace, all 0:
    // deflate, standard filters, no interlacing.
    header.insert(header.end(), {std::uint8_t(bitDepth), std::uint8_t(colourType), 0, 0, 0});
    WriteChunk(file, "IHDR", header);

    z_stream z{};
    if (deflateInit(&z, level) != Z_OK) throw std::runtime_error("deflateInit failed");
    // row holds the filter byte plus rowBytes of pixels and is reused for every row, so makeRow
    // must write all of it. out is the 64 KiB window that deflate writes into.
    Bytes row(rowBytes + 1), out(1 << 16);
    // deflate stops only when its input runs out or the window fills. A pass that leaves room in
    // the window has therefore taken in the whole row, and row can be refilled. Each pass's output
    // becomes one IDAT chunk of at most 64 KiB.
    const auto pump = [&](int flush) {
        int result = Z_OK;
        do {
            z.next_out = out.data();
            z.avail_out = uInt(out.size());
            result = deflate(&z, flush);
            const std::size_t made = out.size() - z.avail_out;
            if (made > 0) WriteChunk(file, "IDAT", Bytes(out.begin(), out.begin() + std::ptrdiff_t(made)));
        } while (z.avail_out == 0 || (flush == Z_FINISH && result != Z_STREAM_END));
    };
    for (int y = 0; y < height; ++y) {
        makeRow(y, row);
        z.next_in = row.data();
        z.avail_in = uInt(row.size());
        pump(Z_NO_FLUSH);
    }
    // Z_FINISH flushes what deflate still holds, and pump repeats until deflate reports
    // Z_STREAM_END.
    pump(Z_FINISH);
    deflateEnd(&z);
    WriteChunk(file, "IEND", {});
    // One check of the stream state catches a failure in any of the writes above.
    if (!file) throw std::runtime_error("cannot write " + path.string());
}

// The VP8L bit stream: values go in from the least significant bit of each byte up.
class BitWriter {
  public:
    // Count is the number of bits written so far. A new zero byte is added at each multiple of 8,
    // and bit i of value goes to bit Count % 8 of the last byte. Example: Put(1, 1) then Put(1, 1)
    // gives the single byte 0x03. Bits of value above bits are ignored.
    void Put(std::uint32_t value, int bits) {
        for (int i = 0; i < bits; ++i, ++Count) {
            if (Count % 8 == 0) Data.push_back(0);
            if ((value >> i) & 1) Data.back() |= std::uint8_t(1 << (Count % 8));
        }
    }
    // Grows by one byte per 8 bits put. The last byte may be only partly filled, with its upper
    // bits zero.
    Bytes Data;

  private:
    std::size_t Count = 0;
};

} // namespace

void WriteFlatPng(const std::filesystem::path& path, int width, int height, PngLayout layout,
                  std::uint32_t argb) {
    const std::uint8_t a = std::uint8_t(argb >> 24), r = std::uint8_t(argb >> 16),
                       g = std::uint8_t(argb >> 8), b = std::uint8_t(argb);
    Bytes pixel;
    // Colour type 6 is RGBA at 8 bits. The cases below switch to grey (0) or 16-bit RGB (2).
    int bitDepth = 8, colourType = 6;
    switch (layout) {
    case PngLayout::Rgba8:
        pixel = {r, g, b, a};
        break;
    case PngLayout::Grey8:
        // Grey keeps only the green byte of argb.
        pixel = {g};
        colourType = 0;
        break;
    case PngLayout::Rgb16:
        // Each 8-bit channel is doubled into both bytes of its 16-bit sample, so 0xAB becomes
        // 0xABAB, the same level at full scale.
        pixel = {r, r, g, g, b, b};
        bitDepth = 16;
        colourType = 2;
        break;
    }
    // flat[0] is filter byte 0 (none), followed by width copies of the pixel. Every row of the
    // image is this same row.
    Bytes flat(1 + std::size_t(width) * pixel.size(), 0);
    for (int x = 0; x < width; ++x)
        std::copy(pixel.begin(), pixel.end(), flat.begin() + 1 + std::ptrdiff_t(x * pixel.size()));
    // rowBytes excludes the filter byte, hence size - 1.
    WritePng(path, width, height, bitDepth, colourType, flat.size() - 1, 9,
             [&](int, Bytes& row) { row = flat; });
}

void WritePngClaiming(const std::filesystem::path& path, int width, int height) {
    // With height 0, makeRow is never called and the deflate stream holds no rows.
    WritePng(path, width, 0, 8, 0, std::size_t(width), 9, [](int, Bytes&) {});
    // The header written claims no rows; it is made to claim height of them.
    Bytes file = ReadBytes(path);
    // Height sits at bytes 20–23, after the 8 signature bytes, the chunk length, the "IHDR" type
    // and the 4-byte width.
    for (int i = 0; i < 4; ++i)
        file[20 + std::size_t(i)] = std::uint8_t(std::uint32_t(height) >> (24 - 8 * i));
    // The IHDR CRC covers its type and 13 data bytes, which is 17 bytes from offset 12. It is
    // stored right after them at 29 and must be recomputed once the height changes.
    const uLong crc = crc32(0L, file.data() + 12, 17);
    for (int i = 0; i < 4; ++i)
        file[29 + std::size_t(i)] = std::uint8_t(crc >> (24 - 8 * i));
    WriteBytes(path, file);
}

void WritePhotoLikePng(const std::filesystem::path& path, int width, int height) {
    const std::size_t stride = std::size_t(width) * 3;
    // previous starts as zeros, which stand for the row above the first row.
    Bytes previous(stride, 0), current(stride);
    WritePng(path, width, height, 8, 2, stride, Z_DEFAULT_COMPRESSION, [&](int y, Bytes& row) {
        for (int x = 0; x < width; ++x) {
            const std::uint32_t c = PhotoLikeRgb(x, y, width, height);
            current[3 * std::size_t(x)] = std::uint8_t(c >> 16);
            current[3 * std::size_t(x) + 1] = std::uint8_t(c >> 8);
            current[3 * std::size_t(x) + 2] = std::uint8_t(c);
        }
        row[0] = 4; // Paeth
        for (std::size_t i = 0; i < stride; ++i) {
            // The neighbours are the same channel one pixel to the left (3 bytes back), the byte
            // above and the byte above-left, with 0 past the left edge.
            const int left = i >= 3 ? current[i - 3] : 0, up = previous[i],
                      upLeft = i >= 3 ? previous[i - 3] : 0;
            const int p = left + up - upLeft, pa = std::abs(p - left), pb = std::abs(p - up),
                      pc = std::abs(p - upLeft);
            // Picks the neighbour closest to left + up - upLeft, with ties going to left, then up.
            // Example: left 10, up 20, upLeft 15 give p = 15, pa = 5, pb = 5, pc = 0, so upLeft
            // wins.
            const int predictor = pa <= pb && pa <= pc ? left : pb <= pc ? up : upLeft;
            // The subtraction wraps modulo 256.
            row[i + 1] = std::uint8_t(current[i] - predictor);
        }
        // The swap makes this row the next row's "above", and the old buffer is fully rewritten on
        // the next call. This relies on WritePng asking for the rows in order from 0.
        previous.swap(current);
    });
}

void WriteFlatTiff(const std::filesystem::path& path, int width, int height, std::uint32_t rgb) {
    constexpr int RowsPerStrip = 64;
    const std::size_t stride = std::size_t(width) * 3;
    // Holds one full strip of 64 rows in the colour. Every strip's data is a prefix of it.
    Bytes rows(stride * RowsPerStrip);
    for (std::size_t i = 0; i < rows.size(); i += 3) {
        rows[i] = std::uint8_t(rgb >> 16);
        rows[i + 1] = std::uint8_t(rgb >> 8);
        rows[i + 2] = std::uint8_t(rgb);
    }
    // compress2 makes a zlib stream of the first rowCount rows. The buffer is sized by
    // compressBound and then trimmed to what was produced.
    const auto compressed = [&](int rowCount) {
        uLongf size = compressBound(uLong(stride * std::size_t(rowCount)));
        Bytes out(size);
        if (compress2(out.data(), &size, rows.data(), uLong(stride * std::size_t(rowCount)), 9) != Z_OK)
            throw std::runtime_error("compress2 failed");
        out.resize(size);
        return out;
    };
    // Full strips are identical, so one compressed copy serves every strip except the last.
    const Bytes full = compressed(RowsPerStrip);
    // Example: height 150 gives 3 strips, the last holding 150 - 128 = 22 rows. Height 128 gives 2
    // strips, with a full last one.
    const int strips = (height + RowsPerStrip - 1) / RowsPerStrip;
    const int lastRows = height - (strips - 1) * RowsPerStrip;
    const Bytes last = compressed(lastRows);

    // "II" marks little-endian byte order and 42 identifies TIFF. Bytes 4–7 hold the directory
    // offset, which is patched in once it is known.
    Bytes file = {'I', 'I', 42, 0, 0, 0, 0, 0};
    std::vector<std::uint32_t> offsets, counts;
    for (int s = 0; s < strips; ++s) {
        const Bytes& strip = s + 1 < strips ? full : last;
        offsets.push_back(std::uint32_t(file.size()));
        counts.push_back(std::uint32_t(strip.size()));
        file.insert(file.end(), strip.begin(), strip.end());
        // Pads to an even offset so that the next strip or array starts on a word boundary.
        if (file.size() % 2) file.push_back(0);
    }
    // The three 8-bit sample sizes take 6 bytes, too many for an entry's 4-byte value. They are
    // stored here, and their entry points at them.
    const std::uint32_t bitsAt = std::uint32_t(file.size());
    for (int i = 0; i < 3; ++i)
        Put16Little(file, 8);
    const std::uint32_t offsetsAt = std::uint32_t(file.size());
    for (std::uint32_t o : offsets)
        Put32Little(file, o);
    const std::uint32_t countsAt = std::uint32_t(file.size());
    for (std::uint32_t c : counts)
        Put32Little(file, c);
    const std::uint32_t directory = std::uint32_t(file.size());
    // The directory goes at the end, and its offset is now written into the header.
    for (int i = 0; i < 4; ++i)
        file[4 + std::size_t(i)] = std::uint8_t(directory >> (8 * i));
    struct Entry {
        std::uint16_t Tag, Type;
        // Value holds the data itself when it fits in 4 bytes, and otherwise a file offset. A
        // Short sits in the low bytes, which little-endian writing puts first.
        std::uint32_t Count, Value;
    };
    constexpr std::uint16_t Short = 3, Long = 4;
    const std::uint32_t n = std::uint32_t(strips);
    // Entries run in ascending tag order. With one strip, the single offset and byte count fit in
    // the entry itself and are stored there.
    const Entry entries[] = {
        {256, Long, 1, std::uint32_t(width)},
        {257, Long, 1, std::uint32_t(height)},
        {258, Short, 3, bitsAt},
        {259, Short, 1, 8}, // deflate
        {262, Short, 1, 2}, // RGB
        {273, Long, n, n == 1 ? offsets[0] : offsetsAt},
        {277, Short, 1, 3},
        {278, Long, 1, RowsPerStrip},
        {279, Long, n, n == 1 ? counts[0] : countsAt},
        {284, Short, 1, 1}, // one plane, samples interleaved
    };
    Put16Little(file, std::uint32_t(std::size(entries)));
    for (const Entry& e : entries) {
        Put16Little(file, e.Tag);
        Put16Little(file, e.Type);
        Put32Little(file, e.Count);
        Put32Little(file, e.Value);
    }
    // A zero next-directory offset means the file holds one image.
    Put32Little(file, 0);
    std::ofstream out = OpenForWriting(path);
    Write(out, file);
}

void WriteFlatWebp(const std::filesystem::path& path, int width, int height, std::uint32_t argb) {
    // Width and height are stored as size - 1 in 14 bits each, which limits them to 1..16384.
    if (width < 1 || height < 1 || width > 16384 || height > 16384)
        throw std::runtime_error("a lossless WebP has 1 to 16384 pixels a side");
    BitWriter bits;
    bits.Put(0x2F, 8); // the VP8L signature byte
    bits.Put(std::uint32_t(width - 1), 14);
    bits.Put(std::uint32_t(height - 1), 14);
    // Set only when the alpha byte is not 0xFF.
    bits.Put((argb >> 24) != 0xFF, 1); // alpha used
    bits.Put(0, 3);                    // version
    bits.Put(0, 1);                    // no transform
    bits.Put(0, 1);                    // no colour cache
    bits.Put(0, 1);                    // one group of prefix codes for the whole picture
    // Green, red, blue and alpha each a simple code of one 8-bit symbol, then the distance code of
    // one 1-bit symbol: a code of one symbol takes no bits, so neither does any pixel.
    for (int shift : {8, 16, 0, 24}) {
        // Each code is written as 1 (simple), 0 (one symbol) and 1 (8-bit symbol), followed by the
        // symbol itself.
        bits.Put(1, 1);
        bits.Put(0, 1);
        bits.Put(1, 1);
        bits.Put((argb >> shift) & 0xFF, 8);
    }
    // Same layout, except that the symbol-size bit of 0 selects a 1-bit symbol, which here is 0.
    bits.Put(1, 1);
    bits.Put(0, 1);
    bits.Put(0, 1);
    bits.Put(0, 1);
    Bytes payload = bits.Data;
    // The chunk size counts the payload without the pad byte added to odd-sized chunks.
    const std::uint32_t chunkSize = std::uint32_t(payload.size());
    if (payload.size() % 2) payload.push_back(0);
    Bytes file = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'E', 'B', 'P', 'V', 'P', '8', 'L'};
    Put32Little(file, chunkSize);
    file.insert(file.end(), payload.begin(), payload.end());
    // The RIFF size leaves out the first 8 bytes (the "RIFF" tag and the size field) and is
    // patched into bytes 4–7.
    const std::uint32_t riffSize = std::uint32_t(file.size() - 8);
    for (int i = 0; i < 4; ++i)
        file[4 + std::size_t(i)] = std::uint8_t(riffSize >> (8 * i));
    std::ofstream out = OpenForWriting(path);
    Write(out, file);
}

} // namespace mosvik::test
