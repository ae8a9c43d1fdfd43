#include "solver/feet.h"

#include "geometry/bracket.h"
#include "geometry/clothoid_point.h"
#include "geometry/smooth.h"

#include <cfloat>
#include <cmath>

namespace foot {

namespace {

// Pieces shorter than this (unit of A) are not halved further: feet closer
// than 1e-9 A count as one, and 1e-10 leaves a factor of ten.
constexpr double floor_length = 1e-10;
// The rounding of g, relative to |P| + 2 (the sizes of P and of the curve's
// point, which g subtracts): 64 units of the last place cover the series,
// the sine and cosine and the products.
constexpr double rounding = 64 * DBL_EPSILON;
// A guard: the search needs a few dozen evaluations, hundreds near the
// evolute; far more means numbers that are not finite.
constexpr int evaluation_limit = 4000;
// How far the tool's own clothoid may move a foot from the smooth one: its
// series jumps by up to 1e-8 L, so 1e-6 A is a wide margin.
constexpr double polish_margin = 1e-6;

struct Node {
    double l;         // arc length on the unit clothoid
    double g;         // tangent distance
    double dg;        // its derivative in l: -1 + l n
    double n;         // distance across, towards the centre of curvature
    double distance;  // |P - C|
};

struct Search {
    double px, py;  // P on the unit clothoid
    double err;     // rounding of g
    int evaluations = 0;

    Node at(double l)
    {
        ++evaluations;
        return node(l, smooth_clothoid(l * l / 2));
    }

    // The node at the start, where smooth_clothoid(0) is the origin along +x.
    Node at_start()
    {
        ++evaluations;
        return node(0, SmoothPoint{0, 0, 0, 1, 0});
    }

    static double where(const Node& n) { return n.l; }
    static double g(const Node& n) { return n.g; }
    static double dg(const Node& n) { return n.dg; }

    Node node(double l, const SmoothPoint& c) const
    {
        const double dx = px - c.x, dy = py - c.y;
        const double g = dx * c.cos_t + dy * c.sin_t;
        const double n = dy * c.cos_t - dx * c.sin_t;
        return Node{l, g, -1 + l * n, n, std::sqrt(dx * dx + dy * dy)};
    }
};

// g > 0 inside (a, b), shown by the upper bound M of g'' on the piece.
bool positive_inside(const Node& a, const Node& b, double err)
{
    const double h = b.l - a.l;
    const double bound = a.distance + h;  // G >= |P - C| >= |g| on the piece
    const double m = (a.n + b.n) / 2 + b.l * bound * h / 2 + b.l * b.l * bound;
    const bool a_above = a.g > err || (a.g == 0 && a.dg > 0);
    const bool b_above = b.g > err || (b.g == 0 && b.dg < 0);
    if (m <= 0)
        return a_above && b_above;  // concave: the ends decide
    // The chord, lowered by M h^2 / 8.
    if (a.g > err && b.g > err && (a.g < b.g ? a.g : b.g) - m * h * h / 8 > err)
        return true;
    // The tangent at an end needs a lower bound of g'' = n - k^2 g: n moves
    // by at most k G h across the piece. Lowered by it, the tangent is
    // concave, so its two ends decide.
    const double low = (a.n < b.n ? a.n : b.n) - b.l * bound * h - b.l * b.l * bound;
    const double drop = low < 0 ? -low : 0;
    const bool from_a = a_above && a.g + a.dg * h - drop * h * h / 2 > err;
    const bool from_b = b_above && b.g - b.dg * h - drop * h * h / 2 > err;
    return from_a || from_b;
}

// The single zero in (a, b), where g changes sign: Newton, kept inside the
// bracket by halving (geometry/bracket.h), until the bracket is within
// 1e-13 of the length or after 100 evaluations.
FootRoot narrow_root(Search& s, const Node& a, const Node& b)
{
    const auto done = [](int step, const Narrowing& n, double, double) {
        return step + 1 >= 100 || !(n.hi - n.lo > 1e-13 * (1 + n.hi)) ? Stop::here : Stop::no;
    };
    const Narrowed<Node> r = narrow(s, a, b, Fallback::halving, done);
    return FootRoot{r.lo, r.hi};
}

// The arc's pieces as geometry/bracket.h settles them: the bound above, no
// reach, and the known foot's piece settled beside it where it can be.
struct FeetPieces {
    Search& s;
    FeetSearch& found;
    double a;     // the clothoid's parameter: roots in its unit
    double hint;  // the known foot, unit of A, or NaN
    HintCheck check;

    Node at(double l) { return s.at(l); }
    static double where(const Node& n) { return n.l; }
    static double g(const Node& n) { return n.g; }
    static double dg(const Node& n) { return n.dg; }
    static int sigma() { return 1; }
    double rounding() const { return s.err; }
    bool stopped() const { return s.evaluations >= evaluation_limit; }
    static bool out_of_reach(const Node&, const Node&) { return false; }
    bool positive_inside(const Node& p, const Node& q) const { return foot::positive_inside(p, q, s.err); }
    void double_zero(const Node& m) { add(m.l, m.l); }  // g touches zero: a double foot, counted once
    void halved(const Node& m)
    {
        if (m.g == 0)
            add(m.l, m.l);
    }

