// The LandXML reader on files the tests write: namespaces and prefixes,
// every element kind, curves taken from their points, station equations,
// and each refusal in one line.
#include "alignment/check.h"
#include "alignment/element.h"
#include "alignment/landxml.h"
#include "alignment/stations.h"

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <new>
#include <optional>
#include <string>
#include <thread>
#include <vector>

using namespace foot;

namespace {

// Ten decimals are enough for the grid coordinates used here. Above 2^21 neighbouring doubles lie
// about 4.7e-10 apart, so text rounded to 1e-10 reads back as the same double. Fewer decimals
// would move the points and break the 1e-10 tolerances of the round trip.
std::string number(double v)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.10f", v);
    return text;
}

// The prefix carries its own colon ("lx:") and goes into both the opening and the closing tag. The
// northing comes first, then the easting. The third number, 12.5, is a height, so a reader tested
// with these points has to take a Start, Center, PI or End of three numbers.
std::string point(const char* tag, const std::string& prefix, GroundPoint p)
{
    return "<" + prefix + tag + ">" + number(p.y) + " " + number(p.x) + " 12.5</" + prefix + tag + ">";
}

// Curvatures are signed, positive to the left. For an arc only k0 counts, since write() copies it
// to the element's k1, so the 0 that the arcs in transition give as k1 is never used. A line has
// to give 0 for both.
struct Piece {
    ElementKind kind;
    double length, k0, k1;
};

// An alignment end to end from its pieces, and its LandXML.
struct Written {
    // The elements hold the computed doubles and the xml the same geometry rounded to ten
    // decimals. A test that compares what was read with them therefore needs a tolerance for
    // values that don't survive the printing.
    std::vector<Element> elements;
    std::string xml;
};

// The sign of the curvature is dropped here and has to be carried by the element's rot attribute.
// Zero is caught first, as LandXML writes a straight end as INF. For example, -1/150 gives
// 150.0000000000.
std::string radius(double k)
{
    return k == 0 ? "INF" : number(1 / std::fabs(k));
}

// Lays the pieces end to end: start and direction are running values, and each turn of the loop
// replaces them with the end of the element it has just written. Position and direction are thus
// continuous by construction, while the curvature may jump wherever the pieces say so. A kind
// other than line or arc is written as a clothoid, whatever it is.
Written write(const std::string& prefix, GroundPoint start, double direction, const std::vector<Piece>& pieces)
{
    Written w;
    int number_of = 0;
    for (const Piece& p : pieces) {
        Element e;
        e.number = ++number_of;
        e.kind = p.kind;
        e.start = start;
        e.direction = direction;
        e.length = p.length;
        e.k0 = p.k0;
        // An arc is given to the evaluation with equal curvatures at both ends. With the piece's
        // own k1 of 0 the element would disagree with the single radius that the Curve tag writes.
        e.k1 = p.kind == ElementKind::arc ? p.k0 : p.k1;
        // The place at the end is an offset from the element's start plus a direction.
        // ground_point turns it into coordinates, and the direction is kept for the next piece.
        const ElementPlace end = element_end(e);
        const GroundPoint stop = ground_point(e, end);
        const std::string length = " length=\"" + number(p.length) + "\"";
        // This point goes into a Spiral as its PI. It lies 10 m along the start tangent and not
        // where the two tangents meet, so it fixes the direction at the start and nothing more.
        // With points written to 1e-10 m, a distance of 10 m keeps that direction good to about
        // 1e-11.
        const GroundPoint ahead{start.y + 10 * std::sin(direction), start.x + 10 * std::cos(direction)};
        // The turning sense comes from whichever end is curved. An entry spiral such as 0 to
        // -1/150 has no sign at its start, so k1 decides and it is written cw. A spiral with
        // curvatures of opposite sign couldn't be written this way, because one rot has to serve
        // both radii.
        const double k = e.k0 != 0 ? e.k0 : e.k1;
        const std::string rot = k < 0 ? " rot=\"cw\"" : " rot=\"ccw\"";
        if (p.kind == ElementKind::line) {
            w.xml += "<" + prefix + "Line" + length + ">" + point("Start", prefix, start) + point("End", prefix, stop)
                + "</" + prefix + "Line>\n";
        } else if (p.kind == ElementKind::arc) {
            // The unit vector to the left of the direction is (cos, -sin) in northing and easting.
            // Dividing by the signed curvature gives it the radius as its length and flips it to
            // the right for a negative one. With direction 0 and curvature 1/200 the centre lies
            // 200 m north of the start.
            const GroundPoint centre{start.y + std::cos(direction) / e.k0, start.x - std::sin(direction) / e.k0};
            // The empty Feature inside the Curve is a child the reader has to pass over while it
            // looks for the points. It takes the prefix like the other tags.
            w.xml += "<" + prefix + "Curve crvType=\"arc\"" + rot + " radius=\"" + radius(e.k0) + "\"" + length
                + ">" + point("Start", prefix, start) + point("Center", prefix, centre)
                + point("End", prefix, stop) + "<" + prefix + "Feature/></" + prefix + "Curve>\n";
        } else {
            // dirStart="99" contradicts the geometry. The round trip still expects the direction
            // of the points, so a reader that trusted this attribute would fail there.
            w.xml += "<" + prefix + "Spiral spiType=\"clothoid\"" + rot + " radiusStart=\"" + radius(e.k0)
                + "\" radiusEnd=\"" + radius(e.k1) + "\"" + length + " dirStart=\"99\">"
                + point("Start", prefix, start) + point("PI", prefix, ahead) + point("End", prefix, stop) + "</"
                + prefix + "Spiral>\n";
        }
        e.written_end = stop;
        w.elements.push_back(e);
        // Start and direction move on only now, after the tags, the centre and the PI of this
        // element have been worked out from the old values.
        start = stop;
        direction = end.direction;
    }
    return w;
}

// Wraps the alignments into a whole file. With a prefix such as "lx:" the last character is cut
// off for the declaration, giving xmlns:lx="...", while the tags keep the colon. An empty prefix
// declares ns as the default namespace instead.
std::string document(const std::string& prefix, const std::string& ns, const std::string& inside)
{
    const std::string xmlns = prefix.empty() ? " xmlns=\"" + ns + "\"" : " xmlns:" + prefix.substr(0, prefix.size() - 1)
                                                                               + "=\"" + ns + "\"";
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<" + prefix + "LandXML" + xmlns + " version=\"1.2\">\n<"
        + prefix + "Units><" + prefix + "Metric linearUnit=\"meter\" areaUnit=\"squareMeter\"/></" + prefix
        + "Units>\n<" + prefix + "Alignments>\n" + inside + "</" + prefix + "Alignments>\n</" + prefix
        + "LandXML>\n";
}

std::string alignment(const std::string& prefix, const std::string& name, const std::string& geometry,
                      const std::string& extra = "", const std::string& attributes = " staStart=\"1000\"")
{
    return "<" + prefix + "Alignment name=\"" + name + "\"" + attributes + " length=\"1\">\n" + extra + "<" + prefix
        + "CoordGeom>\n" + geometry + "</" + prefix + "CoordGeom>\n<" + prefix + "Profile/>\n</" + prefix
        + "Alignment>\n";
}

// The lengths add up to 470 m, so from staStart 1000 the joints lie at 1100, 1160, 1240, 1300,
// 1350, 1390 and 1440 and the end at 1470. The heights tests rely on these stations. It turns
// left, then right, and the last spiral ends at a radius of 300 against a line, so a jump in
// curvature is included.
const std::vector<Piece> transition = {{ElementKind::line, 100, 0, 0},
                                       {ElementKind::clothoid, 60, 0, 1 / 200.0},
                                       {ElementKind::arc, 80, 1 / 200.0, 0},
                                       {ElementKind::clothoid, 60, 1 / 200.0, 0},
                                       {ElementKind::clothoid, 50, 0, -1 / 150.0},
                                       {ElementKind::arc, 40, -1 / 150.0, 0},
                                       {ElementKind::clothoid, 50, -1 / 150.0, -1 / 300.0},
                                       {ElementKind::line, 30, 0, 0}};

// Coordinates of this size leave little room below the tenth decimal: neighbouring doubles are
// 2.3e-10 apart in the northing and 4.7e-10 in the easting. A tolerance of 1e-10 on such a value
// in effect asks for the same double.
const GroundPoint grid{1251466.93, 2683026.06};

// The name "road.xml" is only a label for the messages, which is why the expected errors in these
// tests begin with it. Without a name every alignment of the text is read, and one bad alignment
// then refuses the whole.
LandXmlRead read(const std::string& xml, std::optional<std::string_view> name = std::nullopt)
{
    return read_landxml_bytes(xml, "road.xml", name);
}

}  // namespace

// The same alignment through every namespace form reads back as written.
TEST(LandXml, RoundTripInEveryNamespace)
{
    struct Case {
        const char* name;
        std::string prefix, ns;
    };
    // The prefixes include the colon, as point(), write() and document() expect. The same geometry
    // is rebuilt for each case because the prefix is written into its tags.
    const Case cases[] = {
        {"LandXML 1.2", "", "http://www.landxml.org/schema/LandXML-1.2"},
        {"LandXML 1.0 with a prefix", "lx:", "http://www.landxml.org/schema/LandXML-1.0"},
        {"LandXML 1.1 with a prefix", "land:", "http://www.landxml.org/schema/LandXML-1.1"},
    };
    for (const Case& c : cases) {
        const Written w = write(c.prefix, grid, 2.1, transition);
        const LandXmlRead r = read(document(c.prefix, c.ns, alignment(c.prefix, "Main road", w.xml)));
        ASSERT_EQ(r.error, "") << c.name;
        EXPECT_EQ(r.model.unit, "meter");
        ASSERT_EQ(r.model.alignments.size(), 1u);
        const Alignment& a = r.model.alignments[0];
        EXPECT_EQ(a.name, "Main road");
        EXPECT_EQ(a.start_station, 1000);
        ASSERT_EQ(a.elements.size(), w.elements.size()) << c.name;
        // The expected station is a running sum of the lengths as given, starting from the
        // staStart that alignment() writes by default.
        double station = 1000;
        for (std::size_t i = 0; i < a.elements.size(); ++i) {
            const Element& got = a.elements[i];
            const Element& want = w.elements[i];
            const std::string at = std::string(c.name) + " element " + std::to_string(i + 1);
            EXPECT_EQ(got.number, static_cast<int>(i + 1)) << at;
            EXPECT_EQ(got.kind, want.kind) << at;
            EXPECT_NEAR(got.start.y, want.start.y, 1e-10) << at;
            EXPECT_NEAR(got.start.x, want.start.x, 1e-10) << at;
            // Directions from points written to 1e-10 m, 10 m apart at the least.
            EXPECT_NEAR(std::remainder(got.direction - want.direction, 2 * M_PI), 0, 1e-10) << at;
            EXPECT_NEAR(got.length, want.length, 1e-10) << at;
            EXPECT_NEAR(got.k0, want.k0, 1e-15) << at;
            EXPECT_NEAR(got.k1, want.k1, 1e-15) << at;
            EXPECT_NEAR(got.station, station, 1e-9) << at;
            station += want.length;
        }
        // The reader's elements are checked against the End points the file wrote. A direction or
        // curvature slightly misread at the start would show at the far end as a misfit, even
        // where the fields above pass. The gap is optional and is looked at only where there is
        // one.
        for (const ElementCheck& e : check_alignment(a)) {
            EXPECT_LT(*e.misfit, 1e-6) << c.name << " " << e.number;
            if (e.gap) {
                EXPECT_LT(*e.gap, 1e-6) << c.name << " " << e.number;
            }
        }
    }
}

