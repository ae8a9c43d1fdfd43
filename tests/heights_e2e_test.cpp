// Heights end to end: a railway's profile and cant in a LandXML file the
// test writes, points on national-grid coordinates at 1,000 m elevations,
// their rows held to the closed forms of the grades, the parabola, the
// circle and the canted plane, evaluated here in long double; stakes fed
// back; bad profiles refusing only the runs that ask for heights.
#include "csv_rows.h"
#include "tool.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using csv_rows::number;
using csv_rows::rows_of;
using Real = long double;

// The line: from (Y0, X0) at station 1000, 500 long, towards north 0.6 and
// east 0.8; its left normal is north 0.8, east -0.6.
constexpr double Y0 = 1251000, X0 = 2683000;

// PVIs (station, height): a parabola of 120 at 1150, a circle of radius
// 2500 at 1300; grades +2 %, -2 %, +3 %.
constexpr Real S[] = {1000, 1150, 1300, 1500}, Z[] = {1000, 1003, 1000, 1006};
constexpr Real parabola_length = 120, circle_radius = 2500;

const std::string profile_xml =
    "<Profile name=\"levels\"><ProfAlign name=\"design\">\n"
    "<PVI>1000 1000</PVI>\n"
    "<ParaCurve length=\"120\">1150 1003</ParaCurve>\n"
    "<CircCurve radius=\"2500\">1300 1000</CircCurve>\n"
    "<PVI>1500 1006</PVI>\n"
    "</ProfAlign>\n"
    "<ProfSurf name=\"ground\"><PntList2D>1000 999 1500 1001</PntList2D></ProfSurf></Profile>\n";

// Cant: up from 0 to 0.120 over 1000..1100 on a right-hand curve (cw: the
// left rail raised), held to 1400, down to 0 at 1500; gauge 1.435, so the
// running points are 1.500 apart.
const std::string cant_xml =
    "<Cant name=\"track\" gauge=\"1.435\" rotationPoint=\"insideRail\">\n"
    "<CantStation station=\"1000\" appliedCant=\"0\" curvature=\"cw\"/>\n"
    "<CantStation station=\"1100\" appliedCant=\"0.12\" curvature=\"cw\"/>\n"
    "<CantStation station=\"1400\" appliedCant=\"0.12\" curvature=\"cw\"/>\n"
    "<CantStation station=\"1500\" appliedCant=\"0\" curvature=\"cw\"/>\n"
    "</Cant>\n";

std::string landxml(const std::string& heights)
{
    return "<?xml version=\"1.0\"?>\n<LandXML><Units><Metric linearUnit=\"meter\"/></Units>\n"
           "<Alignments><Alignment name=\"Rail\" staStart=\"1000\">\n"
           "<CoordGeom><Line length=\"500\"><Start>1251000 2683000</Start><End>1251300 2683400</End></Line>"
           "</CoordGeom>\n"
         + heights + "</Alignment></Alignments></LandXML>\n";
}

// The profile's closed forms at station s: grades, the parabola as its
// offset from the grade line in, the circle as centre and radius.
Real profile_z(Real s)
{
    const Real g0 = (Z[1] - Z[0]) / (S[1] - S[0]), g1 = (Z[2] - Z[1]) / (S[2] - S[1]),
               g2 = (Z[3] - Z[2]) / (S[3] - S[2]);
    const Real pvc = S[1] - parabola_length / 2, pvt = S[1] + parabola_length / 2;
    if (s <= pvc)
        return Z[0] + g0 * (s - S[0]);
    if (s <= pvt) {
        const Real x = s - pvc;
        return Z[1] - g0 * parabola_length / 2 + g0 * x + (g1 - g0) * x * x / (2 * parabola_length);
    }
    const Real a1 = std::atan(g1), a2 = std::atan(g2);
    const Real T = circle_radius * std::tan(std::fabs(a2 - a1) / 2);
    const Real pc_s = S[2] - T * std::cos(a1), pc_z = Z[2] - T * std::sin(a1);
    const Real pt_s = S[2] + T * std::cos(a2);
    if (s <= pc_s)
        return Z[1] + g1 * (s - S[1]);
    if (s <= pt_s) {
        // A sag: the centre above the PVC, across the grade in.
        const Real cs = pc_s - circle_radius * std::sin(a1), cz = pc_z + circle_radius * std::cos(a1);
        return cz - std::sqrt(circle_radius * circle_radius - (s - cs) * (s - cs));
    }
    return Z[2] + g2 * (s - S[2]);
}

