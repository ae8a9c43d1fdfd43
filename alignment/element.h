// A point of one element, from the element's own start.
//
//   element_place  (element, s) -> ElementPlace: the offset from the start,
//                  direction, its cosine and sine, curvature at arc length s
//   ground_point   start + offset, the one place a large coordinate enters
//   element_rate   the mean rate of change of curvature, (k1 - k0) / length
//   element_end    element_place at s = length
//   start_tangent  the cosine and sine of the start direction, which
//                  element_place takes first; given once, the same place
//   element_box    a box holding every point of the element
//   near_step      the place at s + d from the place at s by the curve's
//                  Taylor series; near_error the bounds of what it leaves out
//
// The offset is computed in small numbers: national-grid coordinates
// (1,251,466.93 / 2,683,026.06) lose nothing until ground_point adds them.
// A line is s (cos t0, sin t0); an arc the chord form (2/k) sin(k s / 2) along
// t0 + k s / 2; a clothoid the turning integral (alignment/integral.h) turned
// by t0, along the element from the knots of its own pieces, or where it
// starts or ends at zero curvature and turns by at most a right angle the
// unit clothoid's series (geometry/smooth.h) from that end. Direction
// t0 + s (k0 + c s / 2), curvature k0 + c s. A transition of another law
// (alignment/kinds.h) the same from its own knots, its direction and
// curvature in closed form.
//
// s is not clamped: outside [0, length] the same formulas continue a line, an
// arc or a clothoid; the other laws, defined on [0, length] alone, continue
// by the arcs of their end curvatures.
#pragma once

#include "alignment/integral.h"
#include "alignment/model.h"

#include <cstddef>
#include <vector>

namespace foot {

struct ElementPlace {
    double dy, dx;        // C(s) - start
    double direction;     // of the tangent, radians from +x
    double cos_t, sin_t;  // of direction
    double curvature;     // signed, left positive
};

ElementPlace element_place(const Element& element, double s);

struct StartTangent {
    double cos_t, sin_t;  // of element.direction
};

StartTangent start_tangent(const Element& element);
ElementPlace element_place(const Element& element, const StartTangent& tangent, double s);

// The same from a clothoid's knots, prepared once (alignment/integral.h):
// the same bits, the work at any s one piece of the turning integral.
TurningKnots element_knots(const Element& element);
ElementPlace element_place(const Element& element, const StartTangent& tangent, const TurningKnots& knots, double s);

// The same for s in (0, length] of a clothoid whose turning integral over
// [0, length] takes one piece, as then every [0, s] does
// (alignment/integral.h): the same bits, without counting the pieces.
ElementPlace element_place_in_one_piece(const Element& element, const StartTangent& tangent, double s);
GroundPoint ground_point(const Element& element, const ElementPlace& place);
double element_rate(const Element& element);

// The curvature at s in [0, length], by the element's law.
double element_curvature(const Element& element, double s);

// The curve near a place at s, by its Taylor series, for the last steps
// of a search: for a step d with s and s + d in [0, length],
//     C(s + d) ~ C + T d + k N d^2 / 2 + (c N - k^2 T) d^3 / 6
//                + ((b - k^3) N - 3 k c T) d^4 / 24
//                + ((t - 6 k^2 c) N + (k^4 - 4 k b - 3 c^2) T) d^5 / 120,
//     theta(s + d) ~ theta + k d + c d^2 / 2 + b d^3 / 6 + t d^4 / 24,
//     k(s + d) ~ k + c d + b d^2 / 2 + t d^3 / 6,
// c, b, t = k', k'', k''' at s by the law, the tangent turned from
// (cos, sin) at s by the series' turn e, cos e and sin e by their series
// to e^4 and e^5. What it leaves out, with K >= |k|, R >= |k'|, B >= |k''|,
// W >= |k'''| and V >= |k''''| over the element (max(|k0|, |k1|), and
// |k1 - k0| times f'(1/2) / L, D_2 / L^2, D_3 / L^3, D_4 / L^4: KindLaw),
// is at most
//     in the place      Q |d|^6 / 720,
//                       Q = V + 15 K R^2 + 10 K^2 B + K^5 + 10 K^3 R + 10 R B + 5 K W
//                       >= |C^(6)| = |(k'''' - 15 k k'^2 - 10 k^2 k'' + k^5) N
//                                     + (10 k^3 k' - 10 k' k'' - 5 k k''') T|,
//     in the direction  V |d|^5 / 120 + e^6 / 720 + e^7 / 5040,
//                       |e| <= |d| (K + R |d| / 2 + B d^2 / 6 + W |d|^3 / 24),
//     in the curvature  V d^4 / 24.
// A law that changes its formula at L/2 (Helmert's) has no series across
// it (at L/2 itself the series is the first half's, so none goes on into
// the second): there, and outside [0, length], the bounds are infinite. The bounds
// of the element (K to V, near_bounds) take a few products, the
// derivatives at s (near_place) the law's.
struct NearBounds {
    double k_top, rate_top;      // K, R
    double bend_top, twist_top;  // B, W
    double fourth_top;           // V
    double length;
    double half;                 // L / 2 where the law changes its formula there, else not a number
};

struct NearPlace {
    ElementPlace at;
    double s;
    double rate, bend, twist;  // k', k'', k''' at s
};

struct NearError {
    double place, direction, curvature;  // each rounded up by one part in a hundred
};

NearBounds near_bounds(const Element& element);
NearPlace near_place(const Element& element, const ElementPlace& at, double s);
ElementPlace near_step(const NearPlace& near, double d);
NearError near_error(const NearBounds& bounds, double s, double d);

// Where a transition's curvature changes sign inside it, or not a number.
double element_inflection(const Element& element);

// Bounds of |k'| over [a, b] within [0, length]: for a clothoid |rate| at
// both, for another law |k1 - k0| / L times the least and the largest f'
// there (each law's f' rises to u = 1/2 and falls beyond, alignment/kinds.h).
struct RateRange {
    double low, high;
};
RateRange element_rate_range(const Element& element, double a, double b);
ElementPlace element_end(const Element& element);

struct Box {
    double y_min, x_min, y_max, x_max;
};

// Every point of the element lies inside, with a margin for the rounding of
// the coordinates. A caller that wants every element within D of P queries
// the box of P widened by D.
Box element_box(const Element& element);

// Whether two boxes meet (edges included).
bool boxes_meet(const Box& a, const Box& b);

}  // namespace foot
