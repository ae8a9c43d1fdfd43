// Setting out end to end: stations and offsets to coordinates on an
// alignment and on a clothoid, held to a quadruple-precision reference, fed
// back to the stations run, out of range, across equations and joints, and
// the key stations of --every.
#include "alignment/element.h"
#include "solver/solver.h"

#include "alignment_oracle.h"
#include "csv_rows.h"
#include "landxml_files.h"
#include "questions.h"
#include "tool.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace foot;
using landxml_files::Piece;

using csv_rows::number;
using csv_rows::rows_of;
using csv_rows::split;

enum Column { name, station, offset, y, x, direction, radius, status, element };

// A road on national-grid coordinates: line, entry spiral, arc, exit spiral,
// line; at internal 1300 the stations jump back by 40, so 1260 to 1300 occur
// twice; at 1450 they jump ahead by 20, so 1430 to 1450 occur nowhere... in
// written terms 1410 to 1430.
const std::vector<Piece> road_pieces = {
    {ElementKind::line, 120},
    {ElementKind::clothoid, 80, 0, 1 / 400.0},
    {ElementKind::arc, 150, 1 / 400.0},
    {ElementKind::clothoid, 80, 1 / 400.0, 0},
    {ElementKind::line, 100},
};
const std::string road_equations =
    "<StaEquation staInternal=\"1300\" staBack=\"1300\" staAhead=\"1260\"/>\n"
    "<StaEquation staInternal=\"1450\" staBack=\"1410\" staAhead=\"1430\"/>\n";
const std::vector<Element> road = landxml_files::chain({1251466.93, 2683026.06}, 0.5236, road_pieces, 1000);
const std::string road_xml = landxml_files::landxml(landxml_files::alignment_xml("Road", 1000, road, road_equations));

double road_internal(double written)
{
    // The first occurrence.
    return written < 1300 ? written : written < 1410 ? written + 40 : written + 20;
}

// The reference point offset across from arc length s of element e.
struct Reference {
    double y, x, azimuth, radius;
};

Reference reference(const Element& e, double s, double across)
{
    using namespace align_oracle;
    const State st = at(e, static_cast<Q>(s));
    const Q off = static_cast<Q>(across);
    const Q y = static_cast<Q>(e.start.y) + st.y + off * cosq(st.theta);
    const Q x = static_cast<Q>(e.start.x) + st.x - off * sinq(st.theta);
    Q az = fmodq(90 - st.theta * 180 / align_oracle::q("3.14159265358979323846264338327950288"), 360);
    if (az < 0)
        az += 360;
    return Reference{to_double(y), to_double(x), to_double(az), st.k == 0 ? 0 : to_double(1 / st.k)};
}

TEST(SettingOut, AlignmentRowsAgainstTheReference)
{
    Scratch dir;
    dir.write("road.xml", road_xml);
    foot::generated::Uniform uniform(41);
    std::string input;
    std::vector<std::pair<double, double>> asked;
    for (int i = 0; i < 1500; ++i) {
        const double st = uniform(1000, 1510), off = uniform(-30, 30);
        char line[96];
        std::snprintf(line, sizeof line, "P%d %.17g %.17g\n", i, st, off);
        input += line;
        asked.emplace_back(st, off);
    }
    dir.write("so.txt", input);
    const Outcome o = run_tool(dir, {"--points", "--exact", "--alignment", "road.xml", "--name", "Road", "so.txt"});
    ASSERT_EQ(o.status, 0) << o.err;
    const auto rows = rows_of(o.out);
    ASSERT_EQ(rows.size(), asked.size());
    double worst = 0, worst_degrees = 0;
    int checked = 0;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const auto& r = rows[i];
        const double written = asked[i].first;
        if (written > 1410 && written < 1430) {
            EXPECT_EQ(r[status], "no-station") << written;
            continue;
        }
        EXPECT_EQ(r[status], written >= 1260 && written <= 1300 ? "ambiguous" : "point") << written;
        const double internal = road_internal(written);
        // The element that holds it: the last that starts at or before it.
        std::size_t k = 0;
        while (k + 1 < road.size() && road[k + 1].station <= internal)
            ++k;
        ASSERT_EQ(number(r[element]), road[k].number) << written;
        const Reference ref = reference(road[k], internal - road[k].station, asked[i].second);
        worst = std::max({worst, std::fabs(number(r[y]) - ref.y), std::fabs(number(r[x]) - ref.x)});
        const double turn = std::remainder(number(r[direction]) - ref.azimuth, 360.0);
        worst_degrees = std::max(worst_degrees, std::fabs(turn));
        if (ref.radius == 0)
            EXPECT_EQ(r[radius], "") << written;
        else
            EXPECT_NEAR(number(r[radius]), ref.radius, 1e-9 * std::fabs(ref.radius)) << written;
        ++checked;
    }
    EXPECT_LT(worst, 1e-8);
    EXPECT_LT(worst_degrees, 1e-9);
    EXPECT_GT(checked, 1300);
    std::printf("alignment: worst y or x %.3g m, direction %.3g degrees\n", worst, worst_degrees);
}