// The same curve's parabola of the circle's length: what the circle is not.
Real parabola_instead(Real s)
{
    const Real g1 = (Z[2] - Z[1]) / (S[2] - S[1]), g2 = (Z[3] - Z[2]) / (S[3] - S[2]);
    const Real a1 = std::atan(g1), a2 = std::atan(g2);
    const Real T = circle_radius * std::tan(std::fabs(a2 - a1) / 2);
    const Real L = T * (std::cos(a1) + std::cos(a2));
    const Real x = s - (S[2] - L / 2);
    return Z[2] - g1 * L / 2 + g1 * x + (g2 - g1) * x * x / (2 * L);
}

// The signed cant (+ the left rail raised) and the canted plane's rise at
// offset o about the inside rail, the right one here: (o + e/2) c / e.
Real cant_at(Real s)
{
    if (s <= 1100)
        return 0.12L * (s - 1000) / 100;
    if (s <= 1400)
        return 0.12L;
    return 0.12L * (1500 - s) / 100;
}
Real rise(Real s, Real o)
{
    const Real e = 1.5L;
    return (o + e / 2) * cant_at(s) / e;
}

struct Subject {
    const char* name;
    double station, offset, z;
};

// Across every element of the profile and the cant's ramps.
const Subject subjects[] = {
    {"G1", 1020.5, 1.25, 1000.5},    // the first grade, on the cant's ramp
    {"V1", 1111.111, -0.75, 1003.2}, // the parabola, the full cant
    {"V2", 1150, 0, 1002.0},         // its PVI
    {"G2", 1230, 2.5, 1001.0},       // the grade between
    {"C1", 1280, -3, 999.5},         // the circle
    {"C2", 1300, 0.75, 1000.1},      // its PVI, the left rail
    {"G3", 1450, -0.75, 1003.0},     // the last grade, the ramp down, the right rail
};

std::string subjects_file()
{
    std::string out = "name,y,x,z\n";
    char line[160];
    for (const Subject& p : subjects) {
        const double d = p.station - 1000;
        std::snprintf(line, sizeof line, "%s,%.6f,%.6f,%.4f\n", p.name, Y0 + 0.6 * d + 0.8 * p.offset,
                      X0 + 0.8 * d - 0.6 * p.offset, p.z);
        out += line;
    }
    return out;
}

// Heights within 1e-9 m of the closed forms, as the tool claims.
constexpr double height_tolerance = 1e-9;

TEST(HeightsRun, SubjectsRowsAreTheClosedForms)
{
    Scratch dir;
    dir.write("rail.xml", landxml(profile_xml + cant_xml));
    dir.write("pts.csv", subjects_file());
    const Outcome o = run_tool(dir, {"--stations", "--exact", "--heights", "--alignment", "rail.xml", "pts.csv"});
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.out.substr(0, o.out.find('\n')),
              "name,y,x,station,offset,foot_y,foot_x,feet,status,alignment,element,z,design_z,dz,grade,cant");
    const auto rows = rows_of(o.out);
    ASSERT_EQ(rows.size(), std::size(subjects));
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const Subject& p = subjects[i];
        const auto& r = rows[i];
        ASSERT_EQ(r.size(), 16u) << p.name;
        EXPECT_EQ(r[8], "answer") << p.name;
        EXPECT_NEAR(number(r[3]), p.station, 1e-8) << p.name;
        const Real want = profile_z(p.station) + rise(p.station, p.offset);
        char z[32];
        std::snprintf(z, sizeof z, "%.4f", p.z);
        EXPECT_EQ(r[11], z) << p.name;  // as written
        EXPECT_NEAR(number(r[12]), static_cast<double>(want), height_tolerance) << p.name;
        EXPECT_NEAR(number(r[13]), static_cast<double>(p.z - want), height_tolerance) << p.name;
        EXPECT_NEAR(number(r[15]), static_cast<double>(cant_at(p.station)), 1e-12) << p.name;
    }
    // The circle is the circle, not the parabola of its length.
    const Real apart = std::fabs(profile_z(1280) - parabola_instead(1280));
    EXPECT_GT(apart, 1e-5);
    EXPECT_NEAR(number(rows[4][12]), static_cast<double>(profile_z(1280) + rise(1280, -3)), height_tolerance);
    // The grade in percent: +2 % on the first grade, -2 % after the parabola,
    // 0 at the parabola's top, its PVI (the grades in and out are opposite).
    EXPECT_NEAR(number(rows[0][14]), 2.0, 1e-12);
    EXPECT_NEAR(number(rows[3][14]), -2.0, 1e-12);
    EXPECT_NEAR(number(rows[2][14]), 0.0, 1e-12);
}