    void add(double lo, double hi)
    {
        if (found.count < max_feet)
            found.roots[found.count++] = FootRoot{lo * a, hi * a};
    }

    void one_zero(const Node& p, const Node& q)
    {
        if (!beside_hint(p, q)) {
            const FootRoot r = narrow_root(s, p, q);
            add(r.lo, r.hi);
        }
    }

    // The one zero of the piece lies beside the known foot when g changes
    // sign there too.
    bool beside_hint(const Node& p, const Node& q)
    {
        if (!(hint > p.l && hint < q.l))
            return false;
        const double lo = std::fmax(hint - polish_margin, p.l);
        const double hi = std::fmin(hint + polish_margin, q.l);
        // Deferred only where both ends' signs stand clear of rounding, so
        // that the piece holds exactly one zero.
        if (check == HintCheck::deferred && found.deferred < 0 && found.count < max_feet
            && std::fabs(p.g) > s.err && std::fabs(q.g) > s.err) {
            found.deferred = found.count;
            add(lo, hi);
            return true;
        }
        const Node left = s.at(lo), right = s.at(hi);
        if (sign_beside(left.g, left.dg, 1) == sign_beside(p.g, p.dg, 1)
            && sign_beside(right.g, right.dg, -1) == sign_beside(q.g, q.dg, -1)) {
            add(lo, hi);
            return true;
        }
        return false;
    }
};

}  // namespace

double right_angle_length(double a)
{
    // The tool's test: l / 2 / (a * a / l) > pi / 2 is past the right angle;
    // it grows with l step by step, so walk from A sqrt(pi) to the last l
    // that passes.
    const auto passes = [a](double l) { return l / 2 / (a * a / l) <= pi / 2; };
    if (!(a > 0) || !std::isfinite(a * a) || a * a == 0)
        return a > 0 ? a * std::sqrt(pi) : 0;
    double l = a * std::sqrt(pi);
    for (int i = 0; i < 64 && !passes(l); ++i)
        l = std::nextafter(l, 0.0);
    for (int i = 0; i < 64 && passes(std::nextafter(l, HUGE_VAL)); ++i)
        l = std::nextafter(l, HUGE_VAL);
    return passes(l) ? l : 0;
}

FeetArc feet_arc(double a, double lr)
{
    const double unit_lr = lr / a;
    return FeetArc{a, lr, smooth_clothoid(unit_lr * unit_lr / 2)};
}

FeetSearch search_feet(double a, double lr, double x, double y, double reached)
{
    return search_feet(feet_arc(a, lr), x, y, reached);
}

double feet_rounding(double a, double x, double y)
{
    return rounding * (std::fabs(x) + std::fabs(y) + 2 * a);
}

FeetSearch search_feet(const FeetArc& arc, double x, double y, double reached, HintCheck check)
{
    const double a = arc.a, lr = arc.lr;
    FeetSearch found{};
    Search s{x / a, y / a, 0};
    const double hint = std::fabs(reached) / a;
    s.err = rounding * (std::fabs(s.px) + std::fabs(s.py) + 2);
    const double unit_lr = lr / a;
    if (!std::isfinite(s.px) || !std::isfinite(s.py) || !(unit_lr >= 0) || !std::isfinite(s.err))
        return found;

    FeetPieces pieces{s, found, a, hint, check};
    const Node first = s.at_start();
    if (first.g == 0)
        pieces.add(0, 0);
    if (unit_lr == 0) {
        found.evaluations = s.evaluations;
        return found;
    }
    ++s.evaluations;
    const Node last = s.node(unit_lr, arc.end);
    if (last.g == 0)
        pieces.add(last.l, last.l);
    // The whole arc first: where g changes sign between its ends (a point
    // ahead of the start and behind the right angle's normal) that settles it.
    PieceStack<Node> stack;
    stack.push(Piece<Node>{first, last});
    settle_pieces(pieces, stack, floor_length);
    found.evaluations = s.evaluations;
    return found;
}

double polish_foot(double a, double x, double y, const FootRoot& root)
{
    const double lo = root.lo - polish_margin * a, hi = root.hi + polish_margin * a;
    const double start = 0.5 * (root.lo + root.hi);
    double l = start;
    Cloth cloth{};
    for (int pass = 0; pass < 8; ++pass) {
        const ClothPoint point = clothoid_point(a, l, cloth);
        cloth = point.cloth;
        const Henkan henkan = wl_henkan(point.tangent, cloth.x, cloth.y, x, y);
        if (std::fabs(henkan.x) <= 1e-9)
            break;
        const double next = l + cloth.r * std::atan(henkan.x / (cloth.r - henkan.y));
        if (!(next >= lo && next <= hi))
            return start;
        l = next;
    }
    return l;
}

}  // namespace foot
