// Every transition law against the quad reference (tests/law_oracle.h):
// curvature, place and direction along the element, and every foot of
// points near it, beyond its evolute and behind its ends; the reader's
// spiTypes and its refusals.
#include "alignment/bounds.h"
#include "alignment/element.h"
#include "alignment/element_feet.h"
#include "alignment/kinds.h"
#include "alignment/landxml.h"
#include "tests/alignment_oracle.h"
#include "tests/landxml_files.h"
#include "tests/law_oracle.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using foot::Element;
using foot::ElementKind;
using law_oracle::Q;

constexpr ElementKind laws[] = {ElementKind::clothoid, ElementKind::bloss,   ElementKind::cosine,
                                ElementKind::sine,     ElementKind::helmert, ElementKind::viennese};

struct Case {
    const char* name;
    double length, k0, k1;
    foot::GroundPoint start;
};

// Entry, partial between radii of one sign and of opposite signs, exit, a
// short and a long one, and one on national-grid coordinates.
const Case cases[] = {
    {"entry", 100, 0, 1 / 300.0, {0, 0}},
    {"partial", 300, 1 / 300.0, 1 / 1000.0, {0, 0}},
    {"opposite", 120, -1 / 250.0, 1 / 400.0, {0, 0}},
    {"exit", 80, -1 / 200.0, 0, {0, 0}},
    {"short", 10, 0, 1 / 25.0, {0, 0}},
    {"long", 1000, 1 / 5000.0, 1 / 600.0, {0, 0}},
    {"grid", 150, 0, -1 / 450.0, {1251466.93, 2683026.06}},
};

Element make(ElementKind kind, const Case& c)
{
    Element e;
    e.kind = kind;
    e.start = c.start;
    e.direction = 0.7;
    e.length = c.length;
    e.k0 = c.k0;
    e.k1 = c.k1;
    return e;
}

std::string at(ElementKind kind, const Case& c)
{
    return std::string(foot::describe(kind).word) + " " + c.name;
}

TEST(Kinds, TheReferenceIsTheClothoidsSeriesOnAClothoidAndTurnsEveryLawByTheMeanCurvature)
{
    // The quadrature on f = u against the Taylor series of
    // tests/alignment_oracle.h, and Fresnel's C(1), S(1) (the unit clothoid
    // x + i y = integral of exp(i pi t^2 / 2), Abramowitz and Stegun 7.3).
    Element e = make(ElementKind::clothoid, cases[2]);
    e.start = {0, 0};
    for (const double s : {17.0, 60.0, 120.0}) {
        const law_oracle::State a = law_oracle::law_at(e, s);
        const align_oracle::State b = align_oracle::at(e, s);
        EXPECT_LT(fabsq(a.x - b.x) + fabsq(a.y - b.y), 1e-25) << s;
    }
    Element unit = make(ElementKind::clothoid, {"", 1, 0, M_PI, {0, 0}});
    unit.direction = 0;
    const law_oracle::State f = law_oracle::law_at(unit, 1);
    EXPECT_NEAR(static_cast<double>(f.x), 0.7798934003768228, 2e-16);
    EXPECT_NEAR(static_cast<double>(f.y), 0.4382591473903548, 2e-16);
    for (const ElementKind kind : laws)
        for (const Case& c : cases) {
            const Element k = make(kind, c);
            const Q turn = law_oracle::law_theta(k, c.length) - Q(k.direction);
            EXPECT_LT(fabsq(turn - (Q(c.k0) + Q(c.k1)) * c.length / 2), 1e-30) << at(kind, c);
        }
}

