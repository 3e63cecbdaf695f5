// Flat triangle fill over span tables traced in 16.16 fixed point.
#include <algorithm>
#include <cstdlib>

#include "core/vector_paths.h"
#include "render3d/renderer.h"

namespace quild {
namespace {

void record(SpanTables& spans, int32_t x, int64_t row) {
    if (row < 0 || row >= kFrameHeight) return;
    std::size_t r = std::size_t(row);
    spans.left[r] = std::min(spans.left[r], x);
    spans.right[r] = std::max(spans.right[r], x);
}

bool traceable(const VertexRecord& r) {
    return std::abs(int64_t(r.screen_x)) <= kScreenLimit &&
           std::abs(int64_t(r.screen_y)) <= kScreenLimit;
}

// Rows top to bottom: the traced span of each row, cut to the frame, in `pixel`.
QUILD_ROWS void fill_rows(uint32_t* target, const int32_t* left, const int32_t* right, int32_t top,
                          int32_t bottom, uint32_t pixel) {
    for (int32_t y = top; y <= bottom; ++y) {
        const int32_t l = left[y], r = right[y];
        if (l == kSpanLeftUnset || r == kSpanRightUnset) continue;
        const int32_t from = std::max(l, 0), to = std::min(r, kFrameWidth - 1);
        uint32_t* __restrict row = target + std::size_t(y) * kFrameWidth;
        for (int32_t x = from; x <= to; ++x) row[x] = pixel;
    }
}

}  // namespace

void trace_edge(int32_t xa, int32_t ya, int32_t xb, int32_t yb, SpanTables& spans) {
    // 64-bit accumulators: a step of up to 65,534 pixels times 65,536 does not fit 32 bits.
    const int64_t dx = int64_t(xa) - xb, dy = int64_t(ya) - yb;
    const int64_t adx = dx < 0 ? -dx : dx, ady = dy < 0 ? -dy : dy;
    if (adx > ady) {
        int64_t y = int64_t(ya) * 65536 + 32768;
        int64_t step = (ady * 65536) / adx;
        if (ya > yb) step = -step;
        const int32_t dir = xa < xb ? 1 : -1;
        int32_t x = xa;
        for (int64_t i = 0; i <= adx; ++i) {
            record(spans, x, y >> 16);
            y += step;
            x += dir;
        }
    } else {
        int64_t x = int64_t(xa) * 65536 + 32768;
        int64_t step = ady == 0 ? 0 : (adx * 65536) / ady;
        if (xa > xb) step = -step;
        const int32_t dir = ya < yb ? 1 : -1;
        int64_t row = ya;
        for (int64_t i = 0; i <= ady; ++i) {
            record(spans, int32_t(x >> 16), row);
            x += step;
            row += dir;
        }
    }
}

void fill_triangle(Renderer& renderer, const Face& face, uint8_t c0, uint8_t c1, uint8_t c2) {
    const VertexRecord& a = *face.corner0;
    const VertexRecord& b = *face.corner1;
    const VertexRecord& c = *face.corner2;
    if (!traceable(a) || !traceable(b) || !traceable(c) || renderer.target == nullptr) return;

    // Only the rows between the corners can be recorded, so only those are
    // reset and scanned; the result is the same as for whole tables.
    const int32_t top = std::max(std::min({a.screen_y, b.screen_y, c.screen_y}), 0);
    const int32_t bottom =
        std::min(std::max({a.screen_y, b.screen_y, c.screen_y}), kFrameHeight - 1);
    if (top > bottom) return;
    SpanTables& spans = renderer.spans;
    std::fill(spans.left.begin() + top, spans.left.begin() + bottom + 1, kSpanLeftUnset);
    std::fill(spans.right.begin() + top, spans.right.begin() + bottom + 1, kSpanRightUnset);

    trace_edge(a.screen_x, a.screen_y, b.screen_x, b.screen_y, spans);
    trace_edge(a.screen_x, a.screen_y, c.screen_x, c.screen_y, spans);
    trace_edge(b.screen_x, b.screen_y, c.screen_x, c.screen_y, spans);

    const uint32_t pixel = uint32_t(c0) << 16 | uint32_t(c1) << 8 | uint32_t(c2);
    const int32_t* left = spans.left.data();
    const int32_t* right = spans.right.data();
    run_rows<fill_rows>(renderer.target, left, right, top, bottom, pixel);
}

}  // namespace quild
