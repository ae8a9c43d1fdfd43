// The vertical model against the quad reference (tests/profile_oracle.h):
// grades, symmetric and unsymmetric parabolas and exact circles, at small
// and at national-grid stations; the chain, its keys and its refusals; a
// textbook's worked crest curve. The cant: its shapes against the laws in
// quad (tests/law_oracle.h), its sign, and the rails and the centreline at
// every rotation point.
#include "alignment/cant.h"
#include "alignment/kinds.h"
#include "alignment/model.h"
#include "alignment/profile.h"
#include "tests/law_oracle.h"
#include "tests/profile_oracle.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace foot;
using profile_oracle::Q;

const double nan = std::numeric_limits<double>::quiet_NaN();
const double inf = std::numeric_limits<double>::infinity();

Pvi with(PviCurve curve, double s, double z)
{
    Pvi p;
    p.station = s;
    p.z = z;
    p.curve = curve;
    return p;
}

Pvi corner(double s, double z)
{
    return with(PviCurve::none, s, z);
}

Pvi parabola(double s, double z, double length)
{
    Pvi p = with(PviCurve::parabola, s, z);
    p.length = length;
    return p;
}

Pvi unsymmetric(double s, double z, double in, double out)
{
    Pvi p = with(PviCurve::unsymmetric, s, z);
    p.length_in = in;
    p.length_out = out;
    return p;
}

Pvi circle(double s, double z, std::optional<double> radius, std::optional<double> length = std::nullopt)
{
    Pvi p = with(PviCurve::circle, s, z);
    p.radius = radius;
    p.length = length;
    return p;
}

std::vector<VerticalElement> chain_of(const std::vector<Pvi>& pvis)
{
    const auto built = vertical_elements(pvis);
    if (const ProfileRefusal* r = std::get_if<ProfileRefusal>(&built)) {
        ADD_FAILURE() << "refused at PVI " << r->pvi + 1 << ": " << r->why;
        return {};
    }
    return std::get<std::vector<VerticalElement>>(built);
}

Profile profile_of(const std::vector<Pvi>& pvis)
{
    Profile p;
    p.pvis = pvis;
    p.elements = chain_of(pvis);
    return p;
}

// The same PVIs at national-grid stations and 1,000 m higher.
std::vector<Pvi> on_the_grid(std::vector<Pvi> pvis)
{
    for (Pvi& p : pvis) {
        p.station += 512345.678;
        p.z += 1000;
    }
    return pvis;
}

struct Named {
    const char* name;
    std::vector<Pvi> pvis;
};

// Crest and sag of each kind, grades of one sign, curves that meet, a
// curve that ends at the last PVI, and each half of an unsymmetric curve
// holding its high point.
const Named profiles[] = {
    {"grades", {corner(0, 100), corner(130.5, 103.2), corner(260, 103.2), corner(400.25, 98.7)}},
    {"crest parabola", {corner(0, 100), parabola(150, 104.5, 200), corner(400, 99.5)}},
    {"sag parabola", {corner(0, 100), parabola(120, 95.2, 150), corner(300, 97)}},
    {"parabola of one sign", {corner(0, 100), parabola(200, 102, 160), corner(400, 112)}},
    {"parabolas that meet", {corner(0, 100), parabola(100, 103, 100), parabola(200, 101, 100), corner(300, 104)}},
    {"unsymmetric, high point in", {corner(0, 100), unsymmetric(200, 102, 140, 60), corner(300, 98)}},
    {"unsymmetric, high point out", {corner(0, 100), unsymmetric(200, 108, 60, 140), corner(400, 106)}},
    {"unsymmetric sag", {corner(0, 110), unsymmetric(150, 104, 90, 120.5), corner(330, 107.5)}},
    {"circle crest, radius", {corner(0, 100), circle(200, 108, 2000), corner(400, 100)}},
    {"circle sag, length", {corner(0, 100), circle(180, 94.6, std::nullopt, 150), corner(420, 102.2)}},
    {"circle, both", {corner(0, 100), circle(200, 112, 2000, 160), corner(400, 108)}},
    {"curves from the first PVI and to the last",
     {corner(0, 100), parabola(100, 103, 200), corner(300, 104), parabola(500, 101, 200), corner(600, 102)}},
    {"flat circle", {corner(0, 100), circle(1000, 101, 200000), corner(2000, 101.5)}},
    {"every kind", {corner(0, 100), parabola(150, 103, 120), unsymmetric(320, 100.5, 80, 110), corner(480, 101),
                    circle(650, 96, 3000), corner(900, 100)}},
};

std::string metres(double v)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.2e m", v);
    return text;
}

double station_tolerance(double s)
{
    return std::nextafter(std::fabs(s), inf) - std::fabs(s);
}

struct Worst {
    double z = 0, grade = 0, curvature = 0;
};

