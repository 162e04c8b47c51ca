#include "raster/raster_ops.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#if defined(__SSE2__) || (defined(__x86_64__) && defined(__GNUC__))
#include <immintrin.h>
#endif
#if defined(__wasm_simd128__)
#include <wasm_simd128.h>
#endif

namespace mosvik {

namespace {

// Clips a block transfer to both images; returns false when nothing is left.
bool ClipBlock(int dstW, int dstH, int& dx, int& dy, int& w, int& h, int srcW, int srcH, int& sx, int& sy) {
    if (sx < 0) {
        dx -= sx;
        w += sx;
        sx = 0;
    }
    if (sy < 0) {
        dy -= sy;
        h += sy;
        sy = 0;
    }
    if (dx < 0) {
        sx -= dx;
        w += dx;
        dx = 0;
    }
    if (dy < 0) {
        sy -= dy;
        h += dy;
        dy = 0;
    }
    w = std::min({w, dstW - dx, srcW - sx});
    h = std::min({h, dstH - dy, srcH - sy});
    return w > 0 && h > 0;
}

template <typename T> inline T Apply(T d, T s, Rop rop) {
    switch (rop) {
    case Rop::Copy:
        return s;
    case Rop::And:
        return d & s;
    case Rop::Or:
        return d | s;
    case Rop::DstInvert:
        return T(~d);
    }
    return d;
}

} // namespace

void Fill(Image32& dst, const Rect& area, Color color) {
    Rect r = Intersect(area, dst.Bounds());
    if (r.IsEmpty()) return;
    std::uint32_t p = ToPixel(color);
    for (int y = r.Top; y < r.Bottom; ++y)
        FillPixels(dst.Row(y) + r.Left, r.Width(), p);
}

// Not inlined: a caller with a fill at either end of a run (CopyPictureRun) would carry three
// copies, a large function for the web page's engine to optimise during the first cut.
[[gnu::noinline]] void FillPixels(std::uint32_t* dst, int n, std::uint32_t pixel) {
#if defined(__SSE2__)
    // Four pixels a store; the compiler leaves a plain fill of 32-bit values one at a time.
    const __m128i four = _mm_set1_epi32(int(pixel));
    int i = 0;
    for (; i + 4 <= n; i += 4)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), four);
    for (; i < n; ++i)
        dst[i] = pixel;
#elif defined(__wasm_simd128__)
    const v128_t four = wasm_i32x4_splat(int(pixel));
    int i = 0;
    for (; i + 4 <= n; i += 4)
        wasm_v128_store(dst + i, four);
    for (; i < n; ++i)
        dst[i] = pixel;
#else
    if (n > 0) std::fill(dst, dst + n, pixel);
#endif
}

// Bits [from, to) of one byte, counted from the left (bit 7 = pixel 0).
static inline std::uint8_t BitRange(int from, int to) {
    return std::uint8_t((0xFF >> from) & (0xFF << (8 - to)));
}

void Fill(Mask& dst, const Rect& area, bool black) {
    Rect r = Intersect(area, dst.Bounds());
    if (r.IsEmpty()) return;
    for (int y = r.Top; y < r.Bottom; ++y) {
        std::uint8_t* row = dst.Row(y);
        for (int bi = r.Left >> 3; bi <= (r.Right - 1) >> 3; ++bi) {
            std::uint8_t m = BitRange(std::max(r.Left - bi * 8, 0), std::min(r.Right - bi * 8, 8));
            row[bi] = black ? std::uint8_t(row[bi] & ~m) : std::uint8_t(row[bi] | m);
        }
    }
}

void Fill(ShadeMap& dst, const Rect& area, std::uint8_t index) {
    Rect r = Intersect(area, dst.Bounds());
    if (r.IsEmpty()) return;
    for (int y = r.Top; y < r.Bottom; ++y)
        std::fill(dst.Row(y) + r.Left, dst.Row(y) + r.Right, std::uint8_t(index & 15));
}