// The bits of a national-grid point are those of the nearest double.
TEST(LandXml, NationalGridBits)
{
    const std::string xml = document("", "http://www.landxml.org/schema/LandXML-1.2",
                                     alignment("", "g", "<Line><Start>1251466.93 2683026.06</Start>"
                                                        "<End>1251566.93 2683026.06</End></Line>"));
    const LandXmlRead r = read(xml);
    ASSERT_EQ(r.error, "");
    const Element& e = r.model.alignments[0].elements[0];
    // Hexadecimal literals name the doubles exactly, so these comparisons leave no room for a
    // last-digit error in the text conversion. The length is the difference of two such northings
    // and still has to come out as 100 exactly.
    EXPECT_EQ(e.start.y, 0x1.3188aee147ae1p+20);
    EXPECT_EQ(e.start.x, 0x1.4784907ae147bp+21);
    EXPECT_EQ(e.length, 100);
    EXPECT_EQ(e.direction, 0x1.921fb54442d18p+0);  // due north: atan2(100, 0)
}

// A Curve without radius or length takes them from Start, Center, End and rot.
TEST(LandXml, CurveFromItsPoints)
{
    struct Case {
        const char* name;
        const char* rot;
        const char* end;
        // Worked out for a radius of 100: a quarter circle is 50 pi long. Going to the same End
        // clockwise takes the other three quarters, 150 pi, with a negative curvature and a start
        // heading south. The half circle shows that rot alone decides the side when both ways are
        // equally long.
        double k, length, direction;
    };
    // Centre (0, 0), start (0, 100) (north 0, east 100): ccw heads north.
    const Case cases[] = {
        {"a quarter to the left", "ccw", "100 0", 0.01, 50 * M_PI, M_PI / 2},
        {"three quarters to the right", "cw", "100 0", -0.01, 150 * M_PI, -M_PI / 2},
        {"half to the right", "cw", "0 -100", -0.01, 100 * M_PI, -M_PI / 2},
    };
    for (const Case& c : cases) {
        const std::string curve = std::string("<Curve rot=\"") + c.rot
            + "\"><Start>0 100</Start><Center>0 0</Center><End>" + c.end + "</End></Curve>";
        // The namespace is just "x" here and in many later tests. The reader is expected to go by
        // the tags' local names and not to insist on a LandXML address.
        const LandXmlRead r = read(document("", "x", alignment("", "c", curve)));
        ASSERT_EQ(r.error, "") << c.name;
        const Element& e = r.model.alignments[0].elements[0];
        EXPECT_EQ(e.kind, ElementKind::arc);
        // The spacing of doubles near 0.01 is about 1.7e-18, so this allows the radius found from
        // the points only a few units in the last place.
        EXPECT_NEAR(e.k0, c.k, 1e-17) << c.name;
        EXPECT_NEAR(e.length, c.length, 1e-11) << c.name;
        EXPECT_NEAR(e.direction, c.direction, 1e-15) << c.name;
        EXPECT_LT(*check_alignment(r.model.alignments[0])[0].misfit, 1e-10) << c.name;
    }
}

// A chord-definition curve is its circle, as an arc is: the same element,
// its length along the arc, from the points too.
TEST(LandXml, ChordCurveIsItsCircle)
{
    // The written length is 25 pi, the arc of 45 degrees on a radius of 100. The empty string
    // leaves the attribute out, so the length must then come from the points, and both ways have
    // to give the arc.
    const char* lengths[] = {"", " length=\"78.539816339744831\""};
    for (const char* length : lengths) {
        // The two curves differ in crvType and in nothing else, so a difference between the
        // elements read can only come from how that attribute is treated.
        const auto curve = [&](const char* type) {
            return std::string("<Curve crvType=\"") + type + "\" rot=\"ccw\" radius=\"100\"" + length
                + "><Start>0 100</Start><Center>0 0</Center><End>70.710678118654752 70.710678118654752</End></Curve>";
        };
        const LandXmlRead chord = read(document("", "x", alignment("", "c", curve("chord"))));
        const LandXmlRead arc = read(document("", "x", alignment("", "c", curve("arc"))));
        ASSERT_EQ(chord.error, "") << length;
        ASSERT_EQ(arc.error, "") << length;
        const Element& c = chord.model.alignments[0].elements[0];
        const Element& a = arc.model.alignments[0].elements[0];
        EXPECT_EQ(c.kind, ElementKind::arc);
        // Exact equality is asked for because both types should go through the same calculation. A
        // tolerance would hide a separate path for chords.
        EXPECT_EQ(c.k0, a.k0);
        EXPECT_EQ(c.direction, a.direction);
        EXPECT_EQ(c.length, a.length);
        EXPECT_NEAR(c.length, 25 * M_PI, 1e-12) << length;  // the chord is 76.537
        EXPECT_LT(*check_alignment(chord.model.alignments[0])[0].misfit, 1e-9) << length;
    }
}

// A radius of 1e12 or more, in either sign, is straight: a spiral's end has
// no curvature, a curve is a line from Start to End of its length.
TEST(LandXml, HugeRadiiAreStraight)
{
    struct Case {
        const char* name;
        std::string element;
        ElementKind kind;
        double k0, k1, length, direction;
    };
    // The PI lies due east of the Start, so a spiral's direction is exactly 0. These spirals have
    // no End and no spiType, and they must still read, as clothoids.
    const std::string points = "<Start>0 0</Start><PI>0 10</PI>";
    const Case cases[] = {
        {"a program's infinity", "<Spiral rot=\"cw\" radiusStart=\"5.8979433558474924E+300\" radiusEnd=\"400\" "
                                 "length=\"40\">" + points + "</Spiral>",
         ElementKind::clothoid, 0, -1 / 400.0, 40, 0},
        {"exactly 1e12, negative", "<Spiral rot=\"ccw\" radiusStart=\"400\" radiusEnd=\"-1e12\" length=\"40\">"
                                   + points + "</Spiral>",
         ElementKind::clothoid, 1 / 400.0, 0, 40, 0},
        {"just short of it", "<Spiral rot=\"ccw\" radiusStart=\"999999999999\" radiusEnd=\"400\" length=\"40\">"
                             + points + "</Spiral>",
         ElementKind::clothoid, 1 / 999999999999.0, 1 / 400.0, 40, 0},
        {"a curve of its length", "<Curve rot=\"cw\" radius=\"1e300\" length=\"50.5\"><Start>0 0</Start>"
                                  "<Center>3 4</Center><End>50 0</End></Curve>",
         ElementKind::line, 0, 0, 50.5, M_PI / 2},
        {"a curve of INF from its points", "<Curve rot=\"ccw\" radius=\"INF\"><Start>0 0</Start><End>50 0</End></Curve>",
         ElementKind::line, 0, 0, 50, M_PI / 2},
        {"a curve of a centre 1e12 away", "<Curve rot=\"ccw\"><Start>0 0</Start><Center>0 1e12</Center>"
                                          "<End>50 0</End></Curve>",
         ElementKind::line, 0, 0, 50, M_PI / 2},
    };
    for (const Case& c : cases) {
        const LandXmlRead r = read(document("", "x", alignment("", "s", c.element)));
        ASSERT_EQ(r.error, "") << c.name;
        const Element& e = r.model.alignments[0].elements[0];
        EXPECT_EQ(e.kind, c.kind) << c.name;
        // The comparisons are exact on purpose. A curvature of 1e-300 in place of 0 would pass any
        // tolerance, yet it would still count as curved wherever the code tests for zero.
        EXPECT_EQ(e.k0, c.k0) << c.name;
        EXPECT_EQ(e.k1, c.k1) << c.name;
        // The curve of length 50.5 has an End only 50 m from its Start. It keeps the 50.5 written
        // in the file, while the same curve without a length attribute takes 50 from its points.
        EXPECT_EQ(e.length, c.length) << c.name;
        EXPECT_EQ(e.direction, c.direction) << c.name;
        const ElementCheck check = check_alignment(r.model.alignments[0])[0];
        // A straight end has no radius to show, so the optional stays empty instead of holding an
        // infinite or a huge number.
        EXPECT_EQ(check.radius_start.has_value(), c.k0 != 0) << c.name;
        EXPECT_EQ(check.radius_end.has_value(), c.k1 != 0) << c.name;
    }
}

TEST(LandXml, StationEquations)
{
    // The second equation doesn't say where it stands, so it is placed by its staBack. After the
    // first one the written stations run from 2000 at internal 1050, and 2030 is reached 30 m
    // later, at 1080. This works only when the earlier equations are applied first.
    const std::string eqs = "<StaEquation staInternal=\"1050\" staBack=\"1050\" staAhead=\"2000\"/>"
                            "<StaEquation staBack=\"2030\" staAhead=\"2010\" desc=\"no staInternal\"/>";
    const Written w = write("", {0, 0}, 0, {{ElementKind::line, 200, 0, 0}});
    const LandXmlRead r = read(document("", "x", alignment("", "eq", w.xml, eqs)));
    ASSERT_EQ(r.error, "");
    const Alignment& a = r.model.alignments[0];
    ASSERT_EQ(a.equations.size(), 2u);
    EXPECT_EQ(a.equations[1].internal, 1080);  // where 2030 was reached
    EXPECT_EQ(written_station(a, 1020), 1020);
    // Ten metres past the first equation gives 2000 + 10, and in the next line ten metres past the
    // second gives 2010 + 10.
    EXPECT_EQ(written_station(a, 1060), 2010);
    EXPECT_EQ(written_station(a, 1090), 2020);
    // The second equation steps back from 2030 to 2010, so 2020 is written twice: at internal 1070
    // (2000 + 20) and at 1090 (2010 + 10). The lookup reports several and gives the first of them.
    EXPECT_EQ(internal_station(a, 2020).occurrence, Occurrence::several);
    EXPECT_EQ(internal_station(a, 2020).internal, 1070);
}