// Each element at its ends and inside, against the reference: heights
// within z_tol; grades within a few units of the last place of the grade
// and of the station's rounding over the smallest radius (a curve's end a
// rounded station away from the reference's); curvatures (inside the
// elements, where they are the element's own) to a few units of their own.
Worst against(const Profile& p, const profile_oracle::Reference& r, double z_tol, const std::string& name)
{
    Worst worst;
    double tightest = inf;
    for (const VerticalElement& e : p.elements)
        if (e.radius != 0)
            tightest = std::fmin(tightest, std::fabs(e.radius));
    for (const VerticalElement& e : p.elements)
        for (int k = 0; k <= 16; ++k) {
            const double s = k == 16 ? e.end : e.start + (e.end - e.start) * (k + 0.29 * (k % 3 == 1)) / 16;
            const std::optional<Height> h = height_at(p, s);
            if (!h) {
                ADD_FAILURE() << name << ": no height at " << s;
                continue;
            }
            const profile_oracle::Value v = profile_oracle::at(r, s);
            const double dz = std::fabs(static_cast<double>(Q(h->z) - v.z));
            const double dg = std::fabs(static_cast<double>(Q(h->grade) - v.grade));
            const double g_tol = 8e-16 + 2 * station_tolerance(s) / tightest;
            EXPECT_LE(dz, z_tol) << name << " at " << s;
            EXPECT_LE(dg, g_tol) << name << " at " << s;
            worst.z = std::fmax(worst.z, dz);
            worst.grade = std::fmax(worst.grade, dg);
            if (k > 0 && k < 16) {
                const double dk = std::fabs(static_cast<double>((Q(h->curvature) - v.curvature)));
                EXPECT_LE(dk, 1e-14 * std::fabs(static_cast<double>(v.curvature))) << name << " at " << s;
                worst.curvature = std::fmax(worst.curvature, dk);
            }
        }
    return worst;
}

// On the grid within 1e-11 m, a hundredth of the 1e-9 m a height needs: the
// rounding of 1,000 m and of a station's place over the grade.
TEST(VerticalModel, EveryKindOfCurveHoldsToTheReference)
{
    for (const Named& n : profiles) {
        const Worst here = against(profile_of(n.pvis), profile_oracle::build(n.pvis), 1e-12, n.name);
        const std::vector<Pvi> far = on_the_grid(n.pvis);
        const Worst grid = against(profile_of(far), profile_oracle::build(far), 1e-11, std::string(n.name) + " on the grid");
        RecordProperty(n.name, metres(here.z) + " here, " + metres(grid.z) + " on the grid");
    }
}

TEST(VerticalModel, EachElementStartsWhereTheOneBeforeEnds)
{
    for (const Named& n : profiles)
        for (const std::vector<Pvi>& pvis : {n.pvis, on_the_grid(n.pvis)}) {
            const std::vector<VerticalElement> chain = chain_of(pvis);
            ASSERT_FALSE(chain.empty()) << n.name;
            EXPECT_EQ(chain.front().start, pvis.front().station) << n.name;
            EXPECT_EQ(chain.back().end, pvis.back().station) << n.name;
            EXPECT_DOUBLE_EQ(chain.back().z_end, pvis.back().z) << n.name;
            for (std::size_t k = 0; k < chain.size(); ++k) {
                EXPECT_LT(chain[k].start, chain[k].end) << n.name << " element " << k;
                if (k == 0)
                    continue;
                EXPECT_EQ(chain[k].start, chain[k - 1].end) << n.name << " element " << k;
                EXPECT_NEAR(chain[k].z_start, chain[k - 1].z_end, 1e-11) << n.name << " element " << k;
                // Grades meet at a corner; a curve takes them on.
                if (chain[k].kind != VerticalKind::grade || chain[k - 1].kind != VerticalKind::grade) {
                    EXPECT_NEAR(chain[k].grade_start, chain[k - 1].grade_end, 1e-15) << n.name << " element " << k;
                }
            }
        }
}

TEST(VerticalModel, TheElementsOfEachCurve)
{
    // Two parabolas meet at the PVI of an unsymmetric curve with the grade
    // (g0 Lin + g1 Lout) / (Lin + Lout); a circle's radius and centre.
    const std::vector<VerticalElement> u = chain_of(profiles[6].pvis);  // +4 % to -1 %, 60 in, 140 out
    ASSERT_EQ(u.size(), 4u);
    EXPECT_EQ(u[1].kind, VerticalKind::parabola);
    EXPECT_EQ(u[1].end, 200);
    EXPECT_EQ(u[1].pvi, 2);
    EXPECT_EQ(u[2].pvi, 2);
    EXPECT_NEAR(u[1].grade_end, (0.04 * 60 - 0.01 * 140) / 200, 1e-17);
    EXPECT_NEAR(u[1].radius, 60 / (0.005 - 0.04), 1e-9);
    EXPECT_NEAR(u[2].radius, 140 / (-0.01 - 0.005), 1e-9);
    EXPECT_EQ(u[0].pvi, 0);

    const std::vector<VerticalElement> c = chain_of(profiles[8].pvis);  // +4 % to -4 %, R 2000
    ASSERT_EQ(c.size(), 3u);
    EXPECT_EQ(c[1].kind, VerticalKind::circle);
    EXPECT_EQ(c[1].radius, -2000);
    EXPECT_NEAR(c[1].centre_s, 200, 1e-12);
    EXPECT_NEAR(c[1].centre_z, 108 - 2000 * std::sqrt(1 + 0.04 * 0.04), 1e-11);
    EXPECT_FALSE(c[1].misfit);
}

