// An independent search for every normal foot: a dense scan of the exact
// clothoid in long double, refined at each change of sign and at each low
// minimum between samples.
#pragma once

#include <algorithm>
#include <cmath>
#include <vector>

namespace oracle {

// The unit clothoid by its series, in long double, to terms below 1e-22.
inline void exact_point(long double l, long double& x, long double& y, long double& t)
{
    t = l * l / 2;
    long double sx = 0, sy = 0, term = 1;  // term = theta^k / k!
    for (int k = 0; k < 60; ++k) {
        if (k > 0)
            term *= t / k;
        const long double sign = (k / 2) % 2 == 0 ? 1 : -1;
        if (k % 2 == 0)
            sx += sign * term / (2 * k + 1);
        else
            sy += sign * term / (2 * k + 1);
        if (term < 1e-22L && k > 4)
            break;
    }
    x = l * sx;
    y = l * sy;
}

inline long double exact_g(long double px, long double py, long double l)
{
    long double x, y, t;
    exact_point(l, x, y, t);
    return (px - x) * std::cos(t) + (py - y) * std::sin(t);
}

struct OracleFeet {
    std::vector<long double> feet;  // unit of A
    bool ambiguous = false;         // g comes within 1e-9 of zero without a clear answer
};

// Feet of (px, py) on [0, lr] of the unit clothoid.
inline OracleFeet feet(long double px, long double py, long double lr)
{
    constexpr int samples = 6000;
    OracleFeet o;
    std::vector<long double> l(samples + 1), g(samples + 1);
    for (int i = 0; i <= samples; ++i) {
        l[i] = lr * i / samples;
        g[i] = exact_g(px, py, l[i]);
    }
    const auto root = [&](long double lo, long double hi) {
        const bool lo_positive = exact_g(px, py, lo) > 0;
        for (int k = 0; k < 200; ++k) {
            const long double mid = (lo + hi) / 2;
            (exact_g(px, py, mid) > 0) == lo_positive ? lo = mid : hi = mid;
        }
        return (lo + hi) / 2;
    };
    for (int i = 0; i < samples; ++i) {
        if (g[i] == 0)
            o.feet.push_back(l[i]);
        else if ((g[i] < 0) != (g[i + 1] < 0) && g[i + 1] != 0)
            o.feet.push_back(root(l[i], l[i + 1]));
    }
    if (g[samples] == 0)
        o.feet.push_back(l[samples]);
    // Low positive minima between samples may hide two close feet.
    for (int i = 1; i < samples; ++i) {
        if (!(g[i] > 0 && g[i] <= g[i - 1] && g[i] <= g[i + 1] && g[i] < 1e-3L))
            continue;
        long double lo = l[i - 1], hi = l[i + 1];
        for (int k = 0; k < 200; ++k) {  // golden section for the minimum
            const long double m1 = lo + (hi - lo) * 0.381966L, m2 = hi - (hi - lo) * 0.381966L;
            exact_g(px, py, m1) < exact_g(px, py, m2) ? hi = m2 : lo = m1;
        }
        const long double at = (lo + hi) / 2, least = exact_g(px, py, at);
        if (least < -1e-9L) {
            o.feet.push_back(root(l[i - 1], at));
            o.feet.push_back(root(at, l[i + 1]));
        } else if (least < 1e-9L) {
            o.ambiguous = true;
        }
    }
    std::sort(o.feet.begin(), o.feet.end());
    return o;
}

}  // namespace oracle
