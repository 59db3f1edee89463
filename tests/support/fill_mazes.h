// Pages that push the fill's queue to its limits, drawn with the library's own line
// and cls (whichever those names stand for where this is included: in the oracle
// test, its sampled calls; so the functions have internal linkage in each test).
//
// A maze that sends the fill's front into two open fields all at once: from the centre
// of the page a tree of corridors one pixel wide branches up and down, each branch in
// two, five times, every path from the centre to one of the 64 mouths of equal length.
// The fronts from the mouths merge into two straight fronts as wide as the fields,
// which keep more positions waiting than any fill of an open page does.
#pragma once

#include <cstdint>

#include "glimwave.h"

namespace gwtest {
namespace {
namespace fill_maze {

constexpr int kBranch = 14;                  // rows from one branching to the next
constexpr int kMouth = 120 - 5 * kBranch;    // the row the upper mouths open on
constexpr std::uint8_t kWall = 15, kOpen = 0;

// A corridor 2 w long across (x, y), and from each end one kBranch rows up (dir 1)
// or down (-1), where the next pair branches off at half the width.
inline void branch(int x, int y, int w, int dir) {
    line(std::int16_t(x - w), std::int16_t(y), std::int16_t(x + w), std::int16_t(y), kOpen);
    for (const int nx : {x - w, x + w}) {
        const int ny = y - dir * kBranch;
        line(std::int16_t(nx), std::int16_t(y), std::int16_t(nx), std::int16_t(ny), kOpen);
        if (w > 5) branch(nx, ny, w / 2, dir);
    }
}

// The corridors on a page of walls (colour 15): the mouths open on row kMouth and,
// below, on row 239 - kMouth. Each field is `width` columns, centred, above and below.
// The fill from (160, 120) with border 15 paints every open pixel.
inline void corridors(int width) {
    cls(kWall);
    branch(160, 120, 80, 1);
    branch(160, 120, 80, -1);
    const int x0 = (320 - width) / 2, x1 = x0 + width - 1;
    for (int y = 0; y < kMouth; ++y) {
        line(std::int16_t(x0), std::int16_t(y), std::int16_t(x1), std::int16_t(y), kOpen);
        line(std::int16_t(x0), std::int16_t(239 - y), std::int16_t(x1), std::int16_t(239 - y), kOpen);
    }
    line(0, kMouth, 319, kMouth, kOpen);
    line(0, 239 - kMouth, 319, 239 - kMouth, kOpen);
}

// The fields 251 columns wide and the upper mouths' row closed at column 32: the fill
// keeps at its peak exactly 2,047 positions waiting, the queue's whole size, with no
// neighbour turned away.
inline void filling_the_queue_exactly() {
    corridors(251);
    point(32, kMouth, kWall);
}

// Fields as wide as the page: the fronts want more than 2,047 places, and neighbours
// are turned away while the queue is full.
inline void overflowing_the_queue() { corridors(320); }

}  // namespace fill_maze
}  // namespace
}  // namespace gwtest