TEST(VerticalModel, ACircleIsNotTheParabolaOfItsLength)
{
    // R = 2000 from +4 % to -4 % and from +6 % to -2 % (8 % each): the exact
    // circle held to the reference's, centre +- sqrt, while the parabola of
    // the same length along the stations (159.87 m, 159.78 m) lies 0.64 mm
    // and 0.88 mm from it: the two are kept apart.
    const std::vector<Pvi> cases[] = {
        {corner(0, 100), circle(200, 108, 2000), corner(400, 100)},
        {corner(0, 100), circle(200, 112, 2000), corner(400, 108)},
    };
    for (const std::vector<Pvi>& pvis : cases) {
        const Profile p = profile_of(pvis);
        const profile_oracle::Reference exact = profile_oracle::build(pvis);
        const profile_oracle::Curve& c = exact.curves.front();
        std::vector<Pvi> same_length = pvis;
        same_length[1] = parabola(pvis[1].station, pvis[1].z, static_cast<double>(c.pvt - c.pvc));
        const profile_oracle::Reference parabolic = profile_oracle::build(same_length);
        double apart = 0, off = 0;
        for (int k = 0; k <= 200; ++k) {
            const double s = static_cast<double>(c.pvc + (c.pvt - c.pvc) * k / 200);
            const Q z = Q(height_at(p, s)->z);
            off = std::fmax(off, std::fabs(static_cast<double>(z - profile_oracle::at(exact, s).z)));
            apart = std::fmax(apart, std::fabs(static_cast<double>(z - profile_oracle::at(parabolic, s).z)));
        }
        EXPECT_LT(off, 1e-12);
        EXPECT_GT(apart, 5e-4);
        EXPECT_LT(apart, 1e-3);
    }
}

TEST(VerticalModel, ACirclesLengthAndRadius)
{
    // The length alone gives the radius whose circle is that long along the
    // stations; with both, the radius wins and the misfit is the written
    // length less the circle's own (R |sin a1 - sin a0|).
    const std::vector<Pvi> by_radius = {corner(0, 100), circle(200, 112, 2000), corner(400, 108)};
    const Q own = Q(2000) * fabsq(sinq(atanq(Q(-0.02))) - sinq(atanq(Q(0.06))));
    const std::vector<VerticalElement> r = chain_of(by_radius);
    ASSERT_EQ(r.size(), 3u);
    EXPECT_NEAR(r[1].end - r[1].start, static_cast<double>(own), 1e-12);

    const std::vector<VerticalElement> l =
        chain_of({corner(0, 100), circle(200, 112, std::nullopt, static_cast<double>(own)), corner(400, 108)});
    ASSERT_EQ(l.size(), 3u);
    EXPECT_NEAR(l[1].radius, -2000, 1e-9);
    EXPECT_FALSE(l[1].misfit);
    EXPECT_NEAR(l[1].start, r[1].start, 1e-12);

    const std::vector<VerticalElement> both = chain_of({corner(0, 100), circle(200, 112, 2000, 160), corner(400, 108)});
    ASSERT_EQ(both.size(), 3u);
    EXPECT_EQ(both[1].radius, -2000);
    ASSERT_TRUE(both[1].misfit);
    EXPECT_NEAR(*both[1].misfit, static_cast<double>(160 - own), 1e-12);
    EXPECT_EQ(both[1].start, r[1].start);
}

TEST(VerticalModel, ATextbookCrestCurve)
{
    // The worked example of highway-engineering texts (Mannering, Washburn,
    // Principles of Highway Engineering and Traffic Analysis, ch. 3): a
    // 200 m equal-tangent crest curve from +2.0 % to -4.5 %, its PVC at
    // 3+700 at 321 m. PVI 3+800 at 323 m, PVT 3+900 at 318.5 m; the high
    // point 61.54 m past the PVC (K g0, K = L / A = 30.77 m per %), 3+761.54
    // at 321.62 m; on the curve at the PVI 323 - A L / 800 = 321.375 m.
    const Profile p = profile_of({corner(3600, 319), parabola(3800, 323, 200), corner(4000, 314)});
    EXPECT_NEAR(height_at(p, 3700)->z, 321, 1e-12);
    EXPECT_NEAR(height_at(p, 3900)->z, 318.5, 1e-12);
    EXPECT_NEAR(height_at(p, 3800)->z, 321.375, 1e-12);
    const std::vector<ProfileKey> keys = profile_keys(p);
    ASSERT_EQ(keys.size(), 6u);
    EXPECT_STREQ(keys[2].kind, "HP");
    EXPECT_NEAR(keys[2].station, 3761.54, 0.005);
    EXPECT_NEAR(height_at(p, keys[2].station)->z, 321.62, 0.005);
    EXPECT_NEAR(height_at(p, keys[2].station)->grade, 0, 1e-15);
    EXPECT_NEAR(height_at(p, 3800)->curvature, -0.065 / 200 / std::pow(1 + 0.0125 * 0.0125, 1.5), 1e-18);
}

// The keys' kinds in order, and the high and low points where the
// reference has them.
void expect_keys(const std::vector<Pvi>& pvis, const std::vector<std::string>& kinds, const std::string& name)
{
    const Profile p = profile_of(pvis);
    const std::vector<ProfileKey> keys = profile_keys(p);
    std::vector<std::string> got;
    for (const ProfileKey& k : keys)
        got.push_back(k.kind);
    EXPECT_EQ(got, kinds) << name;
    const std::vector<profile_oracle::Turn> turns = profile_oracle::turns(profile_oracle::build(pvis));
    std::size_t t = 0;
    for (std::size_t k = 0; k < keys.size(); ++k) {
        if (k > 0) {
            EXPECT_LE(keys[k - 1].station, keys[k].station) << name;
        }
        const std::string kind = keys[k].kind;
        if (kind != "HP" && kind != "LP")
            continue;
        ASSERT_LT(t, turns.size()) << name;
        EXPECT_EQ(kind, turns[t].kind) << name;
        EXPECT_NEAR(keys[k].station, static_cast<double>(turns[t].station), 1e-9) << name;
        EXPECT_NEAR(height_at(p, keys[k].station)->grade, 0, 1e-15) << name;
        ++t;
    }
    EXPECT_EQ(t, turns.size()) << name;
}

