#include "geometry.h"

#include <cmath>

Henkan henkan;
Pol pol;

void wl_henkan(double a, double x0, double y0, double x, double y)
{
    // Arguments may be fields of henkan: read them all before writing.
    double lx = std::cos(a) * (x - x0) + std::sin(a) * (y - y0);
    double ly = std::sin(a) * (x0 - x) + std::cos(a) * (y - y0);
    henkan.x = lx;
    henkan.y = ly;
}

void lw_henkan(double a, double x0, double y0, double x, double y)
{
    double wx = x * std::cos(-a) + y * std::sin(-a);
    wx = wx + x0;
    double wy = (-x) * std::sin(-a) + y * std::cos(a);
    wy = wy + y0;
    henkan.x = wx;
    henkan.y = wy;
}

double pola(double x, double y)
{
    pol.x = x;
    pol.y = y;
    // Keep atan2 away from y = 0, so that a negative zero never gives -pi.
    if (y == 0)
        pol.a = x >= 0 ? 0 : std::atan2(0.0, -1.0);
    else
        pol.a = std::atan2(y, x);
    pol.l = std::sqrt(x * x + y * y);
    return pol.a;
}

void rec(double l, double a)
{
    pol.x = l * std::cos(a);
    pol.y = l * std::sin(a);
}