TEST(Kinds, CurvatureFollowsEachLawAtTheEndsAndTheMiddle)
{
    // f(1/2) = 1/2 for every law, point-symmetric; f(1/4) from the laws.
    const struct {
        ElementKind kind;
        double quarter;
    } quarter[] = {{ElementKind::clothoid, 0.25},
                   {ElementKind::bloss, 3.0 / 16 - 2.0 / 64},
                   {ElementKind::cosine, (1 - std::sqrt(0.5)) / 2},
                   {ElementKind::sine, 0.25 - 1 / (2 * M_PI)},
                   {ElementKind::helmert, 0.125},
                   {ElementKind::viennese, 35 / 256.0 - 84 / 1024.0 + 70 / 4096.0 - 20 / 16384.0}};
    for (const auto& q : quarter) {
        const Element e = make(q.kind, cases[2]);
        const double dk = e.k1 - e.k0, L = e.length;
        EXPECT_EQ(foot::element_place(e, 0).curvature, e.k0) << foot::describe(q.kind).word;
        EXPECT_NEAR(foot::element_place(e, L).curvature, e.k1, 1e-18);
        EXPECT_NEAR(foot::element_place(e, L / 2).curvature, e.k0 + dk / 2, 1e-18);
        EXPECT_NEAR(foot::element_place(e, L / 4).curvature, e.k0 + dk * q.quarter, 1e-18);
        EXPECT_NEAR(foot::element_place(e, 3 * L / 4).curvature, e.k0 + dk * (1 - q.quarter), 1e-18);
    }
}

TEST(Kinds, PlaceAndDirectionHoldToTheReferenceWithinATrillionthOfTheLength)
{
    for (const ElementKind kind : laws)
        for (const Case& c : cases) {
            const Element e = make(kind, c);
            double worst = 0;
            law_oracle::State r = law_oracle::law_at(e, 0);
            double before = 0;
            for (int i = 0; i <= 60; ++i) {
                const double s = i == 60 ? c.length : c.length * (i + 0.37 * (i % 3)) / 61;
                const foot::ElementPlace p = foot::element_place(e, s);
                r = law_oracle::advance(e, r, before, s);
                before = s;
                const foot::GroundPoint g = foot::ground_point(e, p);
                // On the ground, against the reference start + offset: the
                // grid's coordinates add their own half unit.
                const Q dy = Q(g.y) - (Q(c.start.y) + r.y), dx = Q(g.x) - (Q(c.start.x) + r.x);
                const double off = static_cast<double>(sqrtq(dy * dy + dx * dx));
                const double grid = std::nextafter(std::fabs(c.start.x), INFINITY) - std::fabs(c.start.x);
                worst = std::fmax(worst, off - grid);
                EXPECT_LE(off, 1e-12 * c.length + grid) << at(kind, c) << " s " << s;
                EXPECT_LE(std::fabs(static_cast<double>(Q(p.direction) - r.theta)), 1e-14) << at(kind, c);
                EXPECT_LE(std::fabs(static_cast<double>(Q(p.curvature) - r.k)),
                          32 * DBL_EPSILON * std::fmax(std::fabs(c.k0), std::fabs(c.k1)))
                    << at(kind, c);
            }
            RecordProperty(at(kind, c), std::to_string(worst));
        }
}

