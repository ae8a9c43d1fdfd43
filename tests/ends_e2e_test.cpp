// The ends of an alignment, end to end: stations and points just outside
// them, as published to 0.1 mm, placed at the end within the end tolerance
// and outside it beyond; the stretches an equation leaves; --end-tolerance 0
// as without the tolerance; the option refused where it has no alignment.
#include "alignment/element.h"
#include "alignment/model.h"

#include "alignment_oracle.h"
#include "csv_rows.h"
#include "landxml_files.h"
#include "tool.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using foot::Element;
using foot::ElementKind;
using foot::GroundPoint;

using csv_rows::number;
using csv_rows::rows_of;
using csv_rows::split;

std::string text(double v)
{
    char t[40];
    std::snprintf(t, sizeof t, "%.17g", v);
    return t;
}

// A road on national-grid coordinates from station 100.1234: line, spiral,
// arc; the computed end at 876.27207, published as 876.2721 (0.03 mm past),
// the arc's written End 5 um past it along the tangent.
constexpr double road_start = 100.1234, road_end = 876.27207;
const std::vector<Element> road = [] {
    std::vector<Element> e = landxml_files::chain(
        {1251466.93, 2683026.06}, 0.5236,
        {{ElementKind::line, 300.5}, {ElementKind::clothoid, 120, 0, 1 / 350.0}, {ElementKind::arc, 355.64867, 1 / 350.0}},
        road_start);
    const foot::ElementPlace end = foot::element_end(e.back());
    const GroundPoint at = landxml_files::end_of(e.back());
    e.back().written_end = GroundPoint{at.y + 5e-6 * end.sin_t, at.x + 5e-6 * end.cos_t};
    return e;
}();

// Lines east from 0: at internal 60 the stations jump ahead to 80 (60 to 80
// written nowhere), at internal 120 (written 140) back to 130.
const std::vector<Element> gap = landxml_files::chain({0, 0}, 0, {{ElementKind::line, 100}, {ElementKind::line, 100}});
const std::string gap_equations = "<StaEquation staInternal=\"60\" staBack=\"60\" staAhead=\"80\"/>\n"
                                  "<StaEquation staInternal=\"120\" staBack=\"140\" staAhead=\"130\"/>\n";

const std::string file = landxml_files::landxml(landxml_files::alignment_xml("Road", road_start, road)
                                                + landxml_files::alignment_xml("Gap", 0, gap, gap_equations));

// An end of the road by the quadruple-precision reference: the point, the
// tangent and the left normal, each outward along the tangent (back from
// the start, on from the end).
struct End {
    double y, x, ty, tx, ny, nx;
    // along the outward tangent, across to the left of increasing station
    GroundPoint beside(double along, double across) const
    {
        return {y + along * ty + across * ny, x + along * tx + across * nx};
    }
};

End road_end_point(bool last)
{
    using namespace align_oracle;
    const Element& e = last ? road.back() : road.front();
    const State st = last ? at(e, static_cast<Q>(e.length)) : start(e);
    const double c = to_double(cosq(st.theta)), s = to_double(sinq(st.theta));
    const double out = last ? 1 : -1;
    return End{to_double(static_cast<Q>(e.start.y) + st.y), to_double(static_cast<Q>(e.start.x) + st.x),
               out * s, out * c, c, -s};
}

// P0, P1, ...
std::string label(std::size_t i)
{
    return std::string("P").append(std::to_string(i));
}

enum PointsColumn { p_name, p_station, p_offset, p_y, p_x, p_direction, p_radius, p_status, p_element };

