#include "alignment/integral.h"

#include <cmath>
#include <cstddef>

namespace foot {

namespace {

// Nodes and weights of the 10-point Gauss-Legendre rule on [-1, 1], the
// positive half (the rule is symmetric), rounded to the nearest double from
// 40-digit values.
constexpr double node[5] = {0x1.30e507891e27ap-3, 0x1.bbcc009016adcp-2, 0x1.5bdb9228de198p-1,
                            0x1.bae995e9cb2f3p-1, 0x1.f2a3e062af2d8p-1};
constexpr double weight[5] = {0x1.2e9de7014d6efp-2, 0x1.13baa7a559bfep-2, 0x1.c0b059d00bc31p-3,
                              0x1.32138c878efe5p-3, 0x1.1115f8b62dc1fp-4};

// The 7-point rule, for the piece from a knot of another law's: its positive
// half and the middle, rounded to the nearest double from 30-digit values.
constexpr double node7[3] = {0.405845151377397166906606412077, 0.741531185599394439863864773281,
                             0.949107912342758524526189684048};
constexpr double weight7[3] = {0.381830050505118944950369775489, 0.279705391489276667901467771424,
                               0.129484966168869693270611432679};
constexpr double weight7_middle = 0.417959183673469387755102040816;
// The 6- and 5-point rules, for the pieces from a knot at most h / 8 and
// h / 16 long (integral.h).
constexpr double node6[3] = {0.238619186083196908630501721681, 0.661209386466264513661399595020,
                             0.932469514203152027812301554494};
constexpr double weight6[3] = {0.467913934572691047389870343990, 0.360761573048138607569833513838,
                               0.171324492379170345040296142173};
constexpr double node5[2] = {0.538469310105683091036314420700, 0.906179845938663992797626878299};
constexpr double weight5[2] = {0.478628670499366468041291514836, 0.236926885056189087514264040720};
constexpr double weight5_middle = 0.568888888888888888888888888889;
// Knots of another law a quarter of the rule's pieces apart: the piece from
// the knot before s is then short enough for the 7-point rule (integral.h).
constexpr long law_knot_density = 4;

// The two limits of the header's bound: the turn of a piece at its steepest
// end, and the part of the turn that is the change of curvature.
constexpr double piece_turn = 0.5;
constexpr double piece_bend = 0.2;

// A guard against curves no file describes: past this many pieces the count
// is capped and the bound no longer holds. Every element the LandXML reader
// accepts takes at most 31 (alignment/bounds.h).
constexpr long piece_limit = 1L << 24;
// Knots are kept for elements of at most this many pieces, far above the 31
// within the reader's bounds; past it a place is the rule over [0, s], as
// a count of pieces that large makes no design.
constexpr long knots_limit = 4096;

// The limits of the law's rule (integral.h): the semi-axes of the ellipse
// E_10 and the share of the exponent left to the terms past the first.
constexpr double ellipse_a = 5.05;
constexpr double law_bend = 1.2;

// A Gauss-Legendre rule on [a, b] from its positive half (and its middle,
// where it has one): phi at each node in closed form.
template <int Pairs>
Turned law_rule(const TurningKnots& k, double a, double b, const double (&nodes)[Pairs],
                const double (&weights)[Pairs], double middle_weight)
{
    const double half = 0.5 * (b - a);
    const double mid = 0.5 * (a + b);
    double px = 0, py = 0;
    if (middle_weight != 0) {
        const double phi0 = law_turning(*k.law, k.k0, k.k1, k.length, mid);
        px = middle_weight * std::cos(phi0);
        py = middle_weight * std::sin(phi0);
    }
    for (int j = 0; j < Pairs; ++j) {
        const double d = half * nodes[j];
        const double phi1 = law_turning(*k.law, k.k0, k.k1, k.length, mid - d);
        const double phi2 = law_turning(*k.law, k.k0, k.k1, k.length, mid + d);
        px += weights[j] * (std::cos(phi1) + std::cos(phi2));
        py += weights[j] * (std::sin(phi1) + std::sin(phi2));
    }
    return Turned{half * px, half * py};
}

// The law's 10-point rule on [a, b], a piece of its knots.
Turned law_piece(const TurningKnots& k, double a, double b)
{
    return law_rule(k, a, b, node, weight, 0);
}

// The piece [a, b] from a knot, b - a at most a quarter of a piece of the
// law's rule: the 5-point rule up to a sixteenth, the 6-point up to an
// eighth, the 7-point beyond (integral.h).
Turned law_short_piece(const TurningKnots& k, double a, double b)
{
    // k.h, the knots' spacing, is a quarter of the rule's piece.
    const double t = b - a;
    if (t <= 0.25 * k.h)
        return law_rule(k, a, b, node5, weight5, weight5_middle);
    if (t <= 0.5 * k.h)
        return law_rule(k, a, b, node6, weight6, 0);
    return law_rule(k, a, b, node7, weight7, weight7_middle);
}

Turned law_along(const TurningKnots& k, double s);

}  // namespace

long law_pieces(const KindLaw& law, double k0, double k1, double length)
{
    if (!(length > 0) || !std::isfinite(length) || !std::isfinite(k0) || !std::isfinite(k1))
        return 0;
    const double k_max = std::fmax(std::fabs(k0), std::fabs(k1));
    const double change = std::fabs(k1 - k0) * length;
    double m = std::fmax(1.0, std::ceil(length * k_max / piece_turn));
    if (!(m <= static_cast<double>(knots_limit)))
        return 0;
    while (change * law.bend(ellipse_a / (2 * m)) > law_bend && m < static_cast<double>(knots_limit))
        m += 1;
    if (law.cut_at_half && std::fmod(m, 2.0) != 0)
        m += 1;
    return static_cast<long>(m);
}

namespace {

// A knot's sum for every piece of the rule over [0, length], the pieces
// (piece(p), p = 0 .. pieces - 1) added in order.
template <class Piece>
void add_up_knots(TurningKnots& knots, Piece piece)
{
    knots.h = knots.length / static_cast<double>(knots.pieces);
    knots.sums.reserve(static_cast<std::size_t>(knots.pieces) + 1);
    double x = 0, y = 0;
    knots.sums.push_back(Turned{x, y});
    for (long p = 0; p < knots.pieces; ++p) {
        const Turned t = piece(p);
        x += t.x;
        y += t.y;
        knots.sums.push_back(Turned{x, y});
    }
}

}  // namespace

TurningKnots law_knots(const KindLaw& law, double k0, double k1, double length)
{
    TurningKnots knots{k0, length > 0 ? (k1 - k0) / length : 0, length, 0,
                       law_knot_density * law_pieces(law, k0, k1, length), {}, &law, k1};
    if (knots.pieces == 0)
        return knots;
    add_up_knots(knots, [&knots, length](long p) {
        const double a = static_cast<double>(p) * knots.h;
        const double b = p + 1 == knots.pieces ? length : static_cast<double>(p + 1) * knots.h;
        return law_piece(knots, a, b);
    });
    return knots;
}


long turning_pieces(double k0, double c, double s)
{
    if (!(s > 0) || !std::isfinite(s) || !std::isfinite(k0) || !std::isfinite(c))
        return 0;
    const double k_end = k0 + c * s;
    const double k_max = std::fmax(std::fabs(k0), std::fabs(k_end));
    // h |k|max <= 1/2 and |c| h^2 <= 1/5, with h = s / m.
    const double by_turn = std::ceil(s * k_max / piece_turn);
    const double by_bend = std::ceil(s * std::sqrt(std::fabs(c) / piece_bend));
    const double m = std::fmax(1.0, std::fmax(by_turn, by_bend));
    if (!(m <= static_cast<double>(piece_limit)))
        return piece_limit;
    return static_cast<long>(m);
}

Turned turning_integral(double k0, double c, double s)
{
    const long m = turning_pieces(k0, c, s);
    if (m == 0)
        return Turned{s == 0 ? 0.0 : std::nan(""), s == 0 ? 0.0 : std::nan("")};
    return turning_integral(k0, c, s, m);
}

namespace {

// Piece p of [0, s] cut into pieces of length h, the 10-point rule on it.
// The midpoint from the piece's number, so that no error accumulates along
// the pieces.
Turned piece_integral(double k0, double c, double h, long p)
{
    const double half = 0.5 * h;
    const double mid = (static_cast<double>(p) + 0.5) * h;
    double px = 0, py = 0;
    for (int j = 0; j < 5; ++j) {
        const double d = half * node[j];
        const double u1 = mid - d, u2 = mid + d;
        const double phi1 = u1 * (k0 + 0.5 * c * u1);
        const double phi2 = u2 * (k0 + 0.5 * c * u2);
        px += weight[j] * (std::cos(phi1) + std::cos(phi2));
        py += weight[j] * (std::sin(phi1) + std::sin(phi2));
    }
    return Turned{half * px, half * py};
}

// The knot before s: j with j h <= s, j < m, from s / h corrected for its
// rounding.
long knot_before(double s, double h, long m)
{
    double j = std::floor(s / h);
    if (j * h > s)
        j -= 1;
    if (j < 0)
        j = 0;
    return j >= static_cast<double>(m) ? m - 1 : static_cast<long>(j);
}

// Knot j's sum and the piece from it to s, turned by the angle there.
Turned from_knot(double k0, double c, double h, long j, Turned sum, double s)
{
    if (j == 0)
        return turning_integral(k0, c, s);
    const double at = static_cast<double>(j) * h;
    const double rest = s - at;
    if (rest == 0)
        return sum;
    const double phi = at * (k0 + 0.5 * c * at);
    const Turned piece = turning_integral(k0 + c * at, c, rest);
    const double cos_phi = std::cos(phi), sin_phi = std::sin(phi);
    return Turned{sum.x + (cos_phi * piece.x - sin_phi * piece.y),
                  sum.y + (sin_phi * piece.x + cos_phi * piece.y)};
}

}  // namespace

Turned turning_integral(double k0, double c, double s, long m)
{
    const double h = s / static_cast<double>(m);
    double x = 0, y = 0;
    for (long p = 0; p < m; ++p) {
        const Turned piece = piece_integral(k0, c, h, p);
        x += piece.x;
        y += piece.y;
    }
    return Turned{x, y};
}

TurningKnots turning_knots(double k0, double c, double length)
{
    TurningKnots knots{k0, c, length, 0, turning_pieces(k0, c, length), {}};
    if (knots.pieces > knots_limit)
        knots.pieces = 0;
    if (knots.pieces == 0)
        return knots;
    add_up_knots(knots, [&knots, k0, c](long p) { return piece_integral(k0, c, knots.h, p); });
    return knots;
}

Turned turning_along(const TurningKnots& knots, double s)
{
    if (knots.law != nullptr)
        return law_along(knots, s);
    if (knots.pieces == 0 || !(s > 0) || !(s <= knots.length))
        return turning_integral(knots.k0, knots.c, s);
    if (s == knots.length)
        return knots.sums.back();
    const long j = knot_before(s, knots.h, knots.pieces);
    return from_knot(knots.k0, knots.c, knots.h, j, knots.sums[static_cast<std::size_t>(j)], s);
}

Turned turning_along(double k0, double c, double length, double s)
{
    const long m = turning_pieces(k0, c, length);
    if (m == 0 || m > knots_limit || !(s > 0) || !(s <= length))
        return turning_integral(k0, c, s);
    const double h = length / static_cast<double>(m);
    if (s == length)
        return turning_integral(k0, c, length, m);
    const long j = knot_before(s, h, m);
    double x = 0, y = 0;
    for (long p = 0; p < j; ++p) {
        const Turned piece = piece_integral(k0, c, h, p);
        x += piece.x;
        y += piece.y;
    }
    return from_knot(k0, c, h, j, Turned{x, y}, s);
}

namespace {

// For s in [0, L]: the knot before s and the piece from it. Outside, or
// without knots, not a number.
Turned law_along(const TurningKnots& k, double s)
{
    if (k.pieces == 0 || !(s >= 0) || !(s <= k.length))
        return Turned{s == 0 ? 0.0 : std::nan(""), s == 0 ? 0.0 : std::nan("")};
    if (s == k.length)
        return k.sums.back();
    const long j = knot_before(s, k.h, k.pieces);
    const double at = static_cast<double>(j) * k.h;
    const Turned sum = k.sums[static_cast<std::size_t>(j)];
    if (s == at)
        return sum;
    const Turned piece = law_short_piece(k, at, s);
    return Turned{sum.x + piece.x, sum.y + piece.y};
}

}  // namespace

}  // namespace foot