TEST(VerticalModel, KeysInStationOrder)
{
    const std::vector<std::string> plain = {"PVI", "PVC", "PVI", "PVT", "PVI"};
    const std::vector<std::string> high = {"PVI", "PVC", "HP", "PVI", "PVT", "PVI"};
    const std::vector<std::string> high_after = {"PVI", "PVC", "PVI", "HP", "PVT", "PVI"};
    const std::vector<std::string> low = {"PVI", "PVC", "LP", "PVI", "PVT", "PVI"};
    const std::vector<std::string> low_after = {"PVI", "PVC", "PVI", "LP", "PVT", "PVI"};
    expect_keys(profiles[0].pvis, {"PVI", "PVI", "PVI", "PVI"}, "grades");
    expect_keys(profiles[1].pvis, high_after, "crest parabola");
    expect_keys(profiles[2].pvis, low_after, "sag parabola");
    expect_keys(profiles[3].pvis, plain, "parabola of one sign");
    expect_keys(profiles[5].pvis, high, "unsymmetric, high point in");
    expect_keys(profiles[6].pvis, high_after, "unsymmetric, high point out");
    expect_keys(profiles[9].pvis, low, "circle sag");
    // The high point at the PVI of an unsymmetric curve, its two halves'
    // grade zero there: once. Grades of 3/64 and -1/64 over 100 m and 300 m.
    expect_keys({corner(0, 100), unsymmetric(100, 104.6875, 100, 300), corner(400, 100)},
                {"PVI", "PVC", "PVI", "HP", "PVT", "PVI"}, "high point at the PVI");
    // From a zero grade the low point is at the PVC: not strictly inside.
    expect_keys({corner(0, 100), parabola(100, 100, 80), corner(200, 103)}, plain, "from level");
    // Curves that meet: the PVT, then the PVC at one station; a curve from
    // the first PVI and one to the last.
    expect_keys({corner(0, 100), parabola(50, 101, 100), parabola(150, 100, 100), corner(200, 101)},
                {"PVI", "PVC", "PVI", "HP", "PVT", "PVC", "LP", "PVI", "PVT", "PVI"}, "meeting at the ends");
    const std::vector<ProfileKey> meeting =
        profile_keys(profile_of({corner(0, 100), parabola(50, 101, 100), parabola(150, 100, 100), corner(200, 101)}));
    EXPECT_EQ(meeting[0].station, meeting[1].station);
    EXPECT_EQ(meeting[4].station, 100);
    EXPECT_EQ(meeting[5].station, 100);
    EXPECT_EQ(meeting[8].station, meeting[9].station);
}

TEST(VerticalModel, NoChangeOfGradeIsAGrade)
{
    // A curve where the grades in and out are one rounds nothing: the grade
    // runs through, and the PVI has no PVC or PVT. Its numbers still count.
    for (const Pvi& curve : {parabola(100, 102, 80), unsymmetric(100, 102, 30, 50), circle(100, 102, 1500),
                             circle(100, 102, std::nullopt, 40)}) {
        const Profile p = profile_of({corner(0, 100), curve, corner(250, 105)});
        ASSERT_EQ(p.elements.size(), 2u);
        EXPECT_EQ(p.elements[0].kind, VerticalKind::grade);
        EXPECT_EQ(p.elements[0].end, 100);
        EXPECT_EQ(profile_keys(p).size(), 3u);
        EXPECT_EQ(height_at(p, 100)->curvature, 0);
    }
    const auto refused = vertical_elements({corner(0, 100), parabola(100, 102, -80), corner(250, 105)});
    ASSERT_TRUE(std::holds_alternative<ProfileRefusal>(refused));
}

