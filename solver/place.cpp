#include "solver/place.h"

#include "geometry/clothoid_point.h"
#include "geometry/merge.h"
#include "geometry/smooth.h"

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

// The clothoid point at arc length l to full precision, with its tangent.
struct Exact {
    double x, y, cos_t, sin_t;
};

Exact exact_point(double a, double l)
{
    const SmoothPoint p = smooth_clothoid(l * l / (2 * a * a));
    return Exact{a * p.x, a * p.y, p.cos_t, p.sin_t};
}

// Newton's steps that end a polish at the latest: each at least halves the
// bracket or converges quadratically, and 64 halvings exhaust a double; a
// widened bracket (below) takes a few more.
constexpr int polish_steps = 96;
// The first widening of a bracket without a change of sign, as a share of
// its size: 64 units in the last place, about the search's rounding of l.
constexpr double widen_first = 64 * 0x1p-52;

// The polish's last evaluation, where g came within its tolerance.
struct Converged {
    double l, g, dg;
    double reach;  // |dx| + |dy| there, at least |P - C(l)|
};

// The true foot of (x, y) in [lo, hi]: the zero of g(l) = (P - C(l)) . T(l)
// on the exact clothoid, by Newton's method (g' = -1 + k n) kept inside the
// bracket by halving, until g is within a few units in the last place of the
// coordinates. Without a change of sign in the bracket it is first widened,
// by 64 units of its size and fourfold after, up to the distance at which
// feet count as one (the search drew it on its own rounding); still without
// one (a double foot, or the solver's foot beside the search's roots) Newton
// from start alone, kept in the bracket; NaN when that leaves it. converged,
// when given, receives the last evaluation.
double true_foot(double a, double x, double y, double lo, double hi, double start,
                 Converged* converged = nullptr)
{
    double reach = 0;
    const auto g_of = [&](double l, double* dg) {
        const Exact c = exact_point(a, l);
        const double dx = x - c.x, dy = y - c.y;
        reach = std::fabs(dx) + std::fabs(dy);
        if (dg != nullptr)
            *dg = -1 + l / (a * a) * (dy * c.cos_t - dx * c.sin_t);
        return dx * c.cos_t + dy * c.sin_t;
    };
    // Rounding of g: a few units in the last place of the coordinates.
    const double tolerance = 8 * 0x1p-52 * (std::fabs(x) + std::fabs(y) + a);
    // The ends' signs, read only when a step leaves the bracket: from a good
    // start Newton needs them never.
    enum class Ends { unread, bracketed, not_bracketed };
    Ends ends = Ends::unread;
    bool rising = false;
    double l = start < lo ? lo : start > hi ? hi : start;
    for (int step = 0; step < polish_steps; ++step) {
        double dg = 0;
        const double g = g_of(l, &dg);
        if (std::fabs(g) <= tolerance) {
            if (converged != nullptr)
                *converged = Converged{l, g, dg, reach};
            // One more step lands on the same double from any start; a step
            // that small (within the distance at which feet count as one)
            // stays on this foot even where it leaves the bracket, which the
            // search's rounding may have drawn a few units short of it.
            const double last = dg != 0 ? l - g / dg : l;
            return std::fabs(last - l) <= same_foot * a ? last : l;
        }
        if (ends == Ends::bracketed)
            ((g < 0) == rising ? lo : hi) = l;
        double next = dg != 0 ? l - g / dg : NAN;
        if (!(next > lo && next < hi)) {
            if (ends == Ends::unread) {
                double g_lo = g_of(lo, nullptr), g_hi = g_of(hi, nullptr);
                bool changes = (g_lo <= 0 && g_hi >= 0) || (g_lo >= 0 && g_hi <= 0);
                // The search's bracket holds the zero of its own evaluation of
                // g, on the unit clothoid, to its rounding: the true zero may
                // lie a few units of that rounding outside. Widened step by
                // step up to the distance at which feet count as one, never
                // reaching another foot.
                for (double w = widen_first * (hi + a); !changes && w <= same_foot * a; w *= 4) {
                    lo = std::fmax(lo - w, 0.0);
                    hi = hi + w;
                    g_lo = g_of(lo, nullptr);
                    g_hi = g_of(hi, nullptr);
                    changes = (g_lo <= 0 && g_hi >= 0) || (g_lo >= 0 && g_hi <= 0);
                }
                ends = changes ? Ends::bracketed : Ends::not_bracketed;
                rising = g_hi > g_lo;
                if (changes)
                    ((g < 0) == rising ? lo : hi) = l;
            }
            if (ends != Ends::bracketed)
                return NAN;
            next = 0.5 * (lo + hi);
        }
        if (next == l || hi - lo <= 0x1p-52 * hi)
            return next;
        l = next;
    }
    return l;
}

