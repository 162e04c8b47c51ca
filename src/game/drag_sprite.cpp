#include "game/drag_sprite.h"

#include <bit>
#include <cstring>

#include "raster/raster_ops.h"

namespace mosvik {

namespace {

// A word as read from or written to memory most significant byte first.
std::uint64_t BigEndian(std::uint64_t word) {
    if constexpr (std::endian::native == std::endian::little)
        return __builtin_bswap64(word);
    else
        return word;
}

// Sets the bits of the black pixels among the first count pixels of a mask row in a row of bits,
// from column x on. The bit row needs a spare byte past the last column.
void MarkBlack(const std::uint8_t* mask, int count, std::uint8_t* bits, int x) {
    if (count <= 0) return;
    const int bytes = (count + 7) / 8, shift = x & 7;
    std::uint8_t* d = bits + (x >> 3);
    int i = 0;
    // Whole words first, read and written most significant byte first so that the shift carries
    // bits from one byte into the next; the last byte, which may be partly past count, is left to
    // the byte loop.
    for (; i + 8 < bytes; i += 8) {
        std::uint64_t word = 0, have = 0;
        std::memcpy(&word, mask + i, 8);
        word = ~BigEndian(word);
        std::memcpy(&have, d + i, 8);
        have |= BigEndian(word >> shift);
        std::memcpy(d + i, &have, 8);
        if (shift) d[i + 8] |= std::uint8_t(word << (8 - shift));
    }
    for (; i < bytes; ++i) {
        std::uint8_t b = std::uint8_t(~mask[i]);
        if (i == bytes - 1 && (count & 7)) b &= std::uint8_t(0xFF << (8 - (count & 7)));
        d[i] |= std::uint8_t(b >> shift);
        if (shift) d[i + 1] |= std::uint8_t(b << (8 - shift));
    }
}

// Appends to paint one row of the runs a held group writes: body, the group's own runs of this row,
// and, marked as shadow, the parts of shadow (sorted and disjoint, moved right by dx) outside body.
// Both lists are sorted and disjoint; scratch is working storage.
void AppendPaintRow(const RunRows::Run* shadow, const RunRows::Run* shadowEnd, int dx,
                    const RunRows::Run* body, const RunRows::Run* bodyEnd, std::vector<RunRows::Run>& scratch,
                    RunRows& paint) {
    scratch.clear();
    const RunRows::Run* cut = body;
    for (; shadow != shadowEnd; ++shadow) {
        int first = shadow->First + dx;
        const int end = shadow->End + dx;
        while (cut != bodyEnd && cut->End <= first)
            ++cut;
        for (const RunRows::Run* c = cut; c != bodyEnd && c->First < end; ++c) {
            if (c->First > first) scratch.push_back({first, c->First, true});
            first = std::max(first, c->End);
        }
        if (first < end) scratch.push_back({first, end, true});
    }
    auto s = scratch.begin();
    while (s != scratch.end() || body != bodyEnd) {
        if (body == bodyEnd || (s != scratch.end() && s->First < body->First))
            paint.Runs.push_back(*s++);
        else
            paint.Runs.push_back(*body++);
    }
    paint.EndRow();
}

// Writes area of frame: under with the sprite (paint runs, pixels, placed at x, y) over it, each
// pixel once; without shadow, under shows where the shadow would fall.
void ComposeRows(const RunRows& paint, int spriteX, int spriteY, const Image32& pixels, const Image32& under,
                 Image32& frame, const Rect& area, bool shadow) {
    const int rows = paint.Rows();
    for (int y = area.Top; y < area.Bottom; ++y) {
        std::uint32_t* dst = frame.Row(y);
        const std::uint32_t* below = under.Row(y);
        int x = area.Left;
        const int sy = y - spriteY;
        if (sy >= 0 && sy < rows) {
            for (const RunRows::Run* r = paint.RowBegin(sy); r != paint.RowEnd(sy); ++r) {
                const int x0 = std::max(spriteX + r->First, x), x1 = std::min(spriteX + r->End, area.Right);
                if (x0 >= area.Right) break;
                if (x0 >= x1 || (r->Shadow && !shadow)) continue;
                std::copy(below + x, below + x0, dst + x);
                if (r->Shadow)
                    FillPixels(dst + x0, x1 - x0, 0xFF000000u);
                else {
                    const std::uint32_t* from = pixels.Row(sy) + (x0 - spriteX);
                    std::copy(from, from + (x1 - x0), dst + x0);
                }
                x = x1;
            }
        }
        std::copy(below + x, below + area.Right, dst + x);
    }
}

} // namespace

void RunRows::AppendRow(const std::uint8_t* bits, int bytes) {
    bool inside = false;
    int first = 0;
    for (int i = 0; i < bytes;) {
        const std::uint8_t same = inside ? 0xFF : 0x00;
        if (i + 8 <= bytes) {
            std::uint64_t word;
            std::memcpy(&word, bits + i, 8);
            if (word == (inside ? ~std::uint64_t(0) : 0)) {
                i += 8;
                continue;
            }
        }
        const std::uint8_t b = bits[i];
        if (b != same) {
            for (int k = 0; k < 8; ++k) {
                const bool on = (b >> (7 - k)) & 1;
                if (on == inside) continue;
                if (on)
                    first = 8 * i + k;
                else
                    Runs.push_back({first, 8 * i + k});
                inside = on;
            }
        }
        ++i;
    }
    if (inside) Runs.push_back({first, 8 * bytes});
    EndRow();
}

// The pieces' masks marked in one bit image, read back as runs: the group's pixels row by row, each
// pixel once however the pieces overlap. A piece is drawn inside its box only.
void DragSprite::Outline(const std::vector<const Piece*>& drawn, const Rect& bounds, int scale, bool shadow) {
    const int s = scale;
    const int w = (bounds.Width() + 2) * s, h = (bounds.Height() + 2) * s;
    const int stride = (w + 7) / 8 + 1;
    BodyBits.assign(std::size_t(stride) * h, 0);
    for (const Piece* piece : drawn) {
        const Mask& mask = s == 1 ? *piece->Mask : *piece->ScaledMask;
        const int ox = (piece->Bounds.Left - bounds.Left) * s, oy = (piece->Bounds.Top - bounds.Top) * s;
        const int rows = std::min({mask.Height(), piece->Bounds.Height() * s, h - oy});
        const int columns = std::min({mask.Width(), piece->Bounds.Width() * s, w - ox});
        for (int my = 0; my < rows; ++my)
            MarkBlack(mask.Row(my), columns, &BodyBits[std::size_t(oy + my) * stride], ox);
    }
    Body.Clear();
    for (int y = 0; y < h; ++y)
        Body.AppendRow(&BodyBits[std::size_t(y) * stride], stride);
    // A piece's shadow is its whole mask moved 2 logical pixels right and down; pieces have masks of
    // their box's size, so the shadows are the body moved. Shadows past the sprite's right edge are
    // cut off.
    Paint.Clear();
    const int drop = 2 * s;
    for (int y = 0; y < h; ++y) {
        const RunRows::Run* none = Body.RowBegin(y);
        const bool shaded = shadow && y >= drop;
        AppendPaintRow(shaded ? Body.RowBegin(y - drop) : none, shaded ? Body.RowEnd(y - drop) : none, drop,
                       Body.RowBegin(y), Body.RowEnd(y), Scratch, Paint);
    }
    for (auto& r : Paint.Runs)
        r.End = std::min(r.End, w);
    // The pieces of a joined group lie at their home offsets from each other, so all of them show
    // the picture through one offset.
    bool aligned = true, first = true;
    for (const Piece* piece : drawn) {
        const int sx = (piece->Bounds.Left - bounds.Left - piece->SourceX) * s;
        const int sy = (piece->Bounds.Top - bounds.Top - piece->SourceY) * s;
        if (!first && (sx != ShiftX || sy != ShiftY)) aligned = false;
        ShiftX = sx;
        ShiftY = sy;
        first = false;
    }
    Aligned = aligned;
    BodyCleared = false;
    Pixels.Resize(w, h);
    X = bounds.Left * s;
    Y = bounds.Top * s;
}

// The group's pixels are what the play image shows of it, and the picture's pixels where something
// else covers it there. They are taken out of the play image as they are copied, while the rows are
// at hand: the first frame does not read the play image under the group.
void DragSprite::TakeFrom(Image32& play, const Image32* under, const Picture& picture,
                          std::uint32_t background, const std::vector<Rect>& covered) {
    const auto fromPicture = [&](int y, int from, int end) {
        CopyPictureRun(picture, y - ShiftY, from - ShiftX, Pixels.Row(y) + from, end - from);
    };
    // The play image's columns in sprite columns.
    const int playFirst = -X, playEnd = play.Width() - X;
    for (int y = 0; y < Body.Rows(); ++y) {
        const int playRow = Y + y;
        const bool inPlay = playRow >= 0 && playRow < play.Height();
        for (const RunRows::Run* r = Body.RowBegin(y); r != Body.RowEnd(y); ++r) {
            const int a = inPlay ? std::clamp(r->First, playFirst, playEnd) : r->End;
            const int b = inPlay ? std::clamp(r->End, a, playEnd) : r->End;
            fromPicture(y, r->First, a);
            if (a < b) {
                std::uint32_t* from = play.Row(playRow) + X;
                std::copy(from + a, from + b, Pixels.Row(y) + a);
                if (under) {
                    const std::uint32_t* below = under->Row(playRow) + X;
                    std::copy(below + a, below + b, from + a);
                } else {
                    FillPixels(from + a, b - a, background);
                }
            }
            fromPicture(y, b, r->End);
        }
    }
    BodyCleared = true;
    for (const Rect& cover : covered) {
        const Rect over = Intersect(cover.Translated(-X, -Y), Rect{0, 0, Pixels.Width(), Body.Rows()});
        for (int y = over.Top; y < over.Bottom; ++y)
            for (const RunRows::Run* r = Body.RowBegin(y); r != Body.RowEnd(y); ++r)
                if (r->First < over.Right && r->End > over.Left) {
                    const int a = std::max(r->First, over.Left), b = std::min(r->End, over.Right);
                    fromPicture(y, a, b);
                    const int playRow = Y + y;
                    const int pa = std::max(a, -X), pb = std::min(b, play.Width() - X);
                    if (playRow >= 0 && playRow < play.Height() && pa < pb)
                        FillPixels(play.Row(playRow) + X + pa, pb - pa, background);
                }
    }
}

void DragSprite::ComposeFrame(const Image32& under, Image32& frame, const Rect& area, bool shadow) const {
    ComposeRows(Paint, X, Y, Pixels, under, frame, area, shadow);
}

void DragSprite::Land(Image32& play, Image32& under) const {
    ForEachBodyRun(play, [&](std::uint32_t* dst, int y, int x0, int x1) {
        std::copy(dst, dst + (x1 - x0), under.Row(Y + y) + X + x0);
        PutBody(y, x0, x1, dst);
    });
}

void DragSprite::Lift(Image32& play, const Image32& under) const {
    ForEachBodyRun(play, [&](std::uint32_t* dst, int y, int x0, int x1) {
        const std::uint32_t* below = under.Row(Y + y) + X;
        std::copy(below + x0, below + x1, dst);
    });
}

} // namespace mosvik
