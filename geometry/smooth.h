// The unit clothoid (A = 1) to full double precision, smooth in its tangent
// angle: for searching, where the tool's own series, which stops at 1e-8 and
// so jumps by up to 1e-8 L where it adds a term, would hide or invent a foot.
//
//   smooth_clothoid(theta)   the point at tangent angle theta (arc length
//                            sqrt(2 theta)), 0 <= theta <= pi/2 and a little
//                            beyond, within a few units of the last place
//   smooth_sums(theta)       the two series alone: X = l * along, Y = l *
//                            theta * across for a clothoid of any scale
#pragma once

namespace foot {

struct SmoothPoint {
    double l;             // arc length sqrt(2 theta)
    double x, y;          // the point
    double cos_t, sin_t;  // the tangent
};

SmoothPoint smooth_clothoid(double theta);

struct SmoothSums {
    double along, across;
};

SmoothSums smooth_sums(double theta);

}  // namespace foot
