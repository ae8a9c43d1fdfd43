// The turning integral of a clothoid piece, to full double precision.
//
//   turning_integral  (k0, c, s) -> Turned {x, y}
//                     x + i y = integral over [0, s] of exp(i phi(u)) du,
//                     phi(u) = k0 u + c u^2 / 2
//
// x runs along the piece's start tangent and y across it, to the left: the
// offset of the point at arc length s of a curve whose curvature starts at
// k0 and changes at the rate c (a line, an arc, any clothoid piece, near its
// inflection or far from it), with no unit clothoid in between.
//
// The rule. [0, s] is cut into m equal pieces of length h, with
// h |k|max <= 1/2 (k = k0 + c u, largest at an end) and |c| h^2 <= 1/5; each
// piece takes the 10-point Gauss-Legendre rule.
//
// The bound. On a piece with midpoint u_m, F(z) = exp(i phi(u_m + h z / 2))
// is entire. On the Bernstein ellipse E_rho, |Re z| <= a = (rho + 1/rho) / 2
// and |Im z| <= b = (rho - 1/rho) / 2; with w = h z / 2,
// Im phi(u_m + w) = Im w (k(u_m) + c Re w), so
// |F| <= M = exp(b (h |k(u_m)| / 2 + a |c| h^2 / 4)).
// Trefethen's bound for Gauss quadrature with n + 1 nodes on [-1, 1],
// |I - I_n| <= (64/15) M rho^(-2n) / (rho^2 - 1) (SIAM Review 50, 2008,
// Theorem 4.5), at rho = 10 and n = 9, with the two limits above
// (M <= exp(4.95 (0.25 + 5.05 * 0.05)) < 12.1), gives an error below
// 5.3e-19 on [-1, 1], so below 2.7e-19 h on each piece and 2.7e-19 s in all:
// the rule's own error is a thousandth of the rounding of one double. What
// remains is rounding: phi at each node to a few units of its last place,
// and a sum of 10 m terms, each within a few units of h / 2 in its last place.
#pragma once

#include "alignment/kinds.h"

#include <vector>

namespace foot {

struct Turned {
    double x, y;
};

Turned turning_integral(double k0, double c, double s);

// The number of pieces the rule takes for [0, s]; 0 when s, k0 or c is not
// finite or s is not positive. It never falls as s grows: the curvature at s
// lies between k0 and the curvature at any larger s (c s and k0 + c s round
// monotonically), and so do the two counts. When [0, L] takes one piece,
// every [0, s] with 0 < s <= L takes one too.
long turning_pieces(double k0, double c, double s);

// turning_integral by a count of pieces the caller knows to be
// turning_pieces(k0, c, s), at least 1: the same bits, without the count.
Turned turning_integral(double k0, double c, double s, long pieces);

// Along one clothoid of length L, the integral over [0, s] from its knots.
// The rule over [0, L] takes m = turning_pieces(k0, c, L) pieces of length
// h = L / m; knot j is the sum of the first j of them, the integral over
// [0, j h]. For s in (0, L), with j h <= s the last knot before s (j < m),
//     I(s) = I(j h) + exp(i phi(j h)) * turning_integral(k(j h), c, s - j h),
// as phi(j h + v) = phi(j h) + k(j h) v + c v^2 / 2; the piece from the knot
// takes one or two pieces of the rule (its length is h to a rounding, its
// curvature within the element's), so its error bound is the rule's. The
// rotation adds a few units in the last place of |I(s) - I(j h)| <= h. At
// s = L it is the rule's own sum over [0, L], the same bits as
// turning_integral; for s in the first piece (j = 0), turning_integral(k0,
// c, s) itself. Outside (0, L], and on a clothoid of more than 4096 pieces
// (which no file the reader takes holds), turning_integral.
//
// The work at any s is one piece of the rule once the knots are prepared:
// the same on the last metre of a long clothoid as on its first.
struct TurningKnots {
    double k0, c, length;
    double h;                  // length / pieces
    long pieces;               // turning_pieces(k0, c, length), 0 when no knots are kept
    std::vector<Turned> sums;  // sums[j], j = 0 .. pieces: the integral over [0, j h]
    const KindLaw* law = nullptr;  // a transition of another law (below): its own knots
    double k1 = 0;                 // its end curvature
};

TurningKnots turning_knots(double k0, double c, double length);
Turned turning_along(const TurningKnots& knots, double s);

// The same bits, summing the pieces before s on the way.
Turned turning_along(double k0, double c, double length, double s);

// A transition of any other law (alignment/kinds.h), from k0 to k1 over L:
// x + i y = integral over [0, s] of exp(i phi(u)) du with the closed form
// phi(u) = k0 u + (k1 - k0) L F(u / L), for s in [0, L].
//
// The rule. [0, L] is cut into m equal pieces of length h with
// h max |k| <= 1/2 (|k| largest at an end: the law is monotone) and
//     |k1 - k0| L B(a / (2m)) <= 6/5,   a = 5.05,
// B the law's bound (KindLaw::bend), m even where the law changes its
// formula at u = 1/2 (Helmert's), so that no piece straddles it. The knots
// stand 16 to a piece, h / 16 apart, each piece between two by the 5-point
// Gauss-Legendre rule, their sums carrying their rounding (two-sum) so that
// each is within a unit or two of its last place; a place at s adds the
// piece from the nearer knot, at most h / 32 long, by the 4-point rule (or
// takes it away, from the knot after s).
//
// The bound. On a piece of length t <= h / D with midpoint t0, take the
// Bernstein ellipse E_rho with rho = 10 D (semi-axes a' = (rho + 1/rho) / 2,
// b' = (rho - 1/rho) / 2): w = t z / 2 has |w| <= a' t / 2 and
// |Im w| <= b' t / 2, and
// phi(t0 + w) = phi(t0) + k(t0) w + sum over j >= 2 of phi^(j)(t0) w^j / j!,
// phi^(j) = (k1 - k0) L^(1 - j) f^(j - 1)(u), so
//     |Im phi(t0 + w)| <= b' t |k(t0)| / 2 + |k1 - k0| L B(a' t / (2 L))
//                      <= (b' / D) / 4 + 6/5 < 1.25 + 1.2 = 2.45,
// as h |k| <= 1/2, b' < 5 D, a' t / (2 L) <= (a' / D) h / (2 L) < 5.05 h / (2 L)
// and B rises. |F| <= M = e^2.45 < 12.1, and Trefethen's bound
// (64/15) M rho^(-2n) / (rho^2 - 1) on [-1, 1] is, for the knots' pieces
// (D = 16, rho = 160, 5 nodes, n = 4), below 4.7e-21, and for the piece from
// a knot (D = 32, rho = 320, 4 nodes, n = 3), below 4.7e-19: below 2.4e-19
// of a piece's length, and of L over all the knots' pieces, a thousandth of
// the rounding of a double, as the clothoid's rule. What remains is
// rounding: phi at a node to a few units of its last place (F in closed
// form), the knot's sum and one piece.
long law_pieces(const KindLaw& law, double k0, double k1, double length);
TurningKnots law_knots(const KindLaw& law, double k0, double k1, double length);
// The same bits as turning_along(law_knots(...), s), summing the pieces
// before s on the way.
Turned turning_along(const KindLaw& law, double k0, double k1, double length, double s);

}  // namespace foot
