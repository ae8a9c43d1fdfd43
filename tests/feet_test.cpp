// Every normal foot of the stations run's arc (the engine's, on the arc from
// the start to the right angle as an element), against an independent
// search: a dense scan of the exact clothoid in long double, refined at each
// change of sign and at each low minimum between samples.
#include "alignment/element_feet.h"
#include "alignment/place.h"

#include "geometry/geometry.h"
#include "geometry/smooth.h"
#include "solver/solver.h"

#include "oracle.h"
#include "questions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <ostream>
#include <vector>

namespace {

using namespace foot;

std::vector<double> found_feet(double a, double x, double y)
{
    const std::vector<ElementFoot> found = element_feet(clothoid_element(a, right_angle_length(a)),
                                                        GroundPoint{y, x}, HUGE_VAL);
    std::vector<double> feet;
    for (const ElementFoot& f : found)
        feet.push_back(f.s);
    std::sort(feet.begin(), feet.end());
    return feet;
}

void expect_same_feet(double a, double x, double y)
{
    const oracle::OracleFeet o = oracle::feet(static_cast<long double>(x) / a, static_cast<long double>(y) / a,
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
        oracle::exact_point(std::sqrt(2.0L * theta), x, y, t);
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
    foot::generated::Uniform uniform(77);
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
