#include "geometry/geometry.h"

#include <cmath>

namespace foot {

// Frozen order: cos(a)*(x - x0) + sin(a)*(y - y0), then sin(a)*(x0 - x) + cos(a)*(y - y0).
Henkan wl_henkan(double a, double x0, double y0, double x, double y)
{
    return wl_henkan(turn(a), x0, y0, x, y);
}

// Frozen order: x*cos(-a) + y*sin(-a), then plus x0; (-x)*sin(-a) + y*cos(a), then plus y0.
Henkan lw_henkan(double a, double x0, double y0, double x, double y)
{
    return lw_henkan(frame(a), x0, y0, x, y);
}

Turn turn(double a)
{
    return Turn{std::cos(a), std::sin(a)};
}

// cos(-a) and sin(-a) are kept apart from cos(a) and -sin(a): not every C
// library makes them equal to the last bit.
Frame frame(double a)
{
    return Frame{turn(a), std::cos(-a), std::sin(-a)};
}

Henkan wl_henkan(const Turn& f, double x0, double y0, double x, double y)
{
    const double lx = f.cos_a * (x - x0) + f.sin_a * (y - y0);
    const double ly = f.sin_a * (x0 - x) + f.cos_a * (y - y0);
    return Henkan{lx, ly};
}

Henkan lw_henkan(const Frame& f, double x0, double y0, double x, double y)
{
    double wx = x * f.cos_minus_a + y * f.sin_minus_a;
    wx = wx + x0;
    double wy = (-x) * f.sin_minus_a + y * f.turn.cos_a;
    wy = wy + y0;
    return Henkan{wx, wy};
}

Pol pola(double x, double y)
{
    // Keep atan2 away from y = 0, so that a negative zero never gives -pi.
    double a;
    if (y == 0)
        a = x >= 0 ? 0 : pi;
    else
        a = std::atan2(y, x);
    const double l = std::sqrt(x * x + y * y);
    return Pol{a, l, x, y};
}

Pol rec(const Pol& pol, double l, double a)
{
    return Pol{pol.a, pol.l, l * std::cos(a), l * std::sin(a)};
}

}  // namespace foot
