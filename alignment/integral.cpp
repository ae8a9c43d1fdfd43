#include "alignment/integral.h"

#include <cmath>

namespace foot {

namespace {

// Nodes and weights of the 10-point Gauss-Legendre rule on [-1, 1], the
// positive half (the rule is symmetric), rounded to the nearest double from
// 40-digit values.
constexpr double node[5] = {0x1.30e507891e27ap-3, 0x1.bbcc009016adcp-2, 0x1.5bdb9228de198p-1,
                            0x1.bae995e9cb2f3p-1, 0x1.f2a3e062af2d8p-1};
constexpr double weight[5] = {0x1.2e9de7014d6efp-2, 0x1.13baa7a559bfep-2, 0x1.c0b059d00bc31p-3,
                              0x1.32138c878efe5p-3, 0x1.1115f8b62dc1fp-4};

// The two limits of the header's bound: the turn of a piece at its steepest
// end, and the part of the turn that is the change of curvature.
constexpr double piece_turn = 0.5;
constexpr double piece_bend = 0.2;

// A guard against curves no file describes (a radius of a millimetre over
// kilometres): past this many pieces the rule still holds, only slowly.
constexpr long piece_limit = 1L << 24;

}  // namespace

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

Turned turning_integral(double k0, double c, double s, long m)
{
    const double h = s / static_cast<double>(m);
    const double half = 0.5 * h;
    double x = 0, y = 0;
    for (long p = 0; p < m; ++p) {
        // The midpoint from the piece's number, so that no error accumulates
        // along the pieces.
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
        x += half * px;
        y += half * py;
    }
    return Turned{x, y};
}

}  // namespace foot
