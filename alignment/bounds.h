// The elements the feet search takes: what no design holds is refused.
//
//   element_bounds  element -> the reason it lies outside the bounds, or none
//
// Inside the bounds every foot of every point is found in bounded work
// (alignment/element_feet.h); outside them, one line says why, naming the
// bound:
//
//   bound          value          why
//   turn           2 pi           no road or railway element turns a full
//                                 circle, and an arc of a full circle (a
//                                 loop) is the most a design draws; the turn
//                                 is that of the tangent, its total over the
//                                 element (an inflection's two sides added)
//   radius         1e-3           no curve of a design is tighter than a
//                                 thousandth of the file's unit (a millimetre
//                                 in metres); smaller is a stand-in or a
//                                 mistake
//   extent         1e15           of the start's coordinates and of the
//                                 length: the spacing of doubles there is an
//                                 eighth of a unit, and squares of distances
//                                 stay far from overflow
//
// What follows from the turn T: a clothoid's search starts from at most 10
// pieces of a quarter turn or less (4 T / pi on each side of an inflection,
// rounded up), its turning integral over the whole element takes at most 31
// pieces (alignment/integral.h: h |k|max <= 1/2 and |c| h^2 <= 1/5, with
// L |k|max <= (1 + sqrt 2) T and L^2 |c| = L |k1 - k0| <= 4 T), and an arc
// has at most three feet. The counts depend on the turn alone, not on the
// length or the radius.
#pragma once

#include "alignment/model.h"

#include <optional>
#include <string>

namespace foot {

inline constexpr double max_turn = 2 * 3.14159265358979323846;
// A full circle computed from a radius and 2 pi, or written to a few digits,
// may exceed it by this share: still a full circle.
inline constexpr double turn_share = 1e-9;
inline constexpr double min_radius = 1e-3;
inline constexpr double max_extent = 1e15;

// The total turn of the tangent over the element, in radians: |k| L for an
// arc, the integral of |k| for a clothoid.
double element_turn(const Element& element);

std::optional<std::string> element_bounds(const Element& element);

}  // namespace foot
