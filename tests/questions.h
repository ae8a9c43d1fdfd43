// Generated questions of drawing size, for the tests and the benchmarks: any
// start, every fourth direction on an axis or a diagonal, parameters from 20
// to 500 of either sign, subject points up to 1.9 A ahead and 1.2 A to
// either side (every sixteenth on the start normal). The same seed gives the
// same questions on every platform.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace foot::generated {

struct GeneratedQuestion {
    std::string point_file;  // CR LF lines
    std::string parameter;   // the argument A
};

// A 64-bit linear congruential generator: the same numbers everywhere.
class Uniform {
public:
    explicit Uniform(std::uint64_t seed) : state_(seed) {}
    double operator()(double lo, double hi)
    {
        state_ = state_ * 6364136223846793005u + 1442695040888963407u;
        return lo + (hi - lo) * static_cast<double>(state_ >> 11) / 9007199254740992.0;
    }

private:
    std::uint64_t state_;
};

inline std::vector<GeneratedQuestion> generated_questions(int count, std::uint64_t seed = 1220)
{
    Uniform uniform(seed);
    const double pi = std::atan2(0.0, -1.0);
    std::vector<GeneratedQuestion> set;
    for (int i = 0; i < count; ++i) {
        const double a = std::round(uniform(20, 500) * 10) / 10;
        const double bx = uniform(-5e5, 5e5), by = uniform(-5e5, 5e5);
        const double angle = i % 4 == 0 ? std::floor(uniform(0, 8)) * pi / 4 : uniform(-pi, pi);
        const double along = (i % 16 == 0 ? 0 : uniform(0, 1.9)) * a * 1000;
        const double across = uniform(-1.2, 1.2) * a * 1000;
        const double c = std::cos(angle), s = std::sin(angle);
        char text[256];
        std::snprintf(text, sizeof text, "hp1 %.3f %.3f\r\nhp2 %.3f %.3f\r\nhp3 %.3f %.3f\r\n", by,
                      bx, by + 1000 * s, bx + 1000 * c, by + along * s + across * c,
                      bx + along * c - across * s);
        char parameter[32];
        std::snprintf(parameter, sizeof parameter, "%s%.1f", uniform(0, 1) < 0.5 ? "-" : "", a);
        set.push_back({text, parameter});
    }
    return set;
}

}  // namespace foot::generated
