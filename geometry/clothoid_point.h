// The clothoid point with the cosine and sine of its tangent angle, for the
// solver, which turns the subject point into the tangent's frame right after
// each evaluation: one sine and one cosine serve both.
//
//   clothoid_point(a, l, previous)        one point
//   clothoid_points(a, l, previous, n)    n <= max_side_by_side points at once,
//                                         each with the bits of clothoid_point
#pragma once

#include "geometry/geometry.h"

namespace foot {

struct ClothPoint {
    Cloth cloth;
    Turn tangent;  // cos and sin of cloth.t
};

ClothPoint clothoid_point(double a, double l, const Cloth& previous);

// A term's two divisions wait for each other (about 12 cycles each here,
// where the divider takes a new one every 2 to 4): eight series side by side
// let them overlap. Measured on the foot's own angles, eight packed series
// cost two thirds of eight one after the other.
inline constexpr int max_side_by_side = 8;

// Points i < n of a[i], l[i], previous[i] into out[i], every one by
// clothoid_point's own operations in its own order, the series' terms of all
// of them advanced together.
void clothoid_points(const double* a, const double* l, const Cloth* const* previous, ClothPoint* out,
                     int n);

}  // namespace foot
