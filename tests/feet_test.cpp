// Every normal foot, against an independent search: a dense scan of the
// exact clothoid in long double, refined at each change of sign and at each
// low minimum between samples.
#include "solver/feet.h"

#include "geometry/geometry.h"
#include "geometry/smooth.h"
#include "solver/solver.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <ostream>
#include <vector>

namespace {

using namespace foot;

// The unit clothoid by its series, in long double, to terms below 1e-22.
void exact_point(long double l, long double& x, long double& y, long double& t)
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

long double exact_g(long double px, long double py, long double l)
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
OracleFeet oracle(long double px, long double py, long double lr)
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

std::vector<double> found_feet(double a, double x, double y)
{
    const FeetSearch s = search_feet(a, right_angle_length(a), x, y, NAN);
    std::vector<double> feet;
    for (int i = 0; i < s.count; ++i)
        feet.push_back(polish_foot(a, x, y, s.roots[i]));
    std::sort(feet.begin(), feet.end());
    return feet;
}

void expect_same_feet(double a, double x, double y)
{
    const OracleFeet o = oracle(static_cast<long double>(x) / a, static_cast<long double>(y) / a,
                                static_cast<long double>(right_angle_length(a)) / a);
    if (o.ambiguous)
        return;
    const std::vector<double> feet = found_feet(a, x, y);
    ASSERT_EQ(feet.size(), o.feet.size()) << "A " << a << ", P " << x << ' ' << y;
    for (std::size_t i = 0; i < feet.size(); ++i)
        EXPECT_NEAR(feet[i], static_cast<double>(o.feet[i] * a), 2e-7 * a)
            << "A " << a << ", P " << x << ' ' << y;
}

TEST(RightAngleLength, IsTheLastArcLengthThatPassesTheToolsTest)
{
    for (double a : {1.0, 37.5, 60.0, 100.0, 2500.0, 1e-3, 1e6}) {
        const double lr = right_angle_length(a);
        EXPECT_LE(lr / 2 / (a * a / lr), pi / 2) << a;
        const double next = std::nextafter(lr, HUGE_VAL);
        EXPECT_GT(next / 2 / (a * a / next), pi / 2) << a;
        EXPECT_NEAR(lr, a * std::sqrt(pi), 1e-12 * a);
    }
}

TEST(SmoothClothoid, AgreesWithTheExactSeries)
{
    for (int i = 0; i <= 200; ++i) {
        const double theta = 1.6 * i / 200;
        const SmoothPoint p = smooth_clothoid(theta);
        long double x, y, t;
        exact_point(std::sqrt(2.0L * theta), x, y, t);
        EXPECT_NEAR(p.x, static_cast<double>(x), 4e-16) << theta;
        EXPECT_NEAR(p.y, static_cast<double>(y), 4e-16) << theta;
    }
}

struct FeetCase {
    const char* name;
    double a, x, y;  // P in the clothoid's own frame, unit of A
    std::vector<double> feet;  // as printed to three decimals
};

void PrintTo(const FeetCase& c, std::ostream* os)
{
    *os << c.name << ": A " << c.a << ", P " << c.x << ' ' << c.y;
}

class Feet : public testing::TestWithParam<FeetCase> {};

TEST_P(Feet, AreAllFound)
{
    const FeetCase& c = GetParam();
    const std::vector<double> feet = found_feet(c.a, c.x, c.y);
    ASSERT_EQ(feet.size(), c.feet.size());
    for (std::size_t i = 0; i < feet.size(); ++i)
        EXPECT_NEAR(feet[i], c.feet[i], 5e-4);
    expect_same_feet(c.a, c.x, c.y);
}

INSTANTIATE_TEST_SUITE_P(Questions, Feet, testing::Values(
    FeetCase{"worked_example", 100, 28, 4, {28.148}},
    FeetCase{"on_the_main_tangent", 100, 170, 0, {133.627}},
    // Refused at once by the iteration, yet its foot lies before the right angle.
    FeetCase{"first_estimate_past_the_right_angle", 100, 190, 0, {139.787}},
    // Beyond the centre of curvature at L = 20: two normals pass through it.
    FeetCase{"beyond_a_centre_of_curvature", 60, 9.899022714, 181.889805323, {19.604, 20.000}},
    FeetCase{"on_the_start_normal", 100, 0, 5, {0}},
    FeetCase{"behind_the_start_yet_on_a_normal", 100, -1, 300, {67.297}},
    FeetCase{"outside_the_curve", 100, 150, -60, {104.848}},
    FeetCase{"behind_and_outside", 100, -50, -20, {}}),
    [](const testing::TestParamInfo<FeetCase>& info) { return info.param.name; });

// Points on the normal of a clothoid point, at multiples of its radius: that
// point is always one of the feet.
TEST(Feet, APointOnANormalHasThatFoot)
{
    for (double a : {60.0, 100.0}) {
        for (double l : {1.0, 5.0, 20.0, 50.0, 80.0, 120.0, 170.0}) {
            if (l > right_angle_length(a))
                continue;
            const Cloth c = clothoid(a, l, Cloth{});
            for (double k : {-3.0, -0.5, 0.0, 0.5, 0.9, 1.01, 1.5, 3.0, 10.0}) {
                const double x = c.x - k * c.r * std::sin(c.t), y = c.y + k * c.r * std::cos(c.t);
                const std::vector<double> feet = found_feet(a, x, y);
                bool has = false;
                for (double f : feet)
                    has = has || std::fabs(f - l) < 1e-6 * a;
                EXPECT_TRUE(has) << "A " << a << ", L " << l << ", k " << k;
                EXPECT_LE(feet.size(), 2u);
                expect_same_feet(a, x, y);
            }
        }
    }
}

// Points on the evolute, as near as doubles can put them: g comes within
// rounding of a double zero, so the point has two close feet, one touching
// foot or none, and the search says what the scan says.
TEST(Feet, PointsOnTheEvolute)
{
    const double a = 100;
    for (double l : {10.0, 40.0, 90.0, 150.0}) {
        const Cloth c = clothoid(a, l, Cloth{});
        const double x = c.x - c.r * std::sin(c.t), y = c.y + c.r * std::cos(c.t);
        const std::vector<double> feet = found_feet(a, x, y);
        EXPECT_LE(feet.size(), 2u) << l;
        for (double f : feet)
            EXPECT_NEAR(f, l, 1e-3 * a) << l;
        expect_same_feet(a, x, y);
    }
}

// Points all over the domain, near and beyond the centres of curvature: the
// search finds what the scan finds, and never more than two feet.
TEST(Feet, AgreeWithTheScanAllOverTheDomain)
{
    std::uint64_t state = 77;
    auto uniform = [&state](double lo, double hi) {
        state = state * 6364136223846793005u + 1442695040888963407u;
        return lo + (hi - lo) * static_cast<double>(state >> 11) / 9007199254740992.0;
    };
    int two = 0;
    for (int i = 0; i < 400; ++i) {
        const double a = uniform(20, 500);
        const double x = uniform(-1, 3) * a, y = uniform(-3, 5) * a;
        expect_same_feet(a, x, y);
        two += found_feet(a, x, y).size() == 2;
    }
    EXPECT_GT(two, 0);  // the set reaches beyond the evolute
}

}  // namespace
