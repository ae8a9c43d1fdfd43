#include "geometry/clothoid_point.h"

#include <cmath>
#include <cstdint>

namespace foot {

// Frozen order: the next term is (2k+1)*t*z / (2k+3) / (k+1), two divisions
// in that order; joining them changes last bits of X and Y.
Series clothoid_series(double t)
{
    double x = 1;
    double y = t / 3;
    double z = -y;
    std::int16_t k = 1;
    std::int16_t sw = 0;
    int passes = 0;
    // Past tau ~ 707 a term overflows; the finite test ends the loop there.
    while (std::fabs(z) > 1e-8 && std::isfinite(z)) {
        z = static_cast<double>(2 * k + 1) * t * z / static_cast<double>(2 * k + 3)
            / static_cast<double>(k + 1);
        if (sw == 0) {
            x = x + z;
            sw = 1;
        } else {
            y = y + z;
            sw = 0;
            z = -z;
        }
        k = static_cast<std::int16_t>(k + 1);
        ++passes;
    }
    return Series{x, y, passes};
}

ClothPoint clothoid_point(double a, double l, const Cloth& previous)
{
    if (a == 0 || l == 0)
        return ClothPoint{Cloth{0, 0, 0, 0, 0, 0, previous.xm, previous.dr}, Turn{1, 0}};
    // Frozen order: r = a*a/l, t = l/2/r, X = a*ul*x; each regrouping
    // (a/l*a, l*l/(2*a*a), a*(ul*x)) changes last bits.
    const double r = a * a / l;
    const double t = l / 2 / r;
    // The sine and cosine first: they don't wait for the series, whose
    // terms wait each on the one before, so the core works on both at once.
    const double sin_t = std::sin(t);
    const double cos_t = std::cos(t);
    const Series series = clothoid_series(t);
    const double ul = std::sqrt(2 * std::fabs(t));  // L/A
    const double x = a * ul * series.x;
    const double y = a * ul * series.y;
    const double xm = x - (a / ul) * sin_t;
    const double dr = (cos_t - 1) * (a / ul) + y;
    return ClothPoint{Cloth{a, l, r, t, x, y, xm, dr}, Turn{cos_t, sin_t}};
}

Cloth clothoid(double a, double l, const Cloth& previous)
{
    return clothoid_point(a, l, previous).cloth;
}

}  // namespace foot