// staBack is optional: absent, empty or NaN it is the station written just
// before the equation, and the equation reads as if it were written.
TEST(LandXml, StationEquationsWithoutStaBack)
{
    const Written w = write("", {0, 0}, 0, {{ElementKind::line, 200, 0, 0}});
    // These spellings must all leave the equation as if it had staBack 1050. That includes an
    // empty value and a signed nan with blanks around it, and the last one writes the number
    // itself for comparison.
    const char* backs[] = {"", " staBack=\"\"", " staBack=\"NaN\"", " staBack=\" -nan \"", " staBack=\"1050\""};
    for (const char* back : backs) {
        // The second equation has a NaN staBack in every case, so its value depends on the first:
        // at internal 1100 the written station is 2000 + 50 = 2050. A staBack filled in from the
        // internal station would give 1100.
        const std::string eqs = std::string("<StaEquation staInternal=\"1050\"") + back + " staAhead=\"2000\"/>\n"
                                "<StaEquation staInternal=\"1100\" staBack=\"NaN\" staAhead=\"1900\" "
                                "staIncrement=\"increasing\"/>\n";
        const LandXmlRead r = read(document("", "x", alignment("", "eq", w.xml, eqs)));
        ASSERT_EQ(r.error, "") << back;
        const Alignment& a = r.model.alignments[0];
        ASSERT_EQ(a.equations.size(), 2u) << back;
        EXPECT_EQ(a.equations[0].back, 1050) << back;
        EXPECT_EQ(a.equations[1].back, 2050) << back;
        EXPECT_EQ(written_station(a, 1040), 1040) << back;
        EXPECT_EQ(written_station(a, 1060), 2010) << back;
        // From the second equation the count goes on from 1900, so 50 m later the station is 1950.
        // The 2050 before it never enters the sum.
        EXPECT_EQ(written_station(a, 1150), 1950) << back;
    }
}

TEST(LandXml, StationEquationRefusals)
{
    const Written w = write("", {0, 0}, 0, {{ElementKind::line, 200, 0, 0}});
    struct Case {
        const char* name;
        std::string equation, error;
    };
    const std::string head = "road.xml: alignment eq: StaEquation, line 6: ";
    const Case cases[] = {
        {"stations that run backwards", "staInternal=\"1050\" staAhead=\"900\" staIncrement=\"decreasing\"",
         head + "staIncrement decreasing: the stations after it would run backwards, which this tool doesn't take"},
        {"another increment", "staInternal=\"1050\" staAhead=\"900\" staIncrement=\"up\"",
         head + "staIncrement \"up\" is neither increasing nor decreasing"},
        {"nowhere", "staBack=\"NaN\" staAhead=\"900\"", head + "no staInternal, and no staBack to find it from"},
        {"no staAhead", "staInternal=\"1050\" staBack=\"1050\"", head + "no staAhead"},
        {"a staBack that isn't a number", "staInternal=\"1050\" staBack=\"10+50\" staAhead=\"900\"",
         head + "staBack \"10+50\" is not a number"},
        {"a staInternal of NaN", "staInternal=\"NaN\" staBack=\"1050\" staAhead=\"900\"",
         head + "staInternal \"NaN\" is not a number"},
    };
    for (const Case& c : cases) {
        const LandXmlRead r = read(document("", "x", alignment("", "eq", w.xml, "<StaEquation " + c.equation + "/>\n")));
        EXPECT_EQ(r.error, c.error) << c.name;
        // A faulty equation would shift every station after it, so the whole read is refused and
        // no half-filled alignment is left in the model. The profiles and cants further down are
        // handled differently and keep their error beside the good geometry.
        EXPECT_TRUE(r.model.alignments.empty()) << c.name;
    }
}

// Lines of 100 m east from (0, 0), each with the staStart attribute given
// ("" for none), in an alignment of staStart 0.
std::string lines_with_stations(const std::vector<std::string>& stations, const std::string& equations = "")
{
    std::string geometry;
    for (std::size_t i = 0; i < stations.size(); ++i) {
        // Integer arithmetic gives plain coordinates such as "100" and "200", so each line is 100
        // m long and element i starts at internal station 100 * i, counted from 0.
        const std::string x0 = std::to_string(100 * i), x1 = std::to_string(100 * (i + 1));
        geometry += "<Line" + (stations[i].empty() ? "" : " staStart=\"" + stations[i] + "\"") + "><Start>0 " + x0
            + "</Start><End>0 " + x1 + "</End></Line>\n";
    }
    return document("", "x", alignment("", "yard", "\n" + geometry, equations, " staStart=\"0\""));
}

// The elements' own staStart are the written stations: a jump of more than
// 1 mm at a joint (or at the start) is an equation there, less is rounding.
TEST(LandXml, ElementStationsAreWritten)
{
    // The main line's stations from 5000 on, 0.4 mm off at the second
    // joint, 10 m ahead at the third; the fourth writes none, the fifth NaN.
    const std::string xml = lines_with_stations({"5000", "5100.0004", "5210", "", "NaN"});
    const LandXmlRead r = read(xml);
    ASSERT_EQ(r.error, "");
    const Alignment& a = r.model.alignments[0];
    // Only two of the five elements make an equation: the first, where 0 becomes 5000, and the
    // third, where 5200 becomes 5210. The 0.4 mm at the second joint is within the millimetre
    // allowed, and an absent or NaN staStart just lets the count run on.
    ASSERT_EQ(a.equations.size(), 2u);
    EXPECT_EQ(a.equations[0].internal, 0);
    EXPECT_EQ(a.equations[0].back, 0);
    EXPECT_EQ(a.equations[0].ahead, 5000);
    EXPECT_EQ(a.equations[1].internal, 200);
    EXPECT_EQ(a.equations[1].back, 5200);
    EXPECT_EQ(a.equations[1].ahead, 5210);
    // The second is 5100 and not 5100.0004, since a rounding difference doesn't restart the count.
    // The last two carry on from 5210 in steps of 100.
    const double want[] = {5000, 5100, 5210, 5310, 5410};
    const std::vector<ElementCheck> checks = check_alignment(a);
    for (std::size_t i = 0; i < 5; ++i)
        EXPECT_EQ(checks[i].station, want[i]) << i;
    // The value in the file is kept beside the computed station, so a check can show both. Where
    // the file wrote none, or NaN, it stays empty.
    EXPECT_EQ(checks[1].written_station, 5100.0004);
    EXPECT_FALSE(checks[3].written_station.has_value());
    EXPECT_FALSE(checks[4].written_station.has_value());
    // The alignment's staStart 0 is written nowhere now; 5000 is its start.
    EXPECT_EQ(internal_station(a, 0).occurrence, Occurrence::none);
    EXPECT_EQ(internal_station(a, 5000).internal, 0);
    EXPECT_EQ(internal_station(a, 5000).occurrence, Occurrence::once);
    EXPECT_EQ(internal_station(a, 5205).occurrence, Occurrence::none);  // jumped over

    // The running stations ignore them.
    const LandXmlRead running = read_landxml_bytes(xml, "road.xml", std::nullopt, StationsFrom::running);
    ASSERT_EQ(running.error, "");
    EXPECT_TRUE(running.model.alignments[0].equations.empty());
    EXPECT_FALSE(check_alignment(running.model.alignments[0])[1].written_station.has_value());
    // Without the elements' stations the third line lies at 0 + 2 * 100, counted from the
    // alignment's staStart alone.
    EXPECT_EQ(check_alignment(running.model.alignments[0])[2].station, 200);
}

// Stations the file's equations already write make no equation of their own.
TEST(LandXml, ElementStationsAfterTheEquations)
{
    // The equation turns 150 into 1150, so the third element at internal 200 is already written
    // 1200 and its staStart agrees. The fourth lies at 1300 and is written 0.9 mm more, just
    // inside the tolerance. If the elements were compared before the equation was applied, a
    // second one would appear at 200.
    const LandXmlRead r = read(lines_with_stations({"0", "100", "1200", "1300.0009"},
                                                   "<StaEquation staInternal=\"150\" staAhead=\"1150\"/>"));
    ASSERT_EQ(r.error, "");
    const Alignment& a = r.model.alignments[0];
    ASSERT_EQ(a.equations.size(), 1u);
    EXPECT_EQ(written_station(a, 350), 1350);
}

TEST(LandXml, ElementStationRefusals)
{
    struct Case {
        const char* name;
        std::vector<std::string> stations;
        std::string error;
    };
    const Case cases[] = {
        {"not a number", {"0", "1+00"}, "road.xml: alignment yard: element 2 (Line, line 9): staStart \"1+00\" is not a number"},
        {"running backwards", {"1000", "900"},
         "road.xml: alignment yard: element 2 (Line, line 9): staStart 900 lies before the previous element's 1000: "
         "stations that run backwards, which this tool doesn't take"},
    };
    for (const Case& c : cases) {
        const LandXmlRead r = read(lines_with_stations(c.stations));
        EXPECT_EQ(r.error, c.error) << c.name;
        EXPECT_TRUE(r.model.alignments.empty()) << c.name;
        // With running stations the staStart attributes aren't used, so neither the malformed one
        // nor the one that steps back may refuse the file.
        EXPECT_EQ(read_landxml_bytes(lines_with_stations(c.stations), "road.xml", std::nullopt, StationsFrom::running)
                      .error,
                  "")
            << c.name;
    }
}

TEST(LandXml, SelectionByName)
{
    const std::string good = alignment("", "good", "<Line><Start>0 0</Start><End>0 10</End></Line>");
    // The faulty alignment comes first in the file. A reader that went through the alignments in
    // order and stopped at the first fault would never reach the good one asked for by name.
    const std::string bad = alignment("", "bad", "<Line><End>0 10</End></Line>");
    const std::string xml = document("", "x", bad + good);
    EXPECT_EQ(read(xml).error, "road.xml: alignment bad: element 1 (Line, line 7): no Start");
    // Choosing "good" has to leave the other alignment's fault unreported, although reading the
    // same text without a name fails on it.
    const LandXmlRead chosen = read(xml, "good");
    ASSERT_EQ(chosen.error, "");
    ASSERT_EQ(chosen.model.alignments.size(), 1u);
    EXPECT_EQ(chosen.model.alignments[0].name, "good");
    EXPECT_EQ(read(xml, "other").error, "road.xml: no alignment named other");
}

TEST(LandXml, ZeroLengthAndImperial)
{
    std::string xml = document("", "x",
                               alignment("", "z",
                                         "<Line><Start>0 0</Start><End>0 0</End></Line>"
                                         "<Line><Start>0 0</Start><End>0 10</End></Line>"
                                         "<Feature name=\"ignored\"/>"
                                         "<Spiral length=\"0\" rot=\"cw\" radiusStart=\"INF\" radiusEnd=\"100\">"
                                         "<Start>0 10</Start><PI>0 20</PI></Spiral>"));
    const std::size_t metric = xml.find("<Metric linearUnit=\"meter\"");
    // The unit tag closes itself, so changing its opening is enough and no end tag has to follow.
    // The areaUnit stays metric, which must not disturb the reading of the linear unit.
    xml.replace(metric, std::string("<Metric linearUnit=\"meter\"").size(), "<Imperial linearUnit=\"USSurveyFoot\"");
    const LandXmlRead r = read(xml);
    ASSERT_EQ(r.error, "");
    EXPECT_EQ(r.model.unit, "USSurveyFoot");
    const Alignment& a = r.model.alignments[0];
    // The Feature between the elements isn't counted, so the spiral is number 3. Elements of zero
    // length are kept with their number and their curvature, as leaving them out would shift the
    // numbers that messages and results refer to.
    ASSERT_EQ(a.elements.size(), 3u);
    EXPECT_EQ(a.elements[0].length, 0);
    EXPECT_EQ(a.elements[2].number, 3);
    EXPECT_EQ(a.elements[2].k1, -0.01);
    // Lengths 0 and 10 lie before it, so the station is 1000 + 0 + 10.
    EXPECT_EQ(a.elements[2].station, 1010);
}

