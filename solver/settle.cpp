#include "solver/settle.h"

#include "geometry/clothoid_point.h"
#include "geometry/geometry.h"

#include <cmath>

namespace foot {

namespace {

constexpr double eps = 0x1p-53;
constexpr double sqrt2 = 1.4142135623730951;  // within an ulp; every use has room
// The series' terms stop at this size (geometry/clothoid.cpp).
constexpr double term_stop = 1e-8;
// Every rounding of a pass against u and v, in units of eps (L + |x| + |y|):
// t within 4 eps (r = a a / l, then l / 2 / r), so the series' point lies at
// an arc length within 2 eps L; the series' sums within 16 eps (terms below
// 1/4 falling, each within 4 k eps, and 13 additions to sums below 1); ul
// and a ul x within 6 eps more: some 40 eps L for the point; sine and cosine
// within 8 eps (t's share beside an ulp) times |P - C| <= |x| + |y| + L;
// wl_henkan's differences, products and sums within 3 eps (|x| + |y| + 2 L).
// Some 64 in all; four times that.
constexpr double rounding_share = 256;
// The share of the engine's foot (README: the true tangent distance at every
// foot within two units of eps (|P| + A)), with room.
constexpr double engine_share = 16;
// How far t's reaches are widened: the rounding of t (4 eps) and of a term
// (5 eps a term) are far inside.
constexpr double reach_band = 1e-12;
// The contraction asked of the exact map on J and of the series' map on I.
constexpr double q_global = 0.9;
constexpr double q_local = 0.5;
// J is at least this wide (times A): room for 2 D0.
constexpr double rho_floor = 2.5e-7;

// (1): the slope bound of the map, from R / l, |w| and |n| / v.
double slope(double r_over_l, double w, double n_over_v)
{
    return r_over_l * w * (4.0 / 3.0 * w * w + n_over_v);
}

}  // namespace

SeriesReach series_reach()
{
    SeriesReach reach{};
    double factorial = 1;
    for (int k = 0; k < reach_terms; ++k) {
        factorial *= k + 1;
        const double c = 1 / ((2.0 * k + 3) * factorial);
        reach.coeff[k] = c * (1 + 1e-12);
        reach.t[k] = std::pow(term_stop / c, 1.0 / (k + 1));
    }
    return reach;
}

bool first_estimate_past(double a, double x)
{
    return clothoid_angle(a, x) > pi / 2;
}

FirstPass first_pass(double a, double x, double y)
{
    // solve()'s first pass, the same operations in the same order.
    const ClothPoint point = clothoid_point(a, x, Cloth{});
    const Cloth& cloth = point.cloth;
    const Henkan henkan = wl_henkan(point.tangent, cloth.x, cloth.y, x, y);
    const double l = x + cloth.r * std::atan(henkan.x / (cloth.r - henkan.y));
    return FirstPass{henkan.x, l};
}

namespace {

// The series' error on X and Y from t_lo on, up to t_hi: at least m_low
// terms, the first left out below 1e-8 t / (m_low + 2), each of X/L and Y/L
// within it.
double truncation(const SeriesReach& reach, double t_lo, double t_hi)
{
    int m_low = 0;
    while (m_low + 1 < reach_terms && t_lo * (1 - reach_band) > reach.t[m_low] * (1 + reach_band))
        ++m_low;
    return sqrt2 * term_stop * t_hi * (1 + reach_band) / (m_low + 2) * (1 + 1e-12);
}

}  // namespace

bool passes_right_angle(const SeriesReach& reach, double a, double lr, double x, double y, double l, const Ends& ends)
{
    const double aa = a * a;
    if (!(l > 0 && l <= lr && std::isfinite(aa) && aa > 0))
        return false;
    const double r_end = aa / lr * (1 - 4 * eps), r_top = aa / l * (1 + 4 * eps);
    const double off = ends.rounding + engine_share * eps * (std::fabs(x) + std::fabs(y) + a + lr);
    const double v_lo = (r_end - (ends.n_l + off)) * (1 - 4 * eps);
    const double v_hi = (r_top - (ends.n_end - off)) * (1 + 4 * eps);
    const double g_lo = ends.g_end - off;
    const double u_top = ends.g_l + off;
    const double dr = rounding_share * eps * (lr + std::fabs(x) + std::fabs(y));
    const double dg = truncation(reach, l * l / (2 * aa), lr * lr / (2 * aa)) * lr + dr;
    const double dv = dg + 4 * eps * r_top;
    const double ve = v_lo - dv;
    if (!(v_lo > 0 && ve > 0 && g_lo - dg > stop_tolerance * (1 + 8 * eps)))
        return false;
    const double step = r_end * std::atan(g_lo / v_hi) * (1 - 16 * eps);
    const double big_step = r_top * (u_top + dg) / ve;
    const double e = (r_top * dg / ve * (1 + (u_top + dg) / ve) + 8 * eps * (lr + big_step)) * (1 + 16 * eps);
    const double gain = (step - e) * (1 - 4 * eps);
    return gain > 0 && (lr - l) / gain * (1 + 4 * eps) + 2 < pass_limit;
}

Settling settles(const SeriesReach& reach, double a, double lr, double x, double y, double l,
                 const ExactFoot& foot)
{
    const double s = foot.s, n = foot.n;
    const double gs = foot.gs + engine_share * eps * (std::fabs(x) + std::fabs(y) + a + s);
    const double aa = a * a;
    const double rho = std::fmax(std::fabs(l - s), rho_floor * a);
    const double lo = s - rho, hi = s + rho;
    if (!(lo > 0 && hi <= lr && std::isfinite(aa) && aa > 0))
        return {};

    // J: the curvature, radii and (2).
    const double k_max = hi / aa * (1 + 4 * eps);
    const double r_min = aa / hi * (1 - 4 * eps), r_max = aa / lo * (1 + 4 * eps);
    const double kr = k_max * rho;
    if (!(kr <= 1))
        return {};
    const double g_top = (1 + k_max * (std::fabs(n) + gs) + k_max * k_max * gs * rho) / (1 - kr * kr / 2) * (1 + 8 * eps);
    const double u_top = gs + g_top * rho;
    const double nb = k_max * (gs * rho + g_top * rho * rho / 2);
    const double n_top = std::fabs(n) + gs + nb;
    const double v_min = (r_min - (n + gs + nb)) * (1 - 4 * eps);
    const double r_over_l = r_max / lo * (1 + 2 * eps);
    const double dr = rounding_share * eps * (hi + std::fabs(x) + std::fabs(y));
    const double dg = truncation(reach, lo * lo / (2 * aa), hi * hi / (2 * aa)) * hi + dr;
    const double dv = dg + 4 * eps * r_max;
    const double ve = v_min - dv;
    if (!(v_min > 0 && ve > 0))
        return {};
    const double q = slope(r_over_l, u_top / v_min, n_top / v_min) * (1 + 16 * eps);
    if (!(q <= q_global))
        return {};

    // (3): the computed map within E of the exact one, and the band D0.
    const double step = r_max * (u_top + dg) / ve;
    const double e = (r_max * dg / ve * (1 + (u_top + dg) / ve) + 8 * eps * (hi + step) + r_max * gs / v_min)
        * (1 + 16 * eps);
    const double d0 = e / (1 - q) * (1 + 4 * eps);
    if (!(2 * d0 <= rho))
        return {};

    // I: one count of terms all over it.
    const double i_lo = s - 2 * d0, i_hi = s + 2 * d0;
    const double t_lo = i_lo * i_lo / (2 * aa) * (1 - reach_band);
    const double t_hi = i_hi * i_hi / (2 * aa) * (1 + reach_band);
    int m = 0;
    while (m + 1 < reach_terms && !(t_hi < reach.t[m] * (1 - reach_band)))
        ++m;
    if (m + 1 >= reach_terms)
        return {};
    for (int j = 0; j < m; ++j)
        if (!(t_lo > reach.t[j] * (1 + reach_band)))
            return {};
    // The first term left out, and the drift of the series' error.
    double z_next = reach.coeff[m + 1];
    for (int j = 0; j < m + 2; ++j)
        z_next *= t_hi;
    z_next *= 1 + 1e-12;
    const double ratio = t_hi / 2;
    if (!(ratio < 0.8))
        return {};
    const double trunc = sqrt2 * z_next * i_hi * (1 + 1e-12);
    const double drift = sqrt2 * z_next * ((2.0 * m + 5) / (1 - ratio) + 2 * ratio / ((1 - ratio) * (1 - ratio)))
        * (1 + 1e-12);

    // F_m contracts on I, and the estimates come to rest below the stop.
    const double u2 = gs + g_top * 2 * d0 + trunc;
    const double v2 = v_min - trunc;
    const double dv2 = dr + 4 * eps * r_max;
    const double ve2 = v2 - dv2;
    if (!(ve2 > 0))
        return {};
    const double q_m = (slope(r_over_l, u2 / v2, (n_top + trunc) / v2) + sqrt2 * r_max * drift / v2) * (1 + 16 * eps);
    if (!(q_m <= q_local))
        return {};
    const double step2 = r_max * (u2 + dv2) / ve2;
    const double noise = (r_max * dv2 / ve2 * (1 + (u2 + dv2) / ve2) + 8 * eps * (i_hi + step2)) * (1 + 16 * eps);
    if (!(((g_top + drift) * 2 * noise / (1 - q_m) + dr) * (1 + 8 * eps) <= stop_tolerance))
        return {};

    // Where it ends.
    const double d_stop = (stop_tolerance + dg + gs) * r_max / v_min;
    const double within = std::fmax(d0, q * std::fmin(d_stop, rho) + e) * (1 + 8 * eps);
    return Settling{true, within, rho};
}

}  // namespace foot
