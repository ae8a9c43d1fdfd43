// The elements the reader takes and the completeness of their search: what
// lies past the bounds is refused by name; up to them every foot of a point
// is found, against the dense scan of the quad-precision reference, and a
// clothoid's places from its knots are the places summed on the way.
#include "alignment/alignment_feet.h"
#include "alignment/bounds.h"
#include "alignment/element.h"
#include "alignment/element_feet.h"
#include "alignment/integral.h"
#include "alignment/landxml.h"
#include "tests/alignment_oracle.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

using namespace foot;
using align_oracle::Q;
using align_oracle::q;
using align_oracle::to_double;

namespace {

// <Spiral length="L" radiusStart=".." radiusEnd=".." rot="cw"> from (0, 0)
// heading north, in a file of its own.
std::string spiral_file(const std::string& length, const std::string& start, const std::string& end)
{
    return "<?xml version=\"1.0\"?>\n<LandXML><Alignments><Alignment name=\"S\"><CoordGeom>\n"
           "<Spiral length=\""
        + length + "\" radiusStart=\"" + start + "\" radiusEnd=\"" + end
        + "\" rot=\"cw\"><Start>0 0</Start><PI>1 0</PI></Spiral>\n"
          "</CoordGeom></Alignment></Alignments></LandXML>\n";
}

std::string file_of(const std::string& element)
{
    return "<?xml version=\"1.0\"?>\n<LandXML><Alignments><Alignment name=\"S\"><CoordGeom>\n" + element
        + "\n</CoordGeom></Alignment></Alignments></LandXML>\n";
}

// An arc from (0, 0) heading north, bending right about a centre R east.
std::string curve(const std::string& length, const std::string& radius)
{
    return "<Curve rot=\"cw\" radius=\"" + radius + "\" length=\"" + length + "\"><Start>0 0</Start><Center>0 "
        + radius + "</Center></Curve>";
}

std::string text(double v)
{
    char out[40];
    std::snprintf(out, sizeof out, "%.17g", v);
    return out;
}

Element clothoid(double length, double k0, double k1)
{
    Element e;
    e.number = 1;
    e.kind = ElementKind::clothoid;
    e.start = {0, 0};
    e.direction = 0.5 * 3.14159265358979323846;
    e.length = length;
    e.k0 = k0;
    e.k1 = k1;
    return e;
}

}  // namespace

// Past each bound one line names the element and the bound; up to it the
// element is read. A clothoid from INF to R over L turns by L / (2 R).
TEST(Bounds, TheReaderRefusesWhatNoDesignHolds)
{
    const double full = 4 * 3.14159265358979323846;  // L / R of a full turn from INF
    struct Case {
        const char* name;
        std::string xml;
        const char* error;  // empty: read
    };
    const std::string head = "sp.xml: alignment S: element 1 (";
    const Case cases[] = {
        {"S(1e9, 100)", spiral_file("1e9", "INF", "100"),
         "Spiral, line 3): its tangent turns by 5e+06 rad, more than a full circle"},
        {"S(1e6, 100)", spiral_file("1e6", "INF", "100"), "Spiral, line 3): its tangent turns by 5000 rad, more than a full circle"},
        {"S(1000, 1)", spiral_file("1000", "INF", "1"), "Spiral, line 3): its tangent turns by 500 rad, more than a full circle"},
        {"S(1000, 0.1)", spiral_file("1000", "INF", "0.1"), "Spiral, line 3): its tangent turns by 5000 rad, more than a full circle"},
        {"S(5, 1e-300)", spiral_file("5", "INF", "1e-300"),
         "Spiral, line 3): its radius 1e-300 is below 0.001, the tightest this tool takes"},
        {"a radius below the least at the start", spiral_file("0.001", "0.0009", "INF"),
         "Spiral, line 3): its radius 0.0009 is below 0.001, the tightest this tool takes"},
        {"a full turn, to the rounding", spiral_file(text(full * 100 * (1 + 1e-10)), "INF", "100"), ""},
        {"just past a full turn", spiral_file(text(full * 100 * (1 + 1e-8)), "INF", "100"),
         "Spiral, line 3): its tangent turns by 6.28319 rad, more than a full circle"},
        {"the least radius over a full turn", spiral_file(text(full * 1e-3), "INF", "0.001"), ""},
        {"a length past the extent", spiral_file("2e15", "INF", "INF"), "Spiral, line 3): its length 2e+15 is more than 1e+15"},
        {"the longest", spiral_file("1e15", "INF", "1e15"), ""},
        {"an arc of a full circle", file_of(curve(text(2 * 3.14159265358979323846 * 50), "50")), ""},
        {"an arc of one and a half", file_of(curve(text(3 * 3.14159265358979323846 * 50), "50")),
         "Curve, line 3): its tangent turns by 9.42478 rad, more than a full circle"},
        {"an arc tighter than the least", file_of(curve("0.0001", "0.0005")),
         "Curve, line 3): its radius 0.0005 is below 0.001, the tightest this tool takes"},
        {"a line far out", file_of("<Line><Start>2e15 0</Start><End>2e15 10</End></Line>"),
         "Line, line 3): its Start lies farther than 1e+15 from the origin"},
        {"a line on a national grid", file_of("<Line><Start>6700000 2500000</Start><End>6700010 2500000</End></Line>"), ""},
    };
    for (const Case& c : cases) {
        const LandXmlRead r = read_landxml_bytes(c.xml, "sp.xml", std::nullopt);
        if (*c.error == 0) {
            EXPECT_EQ(r.error, "") << c.name;
            EXPECT_EQ(r.model.alignments.size(), 1u) << c.name;
        } else {
            EXPECT_EQ(r.error, head + c.error) << c.name;
            EXPECT_TRUE(r.model.alignments.empty()) << c.name;
        }
    }
}

