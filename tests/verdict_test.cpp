// The stations run's verdict found from the exact feet where solver/settle.h
// proves it: the two-argument run's verdict, point by point, and the same
// rows as the frozen iteration gives, on both sides of every boundary of the
// verdict and all over the domain.
#include "alignment/place.h"
#include "geometry/geometry.h"
#include "solver/settle.h"
#include "solver/solver.h"

#include "questions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace foot;

// The frozen series takes one more term just past each reach t_k, for every
// term a curve up to a right angle takes.
TEST(SeriesReach, EachReachIsWhereTheFrozenSeriesTakesATerm)
{
    const SeriesReach reach = series_reach();
    for (int k = 0; k < 13; ++k) {
        EXPECT_EQ(clothoid_series(reach.t[k] * (1 - 1e-12)).passes, k) << k;
        EXPECT_EQ(clothoid_series(reach.t[k] * (1 + 1e-12)).passes, k + 1) << k;
    }
    EXPECT_GT(reach.t[12], pi / 2);
}

// The first pass as solve() makes it: its right-angle test, and where solve()
// stops after it, its estimate to the last bit.
TEST(FirstPass, IsTheFrozenIterations)
{
    generated::Uniform uniform(5);
    int stopped = 0, past = 0;
    for (int i = 0; i < 20000; ++i) {
        const double a = uniform(0.5, 3000);
        // Half of them on the normal through (l, 0) of the main tangent, so
        // that the first estimate is the foot and one pass ends the loop.
        const double s = uniform(1e-4, 2.2) * a;
        const Cloth at = clothoid(a, s, Cloth{});
        const double n = i % 2 ? uniform(-0.5, 0.5) * at.r : (at.x - s) / std::sin(at.t);
        const double x = at.x - n * std::sin(at.t), y = at.y + n * std::cos(at.t);
        if (!(x > 1e-9))
            continue;
        const Question q{.a = a, .curve = 1, .angle = 0, .bpx = 0, .bpy = 0, .sx = x * 1000, .sy = y * 1000};
        const Foot solved = solve(q);
        const double lx = x * 1000 / q.scale;
        EXPECT_EQ(first_estimate_past(a, lx), solved.reason == Reason::first_past_right_angle) << i;
        past += solved.reason == Reason::first_past_right_angle;
        if (solved.reason == Reason::answer && solved.passes == 1) {
            EXPECT_EQ(first_pass(a, lx, y * 1000 / q.scale).l, solved.l) << i;
            ++stopped;
        }
    }
    EXPECT_GT(stopped, 1000);
    EXPECT_GT(past, 100);
}

