// Convex regions of the plane in an element's own frame (offsets from its
// start: y north, x east), and the boxes of their slices: what the foot boxes
// of an alignment are made of (alignment/alignment_feet.h).
//
//   Polygon::around  a regular polygon holding the disc of a radius
//   keep_below       the polygon cut to the half-plane y ny + x nx <= limit
//   Slices           boxes of the strips of fixed width across a direction,
//                    each holding the part of every polygon added that lies
//                    in its strip
//
// The cutting and slicing round like any evaluation: a few units in the last
// place of the radius. The caller widens the boxes for that.
#pragma once

#include "alignment/element.h"

#include <array>
#include <cstddef>
#include <vector>

namespace foot {

struct Offset {
    double y, x;
};

class Polygon {
public:
    static Polygon around(Offset centre, double radius);
    void keep_below(double ny, double nx, double limit);
    bool empty() const { return count_ == 0; }
    std::size_t size() const { return count_; }
    const Offset& operator[](std::size_t i) const { return vertices_[i]; }

    // 16 sides hold the disc within 2% of its radius; each cut adds a vertex
    // at most, and no region takes more than a handful.
    static constexpr std::size_t sides = 16;
    static constexpr std::size_t most_vertices = sides + 8;
    // The circumradius of a regular 16-gon around a unit disc is
    // 1/cos(pi/16) = 1.01959; a little more leaves room for the rounding of
    // its vertices. No vertex lies farther from the centre than this times
    // the radius.
    static constexpr double circumscribed = 1.0197;

private:
    std::array<Offset, most_vertices> vertices_{};
    std::size_t count_ = 0;
};

// Strips w in [from + j width, from + (j + 1) width], j < count, of
// w = y ay + x ax (a the unit direction across).
class Slices {
public:
    Slices(Offset across, double from, double width, std::size_t count);
    // The part of the polygon in each strip, into that strip's box; beyond
    // the first and the last strip, into them.
    void add(const Polygon& polygon);
    // The strips' boxes that hold anything, each widened by margin and moved
    // by origin.
    void boxes(GroundPoint origin, double margin, std::vector<Box>& out) const;

private:
    void take(std::size_t strip, const Offset& v);
    std::size_t strip_of(double w) const;

    Offset across_;
    double from_, width_;
    std::vector<Box> boxes_;
    std::vector<bool> held_;
};

}  // namespace foot