// Stations given to --points: within 0.1 mm outside an end, at it; beyond,
// outside; and with --end-tolerance 0 outside, the rest as they were.
TEST(Ends, StationsJustOutsideAreAtTheEnd)
{
    Scratch dir;
    dir.write("road.xml", file);
    const End start = road_end_point(false), end = road_end_point(true);
    const double written_end = road_end + 5e-6;  // the station of the arc's written End
    struct Case {
        std::string station, offset;
        const char* status;           // with the default tolerance
        const End* at;                // the end it is placed at, or none
        const char* element;
    };
    const Case cases[] = {
        {"876.2721", "0", "point", &end, "3"},                 // as published, 0.03 mm past
        {text(written_end), "0", "point", &end, "3"},          // the written End, 5 um past
        {"876.27212", "2", "point", &end, "3"},                // 0.05 mm past, 2 m left
        {"876.27227", "0", "after-end", nullptr, ""},          // 0.2 mm past
        {"100.12335", "-2", "point", &start, "1"},             // 0.05 mm before the start, 2 m right
        {"100.1232", "0", "before-start", nullptr, ""},        // 0.2 mm before
        {"500", "1", "point", nullptr, "2"},                   // inside: the same with or without
    };
    std::string input;
    for (std::size_t i = 0; i < std::size(cases); ++i)
        input += label(i) + " " + cases[i].station + " " + cases[i].offset + "\n";
    dir.write("so.txt", input);
    const std::vector<std::string> run = {"--points", "--exact", "--alignment", "road.xml", "--name", "Road", "so.txt"};
    const Outcome o = run_tool(dir, run);
    ASSERT_EQ(o.status, 0) << o.err;
    const auto rows = rows_of(o.out);
    std::vector<std::string> zero = run;
    zero.push_back("--end-tolerance=0");
    const Outcome z = run_tool(dir, zero);
    ASSERT_EQ(z.status, 0) << z.err;
    const auto rows_zero = rows_of(z.out);
    ASSERT_EQ(rows.size(), std::size(cases));
    ASSERT_EQ(rows_zero.size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        const auto& r = rows[i];
        EXPECT_EQ(r[p_status], c.status) << c.station;
        EXPECT_EQ(r[p_element], c.element) << c.station;
        if (c.at != nullptr) {
            // Across from the end by the offset, on the normal there.
            const GroundPoint want = c.at->beside(0, number(c.offset));
            EXPECT_NEAR(number(r[p_y]), want.y, 1e-8) << c.station;
            EXPECT_NEAR(number(r[p_x]), want.x, 1e-8) << c.station;
        }
        // Without the tolerance: outside unless inside.
        const bool inside = c.at == nullptr && std::string(c.status) == "point";
        const std::string outside = number(c.station) < 500 ? "before-start" : "after-end";
        if (inside)
            EXPECT_EQ(rows_zero[i], r) << c.station;
        else
            EXPECT_EQ(rows_zero[i], split(label(i) + "," + c.station + "," + c.offset + ",,,,," + outside
                                          + ",")) << c.station;
    }
}

// Stations within 0.1 mm outside a stretch that an equation leaves are at
// its end, the row of the end's own station; in the gap beyond, none.
TEST(Ends, StretchesThatAnEquationLeaves)
{
    Scratch dir;
    dir.write("road.xml", file);
    struct Case {
        const char* station;
        const char* like;  // the station whose row it gives, or null for the status
        const char* status;
    };
    const Case cases[] = {
        {"60.00005", "60", nullptr},        // past the first stretch's end
        {"79.99995", "80", nullptr},        // before the second one's start: the same point
        {"60.0002", nullptr, "no-station"},
        {"70", nullptr, "no-station"},
        {"-0.00005", "0", nullptr},
        {"210.00005", "210", nullptr},      // past the end: internal 200, written 210
        {"210.0002", nullptr, "after-end"},
        {"135", nullptr, "ambiguous"},      // written twice: as it was
    };
    std::string input;
    for (const Case& c : cases) {
        input += std::string("A ") + c.station + " 1.5\n";
        if (c.like != nullptr)
            input += std::string("B ") + c.like + " 1.5\n";
    }
    dir.write("so.txt", input);
    const Outcome o = run_tool(dir, {"--points", "--exact", "--alignment", "road.xml", "--name", "Gap", "so.txt"});
    ASSERT_EQ(o.status, 0) << o.err;
    const auto rows = rows_of(o.out);
    std::size_t k = 0;
    for (const Case& c : cases) {
        ASSERT_LT(k, rows.size());
        const auto& r = rows[k++];
        if (c.like == nullptr) {
            EXPECT_EQ(r[p_status], c.status) << c.station;
            continue;
        }
        ASSERT_LT(k, rows.size());
        const auto& want = rows[k++];
        EXPECT_EQ(r[p_status], "point") << c.station;
        EXPECT_EQ(want[p_status], "point") << c.like;
        for (const PointsColumn column : {p_y, p_x, p_direction, p_radius, p_element})
            EXPECT_EQ(r[column], want[column]) << c.station << " column " << column;
    }
    // Without the tolerance, outside every stretch.
    const Outcome z = run_tool(dir, {"--points", "--end-tolerance=0", "--alignment", "road.xml", "--name", "Gap", "so.txt"});
    ASSERT_EQ(z.status, 0) << z.err;
    EXPECT_NE(z.out.find("A,60.00005,1.5,,,,,no-station,\n"), std::string::npos) << z.out;
    EXPECT_NE(z.out.find("A,79.99995,1.5,,,,,no-station,\n"), std::string::npos) << z.out;
    EXPECT_NE(z.out.find("A,-0.00005,1.5,,,,,before-start,\n"), std::string::npos) << z.out;
    EXPECT_NE(z.out.find("A,210.00005,1.5,,,,,after-end,\n"), std::string::npos) << z.out;
}

enum StationsColumn { name, y, x, station, offset, foot_y, foot_x, feet, status, alignment, element, nearest };