TEST(HeightsRun, ThreeDecimalsAndSubjectsWithoutHeights)
{
    Scratch dir;
    dir.write("rail.xml", landxml(profile_xml));
    dir.write("pts.csv", "name,y,x,z\nA,1251012.000000,2683016.000000,1000.5\nB,1251012.000000,2683016.000000,\n"
                         "C,1251012.000000,2683016.000000\nF,1260000,2690000,5\n");
    const Outcome o = run_tool(dir, {"--stations", "--heights", "--alignment", "rail.xml", "pts.csv"});
    ASSERT_EQ(o.status, 0) << o.err;
    // Station 1020: 1000.400 on the grade; no cant, no cant column. A point
    // without a height has its design height and no dz; a far one no foot.
    EXPECT_EQ(o.out, "name,y,x,station,offset,foot_y,foot_x,feet,status,alignment,element,z,design_z,dz,grade\n"
                     "A,1251012.000000,2683016.000000,1020.000,0.000,1251012.000,2683016.000,1,answer,Rail,1,"
                     "1000.5,1000.400,0.100,2.000\n"
                     "B,1251012.000000,2683016.000000,1020.000,0.000,1251012.000,2683016.000,1,answer,Rail,1,,"
                     "1000.400,,2.000\n"
                     "C,1251012.000000,2683016.000000,1020.000,0.000,1251012.000,2683016.000,1,answer,Rail,1,,"
                     "1000.400,,2.000\n"
                     "F,1260000,2690000,,,,,0,far,,,5,,,\n");
    // A height that isn't a number is a bad line with its reason.
    dir.write("bad.csv", "name,y,x,z\nA,1251012,2683016,high\n");
    const Outcome bad = run_tool(dir, {"--stations", "--heights", "--alignment", "rail.xml", "bad.csv"});
    EXPECT_EQ(bad.out, "name,y,x,station,offset,foot_y,foot_x,feet,status,alignment,element,z,design_z,dz,grade\n"
                       "2,,,,,,,,bad-line,,,,,,\n");
    EXPECT_NE(bad.err.find("\"high\" is not a number"), std::string::npos) << bad.err;
    // A decimal comma, by the ';' rule: each line's y, x and z written with
    // the point, with heights and without (the rows of a batch are written
    // after its lines are read: each keeps its own numbers).
    dir.write("dc.csv", "name;y;x;z\nA;1251012,5;2683016;1000,5\nB;1251090,25;2683120,75;990,25\n");
    for (const bool heights : {true, false}) {
        std::vector<std::string> args = {"--stations", "--delimiter", ";", "--alignment", "rail.xml", "dc.csv"};
        if (heights)
            args.insert(args.begin() + 1, "--heights");
        // Split at commas, a row of ';' is one field.
        const auto dc = rows_of(run_tool(dir, args).out);
        ASSERT_EQ(dc.size(), 2u);
        EXPECT_EQ(dc[0][0].substr(0, 20), "A;1251012.5;2683016;") << heights;
        EXPECT_EQ(dc[1][0].substr(0, 24), "B;1251090.25;2683120.75;") << heights;
        if (heights) {
            EXPECT_NE(dc[0][0].find(";1000.5;"), std::string::npos) << dc[0][0];
            EXPECT_NE(dc[1][0].find(";990.25;"), std::string::npos) << dc[1][0];
        }
    }
    // Without --heights the same file's rows are today's, its z ignored.
    dir.write("plain.xml", landxml(""));
    const Outcome with = run_tool(dir, {"--stations", "--alignment", "rail.xml", "bad.csv"});
    const Outcome without = run_tool(dir, {"--stations", "--alignment", "plain.xml", "bad.csv"});
    EXPECT_EQ(with.status, 0);
    EXPECT_EQ(with.out, without.out);
    EXPECT_EQ(with.out.substr(0, with.out.find('\n')),
              "name,y,x,station,offset,foot_y,foot_x,feet,status,alignment,element");
}