void DrawLine(ShadeMap& dst, int x0, int y0, int x1, int y1, std::uint8_t index) {
    int adx = std::abs(x1 - x0), ady = std::abs(y1 - y0);
    int stepX = x0 < x1 ? 1 : -1, stepY = y0 < y1 ? 1 : -1;
    int err = adx - ady;
    int x = x0, y = y0;
    while (x != x1 || y != y1) {
        if (x >= 0 && y >= 0 && x < dst.Width() && y < dst.Height()) dst.Set(x, y, index);
        int e2 = 2 * err;
        if (e2 > -ady) {
            err -= ady;
            x += stepX;
        }
        if (e2 < adx) {
            err += adx;
            y += stepY;
        }
    }
}

void Blt(Image32& dst, int dx, int dy, int w, int h, const Image32& src, int sx, int sy, Rop rop) {
    if (rop == Rop::DstInvert) {
        Invert(dst, Rect::FromSize(dx, dy, w, h));
        return;
    }
    if (!ClipBlock(dst.Width(), dst.Height(), dx, dy, w, h, src.Width(), src.Height(), sx, sy)) return;
    for (int y = 0; y < h; ++y) {
        std::uint32_t* d = dst.Row(dy + y) + dx;
        const std::uint32_t* s = src.Row(sy + y) + sx;
        if (rop == Rop::Copy) {
            std::memmove(d, s, std::size_t(w) * 4);
        } else {
            for (int x = 0; x < w; ++x)
                d[x] = Apply(d[x], s[x], rop) | 0xFF000000u;
        }
    }
}

void Blt(Image32& dst, int dx, int dy, int w, int h, const Mask& src, int sx, int sy, Rop rop) {
    if (rop == Rop::DstInvert) {
        Invert(dst, Rect::FromSize(dx, dy, w, h));
        return;
    }
    if (!ClipBlock(dst.Width(), dst.Height(), dx, dy, w, h, src.Width(), src.Height(), sx, sy)) return;
    for (int y = 0; y < h; ++y) {
        std::uint32_t* d = dst.Row(dy + y) + dx;
        for (int x = 0; x < w; ++x) {
            std::uint32_t s = src.IsBlack(sx + x, sy + y) ? 0xFF000000u : 0xFFFFFFFFu;
            d[x] = Apply(d[x], s, rop) | 0xFF000000u;
        }
    }
}

void Blt(Mask& dst, int dx, int dy, int w, int h, const Mask& src, int sx, int sy, Rop rop) {
    if (rop == Rop::DstInvert) {
        Invert(dst, Rect::FromSize(dx, dy, w, h));
        return;
    }
    if (!ClipBlock(dst.Width(), dst.Height(), dx, dy, w, h, src.Width(), src.Height(), sx, sy)) return;
    // The source row is copied behind two bytes of padding so that any bit offset reads whole bytes.
    std::vector<std::uint8_t> padded(std::size_t(src.Stride()) + 4, 0xFF);
    const int shift = sx - dx + 16; // padded bit position of destination bit 0
    for (int y = 0; y < h; ++y) {
        std::copy(src.Row(sy + y), src.Row(sy + y) + src.Stride(), padded.begin() + 2);
        std::uint8_t* row = dst.Row(dy + y);
        for (int bi = dx >> 3; bi <= (dx + w - 1) >> 3; ++bi) {
            const int bit = bi * 8 + shift;
            const int at = bit >> 3, off = bit & 7;
            const unsigned pair = (unsigned(padded[std::size_t(at)]) << 8) |
                                  (std::size_t(at) + 1 < padded.size() ? padded[std::size_t(at) + 1] : 0xFF);
            const std::uint8_t sbits = std::uint8_t(pair >> (8 - off));
            const std::uint8_t m = BitRange(std::max(dx - bi * 8, 0), std::min(dx + w - bi * 8, 8));
            const std::uint8_t d = row[bi];
            std::uint8_t r = rop == Rop::Copy  ? sbits
                             : rop == Rop::And ? std::uint8_t(d & sbits)
                                               : std::uint8_t(d | sbits);
            row[bi] = std::uint8_t((d & ~m) | (r & m));
        }
    }
}

