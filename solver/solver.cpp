#include "solver/solver.h"

#include "geometry/clothoid_point.h"

#include <cmath>

namespace foot {

namespace {


struct History {
    double l[remembered];
    int count = 0;

    void add(double value) { l[count++ % remembered] = value; }
    bool holds(double value) const
    {
        const int n = count < remembered ? count : remembered;
        for (int i = 0; i < n; ++i)
            if (l[i] == value)
                return true;
        return false;
    }
};

Foot refused(Reason reason, double l, int passes)
{
    return Foot{reason, 0, 0, l, passes, 0};
}

}  // namespace

double right_angle_length(double a)
{
    // The tool's test: l / 2 / (a * a / l) > pi / 2 is past the right angle;
    // it grows with l step by step, so walk from A sqrt(pi) to the last l
    // that passes.
    const auto passes = [a](double l) { return clothoid_angle(a, l) <= pi / 2; };
    if (!(a > 0) || !std::isfinite(a * a) || a * a == 0)
        return a > 0 ? a * std::sqrt(pi) : 0;
    double l = a * std::sqrt(pi);
    for (int i = 0; i < 64 && !passes(l); ++i)
        l = std::nextafter(l, 0.0);
    for (int i = 0; i < 64 && passes(std::nextafter(l, HUGE_VAL)); ++i)
        l = std::nextafter(l, HUGE_VAL);
    return passes(l) ? l : 0;
}

Foot solve(const Question& q)
{
    return solve(q, frame(q.angle));
}

Foot solve(const Question& q, const Frame& main_tangent)
{
    // The subject point in the main tangent's frame, file units.
    Henkan henkan = wl_henkan(main_tangent.turn, q.bpx, q.bpy, q.sx, q.sy);
    if (henkan.x < 0)
        return Foot{Reason::behind, 0, 0, 0, 0, 0};
    if (henkan.x == 0)
        return Foot{Reason::start_normal, q.bpx, q.bpy, 0, 0, henkan.y * q.curve / q.scale};

    // Step 1: to the unit of A (scale file units make one: 1000 in the point file), mirrored
    // when the curve bends to -y. Step 2: the first estimate.
    const double x = henkan.x / q.scale;
    const double y = henkan.y * q.curve / q.scale;
    double l = x;
    Cloth cloth{};
    History history;
    int passes = 0;
    // Step 3: the first test is on the file-unit distance, later ones on the
    // distance along the tangent found by the previous pass.
    while (std::fabs(henkan.x) > stop_tolerance) {
        if (passes == pass_limit)
            return refused(Reason::no_rest, l, passes);
        ++passes;
        // The tangent angle first: past the right angle the point is never
        // used, and its series there takes ever more terms, up to hundreds
        // far past it.
        if (clothoid_angle(q.a, l) > pi / 2)
            return refused(passes == 1 ? Reason::first_past_right_angle
                                       : Reason::later_past_right_angle,
                           l, passes);
        const ClothPoint point = clothoid_point(q.a, l, cloth);
        cloth = point.cloth;
        henkan = wl_henkan(point.tangent, cloth.x, cloth.y, x, y);
        history.add(l);
        // Step 3.4, frozen order: the arc on the osculating circle to the
        // radial line through the subject point.
        l = l + cloth.r * std::atan(henkan.x / (cloth.r - henkan.y));
        if (history.holds(l)) {
            if (std::fabs(henkan.x) > rest_tolerance)
                return refused(Reason::no_rest, l, passes);
            break;
        }
    }
    // Steps 4 and 5: the foot afresh at the final estimate, back in the world.
    const ClothPoint last = clothoid_point(q.a, l, cloth);
    cloth = last.cloth;
    const Henkan foot = lw_henkan(main_tangent, q.bpx, q.bpy, cloth.x * q.scale,
                                  cloth.y * q.curve * q.scale);
    const bool finite = std::isfinite(foot.x) && std::isfinite(foot.y) && std::isfinite(l);
    const double across = wl_henkan(last.tangent, cloth.x, cloth.y, x, y).y;
    return Foot{finite ? Reason::answer : Reason::not_finite, foot.x, foot.y, l, passes, across};
}

}  // namespace foot
