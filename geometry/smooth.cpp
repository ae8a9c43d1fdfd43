#include "geometry/smooth.h"

#include <array>
#include <cmath>

namespace foot {

namespace {

// X/L = sum c_n theta^(2n), Y/L = sum d_n theta^(2n+1), with
// c_n = (-1)^n / ((4n+1) (2n)!) and d_n = (-1)^n / ((4n+3) (2n+1)!).
// At theta = pi/2 the twelfth terms are below 5e-19 of the sum: twelve of
// each decide every bit that the sums can hold.
constexpr int terms = 12;

constexpr std::array<double, terms> coefficients(int first)
{
    std::array<double, terms> c{};
    double factorial = 1;  // (2n + first)!
    for (int k = 1; k <= first; ++k)
        factorial *= k;
    for (int n = 0; n < terms; ++n) {
        if (n > 0)
            factorial *= static_cast<double>(2 * n + first - 1) * (2 * n + first);
        const double sign = n % 2 == 0 ? 1 : -1;
        c[n] = sign / ((4 * n + 1 + 2 * first) * factorial);
    }
    return c;
}

constexpr std::array<double, terms> c_x = coefficients(0);
constexpr std::array<double, terms> c_y = coefficients(1);

}  // namespace

SmoothSums smooth_sums(double theta)
{
    const double u = theta * theta;
    // Horner from the smallest term up.
    double sx = c_x[terms - 1], sy = c_y[terms - 1];
    for (int n = terms - 2; n >= 0; --n) {
        sx = sx * u + c_x[n];
        sy = sy * u + c_y[n];
    }
    return SmoothSums{sx, sy};
}

SmoothPoint smooth_clothoid(double theta)
{
    const SmoothSums sums = smooth_sums(theta);
    const double l = std::sqrt(2 * theta);
    return SmoothPoint{l, l * sums.along, l * sums.across * theta, std::cos(theta), std::sin(theta)};
}

}  // namespace foot