// Subject points just outside an end: within 0.1 mm along the end tangent
// the end is their foot, its offset across the tangent; beyond, outside;
// with --end-tolerance 0 outside as well.
TEST(Ends, PointsJustOutsideHaveTheEndAsTheirFoot)
{
    Scratch dir;
    dir.write("road.xml", file);
    const End start = road_end_point(false), end = road_end_point(true);
    struct Case {
        const char* name;
        const End* from;
        double along, across;
        const char* status;  // with the default tolerance
        double station;      // of the foot, for an answer
    };
    const Case cases[] = {
        {"past_left", &end, 5e-5, 3, "answer", road_end},
        {"past_right", &end, 5e-5, -3, "answer", road_end},
        {"written_end", &end, 5e-6, 0, "answer", road_end},
        {"past_far", &end, 2e-4, 3, "after-end", 0},
        {"before_left", &start, 5e-5, 3, "answer", road_start},
        {"before_right", &start, 5e-5, -3, "answer", road_start},
        {"before_far", &start, 2e-4, -3, "before-start", 0},
    };
    std::string input;
    for (const Case& c : cases) {
        const GroundPoint p = c.from->beside(c.along, c.across);
        input += std::string(c.name) + " " + text(p.y) + " " + text(p.x) + "\n";
    }
    dir.write("s.txt", input);
    for (const bool all : {false, true}) {
        std::vector<std::string> args = {"--stations", "--exact", "--max-offset", "10", "--alignment", "road.xml",
                                         "--name", "Road", "s.txt"};
        if (all)
            args.push_back("--all");
        const Outcome o = run_tool(dir, args);
        ASSERT_EQ(o.status, 0) << o.err;
        const auto rows = rows_of(o.out);
        ASSERT_EQ(rows.size(), std::size(cases));
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const Case& c = cases[i];
            const auto& r = rows[i];
            EXPECT_EQ(r[status], c.status) << c.name;
            const bool answer = std::string(c.status) == "answer";
            if (all) {
                EXPECT_EQ(r[nearest], answer ? "1" : "0") << c.name;
            }
            if (!answer) {
                EXPECT_EQ(r[feet], "0") << c.name;
                continue;
            }
            EXPECT_EQ(r[feet], "1") << c.name;
            EXPECT_EQ(r[element], c.from == &end ? "3" : "1") << c.name;
            EXPECT_NEAR(number(r[station]), c.station, 1e-9) << c.name;
            EXPECT_NEAR(number(r[offset]), c.across, 1e-8) << c.name;
            EXPECT_NEAR(number(r[foot_y]), c.from->y, 1e-8) << c.name;
            EXPECT_NEAR(number(r[foot_x]), c.from->x, 1e-8) << c.name;
        }
        std::vector<std::string> zero_args = args;
        zero_args.push_back("--end-tolerance=0");
        const Outcome z = run_tool(dir, zero_args);
        ASSERT_EQ(z.status, 0) << z.err;
        const auto zero = rows_of(z.out);
        ASSERT_EQ(zero.size(), std::size(cases));
        for (std::size_t i = 0; i < zero.size(); ++i)
            EXPECT_EQ(zero[i][status], cases[i].from == &end ? "after-end" : "before-start") << cases[i].name;
    }
}

struct Refused {
    std::vector<std::string> args;
    std::string err;
};

// The option's values, and the runs without an alignment.
TEST(Ends, TheOptionWhereItApplies)
{
    Scratch dir;
    dir.write("road.xml", file);
    dir.write("c.txt", "hp1 0 0\r\nhp2 0 1000\r\n");
    dir.write("s.txt", "P 1 2\n");
    const Refused cases[] = {
        {{"--stations", "--end-tolerance", "-1", "--alignment", "road.xml", "s.txt"},
         "clothoid-foot: --end-tolerance needs 0 or a positive number, not -1\n"},
        {{"--stations", "--end-tolerance=inf", "--alignment", "road.xml", "s.txt"},
         "clothoid-foot: --end-tolerance needs 0 or a positive number, not inf\n"},
        {{"--stations", "--end-tolerance", "0.1", "c.txt", "100", "s.txt"},
         "clothoid-foot: --end-tolerance needs --alignment\n"},
        {{"--points", "--end-tolerance", "0.1", "c.txt", "100", "s.txt"},
         "clothoid-foot: --end-tolerance needs --alignment\n"},
        {{"--elements", "--end-tolerance", "0.1", "road.xml"},
         "clothoid-foot: --end-tolerance doesn't apply to --elements\n"},
        {{"--end-tolerance", "0.1", "c.txt", "100"},
         "clothoid-foot: --end-tolerance is an option of the stations run (--stations)\n"},
    };
    for (const Refused& c : cases) {
        const Outcome o = run_tool(dir, c.args);
        EXPECT_EQ(o.status, 1) << c.err;
        EXPECT_EQ(o.out, "") << c.err;
        EXPECT_EQ(o.err, c.err);
        EXPECT_FALSE(o.temp.has_value()) << c.err;
    }
    // A wide tolerance reaches farther: 0.2 mm past the end is at it.
    dir.write("so.txt", "876.27227 0\n");
    const Outcome wide = run_tool(dir, {"--points", "--end-tolerance", "0.001", "--alignment", "road.xml", "--name",
                                        "Road", "so.txt"});
    EXPECT_EQ(wide.status, 0) << wide.err;
    EXPECT_NE(wide.out.find(",point,3\n"), std::string::npos) << wide.out;
}

}  // namespace
