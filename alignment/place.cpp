#include "alignment/place.h"

#include "geometry/merge.h"
#include "solver/settle.h"

#include <cfloat>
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

// The foot nearest own_l within margin, the first of equals; -1 if none.
int reached_near(const Placed& placed, double own_l, double margin)
{
    int reached = -1;
    double reached_by = HUGE_VAL;
    for (int i = 0; i < placed.count; ++i) {
        const double by = std::fabs(placed.feet[i].l - own_l);
        if (by <= margin && by < reached_by) {
            reached_by = by;
            reached = i;
        }
    }
    return reached;
}

// The verdict where it is known without the frozen iteration.
struct Decided {
    bool known = false;
    Reason reason = Reason::answer;
    int reached = -1;
};

// The foot the iteration ends beside, proven to end within `within` of
// foot i: the nearest within the solver's margin, and no other as near.
int proven_reached(const Placed& placed, int i, double within, double margin)
{
    const double s = placed.feet[i].l;
    const double room = 8 * 0x1p-53 * (std::fabs(s) + within);
    if (!(within + room < margin))
        return -1;
    for (int j = 0; j < placed.count; ++j)
        if (j != i && !(std::fabs(placed.feet[j].l - s) > 2 * (within + room) + 8 * 0x1p-53 * std::fabs(placed.feet[j].l)))
            return -1;
    return i;
}

// The verdict from the exact feet where solver/settle.h proves it: the
// first estimate past the right angle at once; an answer where the
// iteration from the first estimate, or from the one after it, settles on
// a foot. Everything else (behind and the start normal too, which solve()
// decides at once) is left to the frozen iteration.
Decided decide(const Clothoid& c, const Question& q, const Henkan& henkan, double x, double y, const Placed& placed,
               const ExactFoot* feet, bool no_foot)
{
    if (!(henkan.x > stop_tolerance) || !c.bounded)
        return {};
    if (!(x > 0x1p-900 && x < 1e150 && std::fabs(y) < 1e150))
        return {};
    if (first_estimate_past(q.a, x))
        return Decided{true, Reason::first_past_right_angle, -1};

    const double margin = solver_margin * q.a;
    if (no_foot) {
        // Every estimate grows until one passes the right angle: never where
        // P lies beyond the end's centre of curvature (n falls along the arc,
        // so n(x) >= n(lr) >= R(lr) leaves no v_lo > 0), asked before the
        // place at x is found.
        const ElementPlace& end = c.prepared.end;
        if (!((y - end.dy) * end.cos_t - (x - end.dx) * end.sin_t < 1 / end.curvature))
            return {};
        const ElementPlace at = element_place(c.element, c.prepared.tangent, c.prepared.knots, x);
        const double rounding = c.rounding + 128 * DBL_EPSILON * (std::fabs(x) + std::fabs(y));
        const Ends ends{(x - at.dx) * at.cos_t + (y - at.dy) * at.sin_t, (y - at.dy) * at.cos_t - (x - at.dx) * at.sin_t,
                        (x - end.dx) * end.cos_t + (y - end.dy) * end.sin_t,
                        (y - end.dy) * end.cos_t - (x - end.dx) * end.sin_t, rounding};
        if (passes_right_angle(c.reach, q.a, c.lr, x, y, x, ends))
            return Decided{true, Reason::later_past_right_angle, -1};
        return {};
    }
    // The engine's rounding of g (foot_rounding: 64 units of |y| + |x| beside
    // its share at the start), with room.
    const double rounding = c.rounding + 128 * DBL_EPSILON * (std::fabs(x) + std::fabs(y));
    // Its true tangent distance within its residual and the rounding of g.
    const auto exact = [&](int i) { return ExactFoot{feet[i].s, feet[i].n, feet[i].gs + rounding}; };
    for (int i = 0; i < placed.count; ++i) {
        const Settling settling = settles(c.reach, q.a, c.lr, x, y, x, exact(i));
        const int reached = settling.proven ? proven_reached(placed, i, settling.within, margin) : -1;
        if (reached >= 0)
            return Decided{true, Reason::answer, reached};
    }
    if (placed.count == 0)
        return {};
    // One pass of the frozen iteration.
    const FirstPass first = first_pass(q.a, x, y);
    if (!(std::fabs(first.hx) > stop_tolerance)) {
        // Its loop ends there (a repeat of x would be rest too): the final
        // estimate is first.l, finite within the arc.
        if (!(first.l > 0 && first.l <= c.lr))
            return {};
        const int reached = reached_near(placed, first.l, margin);
        return reached >= 0 ? Decided{true, Reason::answer, reached} : Decided{};
    }
    if (!(first.l != x))
        return {};
    for (int i = 0; i < placed.count; ++i) {
        const Settling settling = settles(c.reach, q.a, c.lr, x, y, first.l, exact(i));
        // x, farther from the foot than any estimate after first.l, never repeats.
        if (!settling.proven || !(std::fabs(x - placed.feet[i].l) > settling.rho))
            continue;
        const int reached = proven_reached(placed, i, settling.within, margin);
        if (reached >= 0)
            return Decided{true, Reason::answer, reached};
    }
    return {};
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
    // Every foot's world point is far inside the double range.
    const double aa = base.a * base.a;
    const bool bounded = evaluable && aa > 0x1p-900 && aa < 0x1p900 && base.scale > 0
        && std::fabs(base.bpx) + std::fabs(base.bpy) + 4 * base.scale * lr < 1e300;
    return Clothoid{base, frame(base.angle), lr, evaluable, element,
                    evaluable ? prepare_element(element) : PreparedElement{}, bounded, series_reach(),
                    evaluable ? foot_rounding(element, 0, 0) : 0};
}