namespace {

constexpr double turn_pi = 3.14159265358979323846;

// Clothoids that turn by a full circle, less a millionth, from the tightest
// radius to the longest: from a straight, between two radii, through an
// inflection.
std::vector<Element> full_turns()
{
    std::vector<Element> out;
    for (const double r : {1e-3, 1.0, 100.0, 1e5})
        out.push_back(clothoid(4 * turn_pi * r * (1 - 1e-6), 0, -1 / r));
    // R to R / 4: the turn is L (k0 + k1) / 2.
    out.push_back(clothoid(4 * turn_pi / (1 / 300.0 + 4 / 300.0) * (1 - 1e-6), 1 / 300.0, 4 / 300.0));
    // Through the inflection, 1/R to -1/R: each side turns by L / (4 R).
    out.push_back(clothoid(4 * turn_pi * 50 * (1 - 1e-6), 1 / 50.0, -1 / 50.0));
    return out;
}

struct QPlace {
    Q y, x;
};

// The point n across from station s, in quad.
QPlace across(const Element& e, Q s, Q n)
{
    const align_oracle::State c = align_oracle::at(e, s);
    return QPlace{c.y + n * cosq(c.theta), c.x - n * sinq(c.theta)};
}

}  // namespace

TEST(Bounds, FullTurnsAreWithinTheBounds)
{
    for (const Element& e : full_turns()) {
        EXPECT_FALSE(element_bounds(e)) << e.length;
        EXPECT_LE(turning_pieces(e.k0, element_rate(e), e.length), 31) << e.length;
        EXPECT_LE(prepare_element(e).search_ends.size(), 11u) << e.length;
    }
}

