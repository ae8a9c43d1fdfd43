// The two-argument run's verdict from an exact foot, where a bound proves
// what its iteration (solver/solver.cpp) would do, without running it.
//
//   first_estimate_past(a, x)    the first pass's right-angle test, on l0 = x
//                                alone: t = l / 2 / (a a / l), no series
//   first_pass(a, x, y)          the first pass as solve() makes it, its bits
//   settles(reach, a, lr, x, y, l, foot)
//                                proven: the iteration from the estimate l
//                                ends with an answer within `within` of the
//                                foot's s; else nothing is known
//
// Unit of A, the clothoid's own frame (bending towards +y); P = (x, y) as
// solve() takes it. The exact curve C(l) has the tangent T at the angle
// tau = l^2 / (2 a^2), the normal N, curvature k = l / a^2 = 1 / R; along it
// g = (P - C) . T and n = (P - C) . N have g' = -(1 - k n), n' = -k g.
//
// The exact map. A pass takes l to F(l) = l + R atan(u / v), u = g, v = R - n:
// the arc on the osculating circle to the radial line through P. With
// u' = -v / R, v' = R' + u / R and R' = -R / l,
//     F'(l) = (R / l) (R u / (u^2 + v^2) - atan(u / v)),
// and with w = u / v, as |atan w - w| <= |w|^3 / 3 and |w / (1 + w^2) - w| <= |w|^3,
//     |F'| <= (R / l) |w| (4/3 w^2 + |n| / v)                              (1)
// (F' = 0 at a foot: near it the step is Newton's).
//
// Around a foot s of the engine (offset n_s, |g(s)| <= gs: its residual, its
// rounding and the engine's error against the true clothoid, two units of
// eps (|P| + A) as tests/stations_test.cpp holds it, taken as 16), on
// J = [s - rho, s + rho] with 0 < s - rho, s + rho <= lr and K = (s + rho) / a^2:
// |g| <= gs + G rho and |n - n_s| <= K (gs rho + G rho^2 / 2) = nb for any
// G >= sup |g'|, and sup |g'| <= 1 + K sup |n|, so
//     G = (1 + K (|n_s| + gs) + K^2 gs rho) / (1 - K^2 rho^2 / 2)         (2)
// bounds it (K rho <= 1 asked). v >= v_min = R_min - n_s - gs - nb > 0 is
// asked (P on the curve's side of every centre of curvature of J), and (1)
// with |w| <= (gs + G rho) / v_min gives Q >= sup_J |F'|; Q <= 0.9 asked.
//
// The computed map. A pass evaluates the frozen series at the computed t
// (within 4 eps of tau; sine and cosine within an ulp), then the point
// across (wl_henkan), the quotient, its arc tangent and the step. The
// series' terms z_k = t^(k+1) / ((2k+3) (k+1)!) go alternately to X/L and
// Y/L, two alternating series whose terms fall (|z_(k+1) / z_k| < t / 2 <
// 0.8 up to a right angle); the series stops after the first term z_m of
// at most 1e-8, so each sum is off by less than the first term left out,
// |z_(m+1)| = |z_m| (2m+3) t / ((2m+5) (m+2)) < 1e-8 t / (m+2). Past the
// reach t_j (below) the series takes more than j terms, so on J, where t
// lies past every t_j with j < m_low, |C~ - C| < trunc_J =
// sqrt(2) 1e-8 t_max / (m_low + 2) L; every rounding of a pass is within
// dr = rounding_share eps (L + |x| + |y|) of u and of v. With
// dg = trunc_J + dr, by the mean value theorem on R atan(u / v)
// (|d/du| <= R / v, |d/dv| <= R |u| / v^2) and 8 eps of the step and of l,
// |F~ - F| <= E_c on J; and |F(s) - s| <= R gs / v_min. So with
// E = E_c + R_max gs / v_min and d_n = |l_n - s|,
//     d_(n+1) <= Q d_n + E:                                                (3)
// J holds every estimate when 2 D0 <= rho, D0 = E / (1 - Q); each has
// t <= pi / 2 (t grows with l as computed, and lr is where it passes pi / 2),
// so no estimate is refused past the right angle; d falls strictly while
// d > D0, and is at most 2 D0 after at most 330 passes (Q <= 0.9, and
// rho / D0 <= 2^50 as E >= 8 eps l).
//
// The end. The iteration stops on |u~| <= 1e-9, or on an estimate equal to
// one of the last eight, refused (no_rest) when |u~| > 1e-6 there.
//  - On I = [s - 2 D0, s + 2 D0], which the estimates reach and keep, the t's
//    lie between two of the series' reaches t_k (where z_k = 1e-8, widened
//    by 1e-12 of t, far beyond the rounding of t and of the terms): the
//    series takes the same m terms all over I. Without rounding it is then
//    C_m = C + Delta, smooth, |Delta| <= trunc = sqrt(2) |z_(m+1)| L and,
//    as L z_k grows like l^(2k+3), |Delta'| <= sqrt(2) sum_(k>m) (2k+3) |z_k|.
//    The map F_m of C_m has, by the same steps as (1),
//        F_m' = [(1) with u_m, v_m] - R (delta1 v + delta2 u) / (u^2 + v^2),
//    delta1, delta2 the components of Delta', the second within
//    sqrt(2) R |Delta'| / v: q_m >= sup_I |F_m'|, q_m <= 1/2 asked. F_m maps
//    I into I (it is within E of F), so it has one fixed point l_m there,
//    where u_m = 0; the computed map is within N of F_m (E_c with dr for dg),
//    so d' = |l - l_m| falls strictly while d' > N / (1 - q_m) and keeps
//    within b = 2 N / (1 - q_m) once there, after at most 60 more passes;
//    there |u~| <= (G + |Delta'|) b + dr <= 1e-9 is asked: the loop stops
//    there at the latest.
//  - No estimate repeats with |u~| > 1e-6: before I, d falls strictly and
//    no earlier estimate can come back (I keeps every later one); in I,
//    d' falls strictly outside b, and inside b |u~| <= 1e-9.
//  - Wherever on J it stops on |u~| <= 1e-9, |g| <= 1e-9 + dg + gs and
//    |g'| >= v_min / R_max, so d <= d_stop = (1e-9 + dg + gs) R_max / v_min
//    and the final estimate, one more step, within Q d_stop + E.
// So the verdict is an answer, after fewer than 400 passes, its final
// estimate within max(D0, Q d_stop + E) of s.
//
// Past the right angle. Where the curve has no foot on [0, lr], g > 0 on it
// (g(0) = x > 0), so n' = -k g < 0: n falls, and from an estimate l on,
// v = R - n >= v_lo = R(lr) - n(l). With v_lo > 0, g' = -v / R < 0: g falls
// too, g >= g(lr) > 0, and each exact step R atan(g / v) is at least
// R(lr) atan(g(lr) / v_hi), v_hi = R(l) - n(lr). A computed step is within
// E of it (as above, on [l, lr], |u| <= g(l)); while that leaves it above
// 0, the estimates grow, none repeats, |u~| >= g(lr) - dg > 1e-9 never
// stops the loop, and after at most (lr - l) / (step - E) passes one lies
// past lr, where its t passes pi / 2: the verdict is past-right-angle.
#pragma once