Placed place(const Clothoid& c, double sx, double sy)
{
    std::vector<ElementFoot> feet;
    return place(c, sx, sy, feet, Verdict::filtered);
}

Placed place(const Clothoid& c, double sx, double sy, std::vector<ElementFoot>& feet, Verdict verdict)
{
    Question q = c.base;
    q.sx = sx;
    q.sy = sy;
    Placed placed{Reason::answer, 0, {}, -1, -1};

    // The point in the clothoid's own frame, unit of A, as the solver takes it.
    const Henkan henkan = wl_henkan(c.main_tangent.turn, q.bpx, q.bpy, sx, sy);
    const double x = henkan.x / q.scale;
    const double y = henkan.y * q.curve / q.scale;

    feet.clear();
    // The search's own start, never the solver's foot: the feet's last bits
    // are the same whichever way the verdict is found.
    const bool complete = c.evaluable && add_element_feet(c.element, c.prepared, GroundPoint{y, x}, HUGE_VAL, feet);

    // Each foot of the engine, in the world.
    ExactFoot exact[max_placed];  // each in the clothoid's own frame, for the verdict
    for (const ElementFoot& f : feet) {
        if (placed.count == max_placed - 1)
            break;  // beyond the proof's count: kept out, the solver's place kept free
        const PlacedFoot placed_foot = foot_at(c, q, f.s, f.place, x, y);
        if (!finite(placed_foot))
            continue;
        exact[placed.count] = ExactFoot{f.s, f.offset, std::fabs(f.residual)};
        placed.feet[placed.count++] = placed_foot;
    }

    const Decided decided = verdict == Verdict::filtered ? decide(c, q, henkan, x, y, placed, exact, complete && feet.empty()) : Decided{};
    if (decided.known) {
        placed.reason = decided.reason;
        placed.reached = decided.reached;
    } else {
        placed.iterated = true;
        const Foot solved = solve(q, c.main_tangent);
        placed.reason = solved.reason;
        const bool has_own = solved.reason == Reason::answer || solved.reason == Reason::start_normal;
        const double own_l = std::fabs(solved.l);
        // The foot nearest the solver's, within its margin, is the one the
        // two-argument run reaches.
        if (has_own)
            placed.reached = reached_near(placed, own_l, solver_margin * q.a);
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
