#include "alignment/place.h"

#include "geometry/merge.h"

#include <cmath>
#include <span>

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

// The foot at arc length l of the element, placed there, in the world: for
// the subject point at (x, y) of the clothoid's own frame (unit of A).
PlacedFoot foot_at(const Clothoid& c, const Question& q, double l, const ElementPlace& e, double x, double y)
{
    const Henkan world = lw_henkan(c.main_tangent, q.bpx, q.bpy, e.dx * q.scale, e.dy * q.curve * q.scale);
    const double across = (y - e.dy) * e.cos_t - (x - e.dx) * e.sin_t;
    return PlacedFoot{l, world.x, world.y, offset(q, world.x, world.y, across)};
}

// Newton's steps of the polish near the solver's foot: from within 1e-6 A
// of a simple foot each step squares the error, so a few reach the last
// place; more means there is no simple foot there.
constexpr int polish_steps = 16;

// The exact curve's foot of (x, y) near the solver's l, by Newton's method
// (g' = -1 + k n) kept within solver_margin of it; NaN where it leaves that
// or doesn't settle.
double polish_near(const Clothoid& c, double x, double y, double l)
{
    const double margin = solver_margin * c.base.a;
    const double lo = std::fmax(l - margin, 0.0), hi = std::fmin(l + margin, c.element.length);
    double s = std::fmin(std::fmax(l, lo), hi);
    for (int step = 0; step < polish_steps; ++step) {
        const ElementPlace e = element_place(c.element, c.prepared.tangent, c.prepared.knots, s);
        const double dx = x - e.dx, dy = y - e.dy;
        const double g = dx * e.cos_t + dy * e.sin_t;
        const double dg = -1 + e.curvature * (dy * e.cos_t - dx * e.sin_t);
        const double next = s - g / dg;
        if (!(next >= lo && next <= hi))
            return NAN;
        if (std::fabs(next - s) <= 4 * 0x1p-52 * c.element.length)
            return next;
        s = next;
    }
    return NAN;
}

bool finite(const PlacedFoot& f)
{
    return std::isfinite(f.l) && std::isfinite(f.x) && std::isfinite(f.y) && std::isfinite(f.offset);
}

// In order of station; feet closer than same (the solver's kept) are one.
void merge_feet(Placed& placed, double same)
{
    struct Tagged {
        PlacedFoot foot;
        bool reached;
    };
    Tagged tagged[max_placed];
    for (int i = 0; i < placed.count; ++i)
        tagged[i] = Tagged{placed.feet[i], i == placed.reached};
    const auto by_l = [](const Tagged& a, const Tagged& b) { return a.foot.l < b.foot.l; };
    const auto l_of = [](const Tagged& t) { return t.foot.l; };
    const auto reached = [](const Tagged& t, const Tagged&) { return t.reached; };
    // Closer than same: within the double below it.
    const std::span<Tagged> feet(tagged, static_cast<std::size_t>(placed.count));
    placed.count = static_cast<int>(sort_and_merge(feet, by_l, l_of, std::nextafter(same, -HUGE_VAL), reached));
    placed.reached = -1;
    for (int i = 0; i < placed.count; ++i) {
        placed.feet[i] = tagged[i].foot;
        if (tagged[i].reached)
            placed.reached = i;
    }
}

}  // namespace

Element clothoid_element(double a, double lr)
{
    Element e;
    e.kind = ElementKind::clothoid;
    e.length = lr;
    e.k1 = lr / (a * a);
    return e;
}

Clothoid make_clothoid(const Question& base)
{
    const double lr = right_angle_length(base.a);
    // A parameter whose square leaves the double range has no clothoid of
    // the tool's to put a foot on.
    const bool evaluable = std::isfinite(base.a * base.a) && base.a * base.a > 0 && lr > 0;
    const Element element = clothoid_element(base.a, lr);
    return Clothoid{base, frame(base.angle), lr, evaluable, element,
                    evaluable ? prepare_element(element) : PreparedElement{}};
}

Placed place(const Clothoid& c, double sx, double sy)
{
    std::vector<ElementFoot> feet;
    return place(c, sx, sy, feet);
}

Placed place(const Clothoid& c, double sx, double sy, std::vector<ElementFoot>& feet)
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
    const double own_l = std::fabs(solved.l);
    const double margin = solver_margin * q.a;
    feet.clear();
    // The search's own start, never the solver's foot: the feet's last bits
    // are the same whichever way the verdict is found.
    if (c.evaluable)
        add_element_feet(c.element, c.prepared, GroundPoint{y, x}, HUGE_VAL, feet);

    // Each foot of the engine, in the world; the one nearest the solver's
    // foot, within its margin, is the one the two-argument run reaches.
    double reached_by = HUGE_VAL;
    for (const ElementFoot& f : feet) {
        if (placed.count == max_placed - 1)
            break;  // beyond the proof's count: kept out, the solver's place kept free
        const PlacedFoot placed_foot = foot_at(c, q, f.s, f.place, x, y);
        if (!finite(placed_foot))
            continue;
        const double by = std::fabs(f.s - own_l);
        if (has_own && by <= margin && by < reached_by) {
            reached_by = by;
            placed.reached = placed.count;
        }
        placed.feet[placed.count++] = placed_foot;
    }
    if (has_own && placed.reached < 0) {
        // The solver's foot beside every foot of the engine: polished from
        // where it stands, or kept as it is.
        const PlacedFoot own{solved.l, solved.x, solved.y, offset(q, solved.x, solved.y, solved.across)};
        const double l = c.evaluable ? polish_near(c, x, y, own_l) : NAN;
        const PlacedFoot f = std::isfinite(l)
            ? foot_at(c, q, l, element_place(c.element, c.prepared.tangent, c.prepared.knots, l), x, y)
            : own;
        placed.reached = placed.count;
        placed.feet[placed.count++] = finite(f) ? f : own;
    }

    merge_feet(placed, same_foot * q.a);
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
