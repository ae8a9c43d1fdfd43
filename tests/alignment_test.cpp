// The alignment geometry against the quadruple-precision reference of
// tests/alignment_oracle.h: evaluation, every foot, joints, the reasons for
// no foot, stations and the checking figures.
#include "alignment/alignment_feet.h"
#include "alignment/check.h"
#include "alignment/element.h"
#include "alignment/element_feet.h"
#include "alignment/integral.h"
#include "alignment/stations.h"
#include "tests/alignment_oracle.h"
#include "tests/chains.h"
#include "tests/questions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

using namespace foot;
using align_oracle::Q;
using align_oracle::q;
using align_oracle::to_double;

namespace {

using foot::testing_chains::chain;
using foot::testing_chains::Segment;

constexpr ElementKind line = ElementKind::line, arc = ElementKind::arc, spiral = ElementKind::clothoid;

// The alignments of the tests, by name.
Alignment transition(GroundPoint start = {1000, 2000}, double direction = 0.3)
{
    return chain("transition", start, direction, 0,
                 {{line, 200, 0, 0}, {spiral, 120, 0, 1 / 400.0}, {arc, 250, 1 / 400.0, 0},
                  {spiral, 120, 1 / 400.0, 0}, {line, 300, 0, 0}});
}

Alignment s_curve()
{
    return chain("s-curve", {-500, 300}, -1.2, 1000,
                 {{line, 100, 0, 0}, {spiral, 80, 0, 1 / 300.0}, {arc, 150, 1 / 300.0, 0},
                  {spiral, 80, 1 / 300.0, 0}, {spiral, 80, 0, -1 / 250.0}, {arc, 120, -1 / 250.0, 0},
                  {spiral, 80, -1 / 250.0, 0}, {line, 100, 0, 0}});
}

// A partial transition between two radii, and one through its inflection.
Alignment partial()
{
    return chain("partial", {20, -30}, 2.5, 0,
                 {{arc, 50, 1 / 510.0, 0}, {spiral, 100, 1 / 510.0, 1 / 500.0}, {arc, 80, 1 / 500.0, 0},
                  {spiral, 150, 1 / 500.0, -1 / 300.0}, {arc, 60, -1 / 300.0, 0}});
}

Alignment zero_length()
{
    return chain("zero", {0, 0}, 0.7, 0,
                 {{line, 100, 0, 0}, {line, 0, 0, 0}, {arc, 100, -1 / 200.0, 0},
                  {spiral, 0, -1 / 200.0, 0}, {spiral, 60, -1 / 200.0, 0}, {line, 50, 0, 0}});
}

Alignment national_grid()
{
    Alignment a = transition({1251466.93, 2683026.06}, 2.1);
    a.name = "grid";
    return a;
}

// A long, gentle transition of 3 km on national-grid coordinates.
Alignment long_transition()
{
    return chain("long", {1251466.93, 2683026.06}, -0.4, 5000,
                 {{spiral, 3000, 1 / 5000.0, 1 / 1000.0}, {arc, 2000, 1 / 1000.0, 0}});
}

// A hairpin of radius 40: points inside it have feet on every element.
Alignment hairpin()
{
    return chain("hairpin", {300, 700}, 1.0, 0,
                 {{line, 60, 0, 0}, {spiral, 40, 0, 1 / 40.0}, {arc, 100, 1 / 40.0, 0},
                  {spiral, 40, 1 / 40.0, 0}, {line, 60, 0, 0}});
}

// A clothoid wound up at both ends through its inflection: turns of 5 rad
// each way, and points with many feet.
Alignment wound()
{
    return chain("wound", {0, 0}, 0.2, 0, {{spiral, 200, -0.1, 0.1}});
}

std::vector<Alignment> all_alignments()
{
    return {transition(), s_curve(), partial(), zero_length(), national_grid(), long_transition(), hairpin(),
            wound()};
}

struct Worst {
    double value = 0;
    std::string where;
    void take(double v, const std::string& at)
    {
        if (!(v <= value)) {
            value = v;
            where = at;
        }
    }
};

// A quad point P - start of element e from a point of another element.
struct QPoint {
    Q y, x;
};

QPoint ground_q(const Element& e, Q s, Q n)
{
    const align_oracle::State c = align_oracle::at(e, s);
    return QPoint{static_cast<Q>(e.start.y) + c.y + n * cosq(c.theta),
                  static_cast<Q>(e.start.x) + c.x - n * sinq(c.theta)};
}

struct ReferenceFoot {
    std::size_t index;
    double station, offset, conditioning;
    QPoint point;
};

// Every foot of P within D on the alignment by the dense scan, each joint
// counted once (stations within 1e-9 of the length).
std::vector<ReferenceFoot> reference_feet(const Alignment& a, GroundPoint p, double reach,
                                          bool& ambiguous)
{
    std::vector<ReferenceFoot> feet;
    ambiguous = false;
    for (std::size_t i = 0; i < a.elements.size(); ++i) {
        const Element& e = a.elements[i];
        const Q py = static_cast<Q>(p.y) - e.start.y, px = static_cast<Q>(p.x) - e.start.x;
        const align_oracle::OracleFeet o = align_oracle::scan_feet(e, py, px, 400);
        ambiguous = ambiguous || o.ambiguous;
        for (const align_oracle::OracleFoot& f : o.feet) {
            if (fabsq(fabsq(f.n) - reach) < q("1e-6"))
                ambiguous = true;
            if (fabsq(f.n) > reach)
                continue;
            const align_oracle::State c = align_oracle::at(e, f.s);
            feet.push_back(ReferenceFoot{i, to_double(static_cast<Q>(e.station) + f.s), to_double(f.n),
                                         to_double(f.conditioning),
                                         QPoint{static_cast<Q>(e.start.y) + c.y, static_cast<Q>(e.start.x) + c.x}});
        }
    }
    std::sort(feet.begin(), feet.end(),
              [](const ReferenceFoot& x, const ReferenceFoot& y) { return x.station < y.station; });
    std::vector<ReferenceFoot> merged;
    for (const ReferenceFoot& f : feet)
        if (merged.empty() || f.station - merged.back().station > 1e-9 * alignment_length(a))
            merged.push_back(f);
    return merged;
}

}  // namespace