TEST(VerticalModel, CurvesThatMeetWithinTheRoundingMeet)
{
    // 101.37 + 0.3 rounds to one unit past 102.07 - 0.4: they meet, no
    // grade between.
    const std::vector<VerticalElement> chain =
        chain_of({corner(100, 100), parabola(101.37, 101, 0.6), parabola(102.07, 100.2, 0.8), corner(103, 101)});
    ASSERT_EQ(chain.size(), 4u);
    EXPECT_EQ(chain[1].kind, VerticalKind::parabola);
    EXPECT_EQ(chain[2].kind, VerticalKind::parabola);
    EXPECT_EQ(chain[2].start, chain[1].end);

    // Files round: a circle whose radius, to six decimals, fills its room to
    // the PVI before but for a nanometre, and two parabolas of 100.0004 that
    // overlap by 0.4 mm, meet: each drawn on its own curve to the other's
    // end, no grade between, continuous in height and grade to the rounding.
    struct Meeting {
        const char* name;
        std::vector<Pvi> pvis;
        std::size_t curves;
    };
    const Meeting meetings[] = {
        {"a circle to its PVI", {corner(0, 100), circle(100, 103, 5002.749519), corner(300, 101)}, 1},
        {"two parabolas", {corner(0, 100), parabola(100, 103, 100.0004), parabola(200, 101, 100.0004), corner(300, 104)}, 2},
    };
    for (const Meeting& m : meetings) {
        const std::vector<VerticalElement> c = chain_of(m.pvis);
        std::size_t curves = 0;
        for (std::size_t i = 0; i < c.size(); ++i) {
            curves += c[i].kind != VerticalKind::grade ? 1 : 0;
            EXPECT_GT(c[i].end - c[i].start, 1) << m.name << ": no sliver";
            if (i > 0) {
                EXPECT_EQ(c[i].start, c[i - 1].end) << m.name;
                EXPECT_NEAR(c[i].z_start, c[i - 1].z_end, 1e-8) << m.name;
                EXPECT_NEAR(c[i].grade_start, c[i - 1].grade_end, 1e-5) << m.name;
            }
        }
        EXPECT_EQ(curves, m.curves) << m.name;
    }
    // Past the rounding it is no rounding: 2 mm of overlap is refused.
    const auto refused = vertical_elements(
        {corner(0, 100), parabola(100, 103, 100.002), parabola(200, 101, 100.002), corner(300, 104)});
    EXPECT_TRUE(std::holds_alternative<ProfileRefusal>(refused));
    // A length of 0 is a PVI without its curve; so is a circle of an
    // infinite radius (INF, a straight), or of length and radius 0; a
    // length of 0 beside a radius is none, the radius the circle's.
    for (const Pvi& p : {parabola(100, 103, 0), circle(100, 103, inf), circle(100, 103, inf, 20),
                         circle(100, 103, 0, 0)}) {
        const std::vector<VerticalElement> none = chain_of({corner(0, 100), p, corner(200, 100)});
        ASSERT_EQ(none.size(), 2u);
        EXPECT_EQ(none[0].kind, VerticalKind::grade);
    }
    const std::vector<VerticalElement> by_radius = chain_of({corner(0, 100), circle(100, 103, 1000, 0), corner(200, 100)});
    ASSERT_EQ(by_radius.size(), 3u);
    EXPECT_EQ(by_radius[1].radius, -1000);
    EXPECT_FALSE(by_radius[1].misfit);
    // A circle that fills its room by a radius drawn to meet, its PVIs'
    // heights to the millimetre: R = 10 km moves its ends by millimetres.
    const std::vector<VerticalElement> filled = chain_of(
        {corner(0, 100), circle(500, 105, 10000), circle(689.986, 102.72, 8000), corner(1069.983, 105.76)});
    ASSERT_EQ(filled.size(), 4u);
    EXPECT_EQ(filled[2].start, filled[1].end);
}

struct Refused {
    const char* name;
    std::vector<Pvi> pvis;
    std::size_t pvi;
    const char* why;
};

const Refused refusals[] = {
    {"none", {}, 0, "a profile needs two PVIs or more, it has 0"},
    {"one", {corner(0, 100)}, 0, "it has 1"},
    {"station not a number", {corner(0, 100), corner(nan, 101), corner(200, 100)}, 1, "its station nan isn't a finite number"},
    {"height not finite", {corner(0, 100), corner(100, inf), corner(200, 100)}, 1, "its height inf isn't a finite number"},
    {"two at one station", {corner(0, 100), corner(100, 101), corner(100, 102), corner(200, 100)}, 2,
     "its station is PVI 2's: stations must ascend"},
    {"stations back", {corner(0, 100), corner(100, 101), corner(87.5, 102)}, 2, "its station is 12.5 before PVI 2's"},
    {"too steep", {corner(0, 0), corner(5e-324, 1e300)}, 1, "the grade from PVI 1 is too steep to be a number"},
    {"a circle between grades of 1e34", {corner(0, 0), circle(100, 1e36, std::nullopt, 40), corner(200, 0)}, 1,
     "its curve's heights and grades leave the range of numbers"},
    {"curve at the first", {parabola(0, 100, 50), corner(100, 101), corner(200, 100)}, 0, "a curve at the first PVI"},
    {"curve at the last", {corner(0, 100), corner(100, 101), circle(200, 100, 500)}, 2, "a curve at the last PVI"},
    {"parabola without its length", {corner(0, 100), with(PviCurve::parabola, 100, 101), corner(200, 100)}, 1,
     "its parabola has no length"},
    {"unsymmetric without out", {corner(0, 100), [] { Pvi p = unsymmetric(100, 101, 40, 0); p.length_out.reset(); return p; }(), corner(200, 100)},
     1, "its unsymmetric parabola has no length out"},
    {"circle without either", {corner(0, 100), with(PviCurve::circle, 100, 101), corner(200, 100)}, 1,
     "its circle has neither a length nor a radius"},
    {"length in zero", {corner(0, 100), unsymmetric(100, 101, 0, 30), corner(200, 100)}, 1,
     "its length in 0 isn't a finite number above zero"},
    {"length below zero", {corner(0, 100), parabola(100, 101, -50), corner(200, 100)}, 1, "its length -50 isn't"},
    {"length not a number", {corner(0, 100), parabola(100, 101, nan), corner(200, 100)}, 1, "its length nan isn't"},
    {"length in infinite", {corner(0, 100), unsymmetric(100, 101, inf, 30), corner(200, 100)}, 1, "its length in inf isn't"},
    {"radius zero", {corner(0, 100), circle(100, 101, 0), corner(200, 100)}, 1, "its radius 0 isn't"},
    {"radius below zero beside a length", {corner(0, 100), circle(100, 101, -2000, 80), corner(200, 100)}, 1,
     "its radius -2000 isn't"},
    {"past the PVI before", {corner(0, 100), parabola(100, 101, 300), corner(400, 100)}, 1,
     "its length 300 reaches 150 back, more than the 100 to PVI 1"},
    {"past the PVI after", {corner(0, 100), parabola(200, 101, 300), corner(320, 100), corner(500, 101)}, 1,
     "its length 300 reaches 150 on, more than the 120 to PVI 3"},
    {"past the last PVI", {corner(0, 100), unsymmetric(200, 101, 50, 120.5), corner(320, 100)}, 1,
     "its length 170.5 (50 in, 120.5 out) reaches 120.5 on, more than the 120 to PVI 3"},
    {"past the curve before", {corner(0, 100), parabola(100, 103, 100), parabola(200, 101, 120), corner(400, 104)}, 2,
     "its length 120 reaches 60 back, more than the 50 to the end of the curve at PVI 2"},
    {"circle past the PVI before", {corner(0, 100), circle(100, 104, 20000), corner(200, 100)}, 1,
     "its circle of radius 20000 reaches 799.360766977 back, more than the 100 to PVI 1"},
    {"circle of a length", {corner(0, 100), circle(100, 104, std::nullopt, 240), corner(200, 100)}, 1,
     "its circle of length 240 reaches 120 back, more than the 100 to PVI 1"},
};

