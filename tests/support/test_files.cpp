/*
 * Writes and reads the files the tests feed to the reader. JPEG goes through libjpeg, bitmaps and
 * GIFs are built byte by byte, PNG, TIFF and WebP go through Qt's writer, and test pictures come
 * from formulas. Picture rows are read as three bytes a pixel in blue, green, red order, which
 * WriteJpeg passes as BGR and WriteBitmap24 copies as they are. TempDir gives each test a folder
 * that disappears with it.
 */
#include "support/test_files.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <random>
#include <stdexcept>
#include <string_view>

#include <QImage>
#include <QImageIOHandler>
#include <QImageWriter>
#include <QString>

#include <jpeglib.h>

namespace mosvik::test {

TempDir::TempDir() {
    // The folder name joins two random numbers under the system's temporary folder.
    std::random_device rd;
    Dir = std::filesystem::temp_directory_path() /
          ("mosvik-test-" + std::to_string(rd()) + std::to_string(rd()));
    std::filesystem::create_directories(Dir);
}

TempDir::~TempDir() {
    // The error_code form keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(Dir, ignored);
}

void WriteJpeg(const std::filesystem::path& path, const Picture& picture, JpegKind kind,
               const std::vector<std::vector<std::uint8_t>>& app1Segments) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) throw std::runtime_error("cannot write " + path.string());
    jpeg_compress_struct cinfo;
    jpeg_error_mgr err;
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_compress(&cinfo);
    jpeg_stdio_dest(&cinfo, file);
    cinfo.image_width = JDIMENSION(picture.Width());
    cinfo.image_height = JDIMENSION(picture.Height());
    // CMYK kinds take four components and grey takes one; the rest pass Picture rows as BGR, three
    // bytes a pixel.
    const bool cmyk = kind == JpegKind::Cmyk || kind == JpegKind::AdobeCmyk;
    cinfo.input_components = kind == JpegKind::Grey ? 1 : cmyk ? 4 : 3;
    cinfo.in_color_space = kind == JpegKind::Grey ? JCS_GRAYSCALE : cmyk ? JCS_CMYK : JCS_EXT_BGR;
    jpeg_set_defaults(&cinfo);
    // TRUE keeps the quantization tables within baseline limits.
    jpeg_set_quality(&cinfo, 90, TRUE);
    // This must follow jpeg_set_defaults, which would reset the scan script.
    if (kind == JpegKind::Progressive) jpeg_simple_progression(&cinfo);
    if (cmyk) cinfo.write_Adobe_marker = kind == JpegKind::AdobeCmyk;
    jpeg_start_compress(&cinfo, TRUE);
    // Markers written after jpeg_start_compress and before the first scanline follow the headers
    // libjpeg writes.
    for (const auto& segment : app1Segments)
        jpeg_write_marker(&cinfo, JPEG_APP0 + 1, segment.data(), unsigned(segment.size()));
    // The row is sized for four bytes a pixel, the widest layout; grey and BGR use only its start.
    std::vector<std::uint8_t> row(std::size_t(picture.Width()) * 4);
    while (cinfo.next_scanline < cinfo.image_height) {
        const std::uint8_t* src = picture.Row(int(cinfo.next_scanline));
        for (int x = 0; x < picture.Width(); ++x) {
            int b = src[3 * x], g = src[3 * x + 1], r = src[3 * x + 2];
            if (kind == JpegKind::Grey) {
                // Grey is the plain mean: 30, 60 and 90 give 60.
                row[x] = std::uint8_t((r + g + b) / 3);
            } else if (cmyk) {
                // Plain CMYK with K = 0; Adobe files store the values inverted.
                std::uint8_t c = std::uint8_t(255 - r), m = std::uint8_t(255 - g), y = std::uint8_t(255 - b),
                             k = 0;
                if (kind == JpegKind::AdobeCmyk) {
                    // Inverting gives back the RGB values: r = 200 gives plain c = 55 but Adobe c
                    // = 200, and k goes from 0 to 255.
                    c = 255 - c;
                    m = 255 - m;
                    y = 255 - y;
                    k = 255;
                }
                row[4 * x] = c;
                row[4 * x + 1] = m;
                row[4 * x + 2] = y;
                row[4 * x + 3] = k;
            } else {
                row[3 * x] = src[3 * x];
                row[3 * x + 1] = src[3 * x + 1];
                row[3 * x + 2] = src[3 * x + 2];
            }
        }
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&cinfo, rows, 1);
    }
    // finish_compress writes the end marker and flushes before the file is closed.
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    std::fclose(file);
}