// The clothoid of a point file: stations in the unit of A from
// --start-station, coordinates in file units, as an element of its own.
TEST(SettingOut, ClothoidRowsAgainstTheReference)
{
    Scratch dir;
    dir.write("c.txt", "hp1 1000 2000\r\nhp2 1500 12000\r\n");
    const double a = 100, lr = right_angle_length(a);
    const double angle = std::atan2(500.0, 10000.0);
    Element e;
    e.kind = ElementKind::clothoid;
    e.direction = angle;
    e.length = lr;
    e.k1 = -1 * lr / (a * a);  // A = -100 bends to the right
    foot::generated::Uniform uniform(43);
    std::string input;
    std::vector<std::pair<double, double>> asked;
    for (int i = 0; i < 800; ++i) {
        const double l = uniform(0, lr), off = uniform(-20, 20);
        char line[96];
        std::snprintf(line, sizeof line, "%.17g %.17g\n", l + 500, off);
        input += line;
        asked.emplace_back(l, off);
    }
    dir.write("so.txt", input);
    const Outcome o = run_tool(dir, {"--points", "--exact", "--start-station", "500", "c.txt", "-100", "so.txt"});
    ASSERT_EQ(o.status, 0) << o.err;
    const auto rows = rows_of(o.out);
    ASSERT_EQ(rows.size(), asked.size());
    double worst = 0;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const auto& r = rows[i];
        ASSERT_EQ(r[status], "point");
        using namespace align_oracle;
        // The same station 500 written plus l, as the run reads it.
        const double l = number(r[station]) - 500;
        const State st = at(e, static_cast<Q>(l));
        const Q off = static_cast<Q>(asked[i].second);
        const double ry = to_double(1000 + (st.y + off * cosq(st.theta)) * 1000);
        const double rx = to_double(2000 + (st.x - off * sinq(st.theta)) * 1000);
        // File units are millimetres: 1e-8 m is 1e-5 of them.
        worst = std::max({worst, std::fabs(number(r[y]) - ry), std::fabs(number(r[x]) - rx)});
        Q deg = fmodq(st.theta * 180 / align_oracle::q("3.14159265358979323846264338327950288"), 360);
        if (deg < 0)
            deg += 360;
        EXPECT_LT(std::fabs(std::remainder(number(r[direction]) - to_double(deg), 360.0)), 1e-9);
        if (l > 0) {
            EXPECT_NEAR(number(r[radius]), to_double(1000 / st.k), 1e-9 * std::fabs(to_double(1000 / st.k)));
        }
    }
    EXPECT_LT(worst, 1e-5);
    std::printf("clothoid: worst y or x %.3g file units (mm)\n", worst);
}

// A set-out point fed to the stations run gives back its station and offset
// among its feet, to 1e-8 m: both runs work on the true curve.
TEST(SettingOut, RoundTripsThroughTheStationsRun)
{
    Scratch dir;
    dir.write("road.xml", road_xml);
    dir.write("c.txt", "hp1 1000 2000\r\nhp2 1000 12000\r\n");
    foot::generated::Uniform uniform(47);
    struct Trip {
        std::vector<std::string> points, stations;
        double station_min, station_max, tolerance;
    };
    const Trip trips[] = {
        {{"--points", "--exact", "--alignment", "road.xml", "--name", "Road", "so.txt"},
         {"--stations", "--exact", "--all", "--max-offset", "40", "--alignment", "road.xml", "--name", "Road", "back.txt"},
         1000, 1259, 1e-8},
        {{"--points", "--exact", "c.txt", "100", "so.txt"},
         {"--stations", "--exact", "--all", "c.txt", "100", "back.txt"},
         0, 170, 1e-8}};
    for (const Trip& t : trips) {
        std::string input;
        for (int i = 0; i < 1000; ++i) {
            char line[96];
            std::snprintf(line, sizeof line, "%.17g %.17g\n", uniform(t.station_min, t.station_max),
                          uniform(-30, 30));
            input += line;
        }
        dir.write("so.txt", input);
        const Outcome out = run_tool(dir, t.points);
        ASSERT_EQ(out.status, 0) << out.err;
        std::string back;
        for (const auto& r : rows_of(out.out))
            back += r[station] + "@" + r[offset] + " " + r[y] + " " + r[x] + "\n";
        dir.write("back.txt", back);
        const Outcome in = run_tool(dir, t.stations);
        ASSERT_EQ(in.status, 0) << in.err;
        // Every point: one of its rows gives back its station and offset.
        std::map<std::string, double> best;
        for (const auto& r : rows_of(in.out)) {
            const std::size_t at = r[0].find('@');
            const double want_station = number(r[0].substr(0, at)), want_offset = number(r[0].substr(at + 1));
            const double miss = std::max(std::fabs(number(r[3]) - want_station), std::fabs(number(r[4]) - want_offset));
            const auto it = best.find(r[0]);
            best[r[0]] = it == best.end() ? miss : std::min(it->second, miss);
        }
        ASSERT_EQ(best.size(), 1000u);
        double worst = 0;
        for (const auto& [key, miss] : best)
            worst = std::max(worst, miss);
        EXPECT_LT(worst, t.tolerance) << t.points[2];
        std::printf("round trip through %s: worst station or offset %.3g\n", t.points[2].c_str(), worst);
    }
}

