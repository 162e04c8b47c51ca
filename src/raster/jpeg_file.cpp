#include "raster/jpeg_file.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include <jpeglib.h>

#include "raster/bitmap_file.h"
#include "raster/raster_error.h"

namespace mosvik {

namespace {

// Scans beyond this count mean a hostile progressive file; libjpeg would otherwise loop over them.
constexpr int MaxScans = 1000;
// Working memory libjpeg may take for one picture.
constexpr long MaxDecoderMemory = 1L << 30;

struct ErrorManager {
    jpeg_error_mgr Public;
    std::jmp_buf Return;
    char Message[JMSG_LENGTH_MAX];
};

extern "C" void OnJpegError(j_common_ptr cinfo) {
    auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, err->Message);
    std::longjmp(err->Return, 1);
}

// Warnings are expected for damaged files; the decoder goes on and so do we.
extern "C" void OnJpegMessage(j_common_ptr, int) {}

struct ScanLimit {
    jpeg_progress_mgr Public;
    j_decompress_ptr Info;
};

extern "C" void OnJpegProgress(j_common_ptr cinfo) {
    auto* dinfo = reinterpret_cast<j_decompress_ptr>(cinfo);
    if (dinfo->is_decompressor && dinfo->input_scan_number > MaxScans) {
        auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
        std::snprintf(err->Message, sizeof err->Message, "too many scans");
        std::longjmp(err->Return, 1);
    }
}

// Where the decoder writes: the picture is allocated once the size is known and checked.
struct DecodeResult {
    Picture* Target = nullptr;
    char Message[JMSG_LENGTH_MAX] = {};
};

// Allocates the target picture; returns its first row, or null when memory runs out.
unsigned char* AllocateTarget(Picture* target, int width, int height) noexcept {
    try {
        *target = Picture(width, height, Picture::Uninitialized{});
        return target->Row(0);
    } catch (...) {
        return nullptr;
    }
}

void CmykRowToBgr(unsigned char* row, int width, bool inverted) {
    // In place: four bytes in, three out, left to right never overtakes the reader.
    for (int x = 0; x < width; ++x) {
        int c = row[4 * x], m = row[4 * x + 1], y = row[4 * x + 2], k = row[4 * x + 3];
        if (!inverted) { c = 255 - c; m = 255 - m; y = 255 - y; k = 255 - k; }
        row[3 * x] = (unsigned char)(y * k / 255);
        row[3 * x + 1] = (unsigned char)(m * k / 255);
        row[3 * x + 2] = (unsigned char)(c * k / 255);
    }
}

// Decodes in C style: no C++ objects live in this frame, so longjmp out of libjpeg is safe.
// Returns false with result->Message set on failure.
bool DecodeJpeg(std::FILE* file, DecodeResult* result) {
    jpeg_decompress_struct cinfo;
    ErrorManager err;
    ScanLimit progress;
    unsigned char* volatile cmykRow = nullptr;

    cinfo.err = jpeg_std_error(&err.Public);
    err.Public.error_exit = OnJpegError;
    err.Public.emit_message = OnJpegMessage;
    err.Message[0] = 0;
    if (setjmp(err.Return)) {
        std::memcpy(result->Message, err.Message, sizeof err.Message);
        jpeg_destroy_decompress(&cinfo);
        std::free(cmykRow);
        return false;
    }
    jpeg_create_decompress(&cinfo);
    cinfo.mem->max_memory_to_use = MaxDecoderMemory;
    progress.Public.progress_monitor = OnJpegProgress;
    progress.Info = &cinfo;
    cinfo.progress = &progress.Public;
    jpeg_stdio_src(&cinfo, file);
    jpeg_read_header(&cinfo, TRUE);

    bool cmyk = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
    cinfo.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_BGR;
    jpeg_calc_output_dimensions(&cinfo);
    if (cinfo.output_width > (unsigned)MaxPictureSide || cinfo.output_height > (unsigned)MaxPictureSide ||
        (long long)cinfo.output_width * cinfo.output_height > MaxPicturePixels ||
        cinfo.output_width == 0 || cinfo.output_height == 0) {
        std::snprintf(err.Message, sizeof err.Message, "picture size %ux%u out of range", cinfo.output_width,
                      cinfo.output_height);
        std::longjmp(err.Return, 1);
    }
    std::size_t stride = std::size_t(cinfo.output_width) * 3;
    unsigned char* pixels = AllocateTarget(result->Target, int(cinfo.output_width), int(cinfo.output_height));
    if (cmyk) cmykRow = static_cast<unsigned char*>(std::malloc(std::size_t(cinfo.output_width) * 4));
    if (!pixels || (cmyk && !cmykRow)) {
        std::snprintf(err.Message, sizeof err.Message, "out of memory");
        std::longjmp(err.Return, 1);
    }
    jpeg_start_decompress(&cinfo);
    while (cinfo.output_scanline < cinfo.output_height) {
        unsigned char* target = pixels + stride * cinfo.output_scanline;
        JSAMPROW row = cmyk ? cmykRow : target;
        if (jpeg_read_scanlines(&cinfo, &row, 1) != 1) {
            // The decoder gave up early: the rows not decoded stay black.
            std::memset(target, 0, stride * (cinfo.output_height - cinfo.output_scanline));
            break;
        }
        if (cmyk) {
            CmykRowToBgr(cmykRow, int(cinfo.output_width), cinfo.saw_Adobe_marker);
            std::memcpy(target, cmykRow, stride);
        }
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    std::free(cmykRow);
    return true;
}

} // namespace

Picture ReadJpegFile(const std::filesystem::path& path) {
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
    if (!file) throw RasterError("cannot open " + path.string());
    Picture picture;
    DecodeResult result;
    result.Target = &picture;
    if (!DecodeJpeg(file.get(), &result)) throw RasterError("cannot decode " + path.string() + ": " + result.Message);
    return picture;
}

} // namespace mosvik