void Blt(ShadeMap& dst, int dx, int dy, int w, int h, const ShadeMap& src, int sx, int sy, Rop rop) {
    if (rop == Rop::DstInvert) {
        Rect r = Intersect(Rect::FromSize(dx, dy, w, h), dst.Bounds());
        for (int y = r.Top; y < r.Bottom; ++y)
            for (int x = r.Left; x < r.Right; ++x)
                dst.Set(x, y, std::uint8_t(~dst.At(x, y) & 15));
        return;
    }
    if (!ClipBlock(dst.Width(), dst.Height(), dx, dy, w, h, src.Width(), src.Height(), sx, sy)) return;
    // One loop per operation: a loop that chooses the operation per pixel is not vectorised.
    const auto rows = [&](auto op) {
        for (int y = 0; y < h; ++y) {
            std::uint8_t* d = dst.Row(dy + y) + dx;
            const std::uint8_t* s = src.Row(sy + y) + sx;
            for (int x = 0; x < w; ++x)
                d[x] = std::uint8_t(op(d[x], s[x]) & 15);
        }
    };
    if (rop == Rop::And)
        rows([](std::uint8_t d, std::uint8_t s) { return d & s; });
    else if (rop == Rop::Or)
        rows([](std::uint8_t d, std::uint8_t s) { return d | s; });
    else
        rows([](std::uint8_t, std::uint8_t s) { return s; });
}

namespace {

constexpr std::uint32_t Opaque = 0xFF000000u;

void ExpandPortable(const std::uint8_t* src, std::uint32_t* dst, int n) {
    int i = 0;
    // Four pixels from three 32-bit words: blue, green, red, blue | green, red, blue, green | ...
    for (; i + 4 <= n; i += 4, src += 12) {
        std::uint32_t w[3];
        std::memcpy(w, src, 12);
        dst[i] = Opaque | (w[0] & 0xFFFFFF);
        dst[i + 1] = Opaque | (w[0] >> 24) | ((w[1] & 0xFFFF) << 8);
        dst[i + 2] = Opaque | (w[1] >> 16) | ((w[2] & 0xFF) << 16);
        dst[i + 3] = Opaque | (w[2] >> 8);
    }
    for (; i < n; ++i, src += 3)
        dst[i] = Opaque | (std::uint32_t(src[2]) << 16) | (std::uint32_t(src[1]) << 8) | src[0];
}

#if defined(__x86_64__) && defined(__GNUC__)
// Sixteen pixels from three 16-byte loads, each group of four spread into 32-bit lanes by one
// shuffle. Only whole pixels of the run are read.
__attribute__((target("ssse3"))) inline void PutFour(std::uint32_t* d, __m128i v) {
    const __m128i spread = _mm_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
    const __m128i alpha = _mm_set1_epi32(int(Opaque));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d), _mm_or_si128(_mm_shuffle_epi8(v, spread), alpha));
}

__attribute__((target("ssse3"))) void ExpandSsse3(const std::uint8_t* src, std::uint32_t* dst, int n) {
    int i = 0;
    for (; i + 16 <= n; i += 16, src += 48) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 16));
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 32));
        PutFour(dst + i, a);
        PutFour(dst + i + 4, _mm_alignr_epi8(b, a, 12));
        PutFour(dst + i + 8, _mm_alignr_epi8(c, b, 8));
        PutFour(dst + i + 12, _mm_srli_si128(c, 4));
    }
    // A 16-byte load at pixel i reaches into pixel i + 5.
    for (; i + 6 <= n; i += 4, src += 12)
        PutFour(dst + i, _mm_loadu_si128(reinterpret_cast<const __m128i*>(src)));
    if (i == n) return;
    if (n < 6) {
        ExpandPortable(src, dst + i, n - i);
        return;
    }
    // At most five pixels are left. The run's last 16 bytes hold its last five pixels from byte 1
    // on: two shuffles write them, over pixels already written with the same values.
    const __m128i last = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 3 * (n - i) - 16));
    const __m128i alpha = _mm_set1_epi32(int(Opaque));
    const __m128i fifthLast = _mm_setr_epi8(1, 2, 3, -1, 4, 5, 6, -1, 7, 8, 9, -1, 10, 11, 12, -1);
    const __m128i fourthLast = _mm_setr_epi8(4, 5, 6, -1, 7, 8, 9, -1, 10, 11, 12, -1, 13, 14, 15, -1);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + n - 5),
                     _mm_or_si128(_mm_shuffle_epi8(last, fifthLast), alpha));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + n - 4),
                     _mm_or_si128(_mm_shuffle_epi8(last, fourthLast), alpha));
}

