#include "geometry/bracket.h"

#include <cmath>

namespace foot {

int sign_beside(double g, double dg, int side)
{
    if (g > 0)
        return 1;
    if (g < 0)
        return -1;
    if (dg == 0)
        return 1;
    return (dg > 0 ? 1 : -1) * side;
}

Narrowing narrowing(double lo, double g_lo, double dg_lo, double hi, double g_hi)
{
    return Narrowing{lo, hi, g_lo, g_hi, sign_beside(g_lo, dg_lo, 1), false};
}

namespace {

// The false position between the bracket's ends, strictly inside it: at an
// end or past it, the zero is within a unit of that end.
double false_position(const Narrowing& n)
{
    double next = n.lo - n.g_lo * ((n.hi - n.lo) / (n.g_hi - n.g_lo));
    if (!(next > n.lo))
        next = std::nextafter(n.lo, n.hi);
    if (!(next < n.hi))
        next = std::nextafter(n.hi, n.lo);
    if (!(next > n.lo && next < n.hi))
        next = 0.5 * (n.lo + n.hi);
    return next;
}

}  // namespace

double narrow_step(Narrowing& n, double x, double g, double dg, Fallback fallback)
{
    if ((g > 0) == (n.sign_lo > 0)) {
        n.lo = x;
        n.g_lo = g;
    } else {
        n.hi = x;
        n.g_hi = g;
    }
    const double newton = dg != 0 ? x - g / dg : 0.5 * (n.lo + n.hi);
    if (newton > n.lo && newton < n.hi) {
        n.fell_back = false;
        return newton;
    }
    if (fallback == Fallback::false_position && !n.fell_back && n.g_lo != n.g_hi) {
        n.fell_back = true;
        return false_position(n);
    }
    n.fell_back = false;
    return 0.5 * (n.lo + n.hi);
}

}  // namespace foot