// The foot at arc length l on the exact clothoid, for the subject point at
// (x, y) of the clothoid's own frame (unit of A).
PlacedFoot foot_at(const Clothoid& c, const Question& q, double l, double x, double y)
{
    const Exact e = exact_point(q.a, l);
    const Henkan world = lw_henkan(c.main_tangent, q.bpx, q.bpy, e.x * q.scale, e.y * q.curve * q.scale);
    const double across = (y - e.y) * e.cos_t - (x - e.x) * e.sin_t;
    return PlacedFoot{l, world.x, world.y, offset(q, world.x, world.y, across)};
}

// Whether a polish that converged at c shows the one zero of g in its piece
// inside [lo, hi], with |g| at both ends above four times the search's
// rounding err: then the search, evaluating g there, would have seen the
// signs of the piece's ends and settled on this bracket. On the bracket g''
// = n / a^2 - k^2 g, with |n| and |g| at most |P - C(c.l)| + (hi - lo) and k
// at most hi / a^2; so |g'| >= |g'(c.l)| - |g''| (hi - lo), the zero lies
// within |g(c.l)| / that of c.l, and g grows at least that fast away from it.
bool bracket_shown(double a, const Converged& c, double lo, double hi, double err)
{
    const double width = hi - lo;
    const double reach = c.reach + width;
    const double k = hi / (a * a);
    const double curving = reach / (a * a) + k * k * reach;
    // 0.99: g' as computed may be off in its last digits.
    const double slope = 0.99 * std::fabs(c.dg) - curving * width;
    if (!(slope > 0))
        return false;
    const double off = std::fabs(c.g) / slope;
    return slope * (c.l - off - lo) > 4 * err && slope * (hi - c.l - off) > 4 * err;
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

Clothoid make_clothoid(const Question& base)
{
    const double lr = right_angle_length(base.a);
    return Clothoid{base, frame(base.angle), lr, feet_arc(base.a, lr)};
}

Placed place(const Clothoid& c, double sx, double sy, HintCheck check)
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
    const double hint = has_own ? solved.l : NAN;
    const FeetSearch search = evaluable ? search_feet(c.arc, x, y, hint, check) : FeetSearch{};

    const PlacedFoot own{solved.l, solved.x, solved.y, offset(q, solved.x, solved.y, solved.across)};
    const double own_l = std::fabs(solved.l);

    // Each of the search's feet, polished to the true foot; the one that
    // holds the solver's foot is the one the two-argument run reaches.
    // False, with nothing placed, when a deferred bracket is not shown by its
    // polish.
    const auto polish_roots = [&](const FeetSearch& search) {
        placed.count = 0;
        placed.reached = -1;
        for (int i = 0; i < search.count; ++i) {
            const FootRoot& root = search.roots[i];
            const bool reached = has_own && placed.reached < 0 && own_l >= root.lo - solver_margin * q.a
                                 && own_l <= root.hi + solver_margin * q.a;
            // A root without a change of sign (g touches zero) stays where the
            // search settled it.
            const double middle = 0.5 * (root.lo + root.hi);
            // The solver's foot is within its stopping rule of the truth: Newton
            // from there takes a step or two.
            const double start = reached ? std::fmin(std::fmax(own_l, root.lo), root.hi) : middle;
            Converged converged{NAN, NAN, NAN, NAN};
            const double polished = true_foot(q.a, x, y, root.lo, root.hi, start, &converged);
            if (i == search.deferred
                && !bracket_shown(q.a, converged, root.lo, root.hi, feet_rounding(q.a, x, y))) {
                placed.count = 0;
                placed.reached = -1;
                return false;
            }
            const PlacedFoot f = foot_at(c, q, std::isfinite(polished) ? polished : middle, x, y);
            if (!finite(f))
                continue;
            if (reached)
                placed.reached = placed.count;
            placed.feet[placed.count++] = f;
        }
        return true;
    };
    if (!polish_roots(search))
        polish_roots(search_feet(c.arc, x, y, hint, HintCheck::evaluated));
    if (has_own && placed.reached < 0) {
        // The solver's foot beside every root the search found: polished
        // from where it stands, or kept as it is.
        const double margin = solver_margin * q.a;
        const double l = true_foot(q.a, x, y, std::fmax(own_l - margin, 0.0), own_l + margin, own_l);
        const PlacedFoot f = std::isfinite(l) ? foot_at(c, q, l, x, y) : own;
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