ExpandRowFunction ChooseExpand() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("ssse3") ? ExpandSsse3 : ExpandPortable;
}
#endif

#if defined(__wasm_simd128__)
// Sixteen pixels from three 16-byte loads, as the SSSE3 version: each group of four spread into
// 32-bit lanes by one shuffle of two loads, whose fourth bytes the opaque alpha then overwrites.
[[gnu::noinline]] void ExpandSimd128(const std::uint8_t* src, std::uint32_t* dst, int n) {
    const v128_t alpha = wasm_i32x4_splat(int(Opaque));
    int i = 0;
    for (; i + 16 <= n; i += 16, src += 48) {
        const v128_t a = wasm_v128_load(src);
        const v128_t b = wasm_v128_load(src + 16);
        const v128_t c = wasm_v128_load(src + 32);
        wasm_v128_store(
            dst + i,
            wasm_v128_or(wasm_i8x16_shuffle(a, a, 0, 1, 2, 0, 3, 4, 5, 0, 6, 7, 8, 0, 9, 10, 11, 0), alpha));
        wasm_v128_store(dst + i + 4, wasm_v128_or(wasm_i8x16_shuffle(a, b, 12, 13, 14, 0, 15, 16, 17, 0, 18,
                                                                     19, 20, 0, 21, 22, 23, 0),
                                                  alpha));
        wasm_v128_store(dst + i + 8, wasm_v128_or(wasm_i8x16_shuffle(b, c, 8, 9, 10, 0, 11, 12, 13, 0, 14, 15,
                                                                     16, 0, 17, 18, 19, 0),
                                                  alpha));
        wasm_v128_store(dst + i + 12, wasm_v128_or(wasm_i8x16_shuffle(c, c, 4, 5, 6, 0, 7, 8, 9, 0, 10, 11,
                                                                      12, 0, 13, 14, 15, 0),
                                                   alpha));
    }
    if (i < n) ExpandPortable(src, dst + i, n - i);
}
#endif

} // namespace

ExpandRowFunction PictureRowExpander() {
#if defined(__x86_64__) && defined(__GNUC__)
    static const ExpandRowFunction expand = ChooseExpand();
    return expand;
#elif defined(__wasm_simd128__)
    return ExpandSimd128;
#else
    return ExpandPortable;
#endif
}

void ExpandPictureRow(const std::uint8_t* bgr, std::uint32_t* dst, int n) {
    if (n > 0) PictureRowExpander()(bgr, dst, n);
}

void CopyPictureRun(const Picture& picture, int py, int px, std::uint32_t* dst, int n) {
    if (n <= 0) return;
    if (py < 0 || py >= picture.Height()) {
        FillPixels(dst, n, Opaque);
        return;
    }
    const int a = std::clamp(-px, 0, n), b = std::clamp(picture.Width() - px, a, n);
    if (a > 0) FillPixels(dst, a, Opaque);
    ExpandPictureRow(picture.Row(py) + 3 * std::ptrdiff_t(px + a), dst + a, b - a);
    if (b < n) FillPixels(dst + b, n - b, Opaque);
}

void CopyPicture(Image32& dst, int dx, int dy, int w, int h, const Picture& src, int sx, int sy) {
    Rect target = Intersect(Rect::FromSize(dx, dy, w, h), dst.Bounds());
    for (int y = target.Top; y < target.Bottom; ++y)
        CopyPictureRun(src, sy + (y - dy), sx + (target.Left - dx), dst.Row(y) + target.Left, target.Width());
}

void Invert(Image32& dst, const Rect& area) {
    Rect r = Intersect(area, dst.Bounds());
    for (int y = r.Top; y < r.Bottom; ++y)
        for (int x = r.Left; x < r.Right; ++x)
            dst.Row(y)[x] ^= 0x00FFFFFFu;
}

void Invert(Mask& dst, const Rect& area) {
    Rect r = Intersect(area, dst.Bounds());
    if (r.IsEmpty()) return;
    for (int y = r.Top; y < r.Bottom; ++y)
        for (int bi = r.Left >> 3; bi <= (r.Right - 1) >> 3; ++bi)
            dst.Row(y)[bi] ^= BitRange(std::max(r.Left - bi * 8, 0), std::min(r.Right - bi * 8, 8));
}

