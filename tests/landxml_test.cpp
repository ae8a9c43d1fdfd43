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
#include <cmath>
#include <cstdio>
#include <new>
#include <string>
#include <thread>
#include <vector>

using namespace foot;

namespace {

std::string number(double v)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.10f", v);
    return text;
}

std::string point(const char* tag, const std::string& prefix, GroundPoint p)
{
    return "<" + prefix + tag + ">" + number(p.y) + " " + number(p.x) + " 12.5</" + prefix + tag + ">";
}

struct Piece {
    ElementKind kind;
    double length, k0, k1;
};

// An alignment end to end from its pieces, and its LandXML.
struct Written {
    std::vector<Element> elements;
    std::string xml;
};

std::string radius(double k)
{
    return k == 0 ? "INF" : number(1 / std::fabs(k));
}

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
        e.k1 = p.kind == ElementKind::arc ? p.k0 : p.k1;
        const ElementPlace end = element_end(e);
        const GroundPoint stop = ground_point(e, end);
        const std::string length = " length=\"" + number(p.length) + "\"";
        const GroundPoint ahead{start.y + 10 * std::sin(direction), start.x + 10 * std::cos(direction)};
        const double k = e.k0 != 0 ? e.k0 : e.k1;
        const std::string rot = k < 0 ? " rot=\"cw\"" : " rot=\"ccw\"";
        if (p.kind == ElementKind::line) {
            w.xml += "<" + prefix + "Line" + length + ">" + point("Start", prefix, start) + point("End", prefix, stop)
                + "</" + prefix + "Line>\n";
        } else if (p.kind == ElementKind::arc) {
            const GroundPoint centre{start.y + std::cos(direction) / e.k0, start.x - std::sin(direction) / e.k0};
            w.xml += "<" + prefix + "Curve crvType=\"arc\"" + rot + " radius=\"" + radius(e.k0) + "\"" + length
                + ">" + point("Start", prefix, start) + point("Center", prefix, centre)
                + point("End", prefix, stop) + "<" + prefix + "Feature/></" + prefix + "Curve>\n";
        } else {
            w.xml += "<" + prefix + "Spiral spiType=\"clothoid\"" + rot + " radiusStart=\"" + radius(e.k0)
                + "\" radiusEnd=\"" + radius(e.k1) + "\"" + length + " dirStart=\"99\">"
                + point("Start", prefix, start) + point("PI", prefix, ahead) + point("End", prefix, stop) + "</"
                + prefix + "Spiral>\n";
        }
        e.written_end = stop;
        w.elements.push_back(e);
        start = stop;
        direction = end.direction;
    }
    return w;
}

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

const std::vector<Piece> transition = {{ElementKind::line, 100, 0, 0},
                                       {ElementKind::clothoid, 60, 0, 1 / 200.0},
                                       {ElementKind::arc, 80, 1 / 200.0, 0},
                                       {ElementKind::clothoid, 60, 1 / 200.0, 0},
                                       {ElementKind::clothoid, 50, 0, -1 / 150.0},
                                       {ElementKind::arc, 40, -1 / 150.0, 0},
                                       {ElementKind::clothoid, 50, -1 / 150.0, -1 / 300.0},
                                       {ElementKind::line, 30, 0, 0}};

const GroundPoint grid{1251466.93, 2683026.06};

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
        const LandXmlRead r = read(document("", "x", alignment("", "c", curve)));
        ASSERT_EQ(r.error, "") << c.name;
        const Element& e = r.model.alignments[0].elements[0];
        EXPECT_EQ(e.kind, ElementKind::arc);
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
    const char* lengths[] = {"", " length=\"78.539816339744831\""};
    for (const char* length : lengths) {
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
        EXPECT_EQ(e.k0, c.k0) << c.name;
        EXPECT_EQ(e.k1, c.k1) << c.name;
        EXPECT_EQ(e.length, c.length) << c.name;
        EXPECT_EQ(e.direction, c.direction) << c.name;
        const ElementCheck check = check_alignment(r.model.alignments[0])[0];
        EXPECT_EQ(check.radius_start.has_value(), c.k0 != 0) << c.name;
        EXPECT_EQ(check.radius_end.has_value(), c.k1 != 0) << c.name;
    }
}