struct RowCase {
    const char* name;
    std::string input;
    std::vector<std::string> args;
    std::string out, err;
    int status;
};

void PrintTo(const RowCase& c, std::ostream* os)
{
    *os << c.name;
}

class Rows : public testing::TestWithParam<RowCase> {};

TEST_P(Rows, WriteExactlyTheseBytes)
{
    const RowCase& c = GetParam();
    Scratch dir;
    dir.write("road.xml", road_xml);
    dir.write("c.txt", "hp1 0 0\r\nhp2 0 1000\r\n");
    dir.write("so.txt", c.input);
    const Outcome o = run_tool(dir, c.args);
    EXPECT_EQ(o.status, c.status);
    EXPECT_EQ(o.out, c.out);
    EXPECT_EQ(o.err, c.err);
}

const std::string header = "name,station,offset,y,x,direction,radius,status,element\n";
const std::vector<std::string> on_road = {"--points", "--alignment", "road.xml", "--name", "Road"};

std::vector<std::string> with(std::vector<std::string> a, const std::vector<std::string>& more)
{
    a.insert(a.end(), more.begin(), more.end());
    return a;
}

INSTANTIATE_TEST_SUITE_P(Stations, Rows, testing::Values(
    // The ends, a joint (the element that starts there), outside, the
    // equations' twice and nowhere, and a bad line.
    RowCase{"ranges", "BEG 1000 0\nTS 1120 0\nbefore 999.999 0\nEND 1530 0\nafter 1530.001 0\n"
                      "twice 1280 0\nnowhere 1420 0\nlost 12 x\n",
            with(on_road, {"so.txt"}),
            header + "BEG,1000,0,1251466.930,2683026.060,60.000,,point,1\n"
                     "TS,1120,0,1251526.930,2683129.983,60.000,,point,2\n"
                     "before,999.999,0,,,,,before-start,\n"
                     "END,1530,0,,,,,after-end,\n"  // the equations end the road at 1510
                     "after,1530.001,0,,,,,after-end,\n"
                     "twice,1280,0,1251622.077,2683257.718,42.811,400.000,ambiguous,3\n"
                     "nowhere,1420,0,,,,,no-station,\n"
                     "8,,,,,,,bad-line,\n",
            "clothoid-foot: 7 points, 1 bad line\nclothoid-foot: line 8: \"x\" is not a number\n", 0},
    RowCase{"clothoid_range", "0 0\n-0.001 0\n177.245 0\n177.246 0\n", {"--points", "c.txt", "100", "so.txt"},
            // Lr = 177.2453850905516 (A = 100): the right angle, where the stations run measures.
            header + ",0,0,0.000,0.000,0.000,,point,\n,-0.001,0,,,,,before-start,\n"
                     ",177.245,0,77679.026,138232.506,90.000,56419.081,point,\n,177.246,0,,,,,after-end,\n",
            "", 0},
    RowCase{"columns_by_name", "3 x 5 10\n", {"--points", "--columns", "Offset,z,Station", "c.txt", "100", "so.txt"},
            // 5 m along A = 100, 3 m to the left: a turn of 25/20000 rad, R = 2000 m.
            header + ",5,3,3002.081,4996.249,0.072,2000000.000,point,\n", "", 0},
    RowCase{"every_with_input_refused", "", with(on_road, {"--every", "20", "so.txt"}), "",
            "clothoid-foot: unexpected argument so.txt (--every reads no input)\n", 1},
    RowCase{"offsets_need_every", "", with(on_road, {"--offsets", "1,2"}), "",
            "clothoid-foot: --offsets, --from and --to go with --every\n", 1},
    RowCase{"every_needs_points", "", {"--stations", "--every", "20", "c.txt", "100"}, "",
            "clothoid-foot: --every is an option of setting out (--points)\n", 1},
    RowCase{"every_too_fine", "", with(on_road, {"--every", "1e-9"}), "",
            "clothoid-foot: --every 1e-09 would make about 1020000000002 rows; at most 10000000\n", 1},
    RowCase{"every_outside_the_curve", "", {"--points", "--every", "50", "--from", "200", "--to", "300", "c.txt", "100"},
            "", "clothoid-foot: --every: no station of the range lies on the curve\n", 1},
    RowCase{"from_past_to", "", with(on_road, {"--every", "50", "--from", "1300", "--to", "1200"}), "",
            "clothoid-foot: --from must not lie past --to\n", 1},
    RowCase{"scale_on_an_alignment", "", with(on_road, {"--scale", "1"}), "",
            "clothoid-foot: --scale doesn't apply to an alignment: its file fixes the units, the frame and the "
            "stations\n", 1}),
    [](const testing::TestParamInfo<RowCase>& info) { return info.param.name; });

