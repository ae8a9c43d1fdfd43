#include "alignment/element.h"

#include "alignment/integral.h"
#include "alignment/kinds.h"
#include "geometry/geometry.h"
#include "geometry/smooth.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <utility>

namespace foot {

namespace {

// The pieces of the box of a curved element: on a piece of length h whose
// tangent stays within d <= pi/2 of its start tangent (d = h max |k|, k
// linear so largest at an end), a point lies within 2 h d of the chord
// between the piece's ends (across the start tangent both it and the chord's
// point of the same progress along it are within h sin d of the start; past
// the chord's far end it is by at most h (1 - cos d) along and h d (1 - cos d)
// across), so the box of the piece ends widened by 2 h d holds it. 16 pieces
// keep that within a 128th of the length times the turn.
constexpr int box_pieces = 16;
// Rounding of the coordinates in the box: 16 units in the last place of the
// largest coordinate, beside 1e-12 of the length for the evaluation.
constexpr double box_ulps = 16 * DBL_EPSILON;
constexpr double box_length_share = 1e-12;
}  // namespace

double element_rate(const Element& element)
{
    if (describe(element.kind).role != KindRole::transition || !(element.length > 0))
        return 0;
    return (element.k1 - element.k0) / element.length;
}

StartTangent start_tangent(const Element& element)
{
    return StartTangent{std::cos(element.direction), std::sin(element.direction)};
}

ElementPlace element_place(const Element& element, double s)
{
    return element_place(element, start_tangent(element), s);
}

namespace {

// The chord of an arc of curvature k over s, in the frame of its start
// tangent: (2/k) sin(k s / 2) at half the turn.
Turned chord(double k, double s)
{
    if (k == 0)
        return Turned{s, 0};
    const double half_turn = 0.5 * (k * s);
    const double length = 2 * std::sin(half_turn) / k;
    return Turned{length * std::cos(half_turn), length * std::sin(half_turn)};
}

// A transition of a law other than the clothoid's (alignment/kinds.h): on
// [0, L] its turning integral from its knots, the direction and curvature
// in closed form; beyond its ends the arcs of its end curvatures.
ElementPlace law_place(const Element& e, const KindLaw& law, const StartTangent& tangent, double s,
                       const TurningKnots* knots)
{
    const double length = e.length > 0 ? e.length : 0;
    const double c0 = tangent.cos_t, s0 = tangent.sin_t;
    const auto turned_to = [&](double at) {
        if (knots != nullptr && knots->law == &law)
            return turning_along(*knots, at);
        return turning_along(law, e.k0, e.k1, length, at);
    };
    Turned offset{0, 0};
    double turn = 0, curvature = e.k0;
    if (length == 0 || s < 0) {
        offset = chord(e.k0, s);
        turn = e.k0 * s;
    } else if (s <= length) {
        offset = turned_to(s);
        turn = law_turning(law, e.k0, e.k1, length, s);
        curvature = law_curvature(law, e.k0, e.k1, s / length);
    } else {
        const Turned end = turned_to(length);
        const double end_turn = law_turning(law, e.k0, e.k1, length, length);
        const Turned past = chord(e.k1, s - length);
        const double ce = std::cos(end_turn), se = std::sin(end_turn);
        offset = Turned{end.x + ce * past.x - se * past.y, end.y + se * past.x + ce * past.y};
        turn = end_turn + e.k1 * (s - length);
        curvature = e.k1;
    }
    const double direction = e.direction + turn;
    return ElementPlace{s0 * offset.x + c0 * offset.y, c0 * offset.x - s0 * offset.y, direction,
                        std::cos(direction), std::sin(direction), curvature};
}

// A clothoid that starts or ends at zero curvature and turns by at most a
// right angle: the unit clothoid's series (geometry/smooth.h) gives its
// offset, X = v sum c_n t^2n along and Y = v t sum d_n t^2n across at
// t = |c| v^2 / 2 from the end of zero curvature, to a few units in the last
// place as the rule does, without its ten sines and cosines a piece. An
// entry (k0 = 0) is the series itself. An exit (k1 = 0, c = -k0 / L): from
// its end, t(L - w) = t(L) + c w^2 / 2, so with v = L - s
//     C(s) = Rot(t(L)) (U(L) - U(v)),
// exactly 0 at s = 0, within a unit of |U(L)| in the last place elsewhere.
constexpr double series_turn = 0.5 * pi;

bool series_fits(const Element& e, double c)
{
    return (e.k0 == 0 || e.k1 == 0) && c != 0 && e.length > 0 && 0.5 * std::fabs(c) * e.length * e.length <= series_turn;
}

// U(v): the series' offset at v from the end of zero curvature, across
// towards the side c turns to.
Turned series_offset(double c, double v)
{
    const double t = 0.5 * std::fabs(c) * v * v;
    const SmoothSums sums = smooth_sums(t);
    const double across = v * t * sums.across;
    return Turned{v * sums.along, c < 0 ? -across : across};
}

Turned series_place(const Element& e, double c, double s)
{
    if (e.k0 == 0)
        return series_offset(c, s);
    const double length = e.length;
    const double end_turn = length * (e.k0 + 0.5 * c * length);
    const Turned whole = series_offset(c, length), rest = series_offset(c, length - s);
    const double dx = whole.x - rest.x, dy = whole.y - rest.y;
    const double ce = std::cos(end_turn), se = std::sin(end_turn);
    return Turned{ce * dx - se * dy, se * dx + ce * dy};
}

// element_place, its clothoid's turning integral by pieces: the count, or 0
// to count them.
ElementPlace place(const Element& element, const StartTangent& tangent, double s, long pieces,
                   const TurningKnots* knots)
{
    const double t0 = element.direction;
    const double c0 = tangent.cos_t, s0 = tangent.sin_t;
    double along = 0, across = 0, direction = t0, curvature = 0;
    switch (describe(element.kind).role) {
    case KindRole::line: {
        // The direction is the start's: its cosine and sine are the tangent's.
        along = s;
        const double dx = c0 * along - s0 * across;
        const double dy = s0 * along + c0 * across;
        return ElementPlace{dy, dx, direction, c0, s0, curvature};
    }
    case KindRole::arc: {
        const double k = element.k0;
        curvature = k;
        direction = t0 + k * s;
        if (k == 0) {
            along = s;
        } else {
            // The chord: length (2/k) sin(k s / 2), at half the turn.
            const double half_turn = 0.5 * (k * s);
            const double chord = 2 * std::sin(half_turn) / k;
            along = chord * std::cos(half_turn);
            across = chord * std::sin(half_turn);
        }
        break;
    }
    case KindRole::transition: {
        const KindLaw& law = *describe(element.kind).law;
        if (!law.linear)
            return law_place(element, law, tangent, s, knots);
        const double k0 = element.k0, c = element_rate(element);
        // Behind the start: the integral over [s, 0], by u = -v the same
        // rule for the curvature -k0 at the start.
        // Along it, from the knots of its own pieces (alignment/integral.h).
        const Turned turned = s < 0    ? turning_integral(-k0, c, -s)
            : s <= element.length && series_fits(element, c) ? series_place(element, c, s)
            : pieces > 0               ? turning_integral(k0, c, s, pieces)
            : knots != nullptr         ? turning_along(*knots, s)
                                       : turning_along(k0, c, element.length, s);
        along = s < 0 ? -turned.x : turned.x;
        across = s < 0 ? -turned.y : turned.y;
        direction = t0 + s * (k0 + 0.5 * c * s);
        curvature = k0 + c * s;
        break;
    }
    }
    const double dx = c0 * along - s0 * across;
    const double dy = s0 * along + c0 * across;
    return ElementPlace{dy, dx, direction, std::cos(direction), std::sin(direction), curvature};
}

}  // namespace

ElementPlace element_place(const Element& element, const StartTangent& tangent, double s)
{
    return place(element, tangent, s, 0, nullptr);
}

ElementPlace element_place(const Element& element, const StartTangent& tangent, const TurningKnots& knots, double s)
{
    return place(element, tangent, s, 0, &knots);
}

TurningKnots element_knots(const Element& element)
{
    const KindDescription& d = describe(element.kind);
    if (d.role != KindRole::transition)
        return TurningKnots{0, 0, 0, 0, 0, {}};
    if (!d.law->linear)
        return law_knots(*d.law, element.k0, element.k1, element.length);
    // The series places every s inside; beyond the ends the rule needs none.
    const double c = element_rate(element);
    if (series_fits(element, c))
        return TurningKnots{element.k0, c, element.length, 0, 0, {}};
    return turning_knots(element.k0, c, element.length);
}

double element_curvature(const Element& element, double s)
{
    const KindDescription& d = describe(element.kind);
    if (d.role == KindRole::line)
        return 0;
    if (d.role == KindRole::arc || !(element.length > 0))
        return element.k0;
    if (d.law->linear)
        return element.k0 + element_rate(element) * s;
    const double u = std::fmin(std::fmax(s / element.length, 0.0), 1.0);
    return law_curvature(*d.law, element.k0, element.k1, u);
}

NearBounds near_bounds(const Element& element)
{
    const KindDescription& kind = describe(element.kind);
    NearBounds bounds{std::fabs(element.k0), 0, 0, 0, 0, element.length, std::nan("")};
    if (kind.role != KindRole::transition || !(element.length > 0))
        return bounds;
    const KindLaw& law = *kind.law;
    const double per = 1 / element.length;
    const double l1 = std::fabs(element.k1 - element.k0) * per, l2 = l1 * per, l3 = l2 * per, l4 = l3 * per;
    bounds.k_top = std::fmax(std::fabs(element.k0), std::fabs(element.k1));
    bounds.rate_top = l1 * law.slope_peak;
    bounds.bend_top = l2 * law.curve_peak;
    bounds.twist_top = l3 * law.twist_peak;
    bounds.fourth_top = l4 * law.fourth_peak;
    if (law.cut_at_half)
        bounds.half = 0.5 * element.length;
    return bounds;
}

NearPlace near_place(const Element& element, const ElementPlace& at, double s)
{
    const KindDescription& kind = describe(element.kind);
    NearPlace near{at, s, 0, 0, 0};
    if (kind.role != KindRole::transition || !(element.length > 0))
        return near;
    double u = std::fmin(std::fmax(s / element.length, 0.0), 1.0);
    // Past L/2 the second half's formula, even where s / L rounds to 1/2.
    if (kind.law->cut_at_half && s > 0.5 * element.length && u <= 0.5)
        u = std::nextafter(0.5, 1.0);
    double f[3];
    kind.law->derivatives(u, f);
    // k^(j) = (k1 - k0) f^(j)(u) / L^j.
    const double per = 1 / element.length;
    const double l1 = (element.k1 - element.k0) * per, l2 = l1 * per, l3 = l2 * per;
    near.rate = l1 * f[0];
    near.bend = l2 * f[1];
    near.twist = l3 * f[2];
    return near;
}

namespace {

// The factorials' inverses the series take, rounded once.
constexpr double over2 = 1.0 / 2, over6 = 1.0 / 6, over24 = 1.0 / 24, over120 = 1.0 / 120, over720 = 1.0 / 720,
                 over5040 = 1.0 / 5040;

}  // namespace

ElementPlace near_step(const NearPlace& near, double d)
{
    const ElementPlace& at = near.at;
    const double k = at.curvature, c = near.rate, b = near.bend, t = near.twist;
    const double k2 = k * k;
    const double d2 = d * d, d3 = d2 * d, d4 = d2 * d2, d5 = d4 * d;
    // Along the tangent at s and across it, to the left.
    const double along = d - k2 * d3 * over6 - 3 * k * c * d4 * over24 + (k2 * k2 - 4 * k * b - 3 * c * c) * d5 * over120;
    const double across = k * d2 * over2 + c * d3 * over6 + (b - k2 * k) * d4 * over24 + (t - 6 * k2 * c) * d5 * over120;
    const double turn = k * d + c * d2 * over2 + b * d3 * over6 + t * d4 * over24;
    const double e2 = turn * turn;
    const double ce = 1 - e2 * over2 + e2 * e2 * over24, se = turn * (1 - e2 * over6 + e2 * e2 * over120);
    const double ct = at.cos_t, st = at.sin_t;
    return ElementPlace{at.dy + (st * along + ct * across),
                        at.dx + (ct * along - st * across),
                        at.direction + turn,
                        ct * ce - st * se,
                        st * ce + ct * se,
                        k + c * d + b * d2 * over2 + t * d3 * over6};
}

NearError near_error(const NearBounds& bounds, double s, double d)
{
    constexpr double none = HUGE_VAL;
    const double to = s + d;
    // At L/2 itself the law's derivatives are the first half's: a step on
    // into the second half crosses the change of formula.
    const bool across_half = s == bounds.half ? d > 0 : (s - bounds.half) * (to - bounds.half) < 0;
    if (!(to >= 0 && to <= bounds.length) || across_half)
        return NearError{none, none, none};
    const double a = std::fabs(d);
    const double K = bounds.k_top, R = bounds.rate_top, B = bounds.bend_top, W = bounds.twist_top,
                 V = bounds.fourth_top;
    const double K2 = K * K;
    const double sixth = V + 15 * K * R * R + 10 * K2 * B + K2 * K2 * K + 10 * K2 * K * R + 10 * R * B + 5 * K * W;
    const double e = a * (K + a * (R * over2 + a * (B * over6 + a * W * over24)));
    const double e2 = e * e, e6 = e2 * e2 * e2;
    const double a2 = a * a, a4 = a2 * a2;
    // Each bound rounded up by a unit in a hundred: the products round.
    constexpr double up = 1.01;
    return NearError{up * sixth * a4 * a2 * over720, up * (V * a4 * a * over120 + e6 * over720 + e6 * e * over5040),
                     up * V * a4 * over24};
}

double element_inflection(const Element& e)
{
    const KindDescription& d = describe(e.kind);
    if (d.role != KindRole::transition || !(e.length > 0))
        return std::nan("");
    // A clothoid's from its rate, as its search always took it (a rounding
    // may set it a unit inside an end where k0 or k1 is 0).
    if (d.law->linear)
        return -e.k0 / element_rate(e);
    if (!(e.k0 * e.k1 < 0))
        return std::nan("");
    // f(u) = -k0 / (k1 - k0) in (0, 1), f rising: halved to the last bit.
    const double want = -e.k0 / (e.k1 - e.k0);
    double lo = 0, hi = 1;
    while (true) {
        const double mid = 0.5 * (lo + hi);
        if (!(mid > lo && mid < hi))
            break;
        (d.law->shape(mid) < want ? lo : hi) = mid;
    }
    return 0.5 * (lo + hi) * e.length;
}

RateRange element_rate_range(const Element& e, double a, double b)
{
    const KindDescription& d = describe(e.kind);
    const double rate = std::fabs(element_rate(e));
    if (d.role != KindRole::transition || d.law->linear)
        return RateRange{rate, rate};
    const double ua = a / e.length, ub = b / e.length;
    const double fa = d.law->slope(ua), fb = d.law->slope(ub);
    const double top = ua <= 0.5 && ub >= 0.5 ? d.law->slope_peak : std::fmax(fa, fb);
    return RateRange{rate * std::fmin(fa, fb), rate * top};
}

ElementPlace element_place_in_one_piece(const Element& element, const StartTangent& tangent, double s)
{
    return place(element, tangent, s, 1, nullptr);
}

GroundPoint ground_point(const Element& element, const ElementPlace& place)
{
    return GroundPoint{element.start.y + place.dy, element.start.x + place.dx};
}

ElementPlace element_end(const Element& element)
{
    return element_place(element, element.length);
}

Box element_box(const Element& element)
{
    Box box{0, 0, 0, 0};  // offsets first, from the start
    const auto take = [&box](double dy, double dx, double widen) {
        box.y_min = std::fmin(box.y_min, dy - widen);
        box.y_max = std::fmax(box.y_max, dy + widen);
        box.x_min = std::fmin(box.x_min, dx - widen);
        box.x_max = std::fmax(box.x_max, dx + widen);
    };
    const double length = element.length > 0 ? element.length : 0;
    const StartTangent tangent = start_tangent(element);
    if (describe(element.kind).role == KindRole::line || length == 0) {
        const ElementPlace end = element_place(element, tangent, length);
        take(end.dy, end.dx, 0);
    } else {
        const double h = length / box_pieces;
        ElementPlace a = element_place(element, tangent, 0);
        for (int p = 1; p <= box_pieces; ++p) {
            const ElementPlace b = element_place(element, tangent, p == box_pieces ? length : h * p);
            const double turn = h * std::fmax(std::fabs(a.curvature), std::fabs(b.curvature));
            // Past pi/2 the chord bound no longer holds: every point is
            // within h of the piece's start.
            const double widen = turn <= 0.5 * pi ? 2 * h * turn : h;
            take(a.dy, a.dx, widen);
            take(b.dy, b.dx, widen);
            a = b;
        }
    }
    const double big = std::fmax(std::fabs(element.start.y), std::fabs(element.start.x))
        + std::fmax(std::fmax(std::fabs(box.y_min), std::fabs(box.y_max)),
                    std::fmax(std::fabs(box.x_min), std::fabs(box.x_max)));
    const double margin = box_ulps * big + box_length_share * length;
    return Box{element.start.y + box.y_min - margin, element.start.x + box.x_min - margin,
               element.start.y + box.y_max + margin, element.start.x + box.x_max + margin};
}

bool boxes_meet(const Box& a, const Box& b)
{
    return !(a.x_max < b.x_min || a.x_min > b.x_max || a.y_max < b.y_min || a.y_min > b.y_max);
}

}  // namespace foot
