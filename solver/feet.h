// Every normal foot of a point on the arc from the start to the right angle.
//
// The feet of P are the zeros of the tangent distance g = (P - C) . T along
// the curve. Two facts carry the search.
//
// At most two zeros. As a function of the tangent angle theta, the normal
// lines' support function s = C . T obeys s'' + s = dR/dtheta, so
// g'' + g = -dR/dtheta = A (2 theta)^-3/2 > 0 on (0, pi/2]. By Sturm's
// comparison with sin(theta - theta1), every zero within pi after a first
// zero theta1 is crossed upwards; two upward crossings need a downward one
// between them. So: at most two zeros; a piece with g < 0 at both ends holds
// none; a piece with a change of sign holds exactly one.
//
// A bound between two samples. In the arc length L (unit of A, curvature
// k = L), g' = -1 + k n and g'' = n - k^2 g, where n = (P - C) . N is the
// distance across, which changes at the rate -k g. With G = |P - C(a)| +
// (b - a) >= |g| on a piece [a, b], g'' <= (n(a) + n(b)) / 2 + k(b) G (b - a) / 2
// + k(b)^2 G =: M, and g'' >= min(n(a), n(b)) - k(b) G (b - a) - k(b)^2 G =: L.
// A piece with g > 0 at both ends holds no zero when M <= 0 (g is concave
// there), or when the chord lowered by M (b - a)^2 / 8, or the tangent at an
// end lowered by max(-L, 0) s^2 / 2, stays above the rounding of g. Pieces that can't be settled are halved, down to 1e-10 A, where a g that
// touches zero counts as one foot, and each change of sign is narrowed by
// Newton kept in its bracket by halving (geometry/bracket.h, with this bound).
// Nothing is left to sampling.
//
#pragma once

#include "geometry/smooth.h"

namespace foot {

// Lr: the largest arc length whose tangent angle, computed as the tool's
// clothoid computes it, doesn't exceed pi/2.
double right_angle_length(double a);

// A foot lies in [lo, hi] (arc lengths in the unit of A; lo == hi where g is
// exactly zero or touches zero).
struct FootRoot {
    double lo, hi;
};

// At most two, by the argument above; one spare place guards the proof.
inline constexpr int max_feet = 3;

struct FeetSearch {
    int count;
    FootRoot roots[max_feet];
    int evaluations;    // of the smooth clothoid
    int deferred = -1;  // the root whose bracket is still to be shown, or -1
};

// How a search settles the piece that holds the known foot, once g is seen
// to change sign across it: by two evaluations beside the foot (evaluated),
// or by leaving that to the polish (deferred), which then has to show that
// the piece's one zero lies in the bracket 1e-6 A either side of the foot,
// with g beyond rounding at both ends; a polish that can't show it searches
// again, evaluated. Both give the same roots where the polish shows it.
enum class HintCheck { evaluated, deferred };

// P = (x, y) in the clothoid's own frame (bending towards +y), unit of A;
// the arc [0, lr] of the clothoid of parameter a > 0. reached: a foot known
// already (the solver's), or NaN; a piece that holds it is settled by two
// evaluations beside it instead of a search.
FeetSearch search_feet(double a, double lr, double x, double y, double reached);

// What every search on one arc shares: its end's smooth point, computed once.
struct FeetArc {
    double a, lr;
    SmoothPoint end;  // smooth_clothoid at the end, as the search evaluates it
};
FeetArc feet_arc(double a, double lr);
// search_feet(arc.a, arc.lr, ...), to the bit.
FeetSearch search_feet(const FeetArc& arc, double x, double y, double reached,
                       HintCheck check = HintCheck::evaluated);

// The rounding of g that the search allows for, in the unit of x and y.
double feet_rounding(double a, double x, double y);

// The foot of root on the tool's own clothoid: its arc length, by the
// solver's own correction from the middle of the root, kept when it stays
// within 1e-6 A of the root.
double polish_foot(double a, double x, double y, const FootRoot& root);

}  // namespace foot
