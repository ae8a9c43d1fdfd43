// Transforms and the clothoid point.
#include "geometry/geometry.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

const double pi = std::atan2(0.0, -1.0);

TEST(WlHenkan, OriginOfTheFrameIsZero)
{
    for (double a : {0.0, 0.3, -2.0, pi, 7.0}) {
        wl_henkan(a, 12.5, -3.25, 12.5, -3.25);
        EXPECT_EQ(henkan.x, 0) << a;
        EXPECT_EQ(henkan.y, 0) << a;
    }
}

TEST(WlHenkan, QuarterTurnPutsPlusYOnTheLocalXAxis)
{
    wl_henkan(pi / 2, 0, 0, 0, 1);
    EXPECT_DOUBLE_EQ(henkan.x, 1);
    EXPECT_NEAR(henkan.y, 0, 1e-16);
}

TEST(Henkan, LocalToWorldAndBackRoundTrips)
{
    struct Frame { double a, x0, y0, u, v; };
    for (Frame f : {Frame{0.7, 2000, 1000, 35.5, -12}, Frame{-2.9, -1e4, 3e3, 1e5, 7},
                    Frame{pi, 0, 0, 1, 1}, Frame{0, 5, 5, -3, 4}}) {
        lw_henkan(f.a, f.x0, f.y0, f.u, f.v);
        wl_henkan(f.a, f.x0, f.y0, henkan.x, henkan.y);  // fields as arguments
        EXPECT_NEAR(henkan.x, f.u, 1e-9 * (1 + std::fabs(f.x0)));
        EXPECT_NEAR(henkan.y, f.v, 1e-9 * (1 + std::fabs(f.y0)));
    }
}

TEST(LwHenkan, RotatesByTheAngleThenShifts)
{
    lw_henkan(pi / 2, 10, 20, 3, 0);
    EXPECT_NEAR(henkan.x, 10, 1e-15);
    EXPECT_DOUBLE_EQ(henkan.y, 23);
    lw_henkan(0, 10, 20, 3, -4);
    EXPECT_EQ(henkan.x, 13);
    EXPECT_EQ(henkan.y, 16);
}

TEST(Pola, AnglesAndLengths)
{
    struct Case { double x, y, a, l; };
    for (Case c : {Case{0, 0, 0, 0}, Case{-3, 0, pi, 3}, Case{0, -2, -pi / 2, 2},
                   Case{3, 4, std::atan2(4.0, 3.0), 5}, Case{-5, -0.0, pi, 5},
                   Case{-0.0, 0, 0, 0}, Case{-1, -1e-300, std::atan2(-1e-300, -1.0), 1}}) {
        pol = Pol{};
        double a = pola(c.x, c.y);
        EXPECT_EQ(a, c.a) << c.x << ' ' << c.y;
        EXPECT_EQ(pol.a, c.a);
        EXPECT_EQ(pol.l, c.l);
        EXPECT_EQ(pol.x, c.x);
        EXPECT_EQ(pol.y, c.y);
    }
}

TEST(Rec, WritesOnlyTheVector)
{
    pol = Pol{9, 8, 7, 6};
    rec(2, pi / 2);
    EXPECT_NEAR(pol.x, 0, 1e-15);
    EXPECT_EQ(pol.y, 2);
    EXPECT_EQ(pol.a, 9);
    EXPECT_EQ(pol.l, 8);
}

// The clothoid.

TEST(Clothoid, DegenerateCallsKeepTheCentre)
{
    clothoid(100, 100);
    double xm = cloth.xm, dr = cloth.dr;
    for (auto [a, l] : {std::pair{0.0, 100.0}, std::pair{100.0, 0.0}, std::pair{0.0, 0.0}}) {
        EXPECT_EQ(clothoid(a, l), 0);
        EXPECT_EQ(cloth.a, 0);
        EXPECT_EQ(cloth.l, 0);
        EXPECT_EQ(cloth.r, 0);
        EXPECT_EQ(cloth.t, 0);
        EXPECT_EQ(cloth.x, 0);
        EXPECT_EQ(cloth.y, 0);
        EXPECT_EQ(cloth.xm, xm);
        EXPECT_EQ(cloth.dr, dr);
    }
}

