#include "raster/jpeg_file.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

#include <jerror.h>
#include <jpeglib.h>

#include "raster/raster_error.h"
#include "raster/regular_file.h"

namespace mosvik {

namespace {

// A cap on the scan count however small the picture: every scan costs its marker parsing and
// table set-up even when it covers few pixels. Real progressive files have about ten.
constexpr int MaxScans = 1000;
// Working memory libjpeg may take for one picture.
constexpr long MaxDecoderMemory = 1L << 30;

struct ErrorManager {
    jpeg_error_mgr Public;
    std::jmp_buf Return;
    char Message[JMSG_LENGTH_MAX];
    // Pixel visits allowed for all scans together (scans × image width × height).
    long long ScanBudget;
};

[[noreturn]] void Fail(j_common_ptr cinfo) {
    auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
    std::longjmp(err->Return, 1);
}

extern "C" void OnJpegError(j_common_ptr cinfo) {
    auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, err->Message);
    Fail(cinfo);
}

// Warnings about damaged data inside a file are expected, and the decoder goes on. The end of the
// file before the last row is not: libjpeg would fill the missing rows with grey and call it done.
extern "C" void OnJpegMessage(j_common_ptr cinfo, int level) {
    if (level >= 0 || cinfo->err->msg_code != JWRN_JPEG_EOF || !cinfo->is_decompressor) return;
    auto* dinfo = reinterpret_cast<j_decompress_ptr>(cinfo);
    if (dinfo->output_height != 0 && dinfo->output_scanline >= dinfo->output_height) return;
    OnJpegError(cinfo);
}

// Called by libjpeg once per row of blocks while it reads scans; input_scan_number counts the
// scans begun so far. The work of a progressive file grows with scans × area, whatever the size
// of its data: a few kilobytes can ask for a thousand passes over a huge picture.
extern "C" void OnJpegProgress(j_common_ptr cinfo) {
    if (!cinfo->is_decompressor) return;
    auto* dinfo = reinterpret_cast<j_decompress_ptr>(cinfo);
    auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
    const long long area = (long long)dinfo->image_width * dinfo->image_height;
    if (dinfo->input_scan_number > MaxScans || dinfo->input_scan_number * area > err->ScanBudget) {
        std::snprintf(err->Message, sizeof err->Message, "too much work: %d scans of %ux%u pixels",
                      dinfo->input_scan_number, dinfo->image_width, dinfo->image_height);
        Fail(cinfo);
    }
}

// Where the compressed data comes from: an open file, or bytes in memory.
struct Source {
    std::FILE* File = nullptr;
    const unsigned char* Data = nullptr;
    unsigned long Size = 0;
};

// Where the decoder writes: the picture is allocated once the size is known and checked.
struct DecodeResult {
    Picture* Target = nullptr;
    long long MaxPixels = MaxPicturePixels;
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
        if (!inverted) {
            c = 255 - c;
            m = 255 - m;
            y = 255 - y;
            k = 255 - k;
        }
        row[3 * x] = (unsigned char)(y * k / 255);
        row[3 * x + 1] = (unsigned char)(m * k / 255);
        row[3 * x + 2] = (unsigned char)(c * k / 255);
    }
}

// Decodes in C style: no C++ objects live in this frame, so longjmp out of libjpeg is safe.
// Returns false with result->Message set on failure. On success every row of the target was
// written by the decoder.
bool DecodeJpeg(const Source* source, DecodeResult* result) {
    jpeg_decompress_struct cinfo;
    ErrorManager err;
    jpeg_progress_mgr progress;
    unsigned char* volatile cmykRow = nullptr;

    cinfo.err = jpeg_std_error(&err.Public);
    err.Public.error_exit = OnJpegError;
    err.Public.emit_message = OnJpegMessage;
    err.Message[0] = 0;
    err.ScanBudget = MaxScanPassesPerPicture * result->MaxPixels;
    if (setjmp(err.Return)) {
        std::memcpy(result->Message, err.Message, sizeof err.Message);
        jpeg_destroy_decompress(&cinfo);
        std::free(cmykRow);
        return false;
    }
    jpeg_create_decompress(&cinfo);
    cinfo.mem->max_memory_to_use = MaxDecoderMemory;
    progress.progress_monitor = OnJpegProgress;
    cinfo.progress = &progress;
    if (source->File)
        jpeg_stdio_src(&cinfo, source->File);
    else
        jpeg_mem_src(&cinfo, source->Data, source->Size);
    jpeg_read_header(&cinfo, TRUE);

    bool cmyk = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
    cinfo.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_BGR;
    jpeg_calc_output_dimensions(&cinfo);
    if (cinfo.output_width > (unsigned)MaxPictureSide || cinfo.output_height > (unsigned)MaxPictureSide ||
        (long long)cinfo.output_width * cinfo.output_height > result->MaxPixels || cinfo.output_width == 0 ||
        cinfo.output_height == 0) {
        std::snprintf(err.Message, sizeof err.Message, "picture size %ux%u out of range", cinfo.output_width,
                      cinfo.output_height);
        Fail((j_common_ptr)&cinfo);
    }
    std::size_t stride = std::size_t(cinfo.output_width) * 3;
    unsigned char* pixels = AllocateTarget(result->Target, int(cinfo.output_width), int(cinfo.output_height));
    if (cmyk) cmykRow = static_cast<unsigned char*>(std::malloc(std::size_t(cinfo.output_width) * 4));
    if (!pixels || (cmyk && !cmykRow)) {
        std::snprintf(err.Message, sizeof err.Message, "out of memory");
        Fail((j_common_ptr)&cinfo);
    }
    jpeg_start_decompress(&cinfo);
    while (cinfo.output_scanline < cinfo.output_height) {
        unsigned char* target = pixels + stride * cinfo.output_scanline;
        JSAMPROW row = cmyk ? cmykRow : target;
        if (jpeg_read_scanlines(&cinfo, &row, 1) != 1) {
            // Only a suspending data source returns no row, and ours never suspend; the rows left
            // unwritten must not reach the game.
            std::snprintf(err.Message, sizeof err.Message, "decoder stopped at row %u",
                          cinfo.output_scanline);
            Fail((j_common_ptr)&cinfo);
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

Picture Decode(const Source& source, long long maxPixels, const std::string& what) {
    Picture picture;
    DecodeResult result;
    result.Target = &picture;
    result.MaxPixels = maxPixels;
    if (!DecodeJpeg(&source, &result)) throw RasterError("cannot decode " + what + ": " + result.Message);
    return picture;
}

} // namespace

Picture ReadJpegFile(const std::filesystem::path& path, long long maxPixels) {
    RegularFile file = OpenRegularFile(path);
    if (!file.Stream) throw RasterError("cannot open " + path.string());
    Source source;
    source.File = file.Stream.get();
    return Decode(source, maxPixels, path.string());
}

Picture ReadJpegData(std::span<const std::byte> data, long long maxPixels) {
    if (data.size() > std::numeric_limits<unsigned long>::max()) throw RasterError("JPEG data too large");
    Source source;
    source.Data = reinterpret_cast<const unsigned char*>(data.data());
    source.Size = (unsigned long)data.size();
    return Decode(source, maxPixels, "JPEG data");
}

} // namespace mosvik
