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

// The place at s + d from the place at s, by the curve's Taylor series:
//     C(s + d) = C + T d + k N d^2 / 2 + (c N - k^2 T) d^3 / 6,
//     theta(s + d) = theta + k d + c d^2 / 2,
// c = k'(s), the tangent turned from (cos, sin) at s by the small angle
// e = k d + c d^2 / 2 (cos e = 1 - e^2 / 2 + e^4 / 24, sin e = e - e^3 / 6)
// and the curvature by the law at s + d. Where step_is_short holds,
// |d k| <= 2^-26, d^2 |c| <= 2^-26 and |d|^3 |c'|max <= 2^-56, with
// |c'| <= |k1 - k0| max |f''| / L^2 (KindLaw::curve_peak), the terms left
// out are of the fourth order: in the place
// d^4 |(c' - k^3) N - 3 k c T| / 24 < 2^-54 |d| (3 |d k| d^2 |c| / 24 the
// largest), in the direction |c'| d^3 / 6 < 2^-58: far below the rounding
// of either.
bool step_is_short(const Element& element, const ElementPlace& at, double s, double d);
ElementPlace element_step(const Element& element, const ElementPlace& at, double s, double d);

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