TEST(Clothoid, TabulatedPoints)
{
    EXPECT_DOUBLE_EQ(clothoid(100, 100), 100);
    EXPECT_EQ(cloth.t, 0.5);
    EXPECT_NEAR(cloth.x, 97.52877, 5e-6);
    EXPECT_NEAR(cloth.y, 16.37140, 5e-6);
    EXPECT_NEAR(cloth.xm, 49.58621, 5e-6);
    EXPECT_NEAR(cloth.dr, 4.12966, 5e-6);

    clothoid(100, 100 * std::sqrt(pi));
    EXPECT_NEAR(cloth.t, pi / 2, 1e-15);
    EXPECT_NEAR(cloth.r, 56.41896, 5e-6);
    EXPECT_NEAR(cloth.x, 138.23251, 5e-6);
    EXPECT_NEAR(cloth.y, 77.67941, 5e-6);
}

TEST(Clothoid, SmallAnglesApproachTheStraight)
{
    double l = 1e-3;
    double r = clothoid(100, l);
    EXPECT_DOUBLE_EQ(cloth.x, l);
    EXPECT_DOUBLE_EQ(cloth.y, l * l / (6 * r));
    EXPECT_DOUBLE_EQ(cloth.xm, l / 2);
}

TEST(ClothoidSeries, PassesDependOnTheAngleAlone)
{
    struct Case { double t; int passes; };
    for (Case c : {Case{0.5, 7}, Case{pi / 2, 12}, Case{3, 17}, Case{2.9e-8, 0}, Case{3.1e-8, 1}}) {
        double x, y;
        EXPECT_EQ(clothoid_series(c.t, x, y), c.passes) << c.t;
    }
}

TEST(ClothoidSeries, EndsForEveryAngle)
{
    for (double t : {25.0, 700.0, 710.0, 721.0, 1e4, 1e30, 1e308, HUGE_VAL, double(NAN)}) {
        double x, y;
        int passes = clothoid_series(t, x, y);
        EXPECT_LT(passes, 4000) << t;
    }
    clothoid(1, 1e6);  // tau 5e11
    EXPECT_EQ(cloth.t, 5e11);
    EXPECT_FALSE(std::isfinite(cloth.x) && std::isfinite(cloth.y));
}

TEST(Clothoid, NegativeArcLengthGivesTheSamePoint)
{
    clothoid(60, 37.5);
    Cloth plus = cloth;
    clothoid(60, -37.5);
    EXPECT_EQ(cloth.x, plus.x);
    EXPECT_EQ(cloth.y, plus.y);
    EXPECT_EQ(cloth.t, plus.t);
    EXPECT_EQ(cloth.xm, plus.xm);
    EXPECT_EQ(cloth.dr, plus.dr);
    EXPECT_EQ(cloth.l, -plus.l);
    EXPECT_EQ(cloth.r, -plus.r);
}

TEST(Clothoid, NegativeParameterMirrors)
{
    clothoid(60, 37.5);
    Cloth plus = cloth;
    clothoid(-60, 37.5);
    EXPECT_EQ(cloth.x, -plus.x);
    EXPECT_EQ(cloth.y, -plus.y);
    EXPECT_EQ(cloth.xm, -plus.xm);
    EXPECT_EQ(cloth.dr, -plus.dr);
}

// The clothoid integrated numerically: X = integral of cos(s^2 / (2 A^2)),
// Y = integral of sin, by composite Simpson in long double.
void quadrature(double a, double l, long double& x, long double& y)
{
    const int n = 20000;
    long double h = static_cast<long double>(l) / n, a2 = 2.0L * a * a;
    x = 0;
    y = 0;
    for (int i = 0; i <= n; ++i) {
        long double s = h * i, phase = s * s / a2;
        int w = i == 0 || i == n ? 1 : i % 2 ? 4 : 2;
        x += w * std::cos(phase);
        y += w * std::sin(phase);
    }
    x *= h / 3;
    y *= h / 3;
}

TEST(Clothoid, AgreesWithQuadratureUpToARightAngle)
{
    for (double a : {1.0, 60.0, 100.0, 2500.0}) {
        for (int k = 1; k <= 40; ++k) {
            double l = a * std::sqrt(pi) * k / 40;  // tau up to pi/2
            clothoid(a, l);
            long double x, y;
            quadrature(a, l, x, y);
            EXPECT_NEAR(cloth.x, static_cast<double>(x), 2e-9 * l) << a << ' ' << l;
            EXPECT_NEAR(cloth.y, static_cast<double>(y), 2e-9 * l) << a << ' ' << l;
        }
    }
}

}  // namespace