void WriteBitmap24(const std::filesystem::path& path, const Picture& picture) {
    const int w = picture.Width(), h = picture.Height();
    // Rows pad to a multiple of 4 bytes: width 5 needs 15 bytes, stored as 16.
    const int stride = (w * 3 + 3) & ~3;
    // 54 bytes of headers: a 14-byte file header and a 40-byte info header.
    std::vector<std::uint8_t> out(54 + std::size_t(stride) * h, 0);
    auto put32 = [&](std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            out[at + i] = std::uint8_t(v >> (8 * i));
    };
    out[0] = 'B';
    out[1] = 'M';
    // Header fields: total size at 2, pixel offset at 10, info header size at 14, width and height
    // at 18 and 22, one plane at 26, 24 bits at 28 and the pixel bytes at 34; compression at 30
    // stays 0.
    put32(2, std::uint32_t(out.size()));
    put32(10, 54);
    put32(14, 40);
    put32(18, std::uint32_t(w));
    put32(22, std::uint32_t(h));
    out[26] = 1;
    out[28] = 24;
    put32(34, std::uint32_t(stride * h));
    // A positive height means bottom-up rows, so picture row y is stored at row h - 1 - y.
    for (int y = 0; y < h; ++y)
        std::copy(picture.Row(y), picture.Row(y) + 3 * w,
                  out.begin() + 54 + std::ptrdiff_t(h - 1 - y) * stride);
    WriteBytes(path, out);
}

void WriteQtPicture(const std::filesystem::path& path, const Picture& picture, const char* format,
                    bool turned) {
    // Format_RGB32 expects an opaque top byte, hence the 0xFF added to each pixel.
    QImage image(picture.Width(), picture.Height(), QImage::Format_RGB32);
    for (int y = 0; y < picture.Height(); ++y)
        for (int x = 0; x < picture.Width(); ++x)
            image.setPixel(x, y, 0xFF000000u | picture.PixelRgb(x, y));
    QImageWriter writer(QString::fromStdString(path.string()), format);
    if (std::string_view(format) == "webp") writer.setQuality(100); // lossless
    if (turned) writer.setTransformation(QImageIOHandler::TransformationRotate90);
    if (!writer.write(image))
        throw std::runtime_error("cannot write " + path.string() + ": " + writer.errorString().toStdString());
}

void WriteGif(const std::filesystem::path& path, const std::vector<Picture>& frames) {
    // Colours are gathered in first-seen order across all frames with a linear search, which only
    // small test pictures can afford.
    std::vector<std::uint32_t> palette;
    for (const Picture& frame : frames)
        for (int y = 0; y < frame.Height(); ++y)
            for (int x = 0; x < frame.Width(); ++x)
                if (std::find(palette.begin(), palette.end(), frame.PixelRgb(x, y)) == palette.end())
                    palette.push_back(frame.PixelRgb(x, y));
    // No frames at all also throws, with the same message.
    if (frames.empty() || palette.size() > 256) throw std::runtime_error("too many colours for a GIF");
    // Padded to 256 entries so the table matches the size given in the flag byte.
    palette.resize(256, 0);
    std::vector<std::uint8_t> out = {'G', 'I', 'F', '8', '9', 'a'};
    const auto put16 = [&](int v) {
        out.push_back(std::uint8_t(v));
        out.push_back(std::uint8_t(v >> 8));
    };
    put16(frames[0].Width());
    put16(frames[0].Height());
    // Bit 7 marks the table, bits 0 to 2 equal to 7 give 2^(7+1) = 256 entries, and background and
    // aspect stay 0.
    out.insert(out.end(), {0xF7, 0, 0}); // a global table of 256 colours
    for (std::uint32_t c : palette)
        out.insert(out.end(), {std::uint8_t(c >> 16), std::uint8_t(c >> 8), std::uint8_t(c)});
    for (const Picture& frame : frames) {
        // An image descriptor at 0,0; the packed byte 0 means no local table and no interlace.
        out.push_back(0x2C);
        put16(0);
        put16(0);
        put16(frame.Width());
        put16(frame.Height());
        out.push_back(0);
        // Codes of 9 bits, 256 clears the table, 257 ends; a clear before the table would grow to
        // 10-bit codes keeps every code a plain colour index.
        std::vector<std::uint8_t> data;
        std::uint32_t bits = 0;
        int count = 0;
        const auto code = [&](int c) {
            // Codes are packed least significant bit first; each adds 9 bits and every full byte
            // is emitted, so at most 16 bits ever wait.
            bits |= std::uint32_t(c) << count;
            for (count += 9; count >= 8; count -= 8, bits >>= 8)
                data.push_back(std::uint8_t(bits));
        };
        int sinceClear = 0;
        code(256);
        for (int y = 0; y < frame.Height(); ++y)
            for (int x = 0; x < frame.Width(); ++x) {
                // sinceClear counts codes since the last clear, so at most 100 pixel codes follow
                // each clear, far from the 512 entries that would need 10 bits.
                if (sinceClear++ == 100) {
                    code(256);
                    sinceClear = 1;
                }
                code(int(std::find(palette.begin(), palette.end(), frame.PixelRgb(x, y)) - palette.begin()));
            }
        code(257);
        // Remaining bits go out as one last partial byte.
        if (count > 0) data.push_back(std::uint8_t(bits));
        // The minimum code size is 8, so codes start at 9 bits, with 256 and 257 as clear and end.
        out.push_back(8);
        // Data goes in sub-blocks of at most 255 bytes, each led by its length: 600 bytes become
        // 255, 255 and 90, and a zero ends them.
        for (std::size_t at = 0; at < data.size(); at += 255) {
            const std::size_t n = std::min<std::size_t>(255, data.size() - at);
            out.push_back(std::uint8_t(n));
            out.insert(out.end(), data.begin() + std::ptrdiff_t(at), data.begin() + std::ptrdiff_t(at + n));
        }
        out.push_back(0);
    }
    // The GIF trailer byte.
    out.push_back(0x3B);
    WriteBytes(path, out);
}

void WriteBytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    // The stream is checked after writing, so a failed open or a short write both throw.
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

std::vector<std::uint8_t> ReadBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened yields an empty vector.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::uint8_t> RandomBytes(std::size_t size, std::uint32_t seed) {
    std::mt19937 engine(seed);
    std::vector<std::uint8_t> bytes(size);
    for (auto& b : bytes)
        b = std::uint8_t(engine());
    return bytes;
}

Picture PatternPicture(int width, int height) {
    Picture p(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            p.SetPixel(x, y, std::uint8_t(x * 7 + y), std::uint8_t(y * 5 + 3 * x),
                       std::uint8_t((x ^ y) * 3 + 40));
    return p;
}

std::uint32_t PhotoLikeRgb(int x, int y, int width, int height) {
    double fx = x / double(width), fy = y / double(height);
    // Each channel is a wave plus a small modular texture; sums can leave 0 to 255, so they are
    // clamped below. At 0,0, r is 128.
    int r = int(128 + 100 * std::sin(6 * fx + 2 * fy)) + ((x * 13 + y * 7) % 17);
    int g = int(128 + 90 * std::cos(4 * fy - 3 * fx)) + ((x * 5 + y * 11) % 13);
    int b = int(100 + 80 * std::sin(9 * fx * fy)) + ((x + y) % 9);
    // Packed as 0xRRGGBB after clamping.
    return std::uint32_t(std::clamp(r, 0, 255)) << 16 | std::uint32_t(std::clamp(g, 0, 255)) << 8 |
           std::uint32_t(std::clamp(b, 0, 255));
}

Picture PhotoLikePicture(int width, int height) {
    Picture p(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const std::uint32_t c = PhotoLikeRgb(x, y, width, height);
            p.SetPixel(x, y, std::uint8_t(c >> 16), std::uint8_t(c >> 8), std::uint8_t(c));
        }
    return p;
}

std::vector<unsigned char> DecodeWithLibjpeg(const std::filesystem::path& path) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) throw std::runtime_error("cannot open " + path.string());
    jpeg_decompress_struct cinfo;
    jpeg_error_mgr err;
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_decompress(&cinfo);
    jpeg_stdio_src(&cinfo, file);
    jpeg_read_header(&cinfo, TRUE);
    // BGR output makes each row exactly width times 3 bytes, packed without padding.
    cinfo.out_color_space = JCS_EXT_BGR;
    jpeg_start_decompress(&cinfo);
    // output_width is valid only after jpeg_start_decompress.
    const std::size_t stride = std::size_t(cinfo.output_width) * 3;
    std::vector<unsigned char> pixels(stride * cinfo.output_height);
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW row = pixels.data() + stride * cinfo.output_scanline;
        // Each call decodes one row straight into its place in the buffer.
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    std::fclose(file);
    return pixels;
}

} // namespace mosvik::test