// The reference itself against the Fresnel integrals C(x) = int cos(pi t^2/2)
// and S(x): the values to 25 digits, confirmed by a 40-digit computation; the
// leading digits are those of the tables (Abramowitz and Stegun, Table 7.7).
TEST(AlignmentOracle, FresnelIntegrals)
{
    struct Case {
        const char* name;
        Q x, c, s;
    };
    const Case cases[] = {
        {"x = 1", 1, q("0.7798934003768228294742064"), q("0.4382591473903547660767567")},
        {"x = 1/2", Q(1) / 2, q("0.4923442258714463928788437"), q("0.0647324328599992776114805")},
    };
    for (const Case& c : cases) {
        const align_oracle::State s = align_oracle::advance(align_oracle::State{0, 0, 0, 0}, acosq(-1), c.x);
        EXPECT_LT(to_double(fabsq(s.x - c.c)), 1e-24) << c.name;
        EXPECT_LT(to_double(fabsq(s.y - c.s)), 1e-24) << c.name;
    }
}

// The Gauss-Legendre rule on the same integrals, in double.
TEST(TurningIntegral, FresnelIntegrals)
{
    const Turned one = turning_integral(0, 3.141592653589793, 1);
    EXPECT_NEAR(one.x, 0.7798934003768228, 2e-16);
    EXPECT_NEAR(one.y, 0.4382591473903548, 2e-16);
    const Turned half = turning_integral(0, 3.141592653589793, 0.5);
    EXPECT_NEAR(half.x, 0.4923442258714464, 2e-16);
    EXPECT_NEAR(half.y, 0.06473243285999928, 2e-17);
}

