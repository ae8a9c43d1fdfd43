#include "alignment/element_feet.h"

#include "alignment/integral.h"
#include "alignment/kinds.h"
#include "geometry/bracket.h"
#include "geometry/geometry.h"
#include "geometry/merge.h"

#include <algorithm>
#include <array>
#include <cfloat>
#include <cmath>
#include <span>
#include <utility>

namespace foot {

namespace {

// The rounding of g, in units of DBL_EPSILON: 64 of |P - C(0)| + length for
// the subtraction, the sine and cosine and the products, and for a clothoid
// one unit of the length per piece of the turning integral and per node of a
// piece (the running sums), and two per radian of turn (the angle at a node).
constexpr double rounding_ulps = 64;
constexpr double rounding_nodes = 16;
// Pieces shorter than this share of the element's length are not halved:
// feet that close count as one, and 1e-10 leaves a factor of ten below the
// 1e-9 at which feet are merged.
constexpr double floor_share = 1e-10;
constexpr double merge_share = 1e-9;
// P within this share of the radius from an arc's centre is at the centre:
// the direction from the centre is then a tenth of a microradian or worse.
constexpr double centre_share = 1e-9;
// A guard: pieces to settle near an evolute run to a few hundred. Far more
// come only where g stays within its rounding along a stretch (P at the
// centre of a clothoid whose curvature barely changes): the search stops
// there and says it is incomplete.
constexpr int evaluation_limit = 20000;
// The search's first pieces of a clothoid, prepared once: at most 10 within
// the reader's bounds (alignment/bounds.h). An element built past them with
// more is not searched, and says so.
constexpr double search_pieces_limit = 4096;
// The largest turn of a piece of the search: below pi, where the count of at
// most two feet holds, by a factor of two.
constexpr double search_turn = 0.5 * pi;
// Newton stops on a step within a few units of the last place of the length.
// The bracket halves at least every other step, from the length down to
// those units in about 50 halvings: 100 steps, with room.
constexpr double newton_ulps = 4 * DBL_EPSILON;
constexpr int newton_limit = 160;
// More candidate feet than this on one arc means an arc wound round itself
// hundreds of thousands of times, which no file holds (the reader takes
// arcs of a full circle at most: three feet); such an arc says it is
// incomplete.
constexpr long arc_candidate_limit = 1L << 20;
// Pieces of a clothoid's search kept in place: a piece is halved at most 34
// times before it is shorter than floor_share, and the stack holds one more
// than that.
constexpr std::size_t inline_pieces = 40;
// Clearing an element from its ends (the header): its turn below pi/2 by a
// margin for the rounding of the turn, and the margins of g.
constexpr double clear_turn = 1.5;
constexpr double clear_rounding = 4;
constexpr double clear_ulps = 1024;
constexpr double clear_centre_share = 2 * centre_share;

// The turn of an element that turns one way, or none.
bool turns_one_way(const Element& e)
{
    if (!(e.length > 0) || !std::isfinite(e.length))
        return false;
    switch (describe(e.kind).role) {
    case KindRole::line:
        return true;
    case KindRole::arc:
        return e.k0 != 0 && std::fabs(e.k0) * e.length <= clear_turn;
    case KindRole::transition:
        // Of constant curvature it is searched as an arc, with an arc's margin.
        return !(e.k0 * e.k1 < 0) && 0.5 * (std::fabs(e.k0) + std::fabs(e.k1)) * e.length <= clear_turn;
    }
    return false;
}

struct Node {
    double s;
    ElementPlace place;
    double g;         // (P - C) . T
    double dg;        // -1 + k n
    double n;         // (P - C) . N
    double distance;  // |P - C|
};

Node node_at(double py, double px, double s, const ElementPlace& c)
{
    const double dx = px - c.dx, dy = py - c.dy;
    const double g = dx * c.cos_t + dy * c.sin_t;
    const double n = dy * c.cos_t - dx * c.sin_t;
    return Node{s, c, g, -1 + c.curvature * n, n, std::sqrt(dx * dx + dy * dy)};
}

struct Probe {
    const Element& e;
    const PreparedElement& prepared;
    double py, px;  // P - start
    double reach;
    double err;
    Node start, end;  // at 0 and at the length, from the prepared places
    int evaluations = 0;
    std::vector<ElementFoot>* feet;
    bool complete = true;
    double hint = NAN;  // where a foot is known roughly to lie, or NaN