// The same cant written in millimetres beside a gauge in millimetres, or
// beside one in metres: the rows are those of the cant in metres, in the
// file's unit; --elements --cant shows it as read.
// A file without a header whose lines carry a fourth number: --heights
// reads no z from it unless asked, and says how once.
TEST(HeightsRun, AFourthNumberWithoutItsColumnIsHinted)
{
    Scratch dir;
    dir.write("rail.xml", landxml(profile_xml));
    dir.write("four.txt", "A 1251012 2683016 1000.5\nB 1251012 2683016 1000.7\n");
    dir.write("three.txt", "A 1251012 2683016\n");
    dir.write("named.csv", "name,y,x,code\nA,1251012,2683016,7\n");
    const std::string hint =
        "clothoid-foot: the points have a fourth number, which is no z without its column: try --columns name,y,x,z\n";
    struct Case {
        const char* name;
        std::vector<std::string> args;
        bool hinted;
    };
    const Case cases[] = {
        {"a fourth number", {"--stations", "--heights", "--alignment", "rail.xml", "four.txt"}, true},
        {"its column given", {"--stations", "--heights", "--columns", "name,y,x,z", "--alignment", "rail.xml", "four.txt"},
         false},
        {"no heights asked", {"--stations", "--alignment", "rail.xml", "four.txt"}, false},
        {"three fields", {"--stations", "--heights", "--alignment", "rail.xml", "three.txt"}, false},
        {"a header that names no z", {"--stations", "--heights", "--alignment", "rail.xml", "named.csv"}, false},
    };
    for (const Case& k : cases) {
        const Outcome o = run_tool(dir, k.args);
        EXPECT_EQ(o.status, 0) << k.name << ": " << o.err;
        EXPECT_EQ(o.err.find(hint) != std::string::npos, k.hinted) << k.name << ": " << o.err;
    }
}

TEST(HeightsRun, ACantInMillimetresIsWrittenInTheFilesUnit)
{
    Scratch dir;
    std::string mm = cant_xml, mixed = cant_xml;
    for (std::string* text : {&mm, &mixed})
        for (const auto& [from, to] : {std::pair<std::string, std::string>{"\"0.12\"", "\"120\""}})
            for (std::size_t at; (at = text->find(from)) != std::string::npos;)
                text->replace(at, from.size(), to);
    mm.replace(mm.find("1.435"), 5, "1435");
    dir.write("m.xml", landxml(profile_xml + cant_xml));
    dir.write("mm.xml", landxml(profile_xml + mm));
    dir.write("mixed.xml", landxml(profile_xml + mixed));
    dir.write("pts.csv", subjects_file());
    const Outcome m = run_tool(dir, {"--stations", "--heights", "--alignment", "m.xml", "pts.csv"});
    ASSERT_EQ(m.status, 0) << m.err;
    for (const char* file : {"mm.xml", "mixed.xml"}) {
        const Outcome o = run_tool(dir, {"--stations", "--heights", "--alignment", file, "pts.csv"});
        EXPECT_EQ(o.status, 0) << o.err;
        EXPECT_EQ(o.out, m.out) << file;
    }
    const Outcome as_read = run_tool(dir, {"--elements", "--cant", "mm.xml"});
    EXPECT_NE(as_read.out.find("Rail,track,1100.000,120.000,cw,120.000,linear,1435.000,1500.000,insideRail,mm\n"),
              std::string::npos)
        << as_read.out;
}