// Each refusal, in its one line.
TEST(LandXml, Refusals)
{
    // A good element goes before the faulty one in each case, so the messages must name element 2.
    // This also shows that a valid beginning doesn't save the alignment.
    const std::string line = "<Line><Start>0 0</Start><End>0 10</End></Line>";
    const auto spiral = [](const std::string& attributes, const std::string& inside) {
        return "<Spiral" + attributes + ">" + inside + "</Spiral>";
    };
    const std::string points = "<Start>0 10</Start><PI>0 20</PI>";
    // A full set of valid attributes. Most spiral cases take it and leave out a child, or write
    // their own set with one value missing or spoilt, so that the single fault decides the
    // message. The cubic case adds only its spiType.
    const std::string ok = " length=\"20\" rot=\"ccw\" radiusStart=\"INF\" radiusEnd=\"100\"";
    struct Case {
        const char* name;
        std::string geometry;
        std::string error;
    };
    const std::string head = "road.xml: alignment A: element 2 ";
    const Case cases[] = {
        {"a cubic spiral", line + spiral(ok + " spiType=\"cubic\"", points),
         head + "(line 8) is a Spiral of spiType cubic, which this tool can't place"},
        {"another curve", line + "<Curve crvType=\"parabola\"/>",
         head + "(line 8) is a Curve of crvType parabola, which this tool can't place"},
        {"a straight curve without End", line + "<Curve rot=\"cw\" radius=\"1e300\" length=\"5\"><Start>0 10</Start>"
                                               "<Center>0 0</Center></Curve>",
         head + "(Curve, line 8): no End (its radius 1e300 is straight: a line from Start to End)"},
        {"another element", line + "<Chain/>", head + "(line 8) is a Chain, which this tool can't place"},
        {"no length", line + spiral(" rot=\"ccw\" radiusStart=\"INF\" radiusEnd=\"100\"", points),
         head + "(Spiral, line 8): no length"},
        {"no start", line + spiral(ok, "<PI>0 20</PI>"), head + "(Spiral, line 8): no Start"},
        {"no PI", line + spiral(ok, "<Start>0 10</Start>"), head + "(Spiral, line 8): no PI"},
        {"negative length", line + spiral(" length=\"-5\" rot=\"ccw\" radiusStart=\"INF\" radiusEnd=\"100\"", points),
         head + "(Spiral, line 8): negative length -5"},
        {"INF misspelt", line + spiral(" length=\"5\" rot=\"ccw\" radiusStart=\"INFF\" radiusEnd=\"100\"", points),
         head + "(Spiral, line 8): radiusStart \"INFF\" is neither a number nor INF"},
        {"no rot", line + spiral(" length=\"5\" radiusStart=\"INF\" radiusEnd=\"100\"", points),
         head + "(Spiral, line 8): no rot (cw or ccw)"},
        {"a start that isn't a point", line + spiral(ok, "<Start>0 1O</Start><PI>0 20</PI>"),
         head + "(Spiral, line 8): Start \"0 1O\" is not \"northing easting\""},
        {"a point by a name no CgPoint has", line + spiral(ok, "<Start pntRef=\"P1\"/><PI>0 20</PI>"),
         head + "(Spiral, line 8): Start names the point \"P1\", which the file's CgPoints don't hold"},
        {"no Center", line + "<Curve rot=\"cw\" radius=\"10\" length=\"5\"><Start>0 10</Start></Curve>",
         head + "(Curve, line 8): no Center"},
        {"a radius that isn't one", line + "<Curve rot=\"cw\" radius=\"0x10\" length=\"5\"><Start>0 10</Start>"
                                           "<Center>10 10</Center></Curve>",
         head + "(Curve, line 8): radius \"0x10\" is neither a number nor INF"},
        {"a line without End", line + "<Line><Start>0 10</Start></Line>", head + "(Line, line 8): no End"},
    };
    for (const Case& c : cases) {
        const std::string xml = document("", "x", alignment("", "A", "\n" + c.geometry));
        const LandXmlRead r = read(xml);
        EXPECT_EQ(r.error, c.error) << c.name;
        EXPECT_TRUE(r.model.alignments.empty()) << c.name;
        // Callers print an error as a single line, so text taken over from the file mustn't bring
        // a line break with it.
        EXPECT_EQ(r.error.find('\n'), std::string::npos) << c.name;
    }
}

// Points given by name, from the file's <CgPoints>, read as if written in place.
TEST(LandXml, PointsByName)
{
    const std::string geometry =
        "<Line><Start pntRef=\"BP\"/><End pntRef=\"E 1\"/></Line>"
        "<Curve rot=\"ccw\"><Start pntRef=\"E 1\"/><Center>100 10</Center><End>10 100</End></Curve>";
    std::string xml = document("", "x", alignment("", "A", geometry));
    // The first point has a height, which is passed over. The name "E 1" contains a blank and must
    // be matched whole. BP is given twice, and the comparison below holds only if the first, at 0
    // 0, is used.
    const std::string cg = "<CgPoints><CgPoint name=\"BP\">0 0 5</CgPoint><CgPoint name=\"E 1\">0 10</CgPoint>"
                           "<CgPoint name=\"BP\">9 9</CgPoint></CgPoints>\n";
    // The points are inserted beside Alignments and not inside one, since they belong to the whole
    // file and any alignment may refer to them.
    xml.insert(xml.find("<Alignments>"), cg);
    const LandXmlRead by_name = read(xml);
    ASSERT_EQ(by_name.error, "");
    const std::string in_place = document("", "x", alignment("", "A",
        "<Line><Start>0 0</Start><End>0 10</End></Line>"
        "<Curve rot=\"ccw\"><Start>0 10</Start><Center>100 10</Center><End>10 100</End></Curve>"));
    const LandXmlRead written = read(in_place);
    ASSERT_EQ(written.error, "");
    ASSERT_EQ(by_name.model.alignments[0].elements.size(), 2u);
    // Equality is exact, as a named point goes through the same text conversion as one written in
    // place. Any difference would mean the lookup had changed the numbers.
    for (std::size_t i = 0; i < 2; ++i) {
        const Element& a = by_name.model.alignments[0].elements[i];
        const Element& b = written.model.alignments[0].elements[i];
        EXPECT_EQ(a.start.y, b.start.y);
        EXPECT_EQ(a.start.x, b.start.x);
        EXPECT_EQ(a.direction, b.direction);
        EXPECT_EQ(a.length, b.length);
        EXPECT_EQ(a.k0, b.k0);
    }
}

// Two alignments of one name: the first is read, and a warning says so.
TEST(LandXml, TwoOfOneName)
{
    const std::string line = "<Line><Start>0 0</Start><End>0 10</End></Line>";
    // The two alignments named L have the same geometry and differ in their staStart, 1000 against
    // 5. The start station is therefore what tells which of them was read.
    const std::string xml = document("", "x", alignment("", "L", line) + alignment("", "R", line)
                                                  + alignment("", "L", line, "", " staStart=\"5\""));
    const LandXmlRead r = read_landxml_bytes(xml, "two.xml", std::string_view("L"));
    ASSERT_EQ(r.error, "");
    ASSERT_EQ(r.model.alignments.size(), 1u);
    EXPECT_EQ(r.model.alignments[0].start_station, 1000);
    EXPECT_EQ(r.warning, "two.xml: 2 alignments are named L; the first of them is read");
    // The duplicate concerns L only, so asking for R gives no warning.
    EXPECT_EQ(read_landxml_bytes(xml, "two.xml", std::string_view("R")).warning, "");
    // Several names: the first of each, in the file's order; a warning line
    // for each name that several have; one no alignment has refuses the file.
    const LandXmlRead both = read_landxml_bytes(xml, "two.xml", AlignmentNames{"R", "L", "R"});
    ASSERT_EQ(both.error, "");
    // R is asked for twice but read once, and L comes first because it stands first in the file,
    // whatever the order of the names given.
    ASSERT_EQ(both.model.alignments.size(), 2u);
    EXPECT_EQ(both.model.alignments[0].name, "L");
    EXPECT_EQ(both.model.alignments[0].start_station, 1000);
    EXPECT_EQ(both.model.alignments[1].name, "R");
    EXPECT_EQ(both.warning, "two.xml: 2 alignments are named L; the first of them is read");
    // One unknown name is enough to refuse the read. L was found, yet it isn't handed back, so a
    // caller can't take a partial result for a full one.
    const LandXmlRead missing = read_landxml_bytes(xml, "two.xml", AlignmentNames{"L", "Q"});
    EXPECT_EQ(missing.error, "two.xml: no alignment named Q");
    EXPECT_TRUE(missing.model.alignments.empty());
}

TEST(LandXml, NotAFileOfAlignments)
{
    const std::string whole = document("", "x", alignment("", "A", "<Line><Start>0 0</Start><End>0 10</End></Line>"));
    struct Case {
        const char* name;
        std::string xml;
        std::string error;
    };
    // pugixml finds a file cut short at its end.
    const std::string half = whole.substr(0, whole.size() / 2);
    // The parser reports the cut at the end of the text, so the expected line is one more than the
    // line breaks in the half that is left. Counting them keeps the test right when the wrapper
    // functions change their layout.
    const std::string half_line = std::to_string(1 + std::count(half.begin(), half.end(), '\n'));
    const Case cases[] = {
        {"cut in half", half, "road.xml: line " + half_line + ": Error parsing start element tag"},
        {"not XML", "northing easting\n1 2\n", "road.xml: line 3: No document element found"},
        {"empty", "", "road.xml: "},
        {"no alignment", document("", "x", ""), "road.xml: no alignment"},
        {"a staStart that isn't a number", document("", "x", alignment("", "A", "", "", " staStart=\"1+0\"")),
         "road.xml: alignment A: staStart \"1+0\" is not a number"},
    };
    for (const Case& c : cases) {
        const LandXmlRead r = read(c.xml);
        // Only the beginning is compared, because for some cases the table gives just the part
        // before the parser's own wording. For the empty file that is no more than the label.
        EXPECT_EQ(r.error.substr(0, c.error.size()), c.error) << c.name << ": " << r.error;
        EXPECT_FALSE(r.error.empty()) << c.name;
        EXPECT_EQ(r.error.find('\n'), std::string::npos) << c.name;
    }
}

TEST(LandXml, FromAFile)
{
    const std::string path = ::testing::TempDir() + "landxml_test_road.xml";
    const std::string xml = document("", "x", alignment("", "A", "<Line><Start>0 0</Start><End>0 10</End></Line>"));
    // Binary mode writes the bytes unchanged, so the file on disk is the same text that the tests
    // in memory use.
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(xml.data(), 1, xml.size(), f);
    std::fclose(f);
    const LandXmlRead r = read_landxml(FileName{path.c_str()}, std::nullopt);
    EXPECT_EQ(r.error, "");
    EXPECT_EQ(r.model.alignments.size(), 1u);
    // The file is removed so that the same path now names nothing. The next read must then report
    // the system's reason for failing to open it.
    std::remove(path.c_str());
    const LandXmlRead missing = read_landxml(FileName{path.c_str()}, std::nullopt);
    EXPECT_EQ(missing.error, "cannot open " + path + ": No such file or directory");
    // A directory can be opened for reading on Linux, but reading from it fails. It therefore
    // tests the read error and not the open error. The 15 characters are "cannot read .: ", and
    // what follows is the system's text.
    EXPECT_EQ(read_landxml(FileName{"."}, std::nullopt).error.substr(0, 15), "cannot read .: ");
}