TEST(VerticalModel, PvisThatCantBe)
{
    for (const Refused& r : refusals) {
        const auto built = vertical_elements(r.pvis);
        const ProfileRefusal* refused = std::get_if<ProfileRefusal>(&built);
        ASSERT_TRUE(refused) << r.name;
        EXPECT_EQ(refused->pvi, r.pvi) << r.name;
        EXPECT_NE(refused->why.find(r.why), std::string::npos) << r.name << ": " << refused->why;
    }
}

TEST(VerticalModel, HeightAtTheJointsAndBeyondTheEnds)
{
    // At a joint, the element that starts there: the PVC is the curve's, the
    // PVT the grade's after it; the last end the last element's.
    const Profile p = profile_of(profiles[1].pvis);  // +3 % to -2 %, 50 to 250
    EXPECT_LT(height_at(p, 50)->curvature, 0);
    EXPECT_EQ(height_at(p, 250)->curvature, 0);
    EXPECT_EQ(height_at(p, 250)->grade, -0.02);
    EXPECT_EQ(height_at(p, 400)->z, 99.5);
    EXPECT_EQ(height_at(p, 0)->z, 100);
    EXPECT_FALSE(height_at(p, std::nextafter(0.0, -1.0)));
    EXPECT_FALSE(height_at(p, std::nextafter(400.0, 401.0)));
    EXPECT_FALSE(height_at(p, nan));
    EXPECT_FALSE(height_at(Profile{}, 0));
}

TEST(VerticalModel, AThousandCurvesOnA500KmRoad)
{
    // PVIs every 500.125 m from 100,000.25 m, heights about 1,000 m, a
    // parabola, an unsymmetric parabola and a circle by turns: heights at
    // stations spread over the road against the reference.
    std::vector<Pvi> pvis;
    for (int k = 0; k <= 1001; ++k) {
        const double s = 100000.25 + 500.125 * k, z = 1000 + 15 * std::sin(0.9 * k) + 0.01 * k;
        if (k == 0 || k == 1001)
            pvis.push_back(corner(s, z));
        else if (k % 3 == 0)
            pvis.push_back(parabola(s, z, 200 + 40 * (k % 5)));
        else if (k % 3 == 1)
            pvis.push_back(unsymmetric(s, z, 150 + 20 * (k % 4), 100 + 10 * (k % 7)));
        else
            pvis.push_back(circle(s, z, 3000 + 1000 * (k % 6)));
    }
    const Profile p = profile_of(pvis);
    ASSERT_GT(p.elements.size(), 2000u);
    const profile_oracle::Reference r = profile_oracle::build(pvis);
    ASSERT_EQ(r.curves.size(), 1000u);
    std::uint64_t state = 12345;
    double worst = 0;
    for (int i = 0; i < 20000; ++i) {
        state = state * 6364136223846793005u + 1442695040888963407u;
        const double u = static_cast<double>(state >> 11) / 9007199254740992.0;
        const double s = pvis.front().station + u * (pvis.back().station - pvis.front().station);
        const double dz = std::fabs(static_cast<double>(Q(height_at(p, s)->z) - profile_oracle::at(r, s).z));
        EXPECT_LE(dz, 1e-11) << s;
        worst = std::fmax(worst, dz);
    }
    RecordProperty("worst", metres(worst));
    // The index finds the same element as the search, every element's own
    // start and end among the stations.
    Profile indexed = p;
    index_profile(indexed);
    ASSERT_EQ(indexed.index.size(), p.elements.size());
    ASSERT_EQ(indexed.pieces.size(), p.elements.size());
    EXPECT_FALSE(level_at(indexed, std::nextafter(p.elements.front().start, -1.0)));
    EXPECT_FALSE(level_at(indexed, std::nextafter(p.elements.back().end, 1e300)));
    for (const VerticalElement& e : p.elements)
        for (const double s : {e.start, std::nextafter(e.start, e.end), std::nextafter(e.end, e.start), e.end}) {
            const Height a = *height_at(p, s), b = *height_at(indexed, s);
            EXPECT_EQ(a.z, b.z) << s;
            EXPECT_EQ(a.curvature, b.curvature) << s;
            // level_at from the pieces: the same bits.
            const Level c = *level_at(indexed, s);
            EXPECT_EQ(a.z, c.z) << s;
            EXPECT_EQ(a.grade, c.grade) << s;
        }
}