// Across a station equation: the stations written jump, the profile's run
// on internally; a point past the equation has its height at its internal
// station, and a stake set out at its written station the same.
TEST(HeightsRun, AcrossAStationEquation)
{
    Scratch dir;
    std::string xml = landxml(profile_xml);
    xml.insert(xml.find("<CoordGeom>"), "<StaEquation staInternal=\"1200\" staBack=\"1200\" staAhead=\"5000\"/>\n");
    dir.write("eq.xml", xml);
    // Internal 1230, on the centreline: written 5030.
    dir.write("pts.csv", "name,y,x,z\nA,1251138,2683184,1001\n");
    const Outcome o = run_tool(dir, {"--stations", "--exact", "--heights", "--alignment", "eq.xml", "pts.csv"});
    ASSERT_EQ(o.status, 0) << o.err;
    const auto rows = rows_of(o.out);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_NEAR(number(rows[0][3]), 5030, 1e-9);
    EXPECT_NEAR(number(rows[0][12]), static_cast<double>(profile_z(1230)), height_tolerance);
    dir.write("st.csv", "name,station,offset\nS,5030,0\n");
    const Outcome stake = run_tool(dir, {"--points", "--exact", "--heights", "--alignment", "eq.xml", "st.csv"});
    ASSERT_EQ(stake.status, 0) << stake.err;
    EXPECT_NEAR(number(rows_of(stake.out)[0][9]), static_cast<double>(profile_z(1230)), height_tolerance);
}

// A profile that misses the alignment's stations altogether (its PVIs at
// stations of another numbering, say) says so, and gives no heights.
TEST(HeightsRun, AProfileBesideTheStationsIsWarnedOf)
{
    Scratch dir;
    dir.write("off.xml", landxml("<Profile><ProfAlign name=\"design\"><PVI>5000 10</PVI><PVI>5500 12</PVI></ProfAlign>"
                                 "</Profile>\n"));
    dir.write("pts.csv", "name,y,x,z\nA,1251012,2683016,11\n");
    const Outcome o = run_tool(dir, {"--stations", "--heights", "--alignment", "off.xml", "pts.csv"});
    EXPECT_EQ(o.status, 0);
    EXPECT_NE(o.err.find("clothoid-foot: warning: off.xml: the profile design of alignment Rail covers none of its "
                         "stations: no heights on it\n"),
              std::string::npos)
        << o.err;
    EXPECT_EQ(rows_of(o.out)[0][12], "");
}

// A ground in pieces (a ProfSurf of two PntList2D): heights on each, none
// in the gap between them.
TEST(HeightsRun, TheGroundInPieces)
{
    Scratch dir;
    dir.write("rail.xml", landxml(profile_xml + "<Profile><ProfSurf name=\"survey\"><PntList2D>1000 990 1100 991</PntList2D>"
                                               "<PntList2D>1200 992 1300 990</PntList2D></ProfSurf></Profile>\n"));
    // Stations 1020, 1150 and 1250 on the centreline.
    dir.write("pts.csv", "name,y,x,z\nA,1251012,2683016,990.5\nB,1251090,2683120,990\nC,1251150,2683200,990\n");
    const Outcome o = run_tool(dir, {"--stations", "--heights", "--profile", "survey", "--alignment", "rail.xml", "pts.csv"});
    ASSERT_EQ(o.status, 0) << o.err;
    const auto rows = rows_of(o.out);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0][12], "990.200");
    EXPECT_EQ(rows[0][13], "0.300");
    EXPECT_EQ(rows[1][12], "");
    EXPECT_EQ(rows[1][13], "");
    EXPECT_EQ(rows[2][12], "991.000");
    EXPECT_EQ(rows[2][14], "-2.000");
    EXPECT_EQ(o.err.find("overlap"), std::string::npos) << o.err;

    // Pieces that overlap: the first gives the heights there, and a line says so.
    dir.write("over.xml", landxml(profile_xml + "<Profile><ProfSurf name=\"survey\"><PntList2D>1000 990 1100 991</PntList2D>"
                                               "<PntList2D>1050 995 1300 990</PntList2D></ProfSurf></Profile>\n"));
    const Outcome over = run_tool(dir, {"--stations", "--heights", "--profile", "survey", "--alignment", "over.xml", "pts.csv"});
    ASSERT_EQ(over.status, 0) << over.err;
    EXPECT_EQ(rows_of(over.out)[0][12], "990.200");
    EXPECT_NE(over.err.find("clothoid-foot: warning: over.xml: the ground survey of alignment Rail: its pieces 1 and 2 "
                            "overlap from internal station 1050.000 to 1100.000: piece 1 gives the heights there\n"),
              std::string::npos)
        << over.err;
}