TEST(LandXml, StationEquations)
{
    const std::string eqs = "<StaEquation staInternal=\"1050\" staBack=\"1050\" staAhead=\"2000\"/>"
                            "<StaEquation staBack=\"2030\" staAhead=\"2010\" desc=\"no staInternal\"/>";
    const Written w = write("", {0, 0}, 0, {{ElementKind::line, 200, 0, 0}});
    const LandXmlRead r = read(document("", "x", alignment("", "eq", w.xml, eqs)));
    ASSERT_EQ(r.error, "");
    const Alignment& a = r.model.alignments[0];
    ASSERT_EQ(a.equations.size(), 2u);
    EXPECT_EQ(a.equations[1].internal, 1080);  // where 2030 was reached
    EXPECT_EQ(written_station(a, 1020), 1020);
    EXPECT_EQ(written_station(a, 1060), 2010);
    EXPECT_EQ(written_station(a, 1090), 2020);
    EXPECT_EQ(internal_station(a, 2020).occurrence, Occurrence::several);
    EXPECT_EQ(internal_station(a, 2020).internal, 1070);
}

// staBack is optional: absent, empty or NaN it is the station written just
// before the equation, and the equation reads as if it were written.
TEST(LandXml, StationEquationsWithoutStaBack)
{
    const Written w = write("", {0, 0}, 0, {{ElementKind::line, 200, 0, 0}});
    const char* backs[] = {"", " staBack=\"\"", " staBack=\"NaN\"", " staBack=\" -nan \"", " staBack=\"1050\""};
    for (const char* back : backs) {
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
        EXPECT_TRUE(r.model.alignments.empty()) << c.name;
    }
}

// Lines of 100 m east from (0, 0), each with the staStart attribute given
// ("" for none), in an alignment of staStart 0.
std::string lines_with_stations(const std::vector<std::string>& stations, const std::string& equations = "")
{
    std::string geometry;
    for (std::size_t i = 0; i < stations.size(); ++i) {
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
    ASSERT_EQ(a.equations.size(), 2u);
    EXPECT_EQ(a.equations[0].internal, 0);
    EXPECT_EQ(a.equations[0].back, 0);
    EXPECT_EQ(a.equations[0].ahead, 5000);
    EXPECT_EQ(a.equations[1].internal, 200);
    EXPECT_EQ(a.equations[1].back, 5200);
    EXPECT_EQ(a.equations[1].ahead, 5210);
    const double want[] = {5000, 5100, 5210, 5310, 5410};
    const std::vector<ElementCheck> checks = check_alignment(a);
    for (std::size_t i = 0; i < 5; ++i)
        EXPECT_EQ(checks[i].station, want[i]) << i;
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
    EXPECT_EQ(check_alignment(running.model.alignments[0])[2].station, 200);
}

// Stations the file's equations already write make no equation of their own.
TEST(LandXml, ElementStationsAfterTheEquations)
{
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
        EXPECT_EQ(read_landxml_bytes(lines_with_stations(c.stations), "road.xml", std::nullopt, StationsFrom::running)
                      .error,
                  "")
            << c.name;
    }
}

TEST(LandXml, SelectionByName)
{
    const std::string good = alignment("", "good", "<Line><Start>0 0</Start><End>0 10</End></Line>");
    const std::string bad = alignment("", "bad", "<Line><End>0 10</End></Line>");
    const std::string xml = document("", "x", bad + good);
    EXPECT_EQ(read(xml).error, "road.xml: alignment bad: element 1 (Line, line 7): no Start");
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
    xml.replace(metric, std::string("<Metric linearUnit=\"meter\"").size(), "<Imperial linearUnit=\"USSurveyFoot\"");
    const LandXmlRead r = read(xml);
    ASSERT_EQ(r.error, "");
    EXPECT_EQ(r.model.unit, "USSurveyFoot");
    const Alignment& a = r.model.alignments[0];
    ASSERT_EQ(a.elements.size(), 3u);
    EXPECT_EQ(a.elements[0].length, 0);
    EXPECT_EQ(a.elements[2].number, 3);
    EXPECT_EQ(a.elements[2].k1, -0.01);
    EXPECT_EQ(a.elements[2].station, 1010);
}