TEST(SurfaceProfile, GradesBetweenThePoints)
{
    // A ground profile's curves aren't read: grades between the points.
    const std::vector<Pvi> ground = {corner(500000.5, 1001.25), parabola(500010, 1001.75, 8), corner(500012.5, 1001.5)};
    const auto built = surface_elements(ground);
    ASSERT_TRUE(std::holds_alternative<std::vector<VerticalElement>>(built));
    Profile p;
    p.surface = true;
    p.elements = std::get<std::vector<VerticalElement>>(built);
    ASSERT_EQ(p.elements.size(), 2u);
    EXPECT_EQ(p.elements[1].start, p.elements[0].end);
    EXPECT_NEAR(height_at(p, 500005.25)->z, 1001.5, 1e-12);
    EXPECT_NEAR(height_at(p, 500011.25)->grade, -0.1, 1e-15);
    const auto one = surface_elements({corner(0, 1)});
    ASSERT_TRUE(std::holds_alternative<ProfileRefusal>(one));
    EXPECT_EQ(std::get<ProfileRefusal>(one).why, "a profile needs two points or more, it has 1");
    const auto back = surface_elements({corner(0, 1), corner(10, 2), corner(9, 1)});
    ASSERT_TRUE(std::holds_alternative<ProfileRefusal>(back));
    EXPECT_EQ(std::get<ProfileRefusal>(back).pvi, 2u);
    EXPECT_EQ(std::get<ProfileRefusal>(back).why, "its station is 1 before point 2's: stations must ascend");
}

// The cant in mm over a file in m, standard gauge: 1435 mm, 1500 mm
// between the rails' running points.
Cant track(std::vector<CantStation> stations, RotationPoint rotation = RotationPoint::inside_rail)
{
    Cant c;
    c.gauge = 1435;
    c.running = 1500;
    c.to_file = 0.001;
    c.rotation = rotation;
    c.stations = std::move(stations);
    return c;
}

// A ground whose points crowd together after a long grade: the index's
// pieces are as long as the mean element, so fifty elements share one and
// the walk from its guess passes many ends. The pieces' level is the
// searched height's, bit for bit, at every element's start, end and
// middle, and there is none a step beyond either end.
TEST(SurfaceProfile, CrowdedPointsAreFoundPastTheIndexsGuess)
{
    std::vector<Pvi> ground = {corner(200000, 1000), corner(210000, 1040)};
    for (int k = 1; k <= 50; ++k)
        ground.push_back(corner(210000 + 0.75 * k, 1040 + 0.01 * (k % 7)));
    ground.push_back(corner(210100, 1041));
    const auto built = surface_elements(ground);
    ASSERT_TRUE(std::holds_alternative<std::vector<VerticalElement>>(built));
    Profile searched;
    searched.surface = true;
    searched.elements = std::get<std::vector<VerticalElement>>(built);
    Profile indexed = searched;
    index_profile(indexed);
    ASSERT_EQ(indexed.pieces.size(), searched.elements.size());
    EXPECT_FALSE(level_at(indexed, std::nextafter(210100.0, 1e300)));
    EXPECT_FALSE(level_at(indexed, std::nextafter(200000.0, 0.0)));
    for (const VerticalElement& e : searched.elements)
        for (const double s : {e.start, 0.5 * (e.start + e.end), std::nextafter(e.end, e.start), e.end}) {
            const Height a = *height_at(searched, s);
            const Level b = *level_at(indexed, s);
            EXPECT_EQ(a.z, b.z) << s;
            EXPECT_EQ(a.grade, b.grade) << s;
        }
}

TEST(Cant, EachShapeBetweenTwoStations)
{
    // Into and out of 120 mm over 80 m at national-grid stations, linear
    // where no shape is given, else by the law's f against the quad one.
    const std::optional<ElementKind> shapes[] = {std::nullopt,        ElementKind::clothoid, ElementKind::bloss,
                                                 ElementKind::cosine, ElementKind::sine,     ElementKind::helmert,
                                                 ElementKind::viennese};
    const double s0 = 512000.5, length = 80;
    for (const std::optional<ElementKind> shape : shapes)
        for (const bool into : {true, false}) {
            const double c0 = into ? 0 : 120, c1 = into ? 120 : 0;
            const Cant c = track({{s0, c0, into ? 0 : -1, shape}, {s0 + length, c1, into ? -1 : 0, std::nullopt}});
            ASSERT_FALSE(check_cant_stations(c.stations));
            for (int k = 0; k <= 32; ++k) {
                const double s = s0 + length * k / 32;
                const Q u = (Q(s) - Q(s0)) / Q(length);
                const Q f = law_oracle::shape(shape.value_or(ElementKind::clothoid), u);
                const Q want = -(Q(c0) + (Q(c1) - Q(c0)) * f);  // ccw: the right rail raised
                EXPECT_NEAR(*cant_at(c, s), static_cast<double>(want), 1e-12)
                    << (shape ? describe(*shape).word : "linear") << " at " << k << "/32";
            }
        }
    // The helmert's (biquadratic) at a quarter: 2 (1/4)^2 of the way.
    const Cant h = track({{0, 0, 0, ElementKind::helmert}, {100, 160, 1, std::nullopt}});
    EXPECT_DOUBLE_EQ(*cant_at(h, 25), 20);
    EXPECT_DOUBLE_EQ(*cant_at(h, 75), 140);
}