// Stakes set out with their design heights, fed back as surveyed points,
// lie on the design: dz = 0.
TEST(HeightsRun, StakesFedBackHaveNoHeightDifference)
{
    Scratch dir;
    dir.write("rail.xml", landxml(profile_xml + cant_xml));
    const Outcome stakes = run_tool(dir, {"--points", "--exact", "--heights", "--alignment", "rail.xml", "--every",
                                          "25", "--offsets", "-2.5,0,0.75,3"});
    ASSERT_EQ(stakes.status, 0) << stakes.err;
    std::string shots = "name,y,x,z\n";
    int count = 0;
    for (const auto& r : rows_of(stakes.out)) {
        ASSERT_EQ(r.size(), 12u);
        ASSERT_EQ(r[7], "point") << r[0];
        shots += "S" + std::to_string(++count) + "," + r[3] + "," + r[4] + "," + r[9] + "\n";
    }
    ASSERT_GT(count, 80);
    dir.write("shots.csv", shots);
    const Outcome back = run_tool(dir, {"--stations", "--exact", "--heights", "--alignment", "rail.xml", "shots.csv"});
    ASSERT_EQ(back.status, 0) << back.err;
    for (const auto& r : rows_of(back.out)) {
        ASSERT_EQ(r.size(), 16u);
        EXPECT_EQ(r[8], "answer") << r[0];
        EXPECT_NEAR(number(r[13]), 0.0, 1e-9) << r[0];
    }
}

// --every names the profile's key points, each at its station.
TEST(HeightsRun, EveryStakesTheProfilesKeyPoints)
{
    Scratch dir;
    dir.write("rail.xml", landxml(profile_xml));
    const Outcome o =
        run_tool(dir, {"--points", "--exact", "--heights", "--alignment", "rail.xml", "--every", "1000"});
    ASSERT_EQ(o.status, 0) << o.err;
    std::vector<std::pair<std::string, double>> named;
    for (const auto& r : rows_of(o.out))
        named.emplace_back(r[0].substr(0, r[0].find(' ')), number(r[1]));
    const Real g1 = -0.02L, g2 = 0.03L;
    const Real T = circle_radius * std::tan(std::fabs(std::atan(g2) - std::atan(g1)) / 2);
    const double pc = static_cast<double>(S[2] - T * std::cos(std::atan(g1)));
    const double pt = static_cast<double>(S[2] + T * std::cos(std::atan(g2)));
    // The circle's low point: where its grade is zero, below its centre. The
    // parabola's top is its PVI, and the ends are PVIs: the names of one
    // station joined.
    const double low = static_cast<double>(S[2] - T * std::cos(std::atan(g1)) - circle_radius * std::sin(std::atan(g1)));
    const std::vector<std::pair<std::string, double>> want = {
        {"BEG/PVI", 1000}, {"PVC", 1090}, {"PVI/HP", 1150}, {"PVT", 1210},     {"PVC", pc},
        {"LP", low},       {"PVI", 1300}, {"PVT", pt},      {"END/PVI", 1500},
    };
    ASSERT_EQ(named.size(), want.size()) << o.out;
    for (std::size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(named[i].first, want[i].first) << i;
        EXPECT_NEAR(named[i].second, want[i].second, 1e-9) << want[i].first;
    }
}

TEST(HeightsRun, ElementsAndCantTables)
{
    Scratch dir;
    dir.write("rail.xml", landxml(profile_xml + cant_xml));
    const Outcome vertical = run_tool(dir, {"--elements", "--heights", "--profile", "design", "rail.xml"});
    ASSERT_EQ(vertical.status, 0) << vertical.err;
    EXPECT_EQ(vertical.out,
              "alignment,profile,element,kind,station,length,z_start,z_end,grade_start,grade_end,radius,k,misfit\n"
              "Rail,design,1,grade,1000.000,90.000,1000.000,1001.800,2.000,2.000,,,\n"
              "Rail,design,2,parabola,1090.000,120.000,1001.800,1001.800,2.000,-2.000,-3000.000,30.000,\n"
              "Rail,design,3,grade,1210.000,27.514,1001.800,1001.250,-2.000,-2.000,,,\n"
              "Rail,design,4,circle,1237.514,124.956,1001.250,1001.874,-2.000,3.000,2500.000,24.991,\n"
              "Rail,design,5,grade,1362.470,137.530,1001.874,1006.000,3.000,3.000,,,\n");
    const Outcome cant = run_tool(dir, {"--elements", "--cant", "rail.xml"});
    ASSERT_EQ(cant.status, 0) << cant.err;
    EXPECT_EQ(cant.out,
              "alignment,cant,station,applied_cant,curvature,cant,transition,gauge,rails,rotation_point,unit\n"
              "Rail,track,1000.000,0.000,cw,0.000,linear,1.435,1.500,insideRail,m\n"
              "Rail,track,1100.000,0.120,cw,0.120,linear,1.435,1.500,insideRail,m\n"
              "Rail,track,1400.000,0.120,cw,0.120,linear,1.435,1.500,insideRail,m\n"
              "Rail,track,1500.000,0.000,cw,0.000,linear,1.435,1.500,insideRail,m\n");
}

