#include "render3d/depth_order.h"

#include <cstdint>
#include <utility>

namespace quild {
namespace {

using Index = std::ptrdiff_t;
constexpr Index kInsertionRun = 16;

// "Comes before": the farther face first.
inline bool before(const Face* p, const Face* q) {
    return p->depth > q->depth;
}

// Moves faces[at] down to its place in the sorted run before it; something
// before it is known to stop the walk.
void insert_unguarded(Face** f, Index at) {
    Face* value = f[at];
    Index hole = at;
    while (before(value, f[hole - 1])) {
        f[hole] = f[hole - 1];
        --hole;
    }
    f[hole] = value;
}

void insertion_sort(Face** f, Index count) {
    for (Index i = 1; i < count; ++i) {
        if (before(f[i], f[0])) {
            Face* value = f[i];
            for (Index k = i; k > 0; --k) f[k] = f[k - 1];
            f[0] = value;
        } else {
            insert_unguarded(f, i);
        }
    }
}

void final_insertion_sort(Face** f, Index count) {
    if (count > kInsertionRun) {
        insertion_sort(f, kInsertionRun);
        for (Index i = kInsertionRun; i < count; ++i) insert_unguarded(f, i);
    } else {
        insertion_sort(f, count);
    }
}

// ---- heap sort, for a range whose partitions went too deep

// Sifts the hole at `hole` down to a leaf along the larger children, then
// lets `value` climb back up to where it belongs.
void adjust_heap(Face** f, Index hole, Index length, Face* value) {
    const Index top = hole;
    Index child = hole;
    while (child < (length - 1) / 2) {
        child = 2 * (child + 1);
        if (before(f[child], f[child - 1])) --child;
        f[hole] = f[child];
        hole = child;
    }
    if ((length & 1) == 0 && child == (length - 2) / 2) {
        child = 2 * (child + 1);
        f[hole] = f[child - 1];
        hole = child - 1;
    }
    Index parent = (hole - 1) / 2;
    while (hole > top && before(f[parent], value)) {
        f[hole] = f[parent];
        hole = parent;
        parent = (hole - 1) / 2;
    }
    f[hole] = value;
}

void heap_sort(Face** f, Index count) {
    if (count < 2) return;
    for (Index parent = (count - 2) / 2;; --parent) {
        adjust_heap(f, parent, count, f[parent]);
        if (parent == 0) break;
    }
    for (Index end = count - 1; end > 0; --end) {
        Face* value = f[end];
        f[end] = f[0];
        adjust_heap(f, 0, end, value);
    }
}

// ---- partitioning

void move_median_to_front(Face** f, Index a, Index b, Index c) {
    Index median;
    if (before(f[a], f[b])) {
        median = before(f[b], f[c]) ? b : before(f[a], f[c]) ? c : a;
    } else {
        median = before(f[a], f[c]) ? a : before(f[b], f[c]) ? c : b;
    }
    std::swap(f[0], f[median]);
}

// Partitions f[1..count) around the pivot f[0]; returns where the right part starts.
Index partition(Face** f, Index count) {
    move_median_to_front(f, 1, count / 2, count - 1);
    Face* const pivot = f[0];
    Index left = 1, right = count;
    for (;;) {
        while (before(f[left], pivot)) ++left;
        --right;
        while (before(pivot, f[right])) --right;
        if (!(left < right)) return left;
        std::swap(f[left], f[right]);
        ++left;
    }
}

void introsort_loop(Face** f, Index count, int32_t depth_left) {
    while (count > kInsertionRun) {
        if (depth_left == 0) {
            heap_sort(f, count);
            return;
        }
        --depth_left;
        const Index cut = partition(f, count);
        introsort_loop(f + cut, count - cut, depth_left);
        count = cut;
    }
}

int32_t floor_log2(std::size_t n) {
    int32_t k = 0;
    while (n > 1) {
        n >>= 1;
        ++k;
    }
    return k;
}

}  // namespace

void order_far_to_near(Face** faces, std::size_t count) {
    if (count == 0) return;
    introsort_loop(faces, Index(count), 2 * floor_log2(count));
    final_insertion_sort(faces, Index(count));
}

}  // namespace quild