namespace {

// One row of StretchColorOnColor, a call of its own: a WebAssembly engine compiles a function it
// finds hot into fast code only for its next call, so a picture stretched in one call would run in
// the engine's first, slow code from start to end (four times as long, measured in node).
[[gnu::noinline]] void StretchRow(const std::uint8_t* s, std::uint8_t* d, const int* columns, int wide,
                                  int width) {
    int x = 0;
    for (; x < wide; ++x) {
        std::uint32_t four;
        std::memcpy(&four, s + 3 * columns[x], 4);
        std::memcpy(d + 3 * x, &four, 4);
    }
    for (; x < width; ++x) {
        const std::uint8_t* p = s + 3 * columns[x];
        d[3 * x] = p[0];
        d[3 * x + 1] = p[1];
        d[3 * x + 2] = p[2];
    }
}

// Row y of Shrunk, a call of its own: a WebAssembly engine compiles a function it finds hot into
// fast code only for its next call, so a picture shrunk in one call would run in the engine's first,
// slow code from start to end.
[[gnu::noinline]] void ShrinkRow(const Picture& from, int scale, int y, std::uint8_t* out, int width) {
    const int area = scale * scale;
    for (int x = 0; x < width; ++x)
        for (int c = 0; c < 3; ++c) {
            int sum = 0;
            for (int dy = 0; dy < scale; ++dy) {
                const std::uint8_t* in = from.Row(y * scale + dy) + 3 * std::ptrdiff_t(x * scale) + c;
                for (int dx = 0; dx < scale; ++dx)
                    sum += in[3 * dx];
            }
            out[3 * x + c] = std::uint8_t((sum + area / 2) / area);
        }
}

// ShrinkRow for a scale known when compiled, the rows given: its loops over a pixel's block unroll,
// and the mean's division becomes a multiplication.
template <int Scale>
[[gnu::noinline]] void ShrinkRowBy(const std::uint8_t* const* rows, std::uint8_t* out, int width) {
    constexpr int Area = Scale * Scale;
    for (int x = 0; x < width; ++x) {
        const std::ptrdiff_t at = 3 * std::ptrdiff_t(x) * Scale;
        for (int c = 0; c < 3; ++c) {
            int sum = 0;
            for (int dy = 0; dy < Scale; ++dy)
                for (int dx = 0; dx < Scale; ++dx)
                    sum += rows[dy][at + 3 * dx + c];
            out[3 * x + c] = std::uint8_t((sum + Area / 2) / Area);
        }
    }
}

} // namespace

void StretchColorOnColor(const Picture& src, Picture& dst) {
    if (dst.IsEmpty() || src.IsEmpty()) return;
    std::vector<int> columns(dst.Width());
    for (int x = 0; x < dst.Width(); ++x)
        columns[x] = int((long long)x * src.Width() / dst.Width());
    // Up to here a pixel is copied as four bytes, the fourth overwritten by the next pixel: neither
    // the last pixel of a row nor one from the source row's last reads or writes past its row.
    int wide = std::max(dst.Width() - 1, 0);
    while (wide > 0 && columns[std::size_t(wide) - 1] >= src.Width() - 1)
        --wide;
    for (int y = 0; y < dst.Height(); ++y)
        StretchRow(src.Row(int((long long)y * src.Height() / dst.Height())), dst.Row(y), columns.data(), wide,
                   dst.Width());
}

Picture Shrunk(const Picture& from, int scale) {
    Picture to(from.Width() / scale, from.Height() / scale, Picture::Uninitialized{});
    for (int y = 0; y < to.Height(); ++y) {
        if (scale == 2) {
            const std::uint8_t* rows[] = {from.Row(2 * y), from.Row(2 * y + 1)};
            ShrinkRowBy<2>(rows, to.Row(y), to.Width());
        } else if (scale == 3) {
            const std::uint8_t* rows[] = {from.Row(3 * y), from.Row(3 * y + 1), from.Row(3 * y + 2)};
            ShrinkRowBy<3>(rows, to.Row(y), to.Width());
        } else {
            ShrinkRow(from, scale, y, to.Row(y), to.Width());
        }
    }
    return to;
}

} // namespace mosvik