// The series near a place (the last steps of the feet's search) against
// the reference, on steps forwards and backwards: within its own bounds of
// the place (the increment from the place it starts at), the direction and
// the curvature, and far below the rounding on a step of 1e-5 of the
// length; without a bound across
// Helmert's change of formula and past the ends.
TEST(Kinds, TheSeriesNearAPlaceHoldsWithinItsOwnBounds)
{
    const double starts[] = {0.13, 0.4999, 0.5, 0.62, 0.97};
    const double steps[] = {-0.004, -1e-5, 0.001, 0.01, 0.05};
    for (const ElementKind kind : laws)
        for (const Case& c : cases)
            for (const double from : starts)
                for (const double step : steps) {
                    const Element e = make(kind, c);
                    const double s = from * c.length, d = step * c.length;
                    const foot::ElementPlace p = foot::element_place(e, s);
                    const foot::NearPlace near = foot::near_place(e, p, s);
                    const foot::NearError bound = foot::near_error(foot::near_bounds(e), s, d);
                    const std::string where = at(kind, c) + " from " + std::to_string(from) + " by "
                        + std::to_string(step);
                    // From L/2 itself the series is the first half's.
                    const double half = c.length / 2;
                    const bool across_half =
                        kind == ElementKind::helmert && (s == half ? d > 0 : (s - half) * (s + d - half) < 0);
                    if (across_half || !(s + d >= 0 && s + d <= c.length)) {
                        EXPECT_EQ(bound.place, HUGE_VAL) << where;
                        continue;
                    }
                    const foot::ElementPlace got = foot::near_step(near, d);
                    // The reference's increment, the integral over [s, s + d].
                    const Q a = d > 0 ? Q(s) : Q(s) + Q(d), b = d > 0 ? Q(s) + Q(d) : Q(s);
                    const law_oracle::State run =
                        law_oracle::advance(e, law_oracle::State{0, 0, law_oracle::law_theta(e, a), 0}, a, b);
                    const Q sign = d > 0 ? 1 : -1;
                    const Q dy = (Q(got.dy) - Q(p.dy)) - sign * run.y, dx = (Q(got.dx) - Q(p.dx)) - sign * run.x;
                    const double off = static_cast<double>(sqrtq(dy * dy + dx * dx));
                    // The start's direction to 1e-14 turns the step by that
                    // much; adding to the place rounds.
                    const double rounding =
                        1e-14 * std::fabs(d) + 4 * DBL_EPSILON * std::fmax(std::fabs(p.dx) + std::fabs(p.dy), std::fabs(d));
                    EXPECT_LE(off, bound.place + rounding) << where;
                    const Q at_end = Q(s) + Q(d);
                    EXPECT_LE(std::fabs(static_cast<double>(Q(got.direction) - law_oracle::law_theta(e, at_end))),
                              bound.direction + 1e-14)
                        << where;
                    const double k_top = std::fmax(std::fabs(c.k0), std::fabs(c.k1));
                    EXPECT_LE(std::fabs(static_cast<double>(Q(got.curvature) - law_oracle::law_k(e, at_end))),
                              bound.curvature + 32 * DBL_EPSILON * k_top)
                        << where;
                    if (std::fabs(step) <= 1e-5) {
                        EXPECT_LT(bound.place + bound.direction * c.length, 1e-15 * c.length) << where;
                    }
                }
}

// Points near the curve on both sides, near the centre of curvature and
// beyond it, behind the start and past the end.
std::vector<foot::GroundPoint> points_about(const Element& e)
{
    std::vector<foot::GroundPoint> out;
    const double L = e.length;
    for (const double u : {-0.2, 0.03, 0.31, 0.77, 0.98, 1.15}) {
        const double s = std::fmin(std::fmax(u * L, 0.0), L);
        const foot::ElementPlace p = foot::element_place(e, s);
        const double along = (u - std::fmin(std::fmax(u, 0.0), 1.0)) * L;
        // Beyond the centre of curvature, but not so far that the offset
        // alone makes the station ill-conditioned.
        const double r = std::fmin(1 / std::fabs(p.curvature), 3 * L);
        const double side = p.curvature < 0 ? -1 : 1;
        for (const double n : {-7.0, 2.5, 0.6 * r, 1.3 * r}) {
            const double dn = side * n;
            out.push_back({e.start.y + p.dy + along * p.sin_t + dn * p.cos_t,
                           e.start.x + p.dx + along * p.cos_t - dn * p.sin_t});
        }
    }
    return out;
}

// Feet beside the middle of a Helmert transition, where its f'' jumps: the
// last steps of the search start at L/2 itself (the prepared middle, or a
// hint there) and must not carry the first half's series into the second.
TEST(Kinds, HelmertsFeetBesideItsMiddle)
{
    struct Beside {
        const char* name;
        double length, k1, direction, s, across, hint;
    };
    const Beside cases[] = {
        {"hint at the middle, left", 100, 1 / 300.0, 0.3, 50.1, 10, 50},
        {"hint at the middle, right", 100, 1 / 300.0, 0.3, 50.1, -10, 50},
        {"from the middle, far across", 31.109785028077972, 0.0042253558918641174, 0, 15.557704837694088,
         217.4525367472861, NAN},
    };
    for (const Beside& c : cases) {
        Element e;
        e.kind = ElementKind::helmert;
        e.direction = c.direction;
        e.length = c.length;
        e.k1 = c.k1;
        const foot::ElementPlace at = foot::element_place(e, c.s);
        const foot::GroundPoint p{at.dy + c.across * at.cos_t, at.dx - c.across * at.sin_t};
        std::vector<foot::ElementFoot> feet;
        ASSERT_TRUE(foot::add_element_feet(e, foot::prepare_element(e), p, 1000, c.hint, feet)) << c.name;
        double nearest = INFINITY;
        for (const foot::ElementFoot& f : feet)
            nearest = std::fmin(nearest, std::fabs(f.s - c.s));
        EXPECT_LE(nearest, 1e-12 * c.length) << c.name;
    }
}