// The key stations of a line-spiral-arc-spiral-line: both ends, every joint
// by its kind, the multiples of the step in written stations (past the
// equations too), at each offset.
TEST(SettingOut, EveryKeyStation)
{
    Scratch dir;
    dir.write("road.xml", road_xml);
    const Outcome o = run_tool(dir, with(on_road, {"--every", "100", "--offsets", "-3.5,3.5"}));
    ASSERT_EQ(o.status, 0) << o.err;
    std::vector<std::string> names;
    for (const auto& r : rows_of(o.out))
        names.push_back(r[name] + " " + r[status]);
    // At an equation the station reads both ways; the first of them names it.
    const std::vector<std::string> expected = {
        "BEG 1000.000@-3.500 point", "BEG 1000.000@3.500 point",
        "1100.000@-3.500 point", "1100.000@3.500 point",
        "TS 1120.000@-3.500 point", "TS 1120.000@3.500 point",
        "SC 1200.000@-3.500 point", "SC 1200.000@3.500 point",
        "1300.000@-3.500 ambiguous", "1300.000@3.500 ambiguous",  // internal 1300: back 1300, ahead 1260
        "1300.000@-3.500 ambiguous", "1300.000@3.500 ambiguous",  // internal 1340
        "CS 1310.000@-3.500 point", "CS 1310.000@3.500 point",
        "ST 1390.000@-3.500 point", "ST 1390.000@3.500 point",
        "1400.000@-3.500 point", "1400.000@3.500 point",
        "1410.000@-3.500 point", "1410.000@3.500 point",  // internal 1450: back 1410, ahead 1430
        "1500.000@-3.500 point", "1500.000@3.500 point",
        "END 1510.000@-3.500 point", "END 1510.000@3.500 point"};
    EXPECT_EQ(names, expected) << o.out;
}

}  // namespace

namespace {

// A picture of the stakes: each with its point on the curve and its station,
// the rows the same with or without it.
TEST(SettingOut, APictureOfTheStakes)
{
    Scratch dir;
    dir.write("road.xml", road_xml);
    dir.write("c.txt", "hp1 0 0\r\nhp2 0 1000\r\n");
    dir.write("so.txt", "K1 10 1.5\nK2 30 -1.5\nK3 500 0\n");
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--points", "c.txt", "300", "so.txt"},
          with(on_road, {"--every", "100", "--offsets", "-3.5,3.5"})}) {
        const Outcome plain = run_tool(dir, args);
        const Outcome drawn = run_tool(dir, with({"--svg", "stakes.svg"}, args));
        EXPECT_EQ(drawn.status, 0);
        EXPECT_EQ(drawn.out, plain.out);
        const std::string svg = dir.read("stakes.svg");
        EXPECT_EQ(svg.rfind("<?xml", 0), 0u);
        EXPECT_NE(svg.find(args[1] == "c.txt" ? ">K2</text>" : ">TS 1120.000</text>"), std::string::npos);
        EXPECT_NE(svg.find(args[1] == "c.txt" ? ">30.000</text>" : ">1120.000</text>"), std::string::npos);
    }
}

}  // namespace