    Node at(double s)
    {
        ++evaluations;
        // The ends and the middle as prepared: the same place element_place
        // gives there.
        const Node node = s == 0 && !std::signbit(s) ? start
            : s == e.length                          ? end
            : s == prepared.middle_s                 ? node_at(py, px, s, prepared.middle)
                                                     : node_at(py, px, s, place(s));
        return taken(node);
    }

    static double where(const Node& n) { return n.s; }
    static double g(const Node& n) { return n.g; }
    static double dg(const Node& n) { return n.dg; }

    // A place prepared for every point: no evaluation.
    Node at(const SearchEnd& end) { return taken(node_at(py, px, end.s, end.place)); }

    Node taken(const Node& node)
    {
        if (node.g == 0)
            add(node, FootKind::normal);
        return node;
    }

    ElementPlace place(double s) const
    {
        if (prepared.one_piece && s > 0 && s <= e.length)
            return element_place_in_one_piece(e, prepared.tangent, s);
        return element_place(e, prepared.tangent, prepared.knots, s);
    }

    void add(const Node& node, FootKind kind)
    {
        if (!(node.s >= 0 && node.s <= e.length))
            return;
        if (kind == FootKind::normal && !(std::fabs(node.n) <= reach))
            return;
        feet->push_back(ElementFoot{node.s, node.place, node.n, node.g, kind});
    }

