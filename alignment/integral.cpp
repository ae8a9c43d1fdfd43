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

// The 4-point rule, for the piece from the nearest knot of another law's,
// and the 5-point rule, for the pieces between its knots: their positive
// halves and the middle, rounded to the nearest double from 30-digit values.
constexpr double node4[2] = {0.339981043584856264802665759103, 0.861136311594052575223946488893};
constexpr double weight4[2] = {0.652145154862546142626936050778, 0.347854845137453857373063949222};
constexpr double node5[2] = {0.538469310105683091036314420700, 0.906179845938663992797626878299};
constexpr double weight5[2] = {0.478628670499366468041291514836, 0.236926885056189087514264040720};
constexpr double weight5_middle = 0.568888888888888888888888888889;
// Knots of another law 16 to a piece of the rule (integral.h): a piece
// between two knots is short enough for the 5-point rule, and the piece
// from the nearest knot, half as long, for the 4-point rule.
constexpr long law_knot_density = 16;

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

// A rule of two pairs of nodes about the middle of [a, b], and the middle
// itself where its weight is not 0: phi at each node in closed form.
Turned law_pairs(const TurningKnots& k, double a, double b, const double (&nodes)[2], const double (&weights)[2],
                 double middle_weight)
{
    const double half = 0.5 * (b - a);
    const double mid = 0.5 * (a + b);
    const double d0 = half * nodes[0], d1 = half * nodes[1];
    double phi[4];
    law_turnings(*k.law, k.k0, k.k1, k.length, mid, d0, d1, phi);
    double px = 0, py = 0;
    if (middle_weight != 0) {
        const double phi_mid = law_turning(*k.law, k.k0, k.k1, k.length, mid);
        px = middle_weight * std::cos(phi_mid);
        py = middle_weight * std::sin(phi_mid);
    }
    px = px + weights[1] * (std::cos(phi[0]) + std::cos(phi[3])) + weights[0] * (std::cos(phi[1]) + std::cos(phi[2]));
    py = py + weights[1] * (std::sin(phi[0]) + std::sin(phi[3])) + weights[0] * (std::sin(phi[1]) + std::sin(phi[2]));
    return Turned{half * px, half * py};
}

// The 4-point rule on [a, b], at most a 32nd of a piece of the law's rule
// long, and the 5-point rule, at most a 16th.
Turned law_rule4(const TurningKnots& k, double a, double b)
{
    return law_pairs(k, a, b, node4, weight4, 0);
}

Turned law_rule5(const TurningKnots& k, double a, double b)
{
    return law_pairs(k, a, b, node5, weight5, weight5_middle);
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

// Piece p of a law's knots, the last ending at the length.
Turned law_knot_piece(const TurningKnots& k, long p)
{
    const double a = static_cast<double>(p) * k.h;
    const double b = p + 1 == k.pieces ? k.length : static_cast<double>(p + 1) * k.h;
    return law_rule5(k, a, b);
}

// A sum that carries the rounding of each addition beside it.
struct Sum {
    double sum = 0, carried = 0;
    void add(double v)
    {
        const double t = sum + v;
        carried += std::fabs(sum) >= std::fabs(v) ? (sum - t) + v : (v - t) + sum;
        sum = t;
    }
    double value() const { return sum + carried; }
};

// s between knots j and j + 1 (their sums given): the piece from the
// nearer, at most half the knots' spacing long, added or taken away.
Turned from_nearest_knot(const TurningKnots& k, long j, Turned before, Turned after, double s)
{
    const double at = static_cast<double>(j) * k.h;
    const double next = j + 1 == k.pieces ? k.length : static_cast<double>(j + 1) * k.h;
    if (s == at)
        return before;
    if (s - at <= next - s) {
        const Turned piece = law_rule4(k, at, s);
        return Turned{before.x + piece.x, before.y + piece.y};
    }
    const Turned piece = law_rule4(k, s, next);
    return Turned{after.x - piece.x, after.y - piece.y};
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

// The law's knots: the sum of the pieces before each, each piece by the
// 5-point rule, added with the rounding of every sum carried (Neumaier's
// two-sum), so that a knot's sum is within a unit or two of its last place
// however many pieces stand before it.
TurningKnots law_knots(const KindLaw& law, double k0, double k1, double length)
{
    TurningKnots knots{k0, length > 0 ? (k1 - k0) / length : 0, length, 0,
                       law_knot_density * law_pieces(law, k0, k1, length), {}, &law, k1};
    if (knots.pieces == 0)
        return knots;
    knots.h = length / static_cast<double>(knots.pieces);
    knots.sums.reserve(static_cast<std::size_t>(knots.pieces) + 1);
    Sum x, y;
    knots.sums.push_back(Turned{0, 0});
    for (long p = 0; p < knots.pieces; ++p) {
        const Turned t = law_knot_piece(knots, p);
        x.add(t.x);
        y.add(t.y);
        knots.sums.push_back(Turned{x.value(), y.value()});
    }
    return knots;
}

Turned turning_along(const KindLaw& law, double k0, double k1, double length, double s)
{
    TurningKnots k{k0, length > 0 ? (k1 - k0) / length : 0, length, 0,
                   law_knot_density * law_pieces(law, k0, k1, length), {}, &law, k1};
    if (k.pieces == 0 || !(s >= 0) || !(s <= length))
        return Turned{s == 0 ? 0.0 : std::nan(""), s == 0 ? 0.0 : std::nan("")};
    k.h = length / static_cast<double>(k.pieces);
    // The knots' sums up to the one before s and the one after it.
    const long j = s == length ? k.pieces : knot_before(s, k.h, k.pieces);
    Sum x, y;
    for (long p = 0; p < j; ++p) {
        const Turned t = law_knot_piece(k, p);
        x.add(t.x);
        y.add(t.y);
    }
    const Turned before{x.value(), y.value()};
    if (s == length)
        return before;
    const Turned t = law_knot_piece(k, j);
    x.add(t.x);
    y.add(t.y);
    return from_nearest_knot(k, j, before, Turned{x.value(), y.value()}, s);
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
    return from_nearest_knot(k, j, k.sums[static_cast<std::size_t>(j)], k.sums[static_cast<std::size_t>(j + 1)], s);
}

}  // namespace

}  // namespace foot