#include "solver/solver.h"

namespace foot {

// The frozen series' term count changes where z_k(t) = 1e-8: t_k for the
// terms a curve up to a right angle takes (z_13 is below 1e-8 up to t = 2).
inline constexpr int reach_terms = 15;
struct SeriesReach {
    double t[reach_terms];     // t_k: z_k(t) <= 1e-8 exactly where t <= t_k
    double coeff[reach_terms];  // 1 / ((2k+3) (k+1)!), an upper bound
};
SeriesReach series_reach();

// Whether solve()'s first estimate x > 0 lies past the right angle.
bool first_estimate_past(double a, double x);

// solve()'s first pass from l0 = x: the tangent distance it finds at x and
// the next estimate.
struct FirstPass {
    double hx;
    double l;
};
FirstPass first_pass(double a, double x, double y);

// From the first estimate l = x > 0 (t <= pi / 2 there: no earlier estimate
// to repeat), on a curve without a foot on [0, lr] (g > 0 all over it),
// whether the iteration provably passes the right angle: g and n at l and
// at lr, each within `rounding` of the true values.
struct Ends {
    double g_l, n_l;
    double g_end, n_end;
    double rounding;
};
bool passes_right_angle(const SeriesReach& reach, double a, double lr, double x, double y, double l, const Ends& ends);

// A foot of the exact curve: its arc length, offset (+ towards +y) and a
// bound on its true tangent distance.
struct ExactFoot {
    double s, n, gs;
};

struct Settling {
    bool proven = false;
    double within = 0;  // |final estimate - s|
    double rho = 0;     // J's half width: the estimates after l keep within it
};

// From the estimate l that a pass is about to take: the first estimate x;
// or the one after it, where x lies farther than rho from s, so that no
// later estimate can repeat x.
Settling settles(const SeriesReach& reach, double a, double lr, double x, double y, double l, const ExactFoot& foot);

}  // namespace foot
