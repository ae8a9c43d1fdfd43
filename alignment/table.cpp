#include "alignment/table.h"

#include "alignment/integral.h"
#include "alignment/kinds.h"

#include <cmath>

namespace foot {

namespace {

// Every tail below an eighth of a unit in the last place of its scale: 1
// for the tangent, rho for the offset, a radian for the direction, the
// largest |k| for the curvature.
constexpr double table_tail = 0x1p-55;
// The radii R = lambda rho the bound tries, the best taken.
constexpr double radius_ratios[] = {4, 8, 16, 32};
// e^S past this overflows; no piece with S that large can hold anyway.
constexpr double largest_exponent = 700;

// Whether the piece of half-length rho about a middle of curvature kc holds
// every tail of the header below table_tail.
bool piece_holds(const KindLaw& law, const Element& e, double kc, double rho, double k_scale)
{
    const double change = std::fabs(e.k1 - e.k0), length = e.length;
    for (const double lambda : radius_ratios) {
        const double r = lambda * rho;
        const double s = std::fabs(kc) * r + change * length * law.bend(r / length);
        if (!(s < largest_exponent))
            continue;
        const double q = 1 / lambda;
        const double q_n = std::pow(q, table_degree);
        const double tangent = std::exp(s) * q_n * q / (1 - q);
        const double offset = std::exp(s) * q_n / ((table_degree + 1) * (1 - q));  // over rho
        const double direction = s * q_n * q / (1 - q);
        // (S / R) sum over n > N of (n + 1) q^n, summed until it stops growing.
        double curvature = 0, term = q_n;
        for (int n = table_degree + 1; n < table_degree + 200; ++n) {
            term *= q;
            curvature += (n + 1) * term;
        }
        curvature *= s / r;
        if (tangent <= table_tail && offset <= table_tail && direction <= table_tail
            && curvature <= table_tail * k_scale)
            return true;
    }
    return false;
}

long table_pieces(const Element& e, const KindLaw& law)
{
    const double c = (e.k1 - e.k0) / e.length;
    long m = law.linear ? turning_pieces(e.k0, c, e.length) : law_pieces(law, e.k0, e.k1, e.length);
    if (m < 1)
        m = 1;
    if (law.cut_at_half && m % 2 != 0)
        ++m;
    const double k_scale = std::fmax(std::fabs(e.k0), std::fabs(e.k1));
    for (; m <= table_pieces_limit; m *= 2) {
        const double h = e.length / static_cast<double>(m);
        bool holds = true;
        for (long j = 0; j < m && holds; ++j) {
            const double middle = (static_cast<double>(j) + 0.5) * h;
            holds = piece_holds(law, e, law_curvature(law, e.k0, e.k1, middle / e.length), 0.5 * h, k_scale);
        }
        if (holds)
            return m;
    }
    return 0;
}

// The piece about middle: p_j, e_n, rotated onto the ground, as the header
// has them.
void fill_piece(const Element& e, const KindLaw& law, const ElementPlace& mid, double middle, TableTerm* out)
{
    constexpr int n_max = table_degree;
    // p_1 .. p_(N + 1): k^(j - 1)(s_c) / j!.
    double f[n_max + 1];
    law.derivatives(middle / e.length, n_max, f);
    long double p[n_max + 2];
    p[0] = 0;
    p[1] = mid.curvature;
    long double scale = 1;  // 1 / (L^(j - 1) j!)
    for (int j = 2; j <= n_max + 1; ++j) {
        scale = scale / static_cast<long double>(e.length) / j;
        p[j] = static_cast<long double>(e.k1 - e.k0) * f[j - 2] * scale;
    }
    // E = e^(i psi): (n + 1) e_(n + 1) = i sum (r + 1) p_(r + 1) e_(n - r).
    long double re[n_max + 1], im[n_max + 1];
    re[0] = 1;
    im[0] = 0;
    for (int n = 0; n < n_max; ++n) {
        long double sr = 0, si = 0;
        for (int r = 0; r <= n; ++r) {
            const long double w = (r + 1) * p[r + 1];
            sr += w * re[n - r];
            si += w * im[n - r];
        }
        re[n + 1] = -si / (n + 1);
        im[n + 1] = sr / (n + 1);
    }
    const long double c = mid.cos_t, s = mid.sin_t;
    for (int n = 0; n <= n_max; ++n) {
        const long double ax = c * re[n] - s * im[n], ay = s * re[n] + c * im[n];
        TableTerm& t = out[n];
        t.cos_t = static_cast<double>(ax);
        t.sin_t = static_cast<double>(ay);
        if (n < n_max) {
            out[n + 1].dx = static_cast<double>(ax / (n + 1));
            out[n + 1].dy = static_cast<double>(ay / (n + 1));
        }
        t.direction = n == 0 ? mid.direction : static_cast<double>(p[n]);
        t.curvature = n == 0 ? mid.curvature : static_cast<double>((n + 1) * p[n + 1]);
    }
    out[0].dx = mid.dx;
    out[0].dy = mid.dy;
}

}  // namespace

PlaceTable make_place_table(const Element& e)
{
    const KindDescription& d = describe(e.kind);
    if (d.role != KindRole::transition || !(e.length > 0) || !std::isfinite(e.length) || e.k0 == e.k1
        || !std::isfinite(e.k0) || !std::isfinite(e.k1))
        return PlaceTable{};
    const long m = table_pieces(e, *d.law);
    if (m == 0)
        return PlaceTable{};
    PlaceTable table{e.length, e.length / static_cast<double>(m), m, {}};
    table.terms.resize(static_cast<std::size_t>(m) * table_terms);
    const StartTangent tangent = start_tangent(e);
    const TurningKnots knots = element_knots(e);
    for (long j = 0; j < m; ++j) {
        const double middle = (static_cast<double>(j) + 0.5) * table.h;
        const ElementPlace mid = element_place(e, tangent, knots, middle);
        fill_piece(e, *d.law, mid, middle, &table.terms[static_cast<std::size_t>(j) * table_terms]);
    }
    return table;
}

double table_rounding(const PlaceTable& table)
{
    return table.length + 2 * table_degree * 1.5 * (0.5 * table.h);
}

ElementPlace table_place(const PlaceTable& table, double s)
{
    long j = static_cast<long>(s / table.h);
    if (j >= table.pieces)
        j = table.pieces - 1;
    if (j < 0)
        j = 0;
    const double v = s - (static_cast<double>(j) + 0.5) * table.h;
    const TableTerm* c = &table.terms[static_cast<std::size_t>(j) * table_terms];
    TableTerm r = c[table_degree];
    for (int n = table_degree - 1; n >= 0; --n) {
        r.dx = r.dx * v + c[n].dx;
        r.dy = r.dy * v + c[n].dy;
        r.cos_t = r.cos_t * v + c[n].cos_t;
        r.sin_t = r.sin_t * v + c[n].sin_t;
        r.direction = r.direction * v + c[n].direction;
        r.curvature = r.curvature * v + c[n].curvature;
    }
    return ElementPlace{r.dy, r.dx, r.direction, r.cos_t, r.sin_t, r.curvature};
}

}  // namespace foot