struct Refused {
    const char* name;
    std::vector<std::string> args;
    const char* line;  // the one line on standard error
};

// What can't be asked, and a profile that can't be read: one line, status
// 1, nothing written; the same file without --heights reads as today.
TEST(HeightsRun, RefusedInOneLine)
{
    Scratch dir;
    dir.write("rail.xml", landxml(profile_xml + cant_xml));
    dir.write("bad.xml", landxml("<Profile><ProfAlign name=\"design\">\n<PVI>1000 1000</PVI>\n"
                                 "<ParaCurve length=\"400\">1150 1003</ParaCurve>\n<PVI>1500 1004</PVI>\n"
                                 "</ProfAlign></Profile>\n"));
    dir.write("point.txt", "CLOTHOID-DATA\r\nhp1 0 0\r\nhp2 0 1000\r\n");
    dir.write("pts.csv", subjects_file());
    const std::string bad_line = "clothoid-foot: bad.xml: alignment Rail: profile design: element 2 (ParaCurve, line 7): ";
    const Refused cases[] = {
        {"a clothoid of a point file", {"--stations", "--heights", "point.txt", "100", "pts.csv"},
         "clothoid-foot: --heights needs --alignment: a clothoid of a point file has no profile\n"},
        {"a profile no alignment has", {"--stations", "--heights", "--profile", "nope", "--alignment", "rail.xml", "pts.csv"},
         "clothoid-foot: rail.xml: no alignment has a profile named \"nope\"\n"},
        {"--profile alone", {"--stations", "--profile", "design", "--alignment", "rail.xml", "pts.csv"},
         "clothoid-foot: --profile goes with --heights\n"},
        {"--cant without --elements", {"--stations", "--cant", "--alignment", "rail.xml", "pts.csv"},
         "clothoid-foot: --cant goes with --elements (--heights gives a run the cant's column)\n"},
        {"a bad profile, stations", {"--stations", "--heights", "--alignment", "bad.xml", "pts.csv"}, nullptr},
        {"a bad profile, points", {"--points", "--heights", "--alignment", "bad.xml", "--every", "50"}, nullptr},
        {"a bad profile, elements", {"--elements", "--heights", "bad.xml"}, nullptr},
    };
    for (const Refused& k : cases) {
        const Outcome o = run_tool(dir, k.args);
        EXPECT_EQ(o.status, 1) << k.name;
        EXPECT_EQ(o.out, "") << k.name;
        if (k.line != nullptr) {
            EXPECT_EQ(o.err, k.line) << k.name;
        } else {
            EXPECT_EQ(o.err.substr(0, bad_line.size()), bad_line) << k.name << ": " << o.err;
            EXPECT_EQ(o.err.find('\n'), o.err.size() - 1) << k.name << ": " << o.err;
        }
    }
    // Without --heights the bad profile changes nothing.
    dir.write("plain.xml", landxml(""));
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--stations", "--alignment", "@", "pts.csv"},
          std::vector<std::string>{"--points", "--alignment", "@", "--every", "50"},
          std::vector<std::string>{"--elements", "@"}}) {
        std::vector<std::string> bad = args, plain = args;
        for (std::string& w : bad)
            if (w == "@")
                w = "bad.xml";
        for (std::string& w : plain)
            if (w == "@")
                w = "plain.xml";
        const Outcome b = run_tool(dir, bad), p = run_tool(dir, plain);
        EXPECT_EQ(b.status, 0) << args[0] << b.err;
        EXPECT_EQ(b.out, p.out) << args[0];
    }
}

}  // namespace