// Each refusal, in its one line.
TEST(LandXml, Refusals)
{
    const std::string line = "<Line><Start>0 0</Start><End>0 10</End></Line>";
    const auto spiral = [](const std::string& attributes, const std::string& inside) {
        return "<Spiral" + attributes + ">" + inside + "</Spiral>";
    };
    const std::string points = "<Start>0 10</Start><PI>0 20</PI>";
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
    const std::string cg = "<CgPoints><CgPoint name=\"BP\">0 0 5</CgPoint><CgPoint name=\"E 1\">0 10</CgPoint>"
                           "<CgPoint name=\"BP\">9 9</CgPoint></CgPoints>\n";
    xml.insert(xml.find("<Alignments>"), cg);
    const LandXmlRead by_name = read(xml);
    ASSERT_EQ(by_name.error, "");
    const std::string in_place = document("", "x", alignment("", "A",
        "<Line><Start>0 0</Start><End>0 10</End></Line>"
        "<Curve rot=\"ccw\"><Start>0 10</Start><Center>100 10</Center><End>10 100</End></Curve>"));
    const LandXmlRead written = read(in_place);
    ASSERT_EQ(written.error, "");
    ASSERT_EQ(by_name.model.alignments[0].elements.size(), 2u);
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
    const std::string xml = document("", "x", alignment("", "L", line) + alignment("", "R", line)
                                                  + alignment("", "L", line, "", " staStart=\"5\""));
    const LandXmlRead r = read_landxml_bytes(xml, "two.xml", std::string_view("L"));
    ASSERT_EQ(r.error, "");
    ASSERT_EQ(r.model.alignments.size(), 1u);
    EXPECT_EQ(r.model.alignments[0].start_station, 1000);
    EXPECT_EQ(r.warning, "two.xml: 2 alignments are named L; the first of them is read");
    EXPECT_EQ(read_landxml_bytes(xml, "two.xml", std::string_view("R")).warning, "");
    // Several names: the first of each, in the file's order; a warning line
    // for each name that several have; one no alignment has refuses the file.
    const LandXmlRead both = read_landxml_bytes(xml, "two.xml", AlignmentNames{"R", "L", "R"});
    ASSERT_EQ(both.error, "");
    ASSERT_EQ(both.model.alignments.size(), 2u);
    EXPECT_EQ(both.model.alignments[0].name, "L");
    EXPECT_EQ(both.model.alignments[0].start_station, 1000);
    EXPECT_EQ(both.model.alignments[1].name, "R");
    EXPECT_EQ(both.warning, "two.xml: 2 alignments are named L; the first of them is read");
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
        EXPECT_EQ(r.error.substr(0, c.error.size()), c.error) << c.name << ": " << r.error;
        EXPECT_FALSE(r.error.empty()) << c.name;
        EXPECT_EQ(r.error.find('\n'), std::string::npos) << c.name;
    }
}

TEST(LandXml, FromAFile)
{
    const std::string path = ::testing::TempDir() + "landxml_test_road.xml";
    const std::string xml = document("", "x", alignment("", "A", "<Line><Start>0 0</Start><End>0 10</End></Line>"));
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(xml.data(), 1, xml.size(), f);
    std::fclose(f);
    const LandXmlRead r = read_landxml(FileName{path.c_str()}, std::nullopt);
    EXPECT_EQ(r.error, "");
    EXPECT_EQ(r.model.alignments.size(), 1u);
    std::remove(path.c_str());
    const LandXmlRead missing = read_landxml(FileName{path.c_str()}, std::nullopt);
    EXPECT_EQ(missing.error, "cannot open " + path + ": No such file or directory");
    EXPECT_EQ(read_landxml(FileName{"."}, std::nullopt).error.substr(0, 15), "cannot read .: ");
}

// A file is read up to its limit, and refused one byte past it: a regular
// file by its size, a FIFO as it streams in.
TEST(LandXml, ReadUpToTheLimit)
{
    constexpr std::size_t limit = 1 << 20;
    const std::string xml = document("", "x", alignment("", "A", "<Line><Start>0 0</Start><End>0 10</End></Line>"));
    const std::string path = ::testing::TempDir() + "landxml_test_limit.xml";
    // The reader stops at the limit: the writer's rest fails, unheard.
    struct sigaction ignore {}, before {};
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGPIPE, &ignore, &before);
    for (const bool fifo : {false, true}) {
        for (const std::size_t size : {limit, limit + 1, 3 * limit}) {
            const std::string bytes = xml + std::string(size - xml.size(), '\n');
            std::remove(path.c_str());
            std::thread writer;
            if (fifo) {
                ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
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
            if (writer.joinable())
                writer.join();
            if (size <= limit) {
                EXPECT_EQ(r.error, "") << fifo << ' ' << size;
                EXPECT_EQ(r.model.alignments.size(), 1u) << fifo << ' ' << size;
            } else {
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
    const pugi::allocation_function allocate = pugi::get_memory_allocation_function();
    const pugi::deallocation_function deallocate = pugi::get_memory_deallocation_function();
    pugi::set_memory_management_functions([](std::size_t) -> void* { return nullptr; }, deallocate);
    EXPECT_THROW(read_landxml_bytes(xml, "road.xml", std::nullopt), std::bad_alloc);
    pugi::set_memory_management_functions(allocate, deallocate);
    EXPECT_EQ(read_landxml_bytes(xml, "road.xml", std::nullopt).error, "");
}
