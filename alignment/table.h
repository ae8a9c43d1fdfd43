// A transition's places from Taylor pieces, prepared once per run: a place
// at any s in [0, L] by six short polynomials, without a sine, a cosine or
// a sum of nodes.
//
//   make_place_table  (element) -> PlaceTable, empty when the element is not
//                     a transition or would need more than table_pieces_limit
//   table_place       (table, s) -> ElementPlace, s in [0, L]
//
// The pieces. [0, L] is cut into m equal pieces of length h (m even where
// the law changes its formula at u = 1/2, so that no piece straddles it);
// about each piece's middle s_c, with v = s - s_c and |v| <= rho = h / 2,
//     theta(s_c + v) = theta_c + psi(v),  psi(v) = sum over j >= 1 of p_j v^j,
//     p_j = k^(j - 1)(s_c) / j!   (k^(r) = (k1 - k0) f^(r)(u) / L^r),
//     T(s_c + v) = e^(i theta_c) E(v),     E = e^(i psi) = sum of e_n v^n,
//     C(s_c + v) = C(s_c) + e^(i theta_c) sum of e_n v^(n + 1) / (n + 1),
// with e_0 = 1 and (n + 1) e_(n + 1) = i sum over r = 0 .. n of (r + 1)
// p_(r + 1) e_(n - r) (from E' = i psi' E), computed in long double and
// kept to degree table_degree. The direction takes theta_c + psi, the
// curvature psi' = k.
//
// The bound. psi is entire (each law's f is a polynomial or a cosine). On
// |v| <= R, |psi(v)| <= S = |k(s_c)| R + |k1 - k0| L B(R / L), B the law's
// bound of its turning's series beyond the first term (alignment/kinds.h),
// so |E| <= e^S and, by Cauchy's estimate, |e_n| <= e^S R^-n and |p_j| <=
// S R^-j. With q = rho / R the tail beyond degree N is at most
//     tangent     e^S q^(N + 1) / (1 - q),
//     offset      rho e^S q^(N + 1) / (1 - q),
//     direction   S q^(N + 1) / (1 - q),
//     curvature   (S / R) sum over n > N of (n + 1) q^n;
// the piece count is the least (from the rule's, alignment/integral.h,
// doubling) for which, at the best of R = 4, 8, 16 or 32 rho, each piece's
// tangent tail is below table_tail (an eighth of a unit in the last place
// of 1) and its others below that of their scale. What remains is rounding:
// the middle's place (element_place, a few units in the last place), the
// coefficients' rounding to doubles (a unit of each term), and Horner's
// rule in double: within 2N units of the largest partial sum, at most
// 1.5 rho, but for the last step, which adds the middle's offset (a unit of
// the length). table_rounding gives it in units of the last place of 1;
// the feet's rounding of g takes the larger of it and the full
// evaluation's (alignment/element_feet.cpp), as the search's pieces inside
// take the table and their ends the full evaluation.
#pragma once

#include "alignment/element.h"
#include "alignment/model.h"

#include <vector>

namespace foot {

// Degree 15: at the bound's ratio q = 1/16 each term gains four bits, so
// sixteen reach an eighth of a unit in the last place of 1 wherever e^S is
// below about 480 (S below 6); a road's transition takes one to four pieces.
inline constexpr int table_degree = 15;
inline constexpr int table_terms = table_degree + 1;

// One piece's coefficients, by power of v: the offset from the element's
// start (dx, dy, on the ground), the tangent (cos, sin), the direction and
// the curvature.
struct TableTerm {
    double dx, dy, cos_t, sin_t, direction, curvature;
};

struct PlaceTable {
    double length = 0;
    double h = 0;     // length / pieces
    long pieces = 0;  // 0: no table
    std::vector<TableTerm> terms;  // pieces * table_terms, piece by piece
};

// Pieces beyond which an element keeps its full evaluation: no file the
// reader takes comes near (a full turn of the tightest radius takes a few
// hundred).
inline constexpr long table_pieces_limit = 1L << 14;

PlaceTable make_place_table(const Element& element);
// Horner's rounding (the header), in units of the last place of 1: a unit
// of the length and 2N units of 1.5 rho.
double table_rounding(const PlaceTable& table);
ElementPlace table_place(const PlaceTable& table, double s);

}  // namespace foot