// A file is read up to its limit, and refused one byte past it: a regular
// file by its size, a FIFO as it streams in.
TEST(LandXml, ReadUpToTheLimit)
{
    // 1 << 20 bytes is 1 MiB, the figure the expected message prints. The limit is passed to the
    // reader as an argument, so the test needs files of only a few megabytes.
    constexpr std::size_t limit = 1 << 20;
    const std::string xml = document("", "x", alignment("", "A", "<Line><Start>0 0</Start><End>0 10</End></Line>"));
    const std::string path = ::testing::TempDir() + "landxml_test_limit.xml";
    // The reader stops at the limit: the writer's rest fails, unheard.
    struct sigaction ignore {}, before {};
    // Writing to a FIFO whose reader has closed raises SIGPIPE, which by default ends the process
    // and all the tests with it. Ignored, the write just fails in the writer thread. The setting
    // holds for the whole process, so the former one is saved here and put back at the end.
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGPIPE, &ignore, &before);
    for (const bool fifo : {false, true}) {
        for (const std::size_t size : {limit, limit + 1, 3 * limit}) {
            // The padding is line breaks after the closing tag, which XML allows there. A file of
            // exactly the limit is therefore still valid, and only its size can make the
            // difference.
            const std::string bytes = xml + std::string(size - xml.size(), '\n');
            // The path is used again for each size and both kinds of file. mkfifo fails on a path
            // that exists, so the one left from the last turn has to go first.
            std::remove(path.c_str());
            std::thread writer;
            if (fifo) {
                ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
                // Opening a FIFO for writing waits until somebody opens it for reading. Done on
                // this thread, it would never reach the reader's call below, so the writing gets a
                // thread of its own. It refers to bytes and path and must end before they go out
                // of scope.
                writer = std::thread([&] {
                    std::FILE* f = std::fopen(path.c_str(), "wb");
                    if (f != nullptr) {
                        std::fwrite(bytes.data(), 1, bytes.size(), f);
                        std::fclose(f);
                    }
                });
            } else {
                std::FILE* f = std::fopen(path.c_str(), "wb");
                ASSERT_NE(f, nullptr);
                std::fwrite(bytes.data(), 1, bytes.size(), f);
                std::fclose(f);
            }
            const LandXmlRead r = read_landxml(FileName{path.c_str()}, std::nullopt, StationsFrom::elements, limit);
            // The join has to come before the end of this turn: destroying a thread that is still
            // joinable ends the program, and bytes would be freed while the thread might still be
            // writing it. For a regular file no thread was started, and there is nothing to join.
            if (writer.joinable())
                writer.join();
            if (size <= limit) {
                EXPECT_EQ(r.error, "") << fifo << ' ' << size;
                EXPECT_EQ(r.model.alignments.size(), 1u) << fifo << ' ' << size;
            } else {
                // The message names the limit and not the file's size, which a reader of a FIFO
                // can't know without draining it. One byte too many and three times the limit
                // therefore read the same.
                EXPECT_EQ(r.error, path + " is larger than 1 MiB (the limit of a LandXML file)") << fifo << ' ' << size;
                EXPECT_TRUE(r.model.alignments.empty());
            }
        }
    }
    ::sigaction(SIGPIPE, &before, nullptr);
    std::remove(path.c_str());
}

// The parser out of memory is a bad_alloc like any other allocation, not a
// message about the file.
TEST(LandXml, TheParserOutOfMemoryThrows)
{
    const std::string xml = document("", "x", alignment("", "A", "<Line><Start>0 0</Start><End>0 10</End></Line>"));
    // The parser's allocation functions are global, so both are kept here and put back after the
    // check. Otherwise every later test that parses would run out of memory too.
    const pugi::allocation_function allocate = pugi::get_memory_allocation_function();
    const pugi::deallocation_function deallocate = pugi::get_memory_deallocation_function();
    // Only the allocation is replaced. The original deallocation stays, so that memory obtained
    // before the change can still be freed properly. The lambda captures nothing, which lets it
    // serve as a plain function pointer.
    pugi::set_memory_management_functions([](std::size_t) -> void* { return nullptr; }, deallocate);
    EXPECT_THROW(read_landxml_bytes(xml, "road.xml", std::nullopt), std::bad_alloc);
    pugi::set_memory_management_functions(allocate, deallocate);
    // The same text must read normally once the allocator is back, which shows that the failed
    // attempt left nothing behind that spoils the next one.
    EXPECT_EQ(read_landxml_bytes(xml, "road.xml", std::nullopt).error, "");
}

// Heights: each alignment's profiles and cant, read into the model; their
// errors kept with them, never refusing the file.
namespace {

// The tags of a fragment with a namespace prefix.
std::string prefixed(const std::string& prefix, const std::string& xml)
{
    // Copies the text and adds the prefix after a "<" that a letter follows and after the "/" of
    // an end tag. With "lx:", "<PVI>1</PVI>" becomes "<lx:PVI>1</lx:PVI>". The "/" of a
    // self-closing tag follows something other than "<" and stays as it is.
    std::string out;
    for (std::size_t i = 0; i < xml.size(); ++i) {
        out += xml[i];
        const bool open = xml[i] == '<' && i + 1 < xml.size() && std::isalpha(static_cast<unsigned char>(xml[i + 1]));
        const bool close = xml[i] == '/' && i > 0 && xml[i - 1] == '<';
        if (open || close)
            out += prefix;
    }
    return out;
}

// The line of the first occurrence of text in xml, 1-based.
std::string line_of(const std::string& xml, const std::string& text)
{
    // Only the first occurrence counts, so text has to be chosen such that it doesn't turn up
    // earlier, for instance in the document's head or in a good element before the faulty one.
    const std::size_t at = xml.find(text);
    EXPECT_NE(at, std::string::npos) << text;
    return std::to_string(1 + std::count(xml.begin(), xml.begin() + static_cast<std::ptrdiff_t>(at), '\n'));
}

// A road's design profile with a curve of every kind, its ground in two
// pieces, and a railway cant over the transition road's curves: internal
// stations 1000 to 1470.
const std::string design_profile =
    "<Profile name=\"Design\">\n"
    "<ProfAlign name=\"FG\">\n"
    "<PVI>1000 50</PVI>\n"
    "<ParaCurve length=\"80\">1100 52</ParaCurve>\n"
    "<UnsymParaCurve lengthIn=\"40\" lengthOut=\"60\" desc=\"x\">1200 49</UnsymParaCurve>\n"
    "<Feature><Property label=\"a\" value=\"b\"/></Feature>\n"
    "<CircCurve length=\"92.5\" radius=\"-3000\">1320 51.5</CircCurve>\n"
    "<PVI> 1470\t50.0 </PVI>\n"
    "</ProfAlign>\n"
    "<ProfSurf name=\"EG\">\n"
    "<PntList2D>1000 49.2 1100.5 51.0\n1250 48.7</PntList2D>\n"
    "<PntList2D>1300 50.1 1470 49.9</PntList2D>\n"
    "</ProfSurf>\n"
    "</Profile>\n";

// The seven cant stations lie on the joints of the transition road, from 1100 to 1440. The
// SpeedStation and the Feature between them are no cant stations and mustn't be counted. The gauge
// and the applied cants are both in metres.
const std::string railway_cant =
    "<Cant name=\"Rail\" gauge=\"1.435\" rotationPoint=\"insideRail\" equilibriumConstant=\"11.8\">\n"
    "<CantStation station=\"1100\" appliedCant=\"0\" curvature=\"ccw\" transitionType=\"clothoid\"/>\n"
    "<CantStation station=\"1160\" appliedCant=\"0.090\" curvature=\"ccw\" speed=\"120\"/>\n"
    "<SpeedStation station=\"1200\" speed=\"100\"/>\n"
    "<CantStation station=\"1240\" appliedCant=\"0.090\" curvature=\"ccw\" transitionType=\"bloss\"/>\n"
    "<CantStation station=\"1300\" appliedCant=\"0\" curvature=\"cw\" transitionType=\"revSinusoid\"/>\n"
    "<CantStation station=\"1350\" appliedCant=\"0.120\" curvature=\"cw\"/>\n"
    "<CantStation station=\"1390\" appliedCant=\"0.120\" curvature=\"cw\" transitionType=\"linear\"/>\n"
    "<CantStation station=\"1440\" appliedCant=\"0\" curvature=\"cw\"/>\n"
    "<Feature/>\n"
    "</Cant>\n";

std::string heights_road(const std::string& prefix = "")
{
    // The alignment is the one the horizontal tests use, so its stations run from 1000 to 1470 and
    // cover those of the profile and the cant. The fragment is written without prefixes and gets
    // them here, while write() puts in its own.
    const Written w = write(prefix, grid, 2.1, transition);
    return document(prefix, "http://www.landxml.org/schema/LandXML-1.2",
                    alignment(prefix, "Main road", w.xml, prefixed(prefix, design_profile + railway_cant)));
}

// A line of 200 m from internal station 1000, with extra (profiles, a cant)
// before its geometry.
std::string short_road(const std::string& extra, const std::string& inside = "")
{
    // inside is written before extra although it is the second parameter. This lets a test place a
    // StaEquation in front of its profiles. The alignment runs from 1000 to 1200.
    return document("", "x", alignment("", "A", "<Line><Start>0 0</Start><End>0 200</End></Line>\n",
                                       inside + extra));
}

// The builders come with their own implementation (alignment/profile.cpp,
// alignment/cant.cpp); where it isn't in yet, the tests of what they give
// are skipped.
bool profiles_built()
{
    // Two PVIs 10 m apart are the simplest profile there is. Only the refusal that says "not built
    // yet" counts as missing. Any other refusal counts as built, so a builder with a real fault
    // makes the tests fail and doesn't get them skipped.
    Pvi first, second;
    second.station = 10;
    const auto built = vertical_elements({first, second});
    const ProfileRefusal* refusal = std::get_if<ProfileRefusal>(&built);
    return !(refusal != nullptr && refusal->why == "not built yet");
}

bool cant_built()
{
    // The stations are handed over in falling order, which a working check has to refuse. An empty
    // answer therefore means that there is no real check behind the call.
    CantStation later, earlier;
    later.station = 10;
    return check_cant_stations({later, earlier}).has_value();
}

}  // namespace