// Every foot the dense scan finds on points anywhere around, and no other;
// and on points set out across known stations from the first metre to the
// last, that station among the feet.
TEST(Bounds, EveryFootOfAFullTurn)
{
    std::mt19937_64 random(20261220);
    int points = 0, feet = 0, most = 0;
    for (const Element& e : full_turns()) {
        const double length = e.length;
        const PreparedElement prepared = prepare_element(e);
        const Box box = element_box(e);
        const double pad = 0.2 * (box.y_max - box.y_min);
        std::uniform_real_distribution<double> y(box.y_min - pad, box.y_max + pad), x(box.x_min - pad, box.x_max + pad);
        const double reach = 10 * length;
        const double sharp = 1e-9 * length, loose = 1e-6 * length;
        for (int i = 0; i < 30; ++i) {
            const GroundPoint p{y(random), x(random)};
            const align_oracle::OracleFeet ref = align_oracle::scan_feet(e, p.y, p.x, 2000);
            if (ref.ambiguous)
                continue;
            std::vector<ElementFoot> found;
            ASSERT_TRUE(add_element_feet(e, prepared, p, reach, found));
            const std::string at = "L " + text(length) + " P (" + text(p.y) + ", " + text(p.x) + ")";
            ASSERT_EQ(found.size(), ref.feet.size()) << at;
            for (std::size_t k = 0; k < found.size(); ++k)
                EXPECT_NEAR(found[k].s, to_double(ref.feet[k].s),
                            fabsq(ref.feet[k].conditioning) >= q("0.01") ? sharp : loose)
                    << at << " foot " << k;
            ++points;
            feet += static_cast<int>(found.size());
            most = std::max(most, static_cast<int>(found.size()));
        }
        const double r = 1 / std::fmax(std::fabs(e.k0), std::fabs(e.k1));
        for (const double s : {0.5 * std::fmin(1.0, 1e-3 * length), 0.25 * length, 0.5 * length, 0.9 * length,
                               length - std::fmin(1.0, 1e-3 * length)}) {
            for (const double n : {-0.4 * r, 0.3 * r, 3 * r}) {
                const QPlace pq = across(e, s, n);
                const GroundPoint p{to_double(pq.y), to_double(pq.x)};
                std::vector<ElementFoot> found;
                ASSERT_TRUE(add_element_feet(e, prepared, p, reach, found));
                bool there = false;
                for (const ElementFoot& f : found)
                    there = there || std::fabs(f.s - s) <= sharp;
                EXPECT_TRUE(there) << "L " << length << " s " << s << " n " << n;
            }
        }
    }
    std::printf("%d points, %d feet, up to %d on one point\n", points, feet, most);
    EXPECT_GE(most, 3);
}

// A clothoid's places from its knots, prepared or summed on the way: the
// same bits, the rule's own sum at the end, the first piece as the rule
// over [0, s], and within the rounding of the reference everywhere.
TEST(Bounds, PlacesFromTheKnots)
{
    for (const Element& e : full_turns()) {
        const double c = element_rate(e);
        const TurningKnots knots = element_knots(e);
        ASSERT_GT(knots.pieces, 1);
        const StartTangent tangent = start_tangent(e);
        for (int i = 0; i <= 331; ++i) {
            const double s = e.length * i / 331;
            const ElementPlace prepared = element_place(e, tangent, knots, s);
            const ElementPlace summed = element_place(e, tangent, s);
            ASSERT_EQ(std::memcmp(&prepared, &summed, sizeof prepared), 0) << e.length << " s " << s;
            const align_oracle::State ref = align_oracle::at(e, s);
            EXPECT_NEAR(prepared.dy, to_double(ref.y), 64 * DBL_EPSILON * e.length) << s;
            EXPECT_NEAR(prepared.dx, to_double(ref.x), 64 * DBL_EPSILON * e.length) << s;
        }
        const Turned end = turning_along(knots, e.length), rule = turning_integral(e.k0, c, e.length);
        EXPECT_EQ(end.x, rule.x);
        EXPECT_EQ(end.y, rule.y);
        const double first = 0.5 * knots.h;
        const Turned early = turning_along(knots, first), direct = turning_integral(e.k0, c, first);
        EXPECT_EQ(early.x, direct.x);
        EXPECT_EQ(early.y, direct.y);
    }
}

// An element built past the bounds in the program, not read from a file:
// the search is not made, and says so.
TEST(Bounds, PastTheBoundsTheSearchSaysItIsIncomplete)
{
    const Element e = clothoid(1e6, 0, -1 / 100.0);
    const GroundPoint p{50, 3};
    std::vector<ElementFoot> found;
    EXPECT_FALSE(add_element_feet(e, prepare_element(e), p, 100, found));
    Alignment a;
    a.name = "S";
    a.elements = {e};
    finish_stations(a);
    const AlignmentFeet all = alignment_feet(a, p, 100);
    EXPECT_FALSE(all.complete);
    const Element inside = full_turns()[2];
    Alignment b;
    b.elements = {inside};
    finish_stations(b);
    EXPECT_TRUE(alignment_feet(b, p, 100).complete);
}
