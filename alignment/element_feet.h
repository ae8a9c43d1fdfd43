// Every normal foot of a point on one element, within a reach D.
//
//   element_feet  (element, P, D) -> the feet, ascending in s; each with its
//                 arc length s, the place there, the offset n = (P - C) . N
//                 (N the tangent turned +90 degrees: positive on the left)
//                 and the tangent distance g = (P - C) . T left at s
//
// A foot is an s in [0, length] with g(s) = 0 and |n| <= D. Along any
// element g' = -1 + k n, n' = -k g, g'' = c n - k^2 g (c = k'). An element of
// zero length has none.
//
// Line. g = g(0) - s: one foot at most, s = (P - C(0)) . T.
//
// Arc. The normals are the lines through the centre O: the feet are the two
// ends of the diameter through P, k s = alpha (mod pi), alpha the angle at O
// from the start to P, in the arc's sense, from P in the start's tangent
// frame (so that a foot beside the start keeps its digits however large R
// is). P within 1e-9 R of O is the centre case: every point is at distance
// R, one foot at s = 0 stands for them all.
//
// Transition (a clothoid, or any law of alignment/kinds.h). At most two feet
// in a piece that turns by less than pi. Where
// k != 0 the tangent angle theta is a parameter, and d g / d theta = n - R,
// d2 g / d theta2 = -g - dR / dtheta with R = 1/k, so
//     g'' + g = h,   h = -dR/dtheta = c / k^3,
// of one sign on a piece where k keeps its sign (the element is cut at its
// inflection): c = (k1 - k0) f'(u) / L keeps the sign of k1 - k0, as every
// law's f' >= 0 (zero only at u = 0 or 1), so h >= 0 where |k| grows and
// h <= 0 where it falls. Take h > 0 (for
// h < 0 the same holds of -g). With a zero theta1 of g and
// w = sin(theta - theta1), the Wronskian W = g' w - g w' has W' = h w > 0 on
// (theta1, theta1 + pi) and W(theta1) = 0 (at an inflection end too, where
// g' = n - R grows like R but, where k vanishes to order p, R sin(theta -
// theta1) -> (s - s1) / (p + 1) -> 0), so
// at every later zero within pi, W = g' w > 0: g' > 0, a crossing upwards.
// By theta -> -theta every earlier zero within pi is a crossing downwards.
// A middle one of three zeros would be both, so a piece turning less than pi
// holds at most two, and then g runs +, -, + (whichever way s runs).
// Hence with G = sign(h) g on a piece:
//   G changes sign between the ends:  exactly one foot (the odd count of <= 2);
//   G < 0 at both ends:               none;
//   G > 0 at both ends:               none or two, settled by a bound:
// G'' = |c| m - k^2 G with m = sign(k) n the distance towards the centre of
// curvature, |m'| = |k g| <= K Gb, K = max |k| on the piece [a, b] (at an
// end: the law is monotone) and Gb = |P - C(a)| + (b - a) >= |G|. With |c|
// between its least and largest on the piece (element_rate_range; the
// clothoid's constant) and m_top = (m(a) + m(b)) / 2 + K Gb (b - a) / 2 >= m,
//     G'' <= M = |c|max m_top + K^2 Gb  where m_top >= 0,
//     G'' <= M = |c|min m_top + K^2 Gb  where m_top < 0.
// G > 0 throughout when M <= 0 and both ends are above the rounding of g
// (concave), or when the chord lowered by M (b - a)^2 / 8, or the tangent at
// an end lowered by M (b - a)^2 / 2, stays above it. A piece that can't be
// settled is halved (its halves turn less than pi too), down to 1e-10 of the
// element's length, where a G that comes within the rounding of zero is one
// double foot. The element is first cut at its inflection and into pieces
// that turn by at most pi/2, their ends prepared once for every point (at
// most 10 pieces within the reader's bounds, alignment/bounds.h), and every
// place inside is one piece of the turning integral from the element's knots
// (alignment/integral.h): a point's work is that of the pieces near it,
// wherever it lies along the element. Nothing is left to sampling, and no
// count of pieces drops a foot: where a guard must stop the search (20,000
// evaluations of one point on one element, reached only where g stays within
// its rounding along a stretch), the search says it is incomplete.
//
// A piece every point of which is farther than D from P is skipped: a point
// at arc length s is within s - a of C(a) and b - s of C(b), so no point is
// nearer than (|P - C(a)| + |P - C(b)| - (b - a)) / 2. Any element is first
// skipped whole when that bound on [0, length] exceeds D by more than the
// rounding of g and 1e-9 of the two distances (an arc's centre case, whose
// every point is |R| <= D away within 1e-9 R, is never skipped).
//
// Before any search, an element that turns one way (no inflection inside)
// by at most 1.5 < pi/2 is cleared from its ends A = C(0), B = C(length)
// alone. Its tangents T(s) run from T0 to T1 and any two are within pi/2, so
// (B - C(s)) . T(s) >= 0 and (C(s) - A) . T(s) >= 0, and (P - B) . T(s), on
// the arc of directions from T0 to T1, is least at an end. Hence
//     g(s) = (P - B) . T(s) + (B - C(s)) . T(s) >= min((P - B) . T0, (P - B) . T1),
//     g(s) = (P - A) . T(s) - (C(s) - A) . T(s) <= max((P - A) . T0, (P - A) . T1).
// The first above a margin, or the second below minus it, and g keeps its
// sign: no foot, and no evaluation rounds g to zero or to an end's foot. The
// margin: four times the rounding of g, 1024 units of |P - A| in the last
// place, and for an arc 2e-9 R beside 1024 units of R (the centre case is
// within 1e-9 R, where |g| <= |P - O| stays below it; the feet from the
// angle at O move by that much of R at most). The clearing and the test on
// the start's distance are what an alignment's foot boxes are drawn from
// (alignment/alignment_feet.h): a change to either changes them.
//
// Each foot in a bracket is found by Newton's method in s on the full
// evaluation, kept inside the bracket by the false position and halving
// (geometry/bracket.h, which also settles the pieces), to the last few
// units of s. After each full evaluation Newton's method runs on the
// curve's Taylor series at that place (alignment/element.h) to the series'
// root r; where the series' bounds of what it leaves out, with a bound of
// g'' and of the change of g' near r, prove the piece's one foot within a
// few units of the last place of r, r is the foot and its place the
// series' (on the road, nine feet in ten after one full evaluation). An
// end where |g| is within the rounding of g is a foot there (so that a
// point on the normal of a joint is never lost between two elements); feet
// within 1e-9 of the length of each other count once.
#pragma once