    // The ends: a foot where g is within the rounding.
    void ends()
    {
        const Node a = at(0);
        if (a.g != 0 && std::fabs(a.g) <= err)
            add(a, FootKind::normal);
        if (e.length > 0) {
            const Node b = at(e.length);
            if (b.g != 0 && std::fabs(b.g) <= err)
                add(b, FootKind::normal);
        }
    }
};

// G = sigma g > 0 inside (a, b), shown by the bounds of the header.
bool positive_inside(const Node& a, const Node& b, int sigma, const RateRange& rate, double err)
{
    const double h = b.s - a.s;
    const double ga = sigma * a.g, gb = sigma * b.g;
    const double dga = sigma * a.dg, dgb = sigma * b.dg;
    const double k_max = std::fmax(std::fabs(a.place.curvature), std::fabs(b.place.curvature));
    const double bound = a.distance + h;  // Gb >= |P - C| >= |G| on the piece
    const double ka = a.place.curvature, kb = b.place.curvature;
    // m = sign(k) n, k of one sign on the piece: at a cut at the inflection
    // the end's k is a rounding of 0, of either sign, and the other end's
    // decides.
    const double side = ka + kb < 0 ? -1 : 1;
    const double ma = side * a.n, mb = side * b.n;
    const double spread = k_max * bound * h / 2;  // how far m moves from its ends
    // |c| m <= |c|max m where m >= 0, |c|min m where m < 0.
    const double m_top = (ma + mb) / 2 + spread;
    const double upper = (m_top >= 0 ? rate.high : rate.low) * m_top + k_max * k_max * bound;
    const bool a_above = ga > err || (ga == 0 && dga > 0);
    const bool b_above = gb > err || (gb == 0 && dgb < 0);
    if (upper <= 0)
        return a_above && b_above;  // concave: the ends decide
    // The chord, lowered by M h^2 / 8.
    if (ga > err && gb > err && std::fmin(ga, gb) - upper * h * h / 8 > err)
        return true;
    // The tangent at an end, lowered by M2 h^2 / 2 with M2 >= |G''|: a concave
    // lower bound, so its two ends decide.
    const double both = rate.high * (std::fmax(std::fabs(ma), std::fabs(mb)) + spread)
        + k_max * k_max * bound;
    const bool from_a = a_above && ga + dga * h - both * h * h / 2 > err;
    const bool from_b = b_above && gb - dgb * h - both * h * h / 2 > err;
    return from_a || from_b;
}

// Newton's steps on the series at a node (alignment/element.h): at most
// this many, each of a few dozen operations.
constexpr int series_steps = 6;

// From the node at s, evaluated in full, Newton's method on the curve's
// series to its root r = s + d (to tiny / 8, or until g~ is within the
// rounding of g, where its steps stop shrinking), and whether the series'
// bounds prove the foot there. The proof takes the place evaluated at s as
// it stands: its own rounding, and that of g~, are those of any evaluation.
// With w = 2 (E + |g~(r)|) / m, m = |g~'(r)|, J = [r - w, r + w] inside
// the bracket and the series' bounds taken at the far ends of J from s
// (they grow with the step), E >= |g - g~| on J is |P - C| times the
// direction's bound plus the place's, |P - C| <= |P - C~(r)| + the place's
// bound + w, and g' = -1 + k n differs from g~'(r) by at most
//     |k - k~| |n| + K |n - n~| + M w,   M = (R + K^2)(|P - C| + w) >= |g''|;
// where that is at most m / 2, |g'| >= m / 2 on J and |g(r)| <= E + |g~(r)|,
// so g changes sign on J: the piece's one foot lies within w of r. The
// series is taken where its own share 2 E / m is within tiny / 4 and
// |g~(r)| within tiny m / 8, or within the rounding of g where the steps
// stopped there: the foot is then as near r as a full evaluation there
// would prove. The place given is the series' at r, its curvature the
// law's.
bool series_foot(const Probe& p, const Node& node, double d, const Narrowing& bracket, double tiny, Node& foot)
{
    // Newton's first step is within a few per cent of the distance to the
    // root: where the bounds at twice it are already too wide, no root of
    // the series can be proven.
    const NearBounds bounds = near_bounds(p.e);
    const NearError reach = near_error(bounds, node.s, 2 * d);
    if (!(2 * (node.distance * reach.direction + reach.place) <= 0.25 * tiny * std::fabs(node.dg)))
        return false;
    const NearPlace near = near_place(p.e, node.place, node.s);
    double r = node.s + d;
    double last = std::fabs(d);  // the step before: at first the full evaluation's
    bool floor = false;      // down to the rounding of g
    for (int step = 0;; ++step) {
        if (!(r > bracket.lo && r < bracket.hi))
            return false;
        // g and g' alone on the way.
        const ElementPlace c = near_step(near, r - node.s);
        const double dx = p.px - c.dx, dy = p.py - c.dy;
        const double g = dx * c.cos_t + dy * c.sin_t;
        const double dg = -1 + c.curvature * (dy * c.cos_t - dx * c.sin_t);
        if (!(dg != 0))
            return false;
        const double next = r - g / dg;
        // Converged, or down to the rounding of g, where the steps no
        // longer shrink as Newton's do; or the step after this one within
        // tiny / 16 by their quadratic convergence (the proof below is of
        // g~ at the r it ends on, however it got there).
        const double size = std::fabs(next - r);
        floor = step > 0 && size > 0.5 * last && std::fabs(g) <= p.err;
        if (size <= 0.125 * tiny || floor)
            break;
        if (size * size <= 0.0625 * tiny * last) {
            r = next;
            break;
        }
        if (step + 1 == series_steps)
            return false;
        last = size;
        r = next;
    }
    if (!(r > bracket.lo && r < bracket.hi))
        return false;
    Node m = node_at(p.py, p.px, r, near_step(near, r - node.s));
    const double slope = std::fabs(m.dg);
    const double rounded = std::fabs(m.g);
    const bool small_g = 2 * rounded / slope <= 0.25 * tiny || (floor && rounded <= p.err);
    if (!small_g)
        return false;
    // The bounds over J, taken half wide each side of r (what is asked of
    // w below, and then some); the w made from them must fit. They grow
    // with the step from s, so J's end away from s bounds it all when J
    // lies on one side of s (every point of it between s and that end),
    // else both ends do.
    const double half = tiny + 4 * rounded / slope;
    const double d_r = r - node.s;
    const double away_from_s = d_r + std::copysign(half, d_r);
    NearError error = near_error(bounds, node.s, away_from_s);
    if (!(half < std::fabs(d_r))) {
        const NearError other = near_error(bounds, node.s, d_r - std::copysign(half, d_r));
        error = NearError{std::fmax(error.place, other.place), std::fmax(error.direction, other.direction),
                          std::fmax(error.curvature, other.curvature)};
    }
    const double away = m.distance + error.place + half;  // >= |P - C| on J
    const double e = away * error.direction + error.place;
    const double w = 2 * (e + rounded) / slope;
    const double k_top = std::fmax(bounds.k_top, std::fabs(m.place.curvature));
    const double bend = (bounds.rate_top + k_top * k_top) * (away + w);
    const double drift = error.curvature * away + k_top * e + bend * w;
    const bool inside = w <= half && r - w > bracket.lo && r + w < bracket.hi;
    if (!(inside && 2 * e / slope <= 0.25 * tiny && drift <= 0.5 * slope))
        return false;
    m.place.curvature = element_curvature(p.e, r);
    foot = m;
    return true;
}

// The one foot in (a, b), where g changes sign (geometry/bracket.h), to
// within a few units of the last place of the length: after each full
// evaluation, Newton's method on the curve's series there, which most
// often proves the foot at once (series_foot); else the next evaluation.
void narrow_foot(Probe& p, const Node& a, const Node& b)
{
    const double tiny = newton_ulps * p.e.length;
    Node found{};
    bool by_series = false;
    const auto done = [&](int step, const Narrowing& n, const Node& node, double s, double next) {
        if (next == s - node.g / node.dg && series_foot(p, node, next - s, n, tiny, found)) {
            by_series = true;
            return Stop::here;
        }
        const bool settled = std::fabs(next - s) <= tiny || n.hi - n.lo <= tiny;
        return settled || step + 1 >= newton_limit ? Stop::after_next : Stop::no;
    };
    // Without a known foot, Newton's step from the end nearer the zero (in
    // g), where it lands inside: a step or two fewer than from the middle.
    double start = p.hint;
    if (!(start == start)) {
        const Node& near = std::fabs(a.g) <= std::fabs(b.g) ? a : b;
        start = near.dg != 0 ? near.s - near.g / near.dg : NAN;
    }
    const Narrowed<Node> r = narrow(p, a, b, Fallback::false_position, done, start);
    if (r.exact)
        return;  // an exact zero at() has taken
    p.add(by_series ? found : r.last, FootKind::normal);
}

void search_line(Probe& p)
{
    const double s = p.px * p.prepared.tangent.cos_t + p.py * p.prepared.tangent.sin_t;
    if (s >= 0 && s <= p.e.length)
        p.add(p.at(s), FootKind::normal);
}

// False when P is at the centre, which settles every point at once.
bool search_arc(Probe& p, double k)
{
    const double radius = 1 / k;
    // P in the start's frame: u along the tangent, v across to the left.
    const double c0 = p.prepared.tangent.cos_t, s0 = p.prepared.tangent.sin_t;
    const double u = p.px * c0 + p.py * s0, v = p.py * c0 - p.px * s0;
    // The centre O at (0, radius); |P - O| from the small u and |R| - sigma v,
    // each to its own rounding, however large the radius.
    const double sigma = k > 0 ? 1 : -1;
    const double w = std::fabs(radius) - sigma * v;
    if (std::sqrt(u * u + w * w) <= centre_share * std::fabs(radius)) {
        if (std::fabs(radius) <= p.reach) {
            const ElementPlace& c = p.prepared.start;
            const double n = p.py * c.cos_t - p.px * c.sin_t;
            const double g = p.px * c.cos_t + p.py * c.sin_t;
            p.feet->push_back(ElementFoot{0, c, n, g, FootKind::centre});
        }
        return false;
    }
    // The angle at O from the start to P, in the arc's sense: near zero for
    // a point beside the start, so that its station keeps every digit
    // (measured from the start normal, a foot near the start would be an
    // angle near pi, and k s = that angle less pi would lose |R| eps).
    const double alpha = std::atan2(sigma * u, w);
    const double turn = k * p.e.length;
    const double t_lo = std::fmin(0.0, turn), t_hi = std::fmax(0.0, turn);
    const double m_lo = std::ceil((t_lo - alpha) / pi), m_hi = std::floor((t_hi - alpha) / pi);
    if (!(m_hi - m_lo <= static_cast<double>(arc_candidate_limit))) {
        p.complete = false;
        return true;
    }
    for (double m = m_lo; m <= m_hi; m += 1) {
        const double s = (alpha + m * pi) / k;
        if (s >= 0 && s <= p.e.length)
            p.add(p.at(s), FootKind::normal);
    }
    return true;
}

// A first piece of a clothoid's search, of one sign sigma of h, as
// geometry/bracket.h settles it.
struct ClothoidPieces {
    Probe& p;
    int sign;