TEST(Cant, ThroughAReverseCurveAndAtTheStations)
{
    // cw (the curve turns right) raises the left rail: + ; ccw the right: -.
    const Cant c = track({{100, 0, 0, std::nullopt},
                          {150, 90, 1, std::nullopt},
                          {250, 90, 1, std::nullopt},
                          {300, 60, -1, std::nullopt},
                          {400, 60, -1, std::nullopt}});
    EXPECT_EQ(*cant_at(c, 100), 0);
    EXPECT_EQ(*cant_at(c, 150), 90);
    EXPECT_EQ(*cant_at(c, 200), 90);
    EXPECT_EQ(*cant_at(c, 275), 15);
    EXPECT_NEAR(*cant_at(c, 280), 0, 1e-13);
    EXPECT_EQ(*cant_at(c, 400), -60);
    EXPECT_FALSE(cant_at(c, 99.999));
    EXPECT_FALSE(cant_at(c, 400.001));
    EXPECT_FALSE(cant_at(track({}), 0));
    const double left = 0.75, right = -0.75;  // the running points, m
    EXPECT_GT(cant_rise(c, *cant_at(c, 200), left), cant_rise(c, *cant_at(c, 200), right));
    EXPECT_LT(cant_rise(c, *cant_at(c, 350), left), cant_rise(c, *cant_at(c, 350), right));
}

struct Rails {
    RotationPoint rotation;
    double c;                    // mm, + the left rail raised
    double centre, left, right;  // m over the profile's height
};

// 150 mm of cant over 1500 mm, 1 in 10, worked by hand for each rotation
// point: the rail it turns about keeps its height, the other moves by the
// cant, the centreline by half of it.
const Rails rails[] = {
    {RotationPoint::inside_rail, 150, 0.075, 0.150, 0},    {RotationPoint::inside_rail, -150, 0.075, 0, 0.150},
    {RotationPoint::outside_rail, 150, -0.075, 0, -0.150}, {RotationPoint::outside_rail, -150, -0.075, -0.150, 0},
    {RotationPoint::center, 150, 0, 0.075, -0.075},        {RotationPoint::center, -150, 0, -0.075, 0.075},
    {RotationPoint::left, 150, -0.075, 0, -0.150},         {RotationPoint::left, -150, 0.075, 0, 0.150},
    {RotationPoint::right, 150, 0.075, 0.150, 0},          {RotationPoint::right, -150, -0.075, -0.150, 0},
};

TEST(Cant, RailsAndCentrelineAtEachRotationPoint)
{
    for (const Rails& r : rails) {
        const Cant c = track({}, r.rotation);
        const std::string at = std::string(rotation_word(r.rotation)) + " " + std::to_string(r.c);
        EXPECT_NEAR(cant_rise(c, r.c, 0), r.centre, 1e-15) << at;
        EXPECT_NEAR(cant_rise(c, r.c, 0.75), r.left, 1e-15) << at;
        EXPECT_NEAR(cant_rise(c, r.c, -0.75), r.right, 1e-15) << at;
        // Half-way out to the left: the slope 1 in 10.
        EXPECT_NEAR(cant_rise(c, r.c, 0.375) - cant_rise(c, r.c, 0), r.c / 1500 * 0.375, 1e-15) << at;
    }
    // The rail it turns about exactly.
    EXPECT_EQ(cant_rise(track({}, RotationPoint::inside_rail), 150, -0.75), 0);
    EXPECT_EQ(cant_rise(track({}, RotationPoint::left), -150, 0.75), 0);
    EXPECT_EQ(cant_rise(track({}, RotationPoint::center), 150, 0), 0);
}

struct BadStations {
    const char* name;
    std::vector<CantStation> stations;
    std::size_t station;
    const char* why;
};

const BadStations bad_stations[] = {
    {"station not a number", {{nan, 0, 0, std::nullopt}}, 0, "its station nan isn't a finite number"},
    {"two at one station", {{10, 0, 0, std::nullopt}, {10, 20, 1, std::nullopt}}, 1,
     "its station isn't past that of cant station 1"},
    {"back", {{10, 0, 0, std::nullopt}, {20, 20, 1, std::nullopt}, {15, 20, 1, std::nullopt}}, 2,
     "its station isn't past that of cant station 2"},
    {"below zero", {{10, 0, 0, std::nullopt}, {20, -5, 1, std::nullopt}}, 1,
     "its applied cant -5 isn't a finite number of zero or more"},
    {"not a number", {{10, nan, 1, std::nullopt}}, 0, "its applied cant nan isn't"},
    {"no side", {{10, 0, 0, std::nullopt}, {20, 35, 0, std::nullopt}}, 1, "its applied cant 35 has no side"},
};

TEST(Cant, StationsThatCantBe)
{
    for (const BadStations& b : bad_stations) {
        const std::optional<CantRefusal> refused = check_cant_stations(b.stations);
        ASSERT_TRUE(refused) << b.name;
        EXPECT_EQ(refused->station, b.station) << b.name;
        EXPECT_NE(refused->why.find(b.why), std::string::npos) << b.name << ": " << refused->why;
    }
    EXPECT_FALSE(check_cant_stations({}));
    EXPECT_FALSE(check_cant_stations({{10, 0, 0, std::nullopt}, {20, 35, -1, ElementKind::bloss}}));
}

}  // namespace
