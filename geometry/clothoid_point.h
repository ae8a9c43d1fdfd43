// The clothoid point with the cosine and sine of its tangent angle, for the
// solver, which turns the subject point into the tangent's frame right after
// each evaluation: one sine and one cosine serve both.
#pragma once

#include "geometry/geometry.h"

namespace foot {

struct ClothPoint {
    Cloth cloth;
    Turn tangent;  // cos and sin of cloth.t
};

ClothPoint clothoid_point(double a, double l, const Cloth& previous);

}  // namespace foot