TEST(Kinds, EveryFootAgreesWithAnIndependentScan)
{
    for (const ElementKind kind : laws) {
        double worst_s = 0, worst_n = 0;
        int feet = 0;
        for (const Case& c : cases) {
            if (c.length > 300 || (c.start.x != 0 && kind != ElementKind::bloss))
                continue;  // the long one by its places alone, the grid once: the scan is slow
            const Element e = make(kind, c);
            const law_oracle::Scan scan = law_oracle::scan_of(e);
            for (const foot::GroundPoint p : points_about(e)) {
                const Q py = Q(p.y) - Q(e.start.y), px = Q(p.x) - Q(e.start.x);
                const std::vector<law_oracle::Foot> want = law_oracle::law_feet(scan, py, px);
                bool clear = true;
                for (const law_oracle::Foot& f : want)
                    clear = clear && fabsq(f.conditioning) >= Q(0.01);
                if (!clear)
                    continue;
                const std::vector<foot::ElementFoot> got = foot::element_feet(e, p, 1e9);
                ASSERT_EQ(got.size(), want.size()) << at(kind, c) << " at " << p.y << " " << p.x;
                for (std::size_t i = 0; i < got.size(); ++i) {
                    EXPECT_NEAR(got[i].s, static_cast<double>(want[i].s), 1e-8) << at(kind, c);
                    EXPECT_NEAR(got[i].offset, static_cast<double>(want[i].n), 1e-8) << at(kind, c);
                    worst_s = std::fmax(worst_s, static_cast<double>(fabsq(Q(got[i].s) - want[i].s)));
                    worst_n = std::fmax(worst_n, static_cast<double>(fabsq(Q(got[i].offset) - want[i].n)));
                    ++feet;
                }
            }
        }
        std::printf("%-9s %3d feet, worst station %.2g, offset %.2g against the scan\n", foot::describe(kind).word,
                    feet, worst_s, worst_n);
    }
}

TEST(Kinds, EachSpiTypeReadsAsItsLawAndTheOthersAreRefused)
{
    for (const foot::ElementKind kind : foot::all_kinds) {
        const foot::KindDescription& d = foot::describe(kind);
        if (d.spi_type == nullptr)
            continue;
        EXPECT_EQ(foot::kind_of_spiral(d.spi_type), kind) << d.spi_type;
        if (d.reversed_spi_type != nullptr) {
            EXPECT_EQ(foot::kind_of_spiral(d.reversed_spi_type), kind) << d.reversed_spi_type;
        }
    }
    for (const char* other :
         {"cubic", "cubicParabola", "japaneseCubic", "sineHalfWave", "biquadraticParabola", "radioid", "Bloss"})
        EXPECT_FALSE(foot::kind_of_spiral(other).has_value()) << other;
}

TEST(Kinds, EveryLawIsHeldToTheReadersBounds)
{
    // A full circle and a little more through the inflection, from the
    // closed form of the turning; a hundred pieces of search at most.
    for (const ElementKind kind : laws) {
        Element e = make(kind, cases[2]);
        const Q turn = fabsq(law_oracle::law_theta(e, foot::element_inflection(e)) - Q(e.direction))
            + fabsq(law_oracle::law_theta(e, e.length) - law_oracle::law_theta(e, foot::element_inflection(e)));
        EXPECT_NEAR(foot::element_turn(e), static_cast<double>(turn), 1e-14) << foot::describe(kind).word;
        e.k0 = -1 / 20.0;
        e.k1 = 1 / 20.0;
        e.length = 2 * M_PI / (foot::element_turn(e) / e.length) * 1.01;
        EXPECT_TRUE(foot::element_bounds(e).has_value()) << foot::describe(kind).word;
        e.length /= 1.02;
        EXPECT_FALSE(foot::element_bounds(e).has_value()) << foot::describe(kind).word;
        EXPECT_LE(foot::prepare_element(e).search_ends.size(), 100u);
    }
}

}  // namespace
