#include "solver/place.h"

#include "geometry/clothoid_point.h"

#include <cmath>

namespace foot {

namespace {

// Feet closer than this (times A) count once.
constexpr double same_foot = 1e-9;
// The solver's foot is the search's foot when it lies within this (times A)
// of it: the solver may stop up to 1e-6 from rest, and its series jumps.
constexpr double solver_margin = 1e-6;

// The signed offset of (sx, sy) from a foot: the length of the world
// difference over the scale, + when the point lies left of the direction of
// travel; across is its distance across the tangent in the clothoid's own
// frame, + towards the side the curve bends to.
double offset(const Question& q, double fx, double fy, double across)
{
    const double dx = q.sx - fx, dy = q.sy - fy;
    double length = std::sqrt(dx * dx + dy * dy);
    // Squares that leave the double range, above or below: the careful way.
    if (!std::isfinite(length) || length < 1e-150)
        length = std::hypot(dx, dy);
    const double side = across * q.curve < 0 ? -1 : 1;
    return length == 0 ? 0 : side * length / q.scale;
}

// A foot at arc length l on the tool's clothoid, for the subject point at
// (x, y) of the clothoid's own frame (unit of A).
PlacedFoot foot_at(const Clothoid& c, const Question& q, double l, double x, double y)
{
    const ClothPoint point = clothoid_point(q.a, l, Cloth{});
    const Cloth& cloth = point.cloth;
    const Henkan world = lw_henkan(c.main_tangent, q.bpx, q.bpy, cloth.x * q.scale,
                                   cloth.y * q.curve * q.scale);
    const double across = wl_henkan(point.tangent, cloth.x, cloth.y, x, y).y;
    return PlacedFoot{l, world.x, world.y, offset(q, world.x, world.y, across)};
}

bool finite(const PlacedFoot& f)
{
    return std::isfinite(f.l) && std::isfinite(f.x) && std::isfinite(f.y) && std::isfinite(f.offset);
}

}  // namespace

Clothoid make_clothoid(const Question& base)
{
    return Clothoid{base, frame(base.angle), right_angle_length(base.a)};
}

Placed place(const Clothoid& c, double sx, double sy)
{
    Question q = c.base;
    q.sx = sx;
    q.sy = sy;
    const Foot solved = solve(q, c.main_tangent);
    Placed placed{solved.reason, 0, {}, -1, -1};

    // The point in the clothoid's own frame, unit of A, as the solver takes it.
    const Henkan henkan = wl_henkan(c.main_tangent.turn, q.bpx, q.bpy, sx, sy);
    const double x = henkan.x / q.scale;
    const double y = henkan.y * q.curve / q.scale;

    const bool has_own = solved.reason == Reason::answer || solved.reason == Reason::start_normal;
    // A parameter whose square leaves the double range has no clothoid of
    // the tool's to put a foot on.
    const bool evaluable = std::isfinite(q.a * q.a) && q.a * q.a > 0;
    const FeetSearch search =
        evaluable ? search_feet(q.a, c.lr, x, y, has_own ? solved.l : NAN) : FeetSearch{};

    const PlacedFoot own{solved.l, solved.x, solved.y, offset(q, solved.x, solved.y, solved.across)};
    const double own_l = std::fabs(solved.l);

    // The search's feet, the one that holds the solver's foot replaced by it.
    for (int i = 0; i < search.count; ++i) {
        const FootRoot& root = search.roots[i];
        if (has_own && placed.reached < 0 && own_l >= root.lo - solver_margin * q.a
            && own_l <= root.hi + solver_margin * q.a) {
            placed.reached = placed.count;
            placed.feet[placed.count++] = own;
            continue;
        }
        const PlacedFoot f = foot_at(c, q, polish_foot(q.a, x, y, root), x, y);
        if (finite(f))
            placed.feet[placed.count++] = f;
    }
    if (has_own && placed.reached < 0) {
        placed.reached = placed.count;
        placed.feet[placed.count++] = own;
    }

    // In order of station; feet closer than 1e-9 A are one (the solver's kept).
    for (int i = 1; i < placed.count; ++i)
        for (int j = i; j > 0 && placed.feet[j].l < placed.feet[j - 1].l; --j) {
            std::swap(placed.feet[j], placed.feet[j - 1]);
            if (placed.reached == j)
                placed.reached = j - 1;
            else if (placed.reached == j - 1)
                placed.reached = j;
        }
    int kept = 0;
    for (int i = 0; i < placed.count; ++i) {
        if (kept > 0 && placed.feet[i].l - placed.feet[kept - 1].l < same_foot * q.a) {
            if (placed.reached == i) {
                placed.feet[kept - 1] = placed.feet[i];
                placed.reached = kept - 1;
            }
            continue;
        }
        if (placed.reached == i)
            placed.reached = kept;
        placed.feet[kept++] = placed.feet[i];
    }
    placed.count = kept;

    for (int i = 0; i < placed.count; ++i)
        if (placed.nearest < 0
            || std::fabs(placed.feet[i].offset) < std::fabs(placed.feet[placed.nearest].offset))
            placed.nearest = i;
    return placed;
}

const char* status_word(Reason reason)
{
    switch (reason) {
    case Reason::answer:
        return "answer";
    case Reason::start_normal:
        return "start-normal";
    case Reason::behind:
        return "behind";
    case Reason::first_past_right_angle:
    case Reason::later_past_right_angle:
        return "past-right-angle";
    case Reason::no_rest:
        return "no-rest";
    case Reason::not_finite:
        break;
    }
    return "not-finite";
}

}  // namespace foot