    Node at(double s) { return p.at(s); }
    static double where(const Node& n) { return Probe::where(n); }
    static double g(const Node& n) { return Probe::g(n); }
    static double dg(const Node& n) { return Probe::dg(n); }
    int sigma() const { return sign; }
    double rounding() const { return p.err; }
    bool stopped()
    {
        if (p.evaluations < evaluation_limit)
            return false;
        p.complete = false;
        return true;
    }
    // No point of the piece within D.
    bool out_of_reach(const Node& a, const Node& b) const
    {
        return (a.distance + b.distance - (b.s - a.s)) / 2 > p.reach;
    }
    bool positive_inside(const Node& a, const Node& b) const
    {
        return foot::positive_inside(a, b, sign, element_rate_range(p.e, a.s, b.s), p.err);
    }
    void one_zero(const Node& a, const Node& b) { narrow_foot(p, a, b); }
    void double_zero(const Node& m) { p.add(m, FootKind::normal); }  // G touches zero
    void halved(const Node&) {}  // an exact zero at() has taken
};

// The one foot or none of each first piece, from the prepared ends of the
// pieces; a piece that can't be settled is halved, last in first out.
void search_clothoid(Probe& p)
{
    const std::vector<SearchEnd>& ends = p.prepared.search_ends;
    if (ends.empty()) {
        p.complete = false;  // beyond the pieces a search prepares
        return;
    }
    const double floor = floor_share * p.e.length;
    PieceStack<Node, inline_pieces> stack;
    Node a = p.at(ends.front());
    for (std::size_t i = 1; i < ends.size(); ++i) {
        Node b = p.at(ends[i]);
        // Inside the element, a piece's end where g is within its rounding
        // is a foot there, as at the element's ends; for the pieces on
        // either side it is a zero of g, so that its slope settles them
        // instead of halving towards it.
        if (i + 1 < ends.size() && b.g != 0 && std::fabs(b.g) <= p.err) {
            p.add(b, FootKind::normal);
            b.g = 0;
        }
        ClothoidPieces pieces{p, ends[i].sigma};
        if (!settle_piece(pieces, a, b, stack, floor))
            return;
        a = b;
    }
}

// The ends of the search's first pieces: cut at the inflection, where k
// changes sign, and each side into pieces of equal length that turn by at
// most search_turn; none when that takes more than search_pieces_limit.
std::vector<SearchEnd> search_ends(const Element& e, const StartTangent& tangent, const TurningKnots& knots)
{
    std::vector<SearchEnd> ends;
    const double c = element_rate(e);
    if (describe(e.kind).role != KindRole::transition || c == 0 || !(e.length > 0) || !std::isfinite(e.length))
        return ends;
    double cuts[3] = {0, e.length, e.length};
    int count = 2;
    const double inflection = element_inflection(e);
    if (inflection > 0 && inflection < e.length) {
        cuts[1] = inflection;
        count = 3;
    }
    double total = 0;
    double pieces[2] = {1, 1};
    for (int side = 0; side + 1 < count; ++side) {
        const double u = cuts[side], v = cuts[side + 1];
        const double k_max = std::fmax(std::fabs(element_curvature(e, u)), std::fabs(element_curvature(e, v)));
        pieces[side] = std::fmax(1.0, std::ceil((v - u) * k_max / search_turn));
        total += pieces[side];
    }
    if (!(total <= search_pieces_limit))
        return ends;
    const auto place = [&](double s) { return element_place(e, tangent, knots, s); };
    ends.push_back(SearchEnd{0, place(0), 0});
    for (int side = 0; side + 1 < count; ++side) {
        const double u = cuts[side], v = cuts[side + 1];
        const double mid_k = element_curvature(e, 0.5 * (u + v));
        const int sigma = (mid_k > 0) == (c > 0) ? 1 : -1;
        const long whole = static_cast<long>(pieces[side]);
        for (long i = 1; i <= whole; ++i) {
            const double at = i == whole ? v : u + (v - u) * (static_cast<double>(i) / pieces[side]);
            ends.push_back(SearchEnd{at, place(at), sigma});
        }
    }
    return ends;
}

}  // namespace

namespace {

double clothoid_rounding(const Element& element)
{
    if (describe(element.kind).role != KindRole::transition)
        return 0;
    const double length = element.length > 0 ? element.length : 0;
    const double c = element_rate(element);
    const double k_max = std::fmax(std::fabs(element.k0), std::fabs(element.k1));
    const TurningKnots knots = element_knots(element);
    const double pieces = static_cast<double>(knots.law != nullptr ? knots.pieces : turning_pieces(element.k0, c, length));
    return (pieces + rounding_nodes + 2 * length * k_max) * length;
}

// away = |py| + |px|, length not negative.
double rounding_at(double away, double length, double clothoid)
{
    return DBL_EPSILON * (rounding_ulps * (away + length) + clothoid);
}

double rounding_with(const Element& element, double clothoid, double py, double px)
{
    const double length = element.length > 0 ? element.length : 0;
    return rounding_at(std::fabs(py) + std::fabs(px), length, clothoid);
}

}  // namespace

Clearing clearing_of(const Element& element, const PreparedElement& prepared)
{
    return Clearing{prepared.tangent.cos_t, prepared.tangent.sin_t, prepared.end.cos_t, prepared.end.sin_t,
                    prepared.end.dy,        prepared.end.dx,        element.length > 0 ? element.length : 0,
                    prepared.rounding,      prepared.radius};
}

double clearing_margin(const Clearing& clearing, double away)
{
    const double rounding = rounding_at(away, clearing.length, clearing.rounding);
    return clear_rounding * rounding + DBL_EPSILON * clear_ulps * (away + clearing.radius)
        + clear_centre_share * clearing.radius;
}

bool cleared(const Clearing& clearing, double py, double px)
{
    const double margin = clearing_margin(clearing, std::fabs(py) + std::fabs(px));
    const double c0 = clearing.c0, s0 = clearing.s0;
    const double c1 = clearing.c1, s1 = clearing.s1;
    const double by = py - clearing.end_dy, bx = px - clearing.end_dx;  // P - B
    if (bx * c0 + by * s0 > margin && bx * c1 + by * s1 > margin)
        return true;
    return px * c0 + py * s0 < -margin && px * c1 + py * s1 < -margin;
}

double foot_rounding(const Element& element, double py, double px)
{
    return rounding_with(element, clothoid_rounding(element), py, px);
}

PreparedElement prepare_element(const Element& element)
{
    const StartTangent tangent = start_tangent(element);
    // Searched as an arc: an arc, or a clothoid of constant curvature.
    const KindRole role = describe(element.kind).role;
    const bool arc = role == KindRole::arc || (role == KindRole::transition && element_rate(element) == 0);
    const double radius = arc && element.k0 != 0 ? std::fabs(1 / element.k0) : 0;
    // The middle of the first piece, [0, length], that the search halves or
    // narrows from its middle.
    const double middle_s = 0.5 * (0.0 + element.length);
    const bool one_piece = role == KindRole::transition && describe(element.kind).law->linear
        && turning_pieces(element.k0, element_rate(element), element.length) == 1;
    TurningKnots knots = element_knots(element);
    std::vector<SearchEnd> ends = search_ends(element, tangent, knots);
    return PreparedElement{tangent,
                           element_place(element, tangent, knots, 0),
                           element_place(element, tangent, knots, element.length),
                           middle_s,
                           element_place(element, tangent, knots, middle_s),
                           one_piece,
                           clothoid_rounding(element),
                           turns_one_way(element),
                           radius,
                           std::move(knots),
                           std::move(ends)};
}

bool add_element_feet(const Element& element, const PreparedElement& prepared, GroundPoint point, double reach,
                      std::vector<ElementFoot>& feet)
{
    return add_element_feet(element, prepared, point, reach, NAN, feet);
}

bool add_element_feet(const Element& element, const PreparedElement& prepared, GroundPoint point, double reach,
                      double hint, std::vector<ElementFoot>& feet)
{
    const double py = point.y - element.start.y, px = point.x - element.start.x;
    const double length = element.length;
    if (!(length > 0) || !std::isfinite(length) || !std::isfinite(py) || !std::isfinite(px)
        || !(reach >= 0))
        return true;
    // g of one sign along the whole element by more than the margin: no foot
    // (the header's clearing from the ends).
    if (prepared.one_way && cleared(clearing_of(element, prepared), py, px))
        return true;
    return add_uncleared_element_feet(element, prepared, point, reach, hint, feet);
}

bool add_uncleared_element_feet(const Element& element, const PreparedElement& prepared, GroundPoint point,
                                double reach, double hint, std::vector<ElementFoot>& feet)
{
    const std::size_t first = feet.size();
    const double py = point.y - element.start.y, px = point.x - element.start.x;
    const double length = element.length;
    if (!(length > 0) || !std::isfinite(length) || !std::isfinite(py) || !std::isfinite(px)
        || !(reach >= 0))
        return true;
    // Every point of the element is within its length of the start.
    if (std::sqrt(py * py + px * px) - length > reach)
        return true;
    Probe p{element,
            prepared,
            py,
            px,
            reach,
            rounding_with(element, prepared.rounding, py, px),
            node_at(py, px, 0, prepared.start),
            node_at(py, px, length, prepared.end),
            0,
            &feet,
            true,
            hint};
    // No point within D, by the bound of a piece on the whole element, with
    // the rounding of g and the centre's tolerance beyond it.
    const double ends_away = p.start.distance + p.end.distance;
    if ((ends_away - length) / 2 - reach > p.err + centre_share * ends_away)
        return true;
    const double c = element_rate(element);
    const double k = element.k0;
    const KindRole role = describe(element.kind).role;
    if (role == KindRole::line || (role != KindRole::arc && c == 0 && k == 0))
        search_line(p);
    else if (role == KindRole::arc || c == 0) {
        if (!search_arc(p, k))
            return p.complete;
    } else {
        search_clothoid(p);
    }
    p.ends();

    // Ascending in s; feet within merge_share of the length count once, the
    // one with the smaller residual kept.
    const std::span<ElementFoot> found(feet.begin() + static_cast<std::ptrdiff_t>(first), feet.end());
    const auto by_s = [](const ElementFoot& a, const ElementFoot& b) { return a.s < b.s; };
    const auto s_of = [](const ElementFoot& f) { return f.s; };
    const auto nearer = [](const ElementFoot& f, const ElementFoot& kept) {
        return f.kind == FootKind::normal && kept.kind == FootKind::normal
            && std::fabs(f.residual) < std::fabs(kept.residual);
    };
    feet.resize(first + sort_and_merge(found, by_s, s_of, merge_share * length, nearer));
    return p.complete;
}

std::vector<ElementFoot> element_feet(const Element& element, GroundPoint point, double reach)
{
    std::vector<ElementFoot> feet;
    add_element_feet(element, prepare_element(element), point, reach, feet);
    return feet;
}

}  // namespace foot