bool same_bits(double a, double b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// Everything a row is written from, to the last bit.
::testing::AssertionResult same_placed(const Placed& filtered, const Placed& frozen)
{
    if (filtered.reason != frozen.reason || filtered.count != frozen.count || filtered.reached != frozen.reached
        || filtered.nearest != frozen.nearest)
        return ::testing::AssertionFailure()
            << "verdict " << status_word(filtered.reason) << ' ' << filtered.count << ' ' << filtered.reached
            << " against " << status_word(frozen.reason) << ' ' << frozen.count << ' ' << frozen.reached;
    for (int i = 0; i < filtered.count; ++i) {
        const PlacedFoot &a = filtered.feet[i], &b = frozen.feet[i];
        if (!same_bits(a.l, b.l) || !same_bits(a.x, b.x) || !same_bits(a.y, b.y) || !same_bits(a.offset, b.offset))
            return ::testing::AssertionFailure() << "foot " << i << ": " << a.l << " against " << b.l;
    }
    return ::testing::AssertionSuccess();
}

struct Tally {
    int points = 0, decided = 0;
};

// One point against the clothoid: the filtered verdict is the two-argument
// run's (solve() on the point as hp3), and its rows are the frozen ones.
void check_point(const Clothoid& c, double sx, double sy, Tally& tally, const std::string& where)
{
    std::vector<ElementFoot> feet;
    const Placed filtered = place(c, sx, sy, feet, Verdict::filtered);
    const Placed frozen = place(c, sx, sy, feet, Verdict::frozen);
    Question q = c.base;
    q.sx = sx;
    q.sy = sy;
    const Foot solved = solve(q, c.main_tangent);
    ASSERT_EQ(filtered.reason, solved.reason) << where;
    ASSERT_TRUE(same_placed(filtered, frozen)) << where;
    ++tally.points;
    tally.decided += !filtered.iterated;
}

// A clothoid of a table's case: parameter, side and main tangent.
struct Curve {
    double a, curve, angle;
};

Clothoid make(const Curve& k)
{
    return make_clothoid(Question{.a = k.a, .curve = k.curve, .angle = k.angle, .bpx = 3000, .bpy = -7000,
                                  .sx = 0, .sy = 0});
}

// A point of the clothoid's own frame (unit of A), in the world.
Henkan world(const Clothoid& c, double x, double y)
{
    return lw_henkan(c.base.angle, c.base.bpx, c.base.bpy, x * c.base.scale, y * c.base.curve * c.base.scale);
}

// A boundary of the verdict: where(c, d) is a point of the clothoid's own
// frame at a signed distance d (unit of A) from it, for each of a few
// choices (across, along ...) numbered 0 to choices - 1.
struct Boundary {
    const char* name;
    int choices;
    Henkan (*where)(const Clothoid& c, int choice, double d);
};

// The exact curve's place at s: C, T, N and the radius.
struct At {
    double x, y, tx, ty, nx, ny, r;
};
At exact_at(const Clothoid& c, double s)
{
    const ElementPlace e = element_place(c.element, s);
    return At{e.dx, e.dy, e.cos_t, e.sin_t, -e.sin_t, e.cos_t, 1 / e.curvature};
}

const Boundary boundaries[] = {
    // The start normal: behind, on it, ahead (the start-point answer at 0).
    {"start normal", 3,
     [](const Clothoid& c, int choice, double d) {
         const double across[] = {-0.7, 0.2, 1.1};
         return Henkan{d, across[choice] * c.base.a};
     }},
    // The first estimate at the right angle, A sqrt(pi).
    {"first estimate at the right angle", 4,
     [](const Clothoid& c, int choice, double d) {
         const double across[] = {-0.5, 0, 0.5, 0.9};
         return Henkan{c.lr + d, across[choice] * c.base.a};
     }},
    // The end's normal: a foot at the end of the arc or none, the iteration
    // ending or passing the right angle.
    {"the end's normal", 4,
     [](const Clothoid& c, int choice, double d) {
         const double across[] = {-0.5, 0.1, 0.5, 0.9};
         const At e = exact_at(c, c.lr);
         const double n = across[choice] * e.r;
         return Henkan{e.x + n * e.nx + d * e.tx, e.y + n * e.ny + d * e.ty};
     }},
    // A centre of curvature: one foot or two, the map's slope 1 there.
    {"a centre of curvature", 4,
     [](const Clothoid& c, int choice, double d) {
         const double along[] = {0.2, 0.7, 1.2, 1.7};
         const At e = exact_at(c, along[choice] * c.base.a);
         return Henkan{e.x + (e.r + d) * e.nx, e.y + (e.r + d) * e.ny};
     }},
    // The series' reaches, where the frozen curve jumps by a term: feet
    // there, on the curve, inside and outside.
    {"a reach of the series", 3 * 11,
     [](const Clothoid& c, int choice, double d) {
         const SeriesReach reach = series_reach();
         const double across[] = {0, 0.4, -0.4};
         const double a = c.base.a;
         const double s = a * std::sqrt(2 * reach.t[choice / 3 + 1]) + d;
         const At e = exact_at(c, std::fmin(s, c.lr));
         const double n = across[choice % 3] * std::fmin(e.r, 2 * a);
         return Henkan{e.x + n * e.nx, e.y + n * e.ny};
     }},
    // The stop rule on the file's own distance along the main tangent, 1e-9.
    {"the first stop", 2,
     [](const Clothoid& c, int choice, double d) {
         return Henkan{(1e-9 + d * 1e-9 / c.base.a) / c.base.scale, (choice == 0 ? 0.01 : -0.3) * c.base.a};
     }},
};

// Both sides of every boundary, at 1e-15 to 1e-6 of A, on clothoids small
// and large, bending either way, along any main tangent.
TEST(Verdict, EveryBoundaryFromBothSides)
{
    const Curve curves[] = {{0.5, 1, 0}, {60, -1, 0.3}, {100, 1, 0}, {100, -1, -2.1}, {2500, 1, 1.2}, {1e5, -1, 0}};
    const double distances[] = {1e-15, 1e-14, 1e-13, 1e-12, 1e-11, 1e-10, 1e-9, 1e-8, 1e-7, 1e-6};
    for (const Boundary& b : boundaries) {
        Tally tally;
        for (const Curve& k : curves) {
            const Clothoid c = make(k);
            for (int choice = 0; choice < b.choices; ++choice)
                for (const double distance : distances)
                    for (const double side : {-1.0, 1.0}) {
                        const Henkan own = b.where(c, choice, side * distance * k.a);
                        const Henkan w = world(c, own.x, own.y);
                        check_point(c, w.x, w.y, tally,
                                    std::string(b.name) + " A " + std::to_string(k.a) + " choice "
                                        + std::to_string(choice) + " d " + std::to_string(side * distance));
                        if (HasFatalFailure())
                            return;
                    }
        }
        std::printf("%s: %d points, %d decided without the frozen iteration\n", b.name, tally.points, tally.decided);
    }
}

// The iteration's own refusals (no rest: estimates that wander past the
// pass limit, or repeat away from rest where the series' jumps exceed the
// rest tolerance) and the points that come to rest alternating across a
// jump, a hair either side of each.
TEST(Verdict, NoRestAndItsNeighbours)
{
    struct Case {
        const char* name;
        double a, sx, sy;
        Reason reason;
    };
    const Case cases[] = {
        {"wanders past the pass limit", 60, 9760.37, 184500.11, Reason::no_rest},
        {"repeats away from rest", 1000, 1380125.9901207115, 730691.8140258207, Reason::no_rest},
        {"repeats away from rest, larger", 3000, 4507532.1303752353, 1548087.9017571332, Reason::no_rest},
        {"alternates at rest", 60, 50133.715303, 6007.247584, Reason::answer},
    };
    Tally tally;
    for (const Case& k : cases) {
        const Clothoid c = make_clothoid(Question{.a = k.a, .curve = 1, .angle = 0, .bpx = 0, .bpy = 0, .sx = 0, .sy = 0});
        EXPECT_EQ(place(c, k.sx, k.sy).reason, k.reason) << k.name;
        for (const double distance : {0.0, 1e-15, 1e-13, 1e-11, 1e-9, 1e-7})
            for (const double side : {-1.0, 1.0}) {
                check_point(c, k.sx + side * distance * k.a * 1000, k.sy, tally,
                            std::string(k.name) + ' ' + std::to_string(side * distance));
                check_point(c, k.sx, k.sy + side * distance * k.a * 1000, tally,
                            std::string(k.name) + ' ' + std::to_string(side * distance));
                if (HasFatalFailure())
                    return;
            }
    }
    // Large parameters, at the reaches of the series, on the curve and
    // beside it.
    const SeriesReach reach = series_reach();
    for (const double a : {3e3, 1e4, 1e5}) {
        const Clothoid big = make_clothoid(Question{.a = a, .curve = -1, .angle = 0.4, .bpx = 0, .bpy = 0, .sx = 0, .sy = 0});
        for (int k = 6; k < 12; ++k)
            for (const double d : {-1e-9, -1e-12, 0.0, 1e-12, 1e-9})
                for (const double across : {0.0, 0.2, -0.3}) {
                    const At e = exact_at(big, a * std::sqrt(2 * reach.t[k]) * (1 + d));
                    const Henkan w = world(big, e.x + across * e.r * e.nx, e.y + across * e.r * e.ny);
                    check_point(big, w.x, w.y, tally, "reach " + std::to_string(k) + " A " + std::to_string(a));
                    if (HasFatalFailure())
                        return;
                }
    }
    std::printf("%d points, %d decided without the frozen iteration\n", tally.points, tally.decided);
}

// Random points all over the domain (behind the start, near the curve,
// beyond the centres of curvature, past the right angle), on random
// clothoids: every verdict the two-argument run's, every row the frozen
// one's. bench/verdict_check runs ten million.
TEST(Verdict, RandomPointsAllOverTheDomain)
{
    generated::Uniform uniform(77);
    // Near the curve on the parameters of roads and railways, near it on any
    // other, and all over.
    Tally near, near_other, all;
    for (int i = 0; i < 200; ++i) {
        const Curve k{std::exp(uniform(std::log(0.5), std::log(5e4))), i % 2 ? 1.0 : -1.0, uniform(-pi, pi)};
        const Clothoid c = make(k);
        for (int j = 0; j < 1000; ++j) {
            Henkan own;
            Tally* tally = &all;
            if (j % 2 == 0) {
                // Within half a radius of the curve.
                const At e = exact_at(c, uniform(0, 1) * c.lr);
                const double n = uniform(-0.5, 0.5) * std::fmin(e.r, 2 * k.a);
                own = Henkan{e.x + n * e.nx, e.y + n * e.ny};
                tally = k.a >= 10 && k.a <= 1000 ? &near : &near_other;
            } else {
                own = Henkan{uniform(-1, 4) * k.a, uniform(-3, 3) * k.a};
            }
            const Henkan w = world(c, own.x, own.y);
            check_point(c, w.x, w.y, *tally, "curve " + std::to_string(i) + " point " + std::to_string(j));
            if (HasFatalFailure())
                return;
        }
    }
    std::printf("within half a radius, A from 10 to 1000: %d points, %d decided without the frozen iteration\n",
                near.points, near.decided);
    std::printf("within half a radius, other A: %d points, %d decided without the frozen iteration\n",
                near_other.points, near_other.decided);
    std::printf("all over: %d points, %d decided without the frozen iteration\n", all.points, all.decided);
    // The filter does its work where points are common.
    EXPECT_GT(near.decided, near.points * 9 / 10);
}

}  // namespace