// Every field as written, in the file's order, through every namespace
// form; the horizontal alignment reads as it does without them.
TEST(LandXmlHeights, ReadBackFieldByField)
{
    for (const std::string prefix : {"", "lx:"}) {
        const LandXmlRead r = read(heights_road(prefix));
        ASSERT_EQ(r.error, "") << prefix;
        const Alignment& a = r.model.alignments[0];
        ASSERT_EQ(a.elements.size(), transition.size()) << prefix;
        EXPECT_EQ(a.elements[4].kind, ElementKind::clothoid);
        EXPECT_EQ(a.elements[7].station, 1440);
        ASSERT_EQ(a.profiles.size(), 3u) << prefix;

        const Profile& fg = a.profiles[0];
        EXPECT_EQ(fg.name, "FG");
        EXPECT_FALSE(fg.surface);
        // The optionals tell an attribute that is absent from one written as 0. Comparing them
        // whole, as is done below, also catches a length or radius that turns up on a PVI where
        // the file wrote none.
        struct Want {
            double station, z;
            PviCurve curve;
            std::optional<double> length, length_in, length_out, radius;
        };
        const Want want[] = {
            {1000, 50, PviCurve::none, {}, {}, {}, {}},
            {1100, 52, PviCurve::parabola, 80, {}, {}, {}},
            {1200, 49, PviCurve::unsymmetric, {}, 40, 60, {}},
            {1320, 51.5, PviCurve::circle, 92.5, {}, {}, 3000},  // a crest's radius by its size
            {1470, 50, PviCurve::none, {}, {}, {}, {}},
        };
        ASSERT_EQ(fg.pvis.size(), std::size(want)) << prefix;
        for (std::size_t i = 0; i < fg.pvis.size(); ++i) {
            const Pvi& p = fg.pvis[i];
            EXPECT_EQ(p.station, want[i].station) << i;
            EXPECT_EQ(p.z, want[i].z) << i;
            EXPECT_EQ(p.curve, want[i].curve) << i;
            EXPECT_EQ(p.length, want[i].length) << i;
            EXPECT_EQ(p.length_in, want[i].length_in) << i;
            EXPECT_EQ(p.length_out, want[i].length_out) << i;
            EXPECT_EQ(p.radius, want[i].radius) << i;
        }

        // The ground's two pieces, each a profile of the ProfSurf's name.
        const std::vector<std::vector<std::pair<double, double>>> ground = {
            {{1000, 49.2}, {1100.5, 51.0}, {1250, 48.7}}, {{1300, 50.1}, {1470, 49.9}}};
        for (std::size_t piece = 0; piece < ground.size(); ++piece) {
            const Profile& eg = a.profiles[1 + piece];
            EXPECT_EQ(eg.name, "EG");
            EXPECT_TRUE(eg.surface);
            ASSERT_EQ(eg.pvis.size(), ground[piece].size()) << piece;
            for (std::size_t i = 0; i < eg.pvis.size(); ++i) {
                EXPECT_EQ(eg.pvis[i].station, ground[piece][i].first);
                EXPECT_EQ(eg.pvis[i].z, ground[piece][i].second);
                EXPECT_EQ(eg.pvis[i].curve, PviCurve::none);
            }
        }

        ASSERT_TRUE(a.cant.has_value()) << prefix;
        const Cant& c = *a.cant;
        EXPECT_EQ(c.name, "Rail");
        EXPECT_EQ(c.gauge, 1.435);
        // The running width is the gauge plus 0.065 m: 1.435 + 0.065 = 1.5. It comes from a sum of
        // rounded numbers, so it is compared to within a few units in the last place.
        EXPECT_DOUBLE_EQ(c.running, 1.5);
        EXPECT_EQ(c.to_file, 1);
        EXPECT_EQ(c.rotation, RotationPoint::inside_rail);
        struct Station {
            double station, applied;
            // The side is -1 for ccw and 1 for cw, so it has the opposite sign to the curvature of
            // the track, which is positive to the left.
            int side;
            std::optional<ElementKind> shape;
        };
        // The shape is empty for a clothoid, for linear and where no transitionType is written, as
        // the cant then changes evenly. revSinusoid gives the same shape as a sine.
        const Station stations[] = {
            {1100, 0, -1, {}},    {1160, 0.09, -1, {}}, {1240, 0.09, -1, ElementKind::bloss},
            {1300, 0, 1, ElementKind::sine}, {1350, 0.12, 1, {}}, {1390, 0.12, 1, {}},
            {1440, 0, 1, {}},
        };
        ASSERT_EQ(c.stations.size(), std::size(stations)) << prefix;
        for (std::size_t i = 0; i < c.stations.size(); ++i) {
            EXPECT_EQ(c.stations[i].station, stations[i].station) << i;
            EXPECT_EQ(c.stations[i].applied, stations[i].applied) << i;
            EXPECT_EQ(c.stations[i].side, stations[i].side) << i;
            EXPECT_EQ(c.stations[i].shape, stations[i].shape) << i;
        }
        EXPECT_EQ(c.error, "");
    }
    // Without heights: no profile, no cant.
    const Written w = write("", grid, 2.1, transition);
    // alignment() still writes its empty Profile after the geometry, so this also shows that such
    // a tag makes no profile.
    const LandXmlRead plain = read(document("", "x", alignment("", "Main road", w.xml)));
    ASSERT_EQ(plain.error, "");
    EXPECT_TRUE(plain.model.alignments[0].profiles.empty());
    EXPECT_FALSE(plain.model.alignments[0].cant.has_value());
}

// The profiles and the cant as the builders make them from what was read.
TEST(LandXmlHeights, BuiltFromWhatIsRead)
{
    if (!profiles_built() || !cant_built())
        GTEST_SKIP() << "the vertical model and the cant are not built here";
    const LandXmlRead r = read(heights_road());
    ASSERT_EQ(r.error, "");
    const Alignment& a = r.model.alignments[0];
    const Profile& fg = a.profiles[0];
    EXPECT_EQ(fg.error, "");
    // PVI, ParaCurve, UnsymParaCurve (two parabolas), CircCurve, PVI.
    const VerticalKind kinds[] = {VerticalKind::grade,    VerticalKind::parabola, VerticalKind::grade,
                                  VerticalKind::parabola, VerticalKind::parabola, VerticalKind::grade,
                                  VerticalKind::circle,   VerticalKind::grade};
    // The number of the PVI a curve belongs to, counted from 1, and 0 for a straight grade. The
    // unsymmetric curve at the third PVI consists of two parabolas, so 3 appears twice.
    const int pvis[] = {0, 2, 0, 3, 3, 0, 4, 0};
    ASSERT_EQ(fg.elements.size(), std::size(kinds));
    for (std::size_t i = 0; i < fg.elements.size(); ++i) {
        EXPECT_EQ(fg.elements[i].kind, kinds[i]) << i;
        EXPECT_EQ(fg.elements[i].pvi, pvis[i]) << i;
    }
    EXPECT_EQ(fg.elements.front().start, 1000);
    // A symmetric curve reaches half its length to each side of its PVI: 1100 - 80 / 2 = 1060. The
    // unsymmetric one uses its two lengths, from 1200 - 40 = 1160 to 1200 + 60 = 1260.
    EXPECT_EQ(fg.elements[1].start, 1060);
    EXPECT_EQ(fg.elements[3].start, 1160);
    EXPECT_EQ(fg.elements[4].end, 1260);
    EXPECT_EQ(fg.elements.back().end, 1470);
    // The sign follows from the grades on both sides. It rises from 49 to 51.5 before the PVI and
    // falls to 50 after it, so the curve is a crest and its radius negative. The PVI itself holds
    // only the size, 3000.
    EXPECT_EQ(fg.elements[6].radius, -3000);  // a crest, whatever sign the file wrote
    EXPECT_EQ(height_at(fg, 1000)->z, 50);
    EXPECT_NEAR(height_at(fg, 1470)->z, 50, 1e-12);

    EXPECT_EQ(a.profiles[1].error, "");
    EXPECT_EQ(a.profiles[1].elements.size(), 2u);
    EXPECT_EQ(height_at(a.profiles[1], 1100.5)->z, 51.0);
    EXPECT_FALSE(height_at(a.profiles[1], 1270).has_value());  // the gap
    EXPECT_EQ(a.profiles[2].elements.size(), 1u);

    const Cant& c = *a.cant;
    EXPECT_EQ(c.error, "");
    // Station 1130 is halfway between 1100 and 1160, where the cant grows from 0 to 0.090, so its
    // size is 0.045. The minus comes from the side of a ccw curve.
    EXPECT_NEAR(*cant_at(c, 1130), -0.045, 1e-15);  // linear, the right rail raised
    EXPECT_NEAR(*cant_at(c, 1270), -0.045, 1e-15);  // Bloss at its middle
    // Both neighbouring stations, 1350 and 1390, have 0.120 and turn cw, so the value between them
    // is constant and positive.
    EXPECT_NEAR(*cant_at(c, 1370), 0.12, 1e-15);
    // There is no cant before the first station at 1100. The answer is empty and not 0, since a
    // cant of 0 would be a statement about the track.
    EXPECT_FALSE(cant_at(c, 1050).has_value());
}

// The schema has a CantStation's station internal, and says nothing of a
// PVI's: both are read as internal stations, no equation applied. The
// stations after 1050 are written from 2000 on: internal 1150 is written
// 2100, and 2100 is no internal station of the alignment.
TEST(LandXmlHeights, StationsAreInternal)
{
    const std::string equation = "<StaEquation staInternal=\"1050\" staBack=\"1050\" staAhead=\"2000\"/>\n";
    const std::string profile = "<Profile><ProfAlign name=\"P\"><PVI>1000 10</PVI><PVI>1150 11</PVI>"
                                "<PVI>1200 12</PVI></ProfAlign></Profile>\n";
    // The gauge is 1435 and the cant 50, so both are in millimetres and the unit raises no
    // question here. Only the second station varies between the calls.
    const auto cant = [](const char* station) {
        return std::string("<Cant name=\"C\" gauge=\"1435\"><CantStation station=\"1000\" appliedCant=\"0\" "
                           "curvature=\"cw\"/><CantStation station=\"")
            + station + "\" appliedCant=\"50\" curvature=\"cw\"/></Cant>\n";
    };
    const LandXmlRead r = read(short_road(profile + cant("1150"), equation));
    ASSERT_EQ(r.error, "");
    const Alignment& a = r.model.alignments[0];
    // Past the equation at 1050 the written station is 2000 + 100. The file's 1150 must
    // nevertheless stay 1150 in the profile and in the cant below.
    EXPECT_EQ(written_station(a, 1150), 2100);
    ASSERT_EQ(a.profiles[0].pvis.size(), 3u);
    EXPECT_EQ(a.profiles[0].pvis[1].station, 1150);
    EXPECT_EQ(a.cant->stations[1].station, 1150);

    // Here the cant gives the written station, 2100. Read as an internal one it lies far beyond
    // the end at 1200, so the cant holds an error while the file still reads.
    const std::string written = short_road(profile + cant("2100"), equation);
    const LandXmlRead w = read(written);
    ASSERT_EQ(w.error, "");
    EXPECT_EQ(w.model.alignments[0].cant->error,
              "road.xml: alignment A: cant C: station 2 (CantStation, line " + line_of(written, "station=\"2100\"")
                  + "): station 2100 lies outside the alignment's stations, 1000 to 1200");
    // At the ends, give or take their rounding.
    for (const char* end : {"999.9995", "1200.0009"}) {
        // The two stations lie 0.5 mm before the start and 0.9 mm past the end and are accepted.
        // Among the read errors below, 1200.01 is 10 mm past the end and is refused.
        const std::string xml = short_road("<Cant name=\"C\" gauge=\"1435\"><CantStation station=\"" + std::string(end)
                                           + "\" appliedCant=\"0\" curvature=\"cw\"/></Cant>\n");
        EXPECT_EQ(read(xml).model.alignments[0].cant->error, "") << end;
        EXPECT_EQ(read(xml).model.alignments[0].cant->stations.size(), 1u) << end;
    }
}