TEST(TurningIntegral, PiecesFollowTheTwoLimits)
{
    struct Case {
        const char* name;
        double k0, c, s;
        long pieces;
    };
    const Case cases[] = {
        {"straight", 0, 0, 5000, 1},
        {"turn 1/2 per piece", 1 / 100.0, 0, 1000, 20},
        {"bend 1/5 per piece", -2, 4, 1, 5},
        {"not a length", 0, 0, -1, 0},
        {"not finite", HUGE_VAL, 0, 1, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(turning_pieces(c.k0, c.c, c.s), c.pieces) << c.name;
}

// The count of pieces never falls as s grows, through an inflection too, and
// the rule by a known count gives the same bits; every element of the tests
// placed in one piece where its whole length takes one.
TEST(TurningIntegral, PiecesGrowWithTheLength)
{
    struct Case {
        const char* name;
        double k0, c, length;
    };
    const Case cases[] = {
        {"transition out", 1 / 300.0, -1 / 300.0 / 60, 60},
        {"transition in", 0, 1 / 400.0 / 120, 120},
        {"through the inflection", -0.1, 0.001, 200},
        {"to the limit of one piece", 0.5 / 40, 0, 40},
        {"tight", 2, -3, 2.5},
    };
    for (const Case& c : cases) {
        long before = turning_pieces(c.k0, c.c, c.length / 4096);
        for (int i = 2; i <= 4096; ++i) {
            const double s = c.length * i / 4096;
            const long m = turning_pieces(c.k0, c.c, s);
            EXPECT_GE(m, before) << c.name << " at " << s;
            before = m;
            const Turned known = turning_integral(c.k0, c.c, s, m), counted = turning_integral(c.k0, c.c, s);
            EXPECT_EQ(known.x, counted.x) << c.name << " at " << s;
            EXPECT_EQ(known.y, counted.y) << c.name << " at " << s;
        }
    }
    int in_one_piece = 0;
    for (const Alignment& a : all_alignments())
        for (const Element& e : a.elements) {
            if (e.kind != ElementKind::clothoid || turning_pieces(e.k0, element_rate(e), e.length) != 1)
                continue;
            const StartTangent t = start_tangent(e);
            for (int i = 1; i <= 1000; ++i) {
                const double s = e.length * i / 1000;
                const ElementPlace one = element_place_in_one_piece(e, t, s), counted = element_place(e, t, s);
                EXPECT_EQ(one.dx, counted.dx) << a.name << " element " << e.number << " at " << s;
                EXPECT_EQ(one.dy, counted.dy) << a.name << " element " << e.number << " at " << s;
            }
            ++in_one_piece;
        }
    EXPECT_GT(in_one_piece, 0);
}

// Points of every element against the reference: the offset from the start
// within 1e-10 (in practice a few 1e-13), the direction within 1e-14 rad.
TEST(ElementPlace, AgainstTheReference)
{
    Worst position, direction, ground;
    for (const Alignment& a : all_alignments()) {
        for (const Element& e : a.elements) {
            for (int i = 0; i <= 40; ++i) {
                const double s = e.length * i / 40;
                const ElementPlace p = element_place(e, s);
                const align_oracle::State q = align_oracle::at(e, s);
                const std::string at = a.name + " element " + std::to_string(e.number) + " s " + std::to_string(s);
                position.take(to_double(hypotq(p.dy - q.y, p.dx - q.x)), at);
                direction.take(to_double(fabsq(p.direction - q.theta)), at);
                const GroundPoint g = ground_point(e, p);
                // The ground point can't be nearer than half a unit in the
                // last place of its coordinates.
                const Q gy = static_cast<Q>(e.start.y) + q.y, gx = static_cast<Q>(e.start.x) + q.x;
                const double half_ulp = 0.5 * (std::nextafter(std::fabs(g.x) + std::fabs(g.y), HUGE_VAL)
                                               - (std::fabs(g.x) + std::fabs(g.y)));
                ground.take(to_double(hypotq(g.y - gy, g.x - gx)) - 2 * half_ulp, at);
                EXPECT_NEAR(p.curvature, to_double(q.k), 4e-16 * (std::fabs(e.k0) + std::fabs(e.k1))) << at;
            }
        }
    }
    std::printf("worst offset from the start %.3g m (%s)\n", position.value, position.where.c_str());
    std::printf("worst direction %.3g rad (%s)\n", direction.value, direction.where.c_str());
    std::printf("worst ground point beyond its rounding %.3g m (%s)\n", ground.value, ground.where.c_str());
    EXPECT_LT(position.value, 1e-10);
    EXPECT_LT(direction.value, 1e-14);
    EXPECT_LT(ground.value, 1e-10);
}

// Behind the start the same curve continues: a clothoid evaluated at -s is
// the one that reaches the start from there.
TEST(ElementPlace, BehindTheStart)
{
    const Element e = partial().elements[3];
    const ElementPlace back = element_place(e, -40);
    Element reversed = e;
    reversed.start = ground_point(e, back);
    reversed.direction = back.direction;
    reversed.k0 = back.curvature;
    reversed.length = 40;
    reversed.k1 = e.k0 + element_rate(e) * 0.0;
    reversed.k1 = e.k0;
    const ElementPlace forth = element_place(reversed, 40);
    EXPECT_NEAR(forth.dy, -back.dy, 1e-12);
    EXPECT_NEAR(forth.dx, -back.dx, 1e-12);
    EXPECT_NEAR(forth.direction, e.direction, 1e-15);
}

// Points a known distance across from known stations: the foot's station,
// offset and point within 1e-8 of the reference's, on points where
// |1 - k n| >= 0.01.
TEST(AlignmentFeet, KnownStationsAndOffsets)
{
    Worst station, offset, point;
    int checked = 0;
    const double offsets[] = {-40, -5, -0.5, 0.5, 5, 40};
    for (const Alignment& a : all_alignments()) {
        const double total = alignment_length(a);
        for (std::size_t i = 0; i < a.elements.size(); ++i) {
            const Element& e = a.elements[i];
            if (!(e.length > 0))
                continue;
            for (int j = 1; j < 12; ++j) {
                const double s = e.length * j / 12;
                for (const double n : offsets) {
                    const double k = element_place(e, s).curvature;
                    if (std::fabs(1 - k * n) < 0.01)
                        continue;
                    const QPoint pq = ground_q(e, s, n);
                    const GroundPoint p{to_double(pq.y), to_double(pq.x)};
                    const align_oracle::OracleFoot ref = align_oracle::refine(
                        e, static_cast<Q>(p.y) - e.start.y, static_cast<Q>(p.x) - e.start.x, s);
                    const double ref_station = to_double(static_cast<Q>(e.station) + ref.s);
                    const AlignmentFeet found = alignment_feet(a, p, 50);
                    const std::string at = a.name + " element " + std::to_string(e.number) + " s "
                        + std::to_string(s) + " n " + std::to_string(n);
                    ASSERT_EQ(found.where, Whereabouts::feet) << at;
                    const AlignmentFoot* best = nullptr;
                    for (const AlignmentFoot& f : found.feet)
                        if (best == nullptr || std::fabs(f.station - ref_station) < std::fabs(best->station - ref_station))
                            best = &f;
                    ASSERT_NE(best, nullptr);
                    EXPECT_EQ(best->kind, FootKind::normal) << at;
                    station.take(std::fabs(best->station - ref_station), at);
                    offset.take(std::fabs(best->offset - to_double(ref.n)), at);
                    const QPoint c = ground_q(e, ref.s, 0);
                    point.take(to_double(hypotq(best->point.y - c.y, best->point.x - c.x)), at);
                    EXPECT_LE(std::fabs(best->residual), 1e-10) << at;
                    EXPECT_LE(std::fabs(best->station - ref_station), 1e-8) << at;
                    EXPECT_LE(std::fabs(best->offset - to_double(ref.n)), 1e-8) << at;
                    EXPECT_LE(total, 1e4);
                    ++checked;
                }
            }
        }
    }
    std::printf("%d points: worst station %.3g m (%s)\n", checked, station.value, station.where.c_str());
    std::printf("worst offset %.3g m (%s)\n", offset.value, offset.where.c_str());
    std::printf("worst foot point %.3g m (%s)\n", point.value, point.where.c_str());
}

// Points anywhere near the alignment with several feet each: every foot the
// dense scan finds, and no other.
TEST(AlignmentFeet, EveryFootOfTheDenseScan)
{
    generated::Uniform uniform(20240611);
    const double reach = 250;
    int points = 0, feet = 0, most = 0;
    Worst station;
    for (const Alignment& a : {hairpin(), s_curve(), partial(), zero_length(), wound()}) {
        Box all{HUGE_VAL, HUGE_VAL, -HUGE_VAL, -HUGE_VAL};
        for (const Element& e : a.elements) {
            const Box b = element_box(e);
            all = Box{std::fmin(all.y_min, b.y_min), std::fmin(all.x_min, b.x_min),
                      std::fmax(all.y_max, b.y_max), std::fmax(all.x_max, b.x_max)};
        }
        for (int i = 0; i < 40; ++i) {
            const GroundPoint p{uniform(all.y_min - 50, all.y_max + 50), uniform(all.x_min - 50, all.x_max + 50)};
            bool ambiguous = false;
            const std::vector<ReferenceFoot> ref = reference_feet(a, p, reach, ambiguous);
            if (ambiguous)
                continue;
            const AlignmentFeet found = alignment_feet(a, p, reach);
            const std::string at = a.name + " P (" + std::to_string(p.y) + ", " + std::to_string(p.x) + ")";
            ASSERT_EQ(found.feet.size(), ref.size()) << at;
            for (std::size_t k = 0; k < ref.size(); ++k) {
                const double tolerance = std::fabs(ref[k].conditioning) >= 0.01 ? 1e-8 : 1e-5;
                EXPECT_NEAR(found.feet[k].station, ref[k].station, tolerance) << at << " foot " << k;
                EXPECT_NEAR(found.feet[k].offset, ref[k].offset, tolerance) << at << " foot " << k;
                if (std::fabs(ref[k].conditioning) >= 0.01)
                    station.take(std::fabs(found.feet[k].station - ref[k].station), at);
            }
            ++points;
            feet += static_cast<int>(ref.size());
            most = std::max(most, static_cast<int>(ref.size()));
        }
    }
    std::printf("%d points, %d feet, up to %d on one point: worst station %.3g m (%s)\n", points, feet, most,
                station.value, station.where.c_str());
    EXPECT_GE(most, 4);
}

// Points on the normals just inside an element's ends: the foot is found
// however close to the end, on every kind, beside the joints and on
// national-grid coordinates, with the element prepared as the run prepares it.
TEST(ElementFeet, FeetJustInsideTheEnds)
{
    int checked = 0;
    for (const Alignment& a : all_alignments())
        for (const Element& e : a.elements) {
            if (!(e.length > 0))
                continue;
            const PreparedElement prepared = prepare_element(e);
            for (const double inside : {1e-3, 1e-6, 1e-8})
                for (const double s : {inside, e.length - inside})
                    for (const double n : {-40.0, -5.0, -0.5, 0.5, 5.0, 40.0}) {
                        const ElementPlace c = element_place(e, s);
                        if (std::fabs(1 - c.curvature * n) < 0.1)
                            continue;
                        const GroundPoint on = ground_point(e, c);
                        const GroundPoint p{on.y + n * c.cos_t, on.x - n * c.sin_t};
                        std::vector<ElementFoot> feet;
                        add_element_feet(e, prepared, p, 100, feet);
                        const std::string at = a.name + " element " + std::to_string(e.number) + " s "
                            + std::to_string(s) + " n " + std::to_string(n);
                        bool found = false;
                        for (const ElementFoot& f : feet)
                            found = found || std::fabs(f.s - s) <= 1e-7;
                        EXPECT_TRUE(found) << at;
                        EXPECT_EQ(feet.size(), element_feet(e, p, 100).size()) << at;
                        ++checked;
                    }
        }
    EXPECT_GT(checked, 1000);
}

// Points near the evolute of a transition, where two feet come close: both
// found while they are apart, the dense scan agreeing.
TEST(ElementFeet, TwoFeetNearTheEvolute)
{
    const Element e = transition().elements[1];  // 0 -> 1/400 over 120 m
    const double s = 100, k = element_place(e, s).curvature;
    // At the centre of curvature of s the distance function has a double
    // zero; a little nearer the curve it has two.
    for (const double short_of : {1.0, 0.1, 0.01}) {
        const double n = 1 / k - short_of;
        const QPoint pq = ground_q(e, s, n);
        const GroundPoint p{to_double(pq.y), to_double(pq.x)};
        const std::vector<ElementFoot> feet = element_feet(e, p, 1000);
        const align_oracle::OracleFeet ref = align_oracle::scan_feet(
            e, static_cast<Q>(p.y) - e.start.y, static_cast<Q>(p.x) - e.start.x, 4000);
        ASSERT_FALSE(ref.ambiguous) << short_of;
        ASSERT_EQ(feet.size(), ref.feet.size()) << short_of;
        for (std::size_t i = 0; i < feet.size(); ++i)
            EXPECT_NEAR(feet[i].s, to_double(ref.feet[i].s), 1e-5) << short_of;
    }
}

// An arc of any radius, however near a line: the foot across from a station
// is at that station, to the rounding of the station, both ways round. From
// the centre, a radius of 5e30 used to put it 1e15 away.
TEST(ElementFeet, ArcsOfAnyRadius)
{
    for (const double radius : {1e3, 1e9, 1e15, 5e30}) {
        for (const double sense : {1.0, -1.0}) {
            Element e;
            e.kind = arc;
            e.start = {6700000, 2500000};
            e.direction = 0.7;
            e.length = 20;
            e.k0 = e.k1 = sense / radius;
            for (const double s : {0.1, 7.0, 19.9}) {
                for (const double n : {5.0, -5.0}) {
                    const ElementPlace c = element_place(e, s);
                    const GroundPoint on = ground_point(e, c);
                    const GroundPoint p{on.y + n * c.cos_t, on.x - n * c.sin_t};
                    const std::vector<ElementFoot> feet = element_feet(e, p, 10);
                    ASSERT_EQ(feet.size(), 1u) << radius << " " << sense << " " << s << " " << n;
                    EXPECT_NEAR(feet[0].s, s, 1e-9) << radius << " " << sense << " " << s << " " << n;
                    EXPECT_NEAR(feet[0].offset, n, 1e-9) << radius << " " << sense << " " << s << " " << n;
                }
            }
        }
    }
}

TEST(ElementFeet, ArcCentre)
{
    const Alignment a = s_curve();
    const Element& e = a.elements[5];  // right-hand arc of radius 250
    const double r = 1 / e.k0;
    const GroundPoint centre{e.start.y + r * std::cos(e.direction), e.start.x - r * std::sin(e.direction)};
    const std::vector<ElementFoot> feet = element_feet(e, centre, 300);
    ASSERT_EQ(feet.size(), 1u);
    EXPECT_EQ(feet[0].kind, FootKind::centre);
    EXPECT_EQ(feet[0].s, 0);
    EXPECT_NEAR(feet[0].offset, -250, 1e-9);
    // Beyond the reach: nothing.
    EXPECT_TRUE(element_feet(e, centre, 249).empty());
    // Just off the centre: the two ends of the diameter, where they lie on the arc.
    const GroundPoint off{centre.y + 1e-3, centre.x};
    for (const ElementFoot& f : element_feet(e, off, 300)) {
        EXPECT_EQ(f.kind, FootKind::normal);
        EXPECT_NEAR(std::fabs(f.offset), 250 - 1e-3, 2e-3);
    }
    const AlignmentFeet all = alignment_feet(a, centre, 300);
    bool centre_seen = false;
    for (const AlignmentFoot& f : all.feet)
        centre_seen = centre_seen || (f.kind == FootKind::centre && f.number == 6);
    EXPECT_TRUE(centre_seen);
}

// A line-line PI: the wedge of normals at the joint has its foot there, owned
// by the element that starts at the joint, on the outside of the turn.
TEST(AlignmentFeet, JointWedge)
{
    Alignment a = chain("pi", {0, 0}, 0, 0, {{line, 100, 0, 0}, {line, 100, 0, 0}});
    a.elements[1].direction = 0.8;  // a turn to the left at (0, 100)
    const GroundPoint j = a.elements[1].start;
    struct Case {
        const char* name;
        GroundPoint p;
        std::size_t feet;
        FootKind kind;
        double offset;
    };
    const Case cases[] = {
        {"in the wedge", {j.y - 3, j.x + 1}, 1, FootKind::joint, -std::hypot(3.0, 1.0)},
        {"on the end normal", {j.y - 3, j.x}, 1, FootKind::joint, -3},
        {"inside the turn", {j.y + 3, j.x - 1}, 2, FootKind::normal, 3},
    };
    for (const Case& c : cases) {
        const AlignmentFeet f = alignment_feet(a, c.p, 10);
        ASSERT_EQ(f.feet.size(), c.feet) << c.name;
        EXPECT_EQ(f.feet[0].kind, c.kind) << c.name;
        if (c.kind == FootKind::joint) {
            EXPECT_EQ(f.feet[0].number, 2) << c.name;
            EXPECT_EQ(f.feet[0].station, 100) << c.name;
            EXPECT_NEAR(f.feet[0].offset, c.offset, 1e-12) << c.name;
        } else {
            EXPECT_NEAR(f.feet[0].offset, c.offset, 1e-12) << c.name;
        }
    }
    // Too far from the joint.
    EXPECT_EQ(alignment_feet(a, {j.y - 30, j.x + 1}, 10).where, Whereabouts::far);
}

// Ends that miss each other by less than the joint's tolerance: a point in
// the strip between them has its foot at the next element's start.
TEST(AlignmentFeet, StripOfAJoint)
{
    Alignment a = chain("strip", {0, 0}, 0, 0, {{line, 100, 0, 0}, {line, 100, 0, 0}});
    a.elements[1].start.x += 1e-7;  // within 1e-9 of 200
    const AlignmentFeet f = alignment_feet(a, {2, 100 + 0.5e-7}, 10);
    ASSERT_EQ(f.feet.size(), 1u);
    EXPECT_EQ(f.feet[0].kind, FootKind::joint);
    EXPECT_EQ(f.feet[0].number, 2);
    EXPECT_NEAR(f.feet[0].offset, 2, 1e-12);
}

// A point on the common normal of a smooth joint is found once, on the
// element that starts there.
TEST(AlignmentFeet, SmoothJointCountsOnce)
{
    const Alignment a = transition();
    const Element& e = a.elements[2];  // the arc, starting at the end of the entry spiral
    const double n = -12.5;
    const GroundPoint p{e.start.y + n * std::cos(e.direction), e.start.x - n * std::sin(e.direction)};
    const AlignmentFeet f = alignment_feet(a, p, 20);
    ASSERT_EQ(f.feet.size(), 1u);
    EXPECT_EQ(f.feet[0].number, 3);
    EXPECT_NEAR(f.feet[0].station, e.station, 1e-9);
    EXPECT_NEAR(f.feet[0].offset, n, 1e-9);
}

TEST(AlignmentFeet, NoFoot)
{
    const Alignment a = transition();
    const Element& first = a.elements.front();
    const Element& last = a.elements.back();
    const ElementPlace end = element_end(last);
    const GroundPoint e = ground_point(last, end);
    // A line with a gap of one metre after its first 100 m.
    Alignment gap = chain("gap", {0, 0}, 0, 0, {{line, 100, 0, 0}, {line, 100, 0, 0}});
    gap.elements[1].start.x += 1;
    struct Case {
        const char* name;
        const Alignment* a;
        GroundPoint p;
        Whereabouts where;
    };
    const Case cases[] = {
        {"before the start", &a,
         {first.start.y - 5 * std::sin(first.direction) + 2 * std::cos(first.direction),
          first.start.x - 5 * std::cos(first.direction) - 2 * std::sin(first.direction)},
         Whereabouts::before_start},
        {"after the end", &a, {e.y + 5 * end.sin_t, e.x + 5 * end.cos_t}, Whereabouts::after_end},
        {"far before the start", &a,
         {first.start.y - 500 * std::sin(first.direction), first.start.x - 500 * std::cos(first.direction)},
         Whereabouts::far},
        {"far", &a, {first.start.y + 5000, first.start.x}, Whereabouts::far},
        {"in a gap", &gap, {2, 100.5}, Whereabouts::no_foot},
    };
    for (const Case& c : cases) {
        const AlignmentFeet f = alignment_feet(*c.a, c.p, 10);
        EXPECT_TRUE(f.feet.empty()) << c.name;
        EXPECT_EQ(f.where, c.where) << c.name;
    }
}

TEST(AlignmentFeet, ZeroLengthElementsHaveNone)
{
    const Alignment a = zero_length();
    EXPECT_EQ(a.elements[1].number, 2);
    EXPECT_EQ(a.elements[1].length, 0);
    // A point on the normal at the zero-length line's place.
    const Element& e = a.elements[1];
    const GroundPoint p{e.start.y + 4 * std::cos(e.direction), e.start.x - 4 * std::sin(e.direction)};
    EXPECT_TRUE(element_feet(e, p, 100).empty());
    const AlignmentFeet f = alignment_feet(a, p, 10);
    ASSERT_EQ(f.feet.size(), 1u);
    EXPECT_EQ(f.feet[0].number, 3);  // the arc that starts there
    EXPECT_NEAR(f.feet[0].offset, 4, 1e-9);  // on the left
}

// The candidates of an index give the feet of the whole search.
TEST(AlignmentFeet, CandidatesFromTheBoxes)
{
    generated::Uniform uniform(7);
    const Alignment a = s_curve();
    const double reach = 30;
    for (int i = 0; i < 200; ++i) {
        const GroundPoint p{uniform(-900, 100), uniform(-100, 700)};
        std::vector<std::size_t> near;
        for (std::size_t k = 0; k < a.elements.size(); ++k) {
            const Box b = element_box(a.elements[k]);
            if (p.y >= b.y_min - reach && p.y <= b.y_max + reach && p.x >= b.x_min - reach
                && p.x <= b.x_max + reach)
                near.push_back(k);
        }
        const AlignmentFeet all = alignment_feet(a, p, reach), some = alignment_feet(a, p, reach, near);
        ASSERT_EQ(all.feet.size(), some.feet.size());
        EXPECT_EQ(all.where, some.where);
        for (std::size_t k = 0; k < all.feet.size(); ++k)
            EXPECT_EQ(all.feet[k].station, some.feet[k].station);
    }
}

// Every point with a foot because of an element (its own, its joint's, or at
// an end of the alignment) lies in one of the element's foot boxes, and the
// elements whose boxes hold a point give the feet of the whole search, to the
// bit: on every alignment of the tests, PIs and a joint whose ends miss by
// less than its tolerance, at three reaches, for points about the alignment,
// on and just off every element's end normals (down to a few units in the
// last place of the coordinates), at the arcs' centres and just at the reach
// from every end; without a foot of any element, the elements whose ends'
// boxes meet the square around the point give the same status and the same
// foot at an end of the alignment. Elements running due east
// have boxes as tight as their regions: there a box that misses a region
// shows.
TEST(AlignmentFeet, FootBoxesHoldEveryFoot)
{
    std::vector<Alignment> alignments = all_alignments();
    Alignment pi = chain("pi", {0, 0}, 0, 0, {{line, 100, 0, 0}, {line, 100, 0, 0}});
    pi.elements[1].direction = 0.8;
    alignments.push_back(pi);
    Alignment east_pi = chain("east pi", {0, 0}, -0.8, 0, {{line, 100, 0, 0}, {line, 100, 0, 0}});
    east_pi.elements[1].direction = 0;
    alignments.push_back(east_pi);
    alignments.push_back(chain("east grid", {1251466.93, 2683026.06}, 0, 0,
                               {{line, 100, 0, 0}, {arc, 50, 1 / 300.0, 0}, {spiral, 60, 1 / 300.0, 0}}));
    Alignment strip = chain("strip", {0, 0}, 0, 0, {{line, 100, 0, 0}, {line, 100, 0, 0}});
    strip.elements[1].start.x += 1e-7;
    alignments.push_back(strip);
    // Ends 3 m apart: points in the gap have no foot, and are near or far.
    Alignment gap = chain("gap", {1251466.93, 2683026.06}, 0, 0, {{line, 100, 0, 0}, {arc, 80, 1 / 200.0, 0}});
    gap.elements[1].start.x += 3;
    alignments.push_back(gap);
    generated::Uniform uniform(11);
    int checked = 0, with_feet = 0, at_ends = 0;
    // Without an end tolerance, and with one wide enough to show in the boxes.
    for (const double tolerance : {0.0, 0.5})
    for (const Alignment& a : alignments) {
        const PreparedAlignment prepared = prepare_alignment(a, tolerance);
        std::vector<GroundPoint> points;
        Box over = element_box(a.elements.front());
        for (const Element& e : a.elements) {
            const Box b = element_box(e);
            over = Box{std::fmin(over.y_min, b.y_min), std::fmin(over.x_min, b.x_min), std::fmax(over.y_max, b.y_max),
                       std::fmax(over.x_max, b.x_max)};
        }
        for (int i = 0; i < 300; ++i)
            points.push_back({uniform(over.y_min - 100, over.y_max + 100), uniform(over.x_min - 100, over.x_max + 100)});
        for (const Element& e : a.elements) {
            if (!(e.length > 0))
                continue;
            for (const double s : {0.0, e.length}) {
                const ElementPlace c = element_place(e, s);
                const GroundPoint on = ground_point(e, c);
                const double scale = std::fabs(on.y) + std::fabs(on.x) + e.length;
                for (const double n : {-150.0, -20.0, -1.0, 0.0, 1.0, 20.0, 150.0})
                    for (const double t : {0.0, 4e-16, -4e-16, 1e-15, -1e-15, 1e-12, -1e-12, 1e-9, -1e-9})
                        points.push_back({on.y + n * c.cos_t + t * scale * c.sin_t,
                                          on.x - n * c.sin_t + t * scale * c.cos_t});
            }
            if (e.kind == ElementKind::arc) {
                const double r = 1 / e.k0;
                points.push_back({e.start.y + r * std::cos(e.direction), e.start.x - r * std::sin(e.direction)});
            }
        }
        // Beside each end along its tangent, within the end tolerance and
        // just beyond it.
        for (const Element& e : a.elements)
            for (const double s : {0.0, e.length}) {
                const ElementPlace c = element_place(e, s);
                const GroundPoint end = ground_point(e, c);
                for (const double along : {0.3, -0.3, 0.49, -0.49, 0.51, -0.51})
                    for (const double across : {-20.0, -1.0, 0.0, 3.0})
                        points.push_back({end.y + across * c.cos_t + along * c.sin_t,
                                          end.x - across * c.sin_t + along * c.cos_t});
            }
        // Just at the reach from each end, for the statuses of the ends'
        // boxes: on its normal (an axis, for the elements running east,
        // where a box's edge is tight), and off it by 0.75 m along the
        // tangent, into a gap and out of the reach of the end across it.
        for (const double reach : {5.0, 40.0, 300.0})
            for (const Element& e : a.elements)
                for (const double s : {0.0, e.length}) {
                    const ElementPlace c = element_place(e, s);
                    const GroundPoint end = ground_point(e, c);
                    for (const double along : {0.0, 0.75, -0.75})
                        for (const double side : {1.0, -1.0}) {
                            const double across = side * std::sqrt(reach * reach - along * along);
                            points.push_back({end.y + across * c.cos_t + along * c.sin_t,
                                              end.x - across * c.sin_t + along * c.cos_t});
                        }
                }
        std::vector<std::size_t> every(a.elements.size());
        for (std::size_t i = 0; i < every.size(); ++i)
            every[i] = i;
        for (const double reach : {5.0, 40.0, 300.0}) {
            std::vector<std::vector<Box>> boxes(a.elements.size());
            for (std::size_t i = 0; i < boxes.size(); ++i) {
                foot_boxes(prepared, i, reach, boxes[i]);
                // Near the element: within its reach and length of its start.
                const Element& e = a.elements[i];
                const double near = 1.05 * (reach + 2 * e.length);
                for (const Box& b : boxes[i]) {
                    EXPECT_GE(b.y_min, e.start.y - near) << a.name << " element " << e.number;
                    EXPECT_LE(b.y_max, e.start.y + near) << a.name << " element " << e.number;
                    EXPECT_GE(b.x_min, e.start.x - near) << a.name << " element " << e.number;
                    EXPECT_LE(b.x_max, e.start.x + near) << a.name << " element " << e.number;
                }
            }
            const auto holds = [&boxes](std::size_t i, GroundPoint p) {
                for (const Box& b : boxes[i])
                    if (p.y >= b.y_min && p.y <= b.y_max && p.x >= b.x_min && p.x <= b.x_max)
                        return true;
                return false;
            };
            for (const GroundPoint& p : points) {
                const std::string at = a.name + " reach " + std::to_string(reach) + " at "
                    + std::to_string(p.y) + " " + std::to_string(p.x);
                std::vector<std::size_t> near;
                for (std::size_t i = 0; i < a.elements.size(); ++i) {
                    if (holds(i, p)) {
                        near.push_back(i);
                        continue;
                    }
                    std::vector<ElementFoot> own;
                    add_element_feet(a.elements[i], prepared.elements[i], p, reach, own);
                    EXPECT_TRUE(own.empty()) << at << " element " << a.elements[i].number;
                    EXPECT_FALSE(joint_foot(prepared, i, p, reach)) << at << " element " << a.elements[i].number;
                }
                const AlignmentFeet whole = alignment_feet(prepared, p, reach, every);
                const AlignmentFeet some = alignment_feet(prepared, p, reach, near);
                ASSERT_EQ(whole.feet.size(), some.feet.size()) << at;
                // Without a foot of any element (a foot at an end of the
                // alignment may remain).
                const bool none = std::all_of(every.begin(), every.end(), [&](std::size_t i) {
                    std::vector<ElementFoot> own;
                    add_element_feet(a.elements[i], prepared.elements[i], p, reach, own);
                    return own.empty() && !joint_foot(prepared, i, p, reach);
                });
                if (none) {
                    std::vector<std::size_t> ends;
                    for (std::size_t i = 0; i < a.elements.size(); ++i) {
                        const Box b = ends_box(prepared, i, reach);
                        if (b.y_min <= p.y + reach && b.y_max >= p.y - reach && b.x_min <= p.x + reach
                            && b.x_max >= p.x - reach)
                            ends.push_back(i);
                    }
                    AlignmentFeet status;
                    alignment_without_feet(prepared, p, reach, ends, status);
                    EXPECT_EQ(status.where, whole.where) << at;
                    ASSERT_EQ(status.feet.size(), whole.feet.size()) << at;
                    for (std::size_t k = 0; k < whole.feet.size(); ++k)
                        EXPECT_EQ(status.feet[k].station, whole.feet[k].station) << at;
                }
                for (std::size_t k = 0; k < whole.feet.size(); ++k) {
                    EXPECT_EQ(whole.feet[k].number, some.feet[k].number) << at;
                    EXPECT_EQ(whole.feet[k].kind, some.feet[k].kind) << at;
                    EXPECT_EQ(whole.feet[k].station, some.feet[k].station) << at;
                    EXPECT_EQ(whole.feet[k].offset, some.feet[k].offset) << at;
                }
                with_feet += !whole.feet.empty();
                // An end beside its normal: a foot with the distance along
                // the tangent left, which a caller finds only when P is in
                // some box of the alignment.
                if (whole.feet.size() == 1 && std::fabs(whole.feet[0].residual) > 0.1) {
                    ++at_ends;
                    EXPECT_FALSE(near.empty()) << at;
                }
                ++checked;
            }
        }
    }
    std::printf("%d points, %d with feet, %d of them an end beside its normal\n", checked, with_feet, at_ends);
    EXPECT_GT(with_feet, checked / 4);
    EXPECT_GT(at_ends, 100);
}

TEST(ElementBox, HoldsEveryPoint)
{
    for (const Alignment& a : all_alignments())
        for (const Element& e : a.elements) {
            const Box b = element_box(e);
            for (int i = 0; i <= 500; ++i) {
                const Q s = static_cast<Q>(e.length) * i / 500;
                const QPoint p = ground_q(e, s, 0);
                EXPECT_GE(to_double(p.y), b.y_min);
                EXPECT_LE(to_double(p.y), b.y_max);
                EXPECT_GE(to_double(p.x), b.x_min);
                EXPECT_LE(to_double(p.x), b.x_max);
            }
            // Not much larger than the element.
            EXPECT_LT(b.y_max - b.y_min + b.x_max - b.x_min, 2 * e.length + 1);
        }
}

TEST(Stations, Equations)
{
    Alignment a = transition();  // internal 0 .. 990
    a.equations = {{300, 300, 1300}, {700, 1700, 1650}};  // a jump ahead, then back 50
    struct Case {
        double internal, written;
    };
    const Case cases[] = {{0, 0}, {299.5, 299.5}, {300, 1300}, {450, 1450}, {700, 1650}, {990, 1940}};
    for (const Case& c : cases)
        EXPECT_EQ(written_station(a, c.internal), c.written) << c.internal;
    struct Back {
        double written;
        Occurrence occurrence;
        double internal;
    };
    const Back backs[] = {
        {100, Occurrence::once, 100},
        {300, Occurrence::once, 300},      // the back station of the jump
        {1300, Occurrence::once, 300},
        {500, Occurrence::none, NAN},      // skipped by the jump ahead
        {1680, Occurrence::several, 680},  // written twice: 680 and 730
        {1720, Occurrence::once, 770},
        {1940, Occurrence::once, 990},
        {1941, Occurrence::none, NAN},
    };
    for (const Back& b : backs) {
        const InternalStation i = internal_station(a, b.written);
        EXPECT_EQ(i.occurrence, b.occurrence) << b.written;
        if (b.occurrence != Occurrence::none)
            EXPECT_DOUBLE_EQ(i.internal, b.internal) << b.written;
        else
            EXPECT_TRUE(std::isnan(i.internal)) << b.written;
    }
}

TEST(Stations, PlaceAtStation)
{
    const Alignment a = zero_length();
    struct Case {
        double station;
        std::optional<std::size_t> index;
    };
    const Case cases[] = {{0, 0}, {99.9, 0}, {100, 2}, {200, 4}, {260, 5}, {310, 5}, {310.5, {}}, {-1, {}}};
    for (const Case& c : cases) {
        EXPECT_EQ(element_at(a, c.station), c.index) << c.station;
        const std::optional<StationPlace> p = place_at_station(a, c.station);
        ASSERT_EQ(p.has_value(), c.index.has_value()) << c.station;
        if (p) {
            const Element& e = a.elements[*c.index];
            const QPoint q = ground_q(e, static_cast<Q>(c.station) - e.station, 0);
            EXPECT_NEAR(p->point.y, to_double(q.y), 1e-10);
            EXPECT_NEAR(p->point.x, to_double(q.x), 1e-10);
        }
    }
}

TEST(Check, MisfitAndGap)
{
    Alignment a = chain("check", {0, 0}, 0, 0, {{line, 100, 0, 0}, {arc, 50, -1 / 100.0, 0}, {line, 10, 0, 0}});
    a.elements[0].written_end = GroundPoint{0.003, 100.004};  // 5 mm off
    a.elements[2].start.y += 0.02;                              // 2 cm gap
    const std::vector<ElementCheck> c = check_alignment(a);
    ASSERT_EQ(c.size(), 3u);
    EXPECT_NEAR(*c[0].misfit, 0.005, 1e-12);
    EXPECT_NEAR(*c[0].gap, 0, 1e-12);
    EXPECT_FALSE(c[0].radius_start.has_value());
    EXPECT_EQ(*c[1].radius_start, -100);
    EXPECT_EQ(*c[1].radius_end, -100);
    EXPECT_FALSE(c[1].misfit.has_value());
    EXPECT_NEAR(*c[1].gap, 0.02, 1e-12);
    EXPECT_FALSE(c[2].gap.has_value());
    EXPECT_EQ(c[2].station, 150);
}

// Many threads solve at once, each getting what one thread gets.
TEST(AlignmentFeet, Reentrant)
{
    const Alignment a = s_curve();
    generated::Uniform uniform(99);
    std::vector<GroundPoint> points;
    for (int i = 0; i < 64; ++i)
        points.push_back({uniform(-900, 100), uniform(-100, 700)});
    std::vector<AlignmentFeet> alone;
    for (const GroundPoint& p : points)
        alone.push_back(alignment_feet(a, p, 100));
    std::vector<std::vector<AlignmentFeet>> together(4);
    std::vector<std::thread> threads;
    for (auto& t : together)
        threads.emplace_back([&a, &points, &t] {
            for (const GroundPoint& p : points)
                t.push_back(alignment_feet(a, p, 100));
        });
    for (std::thread& t : threads)
        t.join();
    for (const auto& t : together)
        for (std::size_t i = 0; i < points.size(); ++i) {
            ASSERT_EQ(t[i].feet.size(), alone[i].feet.size());
            for (std::size_t k = 0; k < t[i].feet.size(); ++k)
                EXPECT_EQ(t[i].feet[k].station, alone[i].feet[k].station);
        }
}
