#include "raster/jpeg_file.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include <jerror.h>
#include <jpeglib.h>

#include "files/file_access.h"
#include "raster/raster_error.h"
#include "raster/row_stretch.h"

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

// Receives each decoded row (blue, green, red) with its stored row number, in order.
// Where may name the place to decode a row into (its final place, so Take has nothing to move),
// or give null for the decoder's own row buffer.
struct RowSink {
    void (*Take)(void* context, int row, const unsigned char* bgr) noexcept;
    unsigned char* (*Where)(void* context, int row) noexcept;
    void* Context;
};

// The decoder's state between opening and decoding; libjpeg keeps pointers into it, so it stays put.
struct Decoder {
    jpeg_decompress_struct Info;
    ErrorManager Err;
    jpeg_progress_mgr Progress;
    bool Created = false;
    bool Cmyk = false;
    Orientation Turn = Orientation::Upright;
    long long MaxPixels = MaxPicturePixels;
    // One stored row as decoded (four bytes a pixel for CMYK), allocated before decoding.
    unsigned char* Row = nullptr;
    // Set when the header was read but its size is more than the limits take.
    bool TooLarge = false;
};

// Reads the header in C style: no C++ objects live in this frame, so longjmp out of libjpeg is safe.
// Returns false with the message in the error manager on failure; the caller destroys the decoder.
bool ReadHeader(Decoder* d, const Source* source) {
    d->Info.err = jpeg_std_error(&d->Err.Public);
    d->Err.Public.error_exit = OnJpegError;
    d->Err.Public.emit_message = OnJpegMessage;
    d->Err.Message[0] = 0;
    d->Err.ScanBudget = MaxScanPassesPerPicture * d->MaxPixels;
    if (setjmp(d->Err.Return)) return false;
    jpeg_create_decompress(&d->Info);
    d->Created = true;
    d->Info.mem->max_memory_to_use = MaxDecoderMemory;
    d->Progress.progress_monitor = OnJpegProgress;
    d->Info.progress = &d->Progress;
    if (source->File)
        jpeg_stdio_src(&d->Info, source->File);
    else
        jpeg_mem_src(&d->Info, source->Data, source->Size);
    jpeg_save_markers(&d->Info, JPEG_APP0 + 1, 0xFFFF);
    jpeg_read_header(&d->Info, TRUE);
    // The first EXIF segment decides; other APP1 segments (XMP) say nothing about orientation.
    for (jpeg_saved_marker_ptr m = d->Info.marker_list; m; m = m->next) {
        if (m->marker != JPEG_APP0 + 1 || m->data_length < 6 || std::memcmp(m->data, "Exif\0\0", 6) != 0)
            continue;
        d->Turn = ExifOrientation(std::span<const std::uint8_t>(m->data, m->data_length));
        break;
    }

    d->Cmyk = d->Info.jpeg_color_space == JCS_CMYK || d->Info.jpeg_color_space == JCS_YCCK;
    d->Info.out_color_space = d->Cmyk ? JCS_CMYK : JCS_EXT_BGR;
    jpeg_calc_output_dimensions(&d->Info);
    const j_decompress_ptr info = &d->Info;
    d->TooLarge = info->output_width > (unsigned)MaxPictureSide ||
                  info->output_height > (unsigned)MaxPictureSide ||
                  (long long)info->output_width * info->output_height > d->MaxPixels;
    if (d->TooLarge || info->output_width == 0 || info->output_height == 0) {
        std::snprintf(d->Err.Message, sizeof d->Err.Message, "picture size %ux%u out of range",
                      info->output_width, info->output_height);
        Fail((j_common_ptr)info);
    }
    return true;
}

// Decodes every row in C style, as ReadHeader. On success every stored row went to the sink.
bool DecodeRows(Decoder* d, const RowSink* sink) {
    if (setjmp(d->Err.Return)) return false;
    jpeg_start_decompress(&d->Info);
    while (d->Info.output_scanline < d->Info.output_height) {
        const int row = int(d->Info.output_scanline);
        unsigned char* place = d->Cmyk ? nullptr : sink->Where(sink->Context, row);
        JSAMPROW target = place ? place : d->Row;
        if (jpeg_read_scanlines(&d->Info, &target, 1) != 1) {
            // Only a suspending data source returns no row, and ours never suspend; the rows left
            // unwritten must not reach the game.
            std::snprintf(d->Err.Message, sizeof d->Err.Message, "decoder stopped at row %u",
                          d->Info.output_scanline);
            Fail((j_common_ptr)&d->Info);
        }
        if (d->Cmyk) CmykRowToBgr(d->Row, int(d->Info.output_width), d->Info.saw_Adobe_marker);
        sink->Take(sink->Context, row, target);
    }
    jpeg_finish_decompress(&d->Info);
    return true;
}