// The cant's unit from its gauge's size, in the file's system; the cants
// in millimetres (inches) beside a gauge in metres (feet) where they are
// too large to be metres.
TEST(LandXmlHeights, CantUnits)
{
    struct Case {
        const char* name;
        std::string units, gauge, cant;
        // The gauge and the running width are expected in the unit found for the cant, and to_file
        // turns that unit into the file's. A gauge of 1.435 beside a cant of 150 is thus held as
        // 1435 with a factor of 0.001, and inches in a file of feet get 1/12.
        double want_gauge, running, to_file;
    };
    const std::string metre = "<Metric linearUnit=\"meter\"/>", foot = "<Imperial linearUnit=\"foot\"/>";
    // The running width exceeds the gauge by 65 mm in every system. That is about 2.56 inches or
    // 0.213 feet, to be added in the unit the gauge is held in.
    const double inch_beyond = 0.065 / 0.0254, foot_beyond = 0.065 / 0.3048;
    const Case cases[] = {
        {"metres beside metres", metre, "1.435", "0.150", 1.435, 1.5, 1},
        {"the schema's millimetres beside metres", metre, "1.435", "150", 1435, 1500, 0.001},
        {"millimetres beside millimetres", metre, "1435", "150", 1435, 1500, 0.001},
        {"metres beside millimetres", metre, "1435", "0.150", 1.435, 1.5, 1},
        {"no cant at all", metre, "1.435", "0", 1.435, 1.5, 1},
        {"metre gauge", metre, "1.000", "0.1", 1, 1.065, 1},
        {"a broad gauge in millimetres", metre, "1668", "160", 1668, 1733, 0.001},
        {"a file in millimetres", "<Metric linearUnit=\"millimeter\"/>", "1435", "150", 1435, 1500, 1},
        {"a file in kilometres", "<Metric linearUnit=\"kilometer\"/>", "1.435", "0.15", 1.435, 1.5, 0.001},
        {"no Units", "", "1.435", "0.15", 1.435, 1.5, 1},
        {"feet beside feet", foot, "4.7083333333333333", "0.5", 4.7083333333333333, 4.7083333333333333 + foot_beyond, 1},
        {"inches beside feet", foot, "4.7083333333333333", "6", 56.5, 56.5 + inch_beyond, 1.0 / 12},
        {"an inch beside feet", foot, "4.708", "1", 56.496, 56.496 + inch_beyond, 1.0 / 12},
        {"inches beside inches", foot, "56.5", "6", 56.5, 56.5 + inch_beyond, 1.0 / 12},
        {"a file in survey feet", "<Imperial linearUnit=\"USSurveyFoot\"/>", "56.5", "6", 56.5, 56.5 + inch_beyond,
         1.0 / 12},
        {"minimum gauge in inches", foot, "15", "1", 15, 15 + inch_beyond, 1.0 / 12},
    };
    for (const Case& c : cases) {
        std::string xml = short_road("<Cant name=\"C\" gauge=\"" + c.gauge + "\"><CantStation station=\"1000\" "
                                     "appliedCant=\"0\" curvature=\"cw\"/><CantStation station=\"1100\" appliedCant=\""
                                     + c.cant + "\" curvature=\"cw\"/></Cant>\n");
        const std::string units = "<Units><Metric linearUnit=\"meter\" areaUnit=\"squareMeter\"/></Units>";
        // The whole Units element is replaced, and for the case without units it is taken out
        // altogether. The reader then has to treat the numbers as metres.
        xml.replace(xml.find(units), units.size(), c.units.empty() ? "" : "<Units>" + c.units + "</Units>");
        const LandXmlRead r = read(xml);
        ASSERT_EQ(r.error, "") << c.name;
        const Cant& cant = *r.model.alignments[0].cant;
        EXPECT_EQ(cant.error, "") << c.name;
        EXPECT_DOUBLE_EQ(cant.gauge, c.want_gauge) << c.name;
        EXPECT_DOUBLE_EQ(cant.running, c.running) << c.name;
        EXPECT_DOUBLE_EQ(cant.to_file, c.to_file) << c.name;
        // The applied cant isn't converted. Gauge and factor are fitted to it instead, so the
        // results can show the figure the file has.
        EXPECT_EQ(cant.stations[1].applied, std::stod(c.cant)) << c.name;  // as written
    }
}

TEST(LandXmlHeights, RotationPointsAndShapes)
{
    const auto cant = [](const std::string& rotation, const std::string& transition) {
        return short_road("<Cant name=\"C\" gauge=\"1.435\"" + rotation + "><CantStation station=\"1000\" "
                          "appliedCant=\"0\" curvature=\"cw\"" + transition + "/><CantStation station=\"1100\" "
                          "appliedCant=\"0.1\" curvature=\"cw\"/></Cant>\n");
    };
    // Without the attribute the track turns about the inside rail. Blanks around a value are
    // ignored, and left and right are taken with or without "Rail".
    const std::pair<const char*, RotationPoint> rotations[] = {
        {"", RotationPoint::inside_rail},
        {" rotationPoint=\"insideRail\"", RotationPoint::inside_rail},
        {" rotationPoint=\"outsideRail\"", RotationPoint::outside_rail},
        {" rotationPoint=\" center \"", RotationPoint::center},
        {" rotationPoint=\"leftRail\"", RotationPoint::left},
        {" rotationPoint=\"left\"", RotationPoint::left},
        {" rotationPoint=\"rightRail\"", RotationPoint::right},
        {" rotationPoint=\"right\"", RotationPoint::right},
    };
    for (const auto& [attribute, point] : rotations) {
        const LandXmlRead r = read(cant(attribute, ""));
        EXPECT_EQ(r.model.alignments[0].cant->rotation, point) << attribute;
    }
    // An empty shape means an even change, and this is expected for a missing type as well as for
    // linear and clothoid. A reversed form has the same shape as the plain one, as revBloss shows.
    // A type outside the known ones is an error, which the next test covers.
    const std::pair<const char*, std::optional<ElementKind>> shapes[] = {
        {"", std::nullopt},
        {" transitionType=\"linear\"", std::nullopt},
        {" transitionType=\"clothoid\"", std::nullopt},
        {" transitionType=\"bloss\"", ElementKind::bloss},
        {" transitionType=\"revBloss\"", ElementKind::bloss},
        {" transitionType=\"cosine\"", ElementKind::cosine},
        {" transitionType=\"sinusoid\"", ElementKind::sine},
        {" transitionType=\"biquadratic\"", ElementKind::helmert},
        {" transitionType=\"biquadraticParabola\"", ElementKind::helmert},
        {" transitionType=\"weinerBogen\"", ElementKind::viennese},
    };
    for (const auto& [attribute, shape] : shapes) {
        const LandXmlRead r = read(cant("", attribute));
        ASSERT_EQ(r.model.alignments[0].cant->stations.size(), 2u) << attribute;
        EXPECT_EQ(r.model.alignments[0].cant->stations[0].shape, shape) << attribute;
    }
}