namespace {

// Every key station of --every, the ends and the joints among them, at
// offsets on both sides, gives back its station and offset through the
// stations run: on the normal at a joint the side is the point's own, and
// on the start and end normals the ends are feet.
TEST(SettingOut, KeyStationsRoundTrip)
{
    Scratch dir;
    dir.write("road.xml", road_xml);
    const Outcome out = run_tool(dir, with(on_road, {"--exact", "--every", "10", "--offsets", "-2,0,2.5"}));
    ASSERT_EQ(out.status, 0) << out.err;
    std::string back;
    std::vector<std::pair<double, double>> asked;
    for (const auto& r : rows_of(out.out)) {
        // An equation's stations come back as the first of two; at 1410 the
        // road's second equation reads 1410 back and 1430 ahead.
        if (r[status] != "point" || r[station] == "1410")
            continue;
        back += std::to_string(asked.size()) + " " + r[y] + " " + r[x] + "\n";
        asked.emplace_back(number(r[station]), number(r[offset]));
    }
    dir.write("back.txt", back);
    const Outcome in = run_tool(dir, {"--stations", "--exact", "--all", "--max-offset", "10", "--alignment",
                                      "road.xml", "back.txt"});
    ASSERT_EQ(in.status, 0) << in.err;
    std::vector<double> miss(asked.size(), 1e300);
    for (const auto& r : rows_of(in.out)) {
        const std::size_t k = static_cast<std::size_t>(std::stoul(r[0]));
        ASSERT_LT(k, asked.size());
        miss[k] = std::min(miss[k], std::max(std::fabs(number(r[3]) - asked[k].first),
                                             std::fabs(number(r[4]) - asked[k].second)));
    }
    for (std::size_t k = 0; k < asked.size(); ++k)
        EXPECT_LT(miss[k], 1e-8) << asked[k].first << "@" << asked[k].second;
    EXPECT_GT(asked.size(), 100u);
}

}  // namespace

namespace {

// The stakes of --every all lie on the curve, its last one at the computed
// end, however the start station plus the length rounds against the last
// element's station plus its own (a start station of many decimals, a
// length that is no multiple of the step).
TEST(SettingOut, EveryStakeLiesOnTheCurve)
{
    Scratch dir;
    const std::vector<Element> lines =
        landxml_files::chain({0, 0}, 0, {{ElementKind::line, 77.2656}, {ElementKind::line, 228.5278}}, 671.8212205620061);
    const std::vector<Element> curved = landxml_files::chain(
        {1251466.93, 2683026.06}, 0.5236,
        {{ElementKind::line, 57.123457}, {ElementKind::clothoid, 80.5, 0, 1 / 350.0}, {ElementKind::arc, 61.07, 1 / 350.0}},
        4012.987654321987);
    dir.write("lines.xml", landxml_files::landxml(landxml_files::alignment_xml("L", 671.8212205620061, lines)));
    dir.write("curved.xml", landxml_files::landxml(landxml_files::alignment_xml("C", 4012.987654321987, curved)));
    dir.write("c.txt", "hp1 0 0\r\nhp2 0 1000\r\n");
    struct Case {
        std::vector<std::string> args;
        std::optional<GroundPoint> end;  // of an alignment
    };
    const Case cases[] = {
        {{"--points", "--exact", "--alignment", "lines.xml", "--every", "20"}, landxml_files::end_of(lines.back())},
        {{"--points", "--exact", "--alignment", "curved.xml", "--every", "7", "--offsets", "-2.5,0"},
         landxml_files::end_of(curved.back())},
        {{"--points", "--exact", "--start-station", "1000.1234567891234", "--every", "50", "c.txt", "100"}, {}},
        {{"--points", "--exact", "--start-station", "12.345678901", "--every", "50", "c.txt", "100"}, {}},
    };
    for (const Case& c : cases) {
        const Outcome o = run_tool(dir, c.args);
        ASSERT_EQ(o.status, 0) << o.err;
        const auto rows = rows_of(o.out);
        ASSERT_GT(rows.size(), 2u) << c.args[3];
        for (const auto& r : rows)
            EXPECT_EQ(r[status], "point") << c.args[3] << ": " << r[name];
        EXPECT_EQ(rows.back()[name].rfind("END ", 0), 0u) << c.args[3];
        if (c.end) {
            // The reader's directions come from the points: the end to some ulps.
            EXPECT_NEAR(number(rows.back()[y]), c.end->y, 1e-8) << c.args[3];
            EXPECT_NEAR(number(rows.back()[x]), c.end->x, 1e-8) << c.args[3];
        }
    }
}

}  // namespace