// Hands each decoded row to a RowStretch.
RowSink SinkOf(RowStretch& stretch) {
    return {[](void* context, int row, const unsigned char* bgr) noexcept {
                static_cast<RowStretch*>(context)->Put(row, bgr);
            },
            [](void* context, int row) noexcept { return static_cast<RowStretch*>(context)->Place(row); },
            &stretch};
}

} // namespace

struct JpegReader::State {
    RegularFile File;
    Decoder Jpeg;
    std::vector<unsigned char> Row;
    bool Decoded = false;

    ~State() {
        if (Jpeg.Created) jpeg_destroy_decompress(&Jpeg.Info);
    }
};

JpegReader::JpegReader(const std::filesystem::path& path, long long maxPixels) : What(path.string()) {
    auto state = std::make_unique<State>();
    state->File = OpenRegularFile(path);
    if (!state->File.Stream) throw RasterError("cannot open " + path.string());
    Source source;
    source.File = state->File.Stream.get();
    state->Jpeg.MaxPixels = maxPixels;
    if (!ReadHeader(&state->Jpeg, &source)) Refuse(*state);
    Open = std::move(state);
}

JpegReader::JpegReader(std::span<const std::byte> data, long long maxPixels) : What("JPEG data") {
    if (data.size() > std::numeric_limits<unsigned long>::max()) throw RasterError("JPEG data too large");
    Source source;
    source.Data = reinterpret_cast<const unsigned char*>(data.data());
    source.Size = (unsigned long)data.size();
    auto state = std::make_unique<State>();
    state->Jpeg.MaxPixels = maxPixels;
    if (!ReadHeader(&state->Jpeg, &source)) Refuse(*state);
    Open = std::move(state);
}

JpegReader::~JpegReader() = default;

void JpegReader::Refuse(const State& state) const {
    const Decoder& d = state.Jpeg;
    if (d.TooLarge) {
        const bool swap = SwapsSides(d.Turn);
        throw PictureTooLarge("cannot decode " + What, swap ? d.Info.output_height : d.Info.output_width,
                              swap ? d.Info.output_width : d.Info.output_height);
    }
    throw RasterError("cannot decode " + What + ": " + d.Err.Message);
}

int JpegReader::Width() const {
    const auto& info = Open->Jpeg.Info;
    return int(SwapsSides(Open->Jpeg.Turn) ? info.output_height : info.output_width);
}

int JpegReader::Height() const {
    const auto& info = Open->Jpeg.Info;
    return int(SwapsSides(Open->Jpeg.Turn) ? info.output_width : info.output_height);
}

Orientation JpegReader::Turn() const {
    return Open->Jpeg.Turn;
}

Picture JpegReader::Decode(int width, int height) {
    if (Open->Decoded) throw RasterError("cannot decode " + What + " twice");
    Open->Decoded = true;
    Decoder& d = Open->Jpeg;
    const OrientedAxes axes{d.Turn, int(d.Info.output_width), int(d.Info.output_height)};
    Picture target;
    try {
        target = Picture(std::max(width, 0), std::max(height, 0), Picture::Uninitialized{});
        Open->Row.resize(std::size_t(axes.StoredWidth) * (d.Cmyk ? 4 : 3));
    } catch (const std::exception&) {
        throw PictureTooLarge("out of memory decoding " + What, Width(), Height());
    }
    d.Row = Open->Row.data();
    RowStretch stretch(axes, target);
    const RowSink sink = SinkOf(stretch);
    if (!DecodeRows(&d, &sink)) throw RasterError("cannot decode " + What + ": " + d.Err.Message);
    return target;
}

Picture ReadJpegFile(const std::filesystem::path& path, long long maxPixels) {
    JpegReader reader(path, maxPixels);
    return reader.Decode(reader.Width(), reader.Height());
}

Picture ReadJpegData(std::span<const std::byte> data, long long maxPixels) {
    JpegReader reader(data, maxPixels);
    return reader.Decode(reader.Width(), reader.Height());
}

} // namespace mosvik
