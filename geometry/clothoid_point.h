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

// The tangent angle at arc length l, as clothoid_point forms it: r = a a / l,
// then l / 2 / r; 0 where a or l is 0. The same bits as its cloth.t.
inline double clothoid_angle(double a, double l)
{
    if (a == 0 || l == 0)
        return 0;
    const double r = a * a / l;
    return l / 2 / r;
}

}  // namespace foot