// What the reader alone sees, each in its one line as a run prints it; the
// file, its horizontal alignment, still reads. @ is the line of at.
TEST(LandXmlHeights, ReadErrors)
{
    struct Case {
        const char* name;
        std::string extra, at, error;
        // The index counts the profiles in the order of the model. In the case of the unnamed PVI
        // a good ground comes first, so the error sits in profile 1, and its message says "profile
        // 2", counted from 1.
        int holder = 0;  // the profile that holds the error; -1: the cant
    };
    // The text under test goes between two good PVIs and is therefore element 2 in the messages.
    // It also starts a line of its own, so the quoted line number singles it out.
    const auto prof = [](const std::string& inside) {
        return "<Profile>\n<ProfAlign name=\"P\">\n<PVI>1000 10</PVI>\n" + inside + "\n<PVI>1200 12</PVI>\n"
               "</ProfAlign>\n</Profile>\n";
    };
    const auto ground = [](const std::string& inside) {
        return "<Profile>\n<ProfSurf name=\"EG\">\n" + inside + "\n</ProfSurf>\n</Profile>\n";
    };
    // The first station is good, so a fault in the second is reported as station 2. With an empty
    // second argument only the attributes of the Cant itself are under test.
    const auto cant = [](const std::string& attributes, const std::string& station) {
        return "<Cant name=\"C\"" + attributes + ">\n<CantStation station=\"1000\" appliedCant=\"0\" curvature=\"cw\"/>\n"
               + station + "\n</Cant>\n";
    };
    const std::string gauge = " gauge=\"1.435\"";
    const std::string p = "road.xml: alignment A: profile P: ";
    const std::string c = "road.xml: alignment A: cant C: ";
    const Case cases[] = {
        {"one number", prof("<PVI>1100</PVI>"), "<PVI>1100",
         p + "element 2 (PVI, line @): \"1100\" is not \"station elevation\""},
        {"three numbers", prof("<PVI>1100 11 0</PVI>"), "<PVI>1100",
         p + "element 2 (PVI, line @): \"1100 11 0\" is not \"station elevation\""},
        {"a station that isn't a number", prof("<ParaCurve length=\"20\">11OO 11</ParaCurve>"), "<ParaCurve",
         p + "element 2 (ParaCurve, line @): \"11OO 11\" is not \"station elevation\""},
        {"no text", prof("<CircCurve length=\"20\" radius=\"500\"> </CircCurve>"), "<CircCurve",
         p + "element 2 (CircCurve, line @): no \"station elevation\""},
        {"a length that isn't a number", prof("<ParaCurve length=\"eighty\">1100 11</ParaCurve>"), "<ParaCurve",
         p + "element 2 (ParaCurve, line @): length \"eighty\" is not a number"},
        {"an empty lengthOut", prof("<UnsymParaCurve lengthIn=\"20\" lengthOut=\"\">1100 11</UnsymParaCurve>"),
         "<Unsym", p + "element 2 (UnsymParaCurve, line @): lengthOut \"\" is not a number"},
        {"a radius not a number", prof("<CircCurve length=\"20\" radius=\"nan\">1100 11</CircCurve>"), "<CircCurve",
         p + "element 2 (CircCurve, line @): radius \"nan\" is not a number"},
        {"a PVI of no name", "<Profile><ProfSurf name=\"EG\"><PntList2D>0 1 2 3</PntList2D></ProfSurf>\n"
                             "<ProfAlign><PVI>10</PVI></ProfAlign></Profile>",
         "<PVI>", "road.xml: alignment A: profile 2 (unnamed): element 1 (PVI, line @): \"10\" is not \"station elevation\"",
         1},
        {"a ground height that isn't a number", ground("<PntList2D>1000 50 1100 5O.1</PntList2D>"), "<PntList2D",
         "road.xml: alignment A: profile EG: point 2 (PntList2D, line @): \"5O.1\" is not a number"},
        {"a station without its height", ground("<PntList2D>1000 50 1100</PntList2D>"), "<PntList2D",
         "road.xml: alignment A: profile EG (PntList2D, line @): 3 numbers, not station height pairs"},
        {"a ground without its points", ground("<Feature/>"), "<ProfSurf",
         "road.xml: alignment A: profile EG (ProfSurf, line @): no PntList2D"},
        {"no gauge", cant("", ""), "<Cant", "road.xml: alignment A: cant C, line @: no gauge", -1},
        {"a gauge that isn't a number", cant(" gauge=\"1,435\"", ""), "<Cant",
         "road.xml: alignment A: cant C, line @: gauge \"1,435\" is not a number", -1},
        {"a gauge no track has", cant(" gauge=\"14.35\"", ""), "<Cant",
         "road.xml: alignment A: cant C, line @: gauge 14.35 is no track gauge in metres or millimetres", -1},
        {"another rotation point", cant(gauge + " rotationPoint=\"outer\"", ""), "<Cant",
         "road.xml: alignment A: cant C, line @: rotationPoint \"outer\" is none of insideRail, outsideRail, center, "
         "leftRail, rightRail", -1},
        {"a cant of no name", "<Cant gauge=\"0\"/>", "<Cant",
         "road.xml: alignment A: cant (unnamed), line @: gauge 0 is no track gauge in metres or millimetres", -1},
        {"no station", cant(gauge, "<CantStation appliedCant=\"0\" curvature=\"cw\"/>"), "<CantStation appliedCant",
         c + "station 2 (CantStation, line @): no station", -1},
        {"no applied cant", cant(gauge, "<CantStation station=\"1100\" curvature=\"cw\"/>"), "\"1100\"",
         c + "station 2 (CantStation, line @): no appliedCant", -1},
        {"an applied cant that isn't a number",
         cant(gauge, "<CantStation station=\"1100\" appliedCant=\"9O\" curvature=\"cw\"/>"), "\"1100\"",
         c + "station 2 (CantStation, line @): appliedCant \"9O\" is not a number", -1},
        {"another curvature", cant(gauge, "<CantStation station=\"1100\" appliedCant=\"0\" curvature=\"left\"/>"),
         "\"1100\"", c + "station 2 (CantStation, line @): curvature \"left\" is neither cw nor ccw", -1},
        {"a transition of no law", cant(gauge, "<CantStation station=\"1100\" appliedCant=\"0\" curvature=\"cw\" "
                                               "transitionType=\"cubic\"/>"),
         "\"1100\"",
         c + "station 2 (CantStation, line @): transitionType \"cubic\" is neither linear nor a transition this tool "
             "knows", -1},
        {"a station past the end", cant(gauge, "<CantStation station=\"1200.01\" appliedCant=\"0\" curvature=\"cw\"/>"),
         "\"1200.01\"",
         c + "station 2 (CantStation, line @): station 1200.01 lies outside the alignment's stations, 1000 to 1200", -1},
    };
    for (const Case& k : cases) {
        const std::string xml = short_road(k.extra);
        const LandXmlRead r = read(xml);
        ASSERT_EQ(r.error, "") << k.name;
        const Alignment& a = r.model.alignments[0];
        ASSERT_EQ(a.elements.size(), 1u) << k.name;
        EXPECT_EQ(a.elements[0].length, 200) << k.name;
        std::string want = k.error;
        // The line number is looked up in the finished text and not written into the table, so the
        // cases stay right when the wrapper's layout changes. Each message needs an @, as the
        // place found is replaced unchecked.
        want.replace(want.find('@'), 1, line_of(xml, k.at));
        if (k.holder < 0) {
            ASSERT_TRUE(a.cant.has_value()) << k.name;
            EXPECT_EQ(a.cant->error, want) << k.name;
            EXPECT_TRUE(a.profiles.empty()) << k.name;
        } else {
            ASSERT_GT(a.profiles.size(), static_cast<std::size_t>(k.holder)) << k.name;
            EXPECT_EQ(a.profiles[k.holder].error, want) << k.name;
            // A profile with an error has no elements, so nothing can ask a height from the part
            // that did read.
            EXPECT_TRUE(a.profiles[k.holder].elements.empty()) << k.name;
            EXPECT_FALSE(a.cant.has_value()) << k.name;
        }
    }
}

// What the builders refuse, named by the PVI, point or station it falls on.
TEST(LandXmlHeights, BuilderRefusalsNameTheirElement)
{
    struct Case {
        const char* name;
        // head is only the beginning of the message. It checks that the refusal is traced to the
        // right element and line, and leaves the reason to the builder's own wording.
        std::string extra, at, head;
        bool cant;
    };
    const auto prof = [](const std::string& inside) {
        return "<Profile>\n<ProfAlign name=\"P\">\n<PVI>1000 10</PVI>\n" + inside + "\n</ProfAlign>\n</Profile>\n";
    };
    const auto cant = [](const std::string& stations) {
        return "<Cant name=\"C\" gauge=\"1.435\">\n<CantStation station=\"1050\" appliedCant=\"0\" curvature=\"cw\"/>\n"
               + stations + "\n</Cant>\n";
    };
    const std::string p = "road.xml: alignment A: profile P: ";
    const Case cases[] = {
        {"stations that don't ascend", prof("<PVI>1100 11</PVI>\n<PVI>1050 12</PVI>\n<PVI>1200 12</PVI>"),
         "<PVI>1050", p + "element 3 (PVI, line @): ", false},
        {"a curve longer than its room", prof("<ParaCurve length=\"300\">1100 11</ParaCurve>\n<PVI>1200 12</PVI>"),
         "<ParaCurve", p + "element 2 (ParaCurve, line @): ", false},
        {"a curve without its length", prof("<ParaCurve>1100 11</ParaCurve>\n<PVI>1200 12</PVI>"), "<ParaCurve",
         p + "element 2 (ParaCurve, line @): ", false},
        {"a circle without length or radius", prof("<CircCurve>1100 11</CircCurve>\n<PVI>1200 12</PVI>"),
         "<CircCurve", p + "element 2 (CircCurve, line @): ", false},
        {"a single PVI", prof(""), "<ProfAlign", "road.xml: alignment A: profile P", false},
        {"ground that doesn't ascend",
         "<Profile><ProfSurf name=\"EG\">\n<PntList2D>1000 1 1100 2 1050 3</PntList2D></ProfSurf></Profile>",
         "<PntList2D", "road.xml: alignment A: profile EG: point 3 (PntList2D, line @): ", false},
        {"cant stations that don't ascend", cant("<CantStation station=\"1020\" appliedCant=\"0.1\" curvature=\"cw\"/>"),
         "\"1020\"", "road.xml: alignment A: cant C: station 2 (CantStation, line @): ", true},
        {"a negative cant", cant("<CantStation station=\"1100\" appliedCant=\"-0.1\" curvature=\"cw\"/>"), "\"1100\"",
         "road.xml: alignment A: cant C: station 2 (CantStation, line @): ", true},
    };
    // The two builders are looked at separately, so when only one of them is there its cases still
    // run and the others are passed over.
    const bool built = profiles_built(), cant_is_built = cant_built();
    if (!built && !cant_is_built)
        GTEST_SKIP() << "the vertical model and the cant are not built here";
    for (const Case& k : cases) {
        if (k.cant ? !cant_is_built : !built)
            continue;
        const std::string xml = short_road(k.extra);
        const LandXmlRead r = read(xml);
        ASSERT_EQ(r.error, "") << k.name;
        std::string head = k.head;
        // The case of a single PVI has no @, because that refusal concerns the profile as a whole
        // and no line is expected in its head.
        if (const std::size_t at = head.find('@'); at != std::string::npos)
            head.replace(at, 1, line_of(xml, k.at));
        const std::string error = k.cant ? r.model.alignments[0].cant->error : r.model.alignments[0].profiles[0].error;
        EXPECT_EQ(error.substr(0, head.size()), head) << k.name << ": " << error;
        // A head without a reason would pass the comparison above. Asking for more than two
        // further characters makes sure that something follows it.
        EXPECT_GT(error.size(), head.size() + 2) << k.name;
        EXPECT_EQ(error.find('\n'), std::string::npos) << k.name;
    }
}

namespace {

// The names of an alignment's profiles as read, a piece of a ground each.
std::vector<std::string> profile_names(const LandXmlRead& r)
{
    std::vector<std::string> names;
    // A refused profile is marked in its name, so one list of strings shows which profiles were
    // read, in what order and with what outcome. at(0) throws when no alignment was read, so the
    // test fails instead of reading past the end.
    for (const Profile& p : r.model.alignments.at(0).profiles)
        names.push_back(p.name + (p.error.empty() ? "" : " (refused)"));
    return names;
}

}  // namespace

// A run reads the profile it takes and no other: a ground of millions of
// points beside the design costs a run of the design nothing, and the
// faults of a profile not taken stay unread.
TEST(LandXmlHeights, ARunReadsTheProfileItTakes)
{
    // The ground comes first in the file and the profile named Bad has falling stations, 1100 then
    // 1050. Taking the first design profile must therefore step over EG, and Bad may show its
    // fault only when it is asked for or when everything is read.
    const std::string extra = "<Profile>\n"
                              "<ProfSurf name=\"EG\"><PntList2D>1000 1 1100 2</PntList2D>\n"
                              "<PntList2D>1150 2 1200 3</PntList2D></ProfSurf>\n"
                              "<ProfAlign name=\"FG\"><PVI>1000 10</PVI><PVI>1200 12</PVI></ProfAlign>\n"
                              "<ProfAlign name=\"Bad\"><PVI>1100 10</PVI><PVI>1050 12</PVI></ProfAlign>\n"
                              "</Profile>\n"
                              "<Cant name=\"C\" gauge=\"1.435\">\n"
                              "<CantStation station=\"1050\" appliedCant=\"0\" curvature=\"cw\"/></Cant>\n";
    const std::string xml = short_road(extra);
    struct Case {
        const char* name;
        HeightsRead heights;
        std::vector<std::string> profiles;
        bool cant;
    };
    const Case cases[] = {
        {"every profile", HeightsRead::every(), {"EG", "EG", "FG", "Bad (refused)"}, true},
        {"the first design profile", HeightsRead::taken(nullptr), {"FG"}, true},
        {"a ground by its name, every piece", HeightsRead::taken("EG"), {"EG", "EG"}, true},
        {"a refused profile by its name", HeightsRead::taken("Bad"), {"Bad (refused)"}, true},
        {"a name no profile has", HeightsRead::taken("None"), {}, true},
        {"no heights", HeightsRead::none(), {}, false},
    };
    for (const Case& k : cases) {
        const LandXmlRead r = read_landxml_bytes(xml, "road.xml", std::nullopt, StationsFrom::elements, k.heights);
        ASSERT_EQ(r.error, "") << k.name;
        // A name that no profile has gives an empty list and no error from the reader. Telling the
        // user about it is left to the caller.
        EXPECT_EQ(profile_names(r), k.profiles) << k.name;
        // The cant doesn't depend on which profile is taken: it is read even when the name matches
        // none, and left out only when no heights are wanted.
        EXPECT_EQ(r.model.alignments[0].cant.has_value(), k.cant) << k.name;
    }
}
