#include "geometry.h"

#include <cmath>
#include <cstdint>

Cloth cloth;

int clothoid_series(double t, double& x, double& y)
{
    x = 1;
    y = t / 3;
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
    return passes;
}

double clothoid(double a, double l)
{
    if (a == 0 || l == 0) {
        cloth.a = 0;
        cloth.l = 0;
        cloth.r = 0;
        cloth.t = 0;
        cloth.x = 0;
        cloth.y = 0;
        return 0;
    }
    double r = a * a / l;
    double t = l / 2 / r;
    double x, y;
    clothoid_series(t, x, y);
    double ul = std::sqrt(2 * std::fabs(t));  // L/A
    cloth.x = a * ul * x;
    cloth.y = a * ul * y;
    cloth.a = a;
    cloth.r = r;
    cloth.l = l;
    cloth.t = t;
    cloth.xm = cloth.x - (cloth.a / ul) * std::sin(cloth.t);
    cloth.dr = (std::cos(cloth.t) - 1) * (cloth.a / ul) + cloth.y;
    return r;
}