#include "alignment/element.h"
#include "alignment/model.h"

#include <vector>

namespace foot {

enum class FootKind {
    normal,  // g = 0
    centre,  // P at an arc's centre: one foot stands for every point
    joint    // P in the wedge of normals at a kink (alignment/alignment_feet.h)
};

struct ElementFoot {
    double s;            // arc length from the element's start
    ElementPlace place;  // at s
    double offset;       // n, left positive
    double residual;     // g at s
    FootKind kind;
};

std::vector<ElementFoot> element_feet(const Element& element, GroundPoint p, double reach);

// What the clearing from the ends reads of an element that turns one way,
// packed so that a sweep over the elements near a point reads little memory.
struct Clearing {
    double c0, s0;          // the start tangent
    double c1, s1;          // the end tangent
    double end_dy, end_dx;  // B - A
    double length;
    double rounding;        // the clothoid's share in foot_rounding, in units of DBL_EPSILON
    double radius;          // an arc's |R|, for the margin; else 0
};

// An end of one of the first pieces of a clothoid's search, and the sign
// sigma of h on the piece that ends there (the header's G = sigma g).
struct SearchEnd {
    double s;
    ElementPlace place;
    int sigma;
};

// What the search reads of one element for every point, computed once: its
// start tangent, the places at its two ends and its own share of the
// rounding of g. The search with it finds the same feet, the same bits.
struct PreparedElement {
    StartTangent tangent;
    ElementPlace start, end;  // element_place at 0 and at the length
    double middle_s;          // 0.5 * (0 + length): where a one-piece clothoid's search first looks
    ElementPlace middle;      // element_place there
    bool one_piece;           // a clothoid whose turning integral over [0, length] takes one piece
    double rounding;          // the clothoid's share in foot_rounding, in units of DBL_EPSILON
    bool one_way;             // turns one way, by at most clear_turn: cleared from its ends
    double radius;            // an arc's |R|, for the margin of the clearing; else 0
    TurningKnots knots;       // a clothoid's, for its places (alignment/integral.h)
    std::vector<SearchEnd> search_ends;  // a clothoid's first pieces of the search, in order
};

PreparedElement prepare_element(const Element& element);

// For an element prepared one_way: whether P, at (py, px) from its start, is
// cleared, so that add_element_feet finds no foot. The test add_element_feet
// makes first, the same bits.
Clearing clearing_of(const Element& element, const PreparedElement& prepared);
bool cleared(const Clearing& clearing, double py, double px);

// The margin cleared asks of g for P at away = |py| + |px|: growing with
// away, in floating point too (every operation rounds monotonically), so its
// value at an upper bound of away bounds it.
double clearing_margin(const Clearing& clearing, double away);

// element_feet appended to feet, from what is prepared; false when the
// search was stopped by a guard before it was complete (never within the
// reader's bounds but where g stays within its rounding along a stretch).
bool add_element_feet(const Element& element, const PreparedElement& prepared, GroundPoint p, double reach,
                      std::vector<ElementFoot>& feet);
// The same, where a foot is known roughly to lie near s = hint (within
// 1e-6 of the length, say): the narrowing of a transition's piece that holds
// it starts there, Newton's step or two instead of a search from the
// piece's middle. The same feet, to the last few units of s.
bool add_element_feet(const Element& element, const PreparedElement& prepared, GroundPoint p, double reach,
                      double hint, std::vector<ElementFoot>& feet);
// The same for P that the caller has shown the element's clearing not to
// clear (cleared false, or the element not one_way): the same feet, without
// the test made again.
bool add_uncleared_element_feet(const Element& element, const PreparedElement& prepared, GroundPoint p,
                                double reach, double hint, std::vector<ElementFoot>& feet);

// The rounding of g on the element for a point at local offset (py, px): the
// tolerance of the ends and of a double foot.
double foot_rounding(const Element& element, double py, double px);

}  // namespace foot
