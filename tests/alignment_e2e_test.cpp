// The stations run against LandXML alignments and the check of a file, end
// to end: alignments the tests build and write, points placed a known
// distance across them, every status, several feet, side-by-side tracks,
// refused files and options, byte for byte.
#include "alignment/element.h"
#include "alignment/model.h"

#include "landxml_files.h"
#include "tool.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

using foot::Element;
using foot::ElementKind;
using foot::GroundPoint;
using landxml_files::Piece;

namespace {

const std::string header = "name,y,x,station,offset,foot_y,foot_x,feet,status,alignment,element\n";
const std::string all_header = "name,y,x,station,offset,foot_y,foot_x,feet,status,alignment,element,nearest\n";

std::vector<std::string> fields(const std::string& row, char delimiter = ',')
{
    std::vector<std::string> out;
    std::string field;
    std::istringstream in(row);
    while (std::getline(in, field, delimiter))
        out.push_back(field);
    if (!row.empty() && row.back() == delimiter)
        out.emplace_back();
    return out;
}

// The rows after the header.
std::vector<std::vector<std::string>> table(const std::string& csv)
{
    std::vector<std::vector<std::string>> rows;
    std::istringstream in(csv);
    std::string line;
    std::getline(in, line);
    while (std::getline(in, line))
        rows.push_back(fields(line));
    return rows;
}

double value(const std::string& text)
{
    char* end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    EXPECT_TRUE(!text.empty() && *end == 0) << '"' << text << '"';
    return v;
}

std::string coordinates(GroundPoint p)
{
    return landxml_files::number(p.y) + " " + landxml_files::number(p.x);
}

// Column numbers of the rows.
enum Column { name, y, x, station, offset, foot_y, foot_x, feet, status, alignment, element, nearest };

// A national-grid road: a transition curve to the left, exit spiral, an S
// reversing to the right, a zero-length line and a PI between two lines.
const GroundPoint grid{1251466.93, 2683026.06};

const std::vector<Piece> road_pieces = {
    {ElementKind::line, 120},
    {ElementKind::clothoid, 80, 0, 1 / 300.0},
    {ElementKind::arc, 150, 1 / 300.0},
    {ElementKind::clothoid, 80, 1 / 300.0, 0},
    {ElementKind::clothoid, 60, 0, -1 / 250.0},
    {ElementKind::arc, 70, -1 / 250.0},
    {ElementKind::clothoid, 60, -1 / 250.0, 0},
    {ElementKind::line, 50},
    {ElementKind::line, 0},
    {ElementKind::line, 80, 0, 0, 0.25},
};

// At internal 1300 the stations jump ahead by 100; at 1600 back by 50.
const std::string road_equations =
    "<StaEquation staInternal=\"1300\" staBack=\"1300\" staAhead=\"1400\"/>\n"
    "<StaEquation staInternal=\"1600\" staBack=\"1700\" staAhead=\"1650\"/>\n";

double road_written(double internal)
{
    return internal < 1300 ? internal : internal < 1600 ? internal + 100 : internal + 50;
}

// A compound curve to the right: 510 m, a partial spiral to 500 m, 500 m.
const std::vector<Piece> compound_pieces = {
    {ElementKind::line, 100},
    {ElementKind::arc, 60, -1 / 510.0},
    {ElementKind::clothoid, 100, -1 / 510.0, -1 / 500.0},
    {ElementKind::arc, 80, -1 / 500.0},
};

struct Road {
    const char* name;
    std::vector<Element> elements;
    std::string xml;
    double (*written)(double);
};

Road road()
{
    const std::vector<Element> e = landxml_files::chain(grid, 0.7, road_pieces, 1000);
    return {"Main", e, landxml_files::landxml(landxml_files::alignment_xml("Main", 1000, e, road_equations)),
            road_written};
}

Road compound()
{
    const std::vector<Element> e = landxml_files::chain({1250000.5, 2680000.25}, -2.0, compound_pieces, 0);
    return {"Compound", e, landxml_files::landxml(landxml_files::alignment_xml("Compound", 0, e)),
            [](double s) { return s; }};
}

void PrintTo(const Road& r, std::ostream* os)
{
    *os << r.name;
}

// A point built a known distance across a known station.
struct Built {
    std::string name;
    GroundPoint p, foot;
    double station, offset;
    int element;
};

class KnownDistance : public testing::TestWithParam<Road> {};

// Every element kind, both sides, near and farther: the station, offset and
// foot come back to 1e-8 m.
TEST_P(KnownDistance, StationOffsetAndFootComeBack)
{
    const Road& r = GetParam();
    std::vector<Built> built;
    std::string subjects;
    for (const Element& e : r.elements) {
        if (e.length == 0)
            continue;
        for (const double fraction : {0.25, 0.6})
            for (const double across : {4.5, -4.5, 17.25, -17.25}) {
                const double s = fraction * e.length;
                const foot::ElementPlace at = foot::element_place(e, s);
                const GroundPoint f = foot::ground_point(e, at);
                const GroundPoint p{f.y + across * at.cos_t, f.x - across * at.sin_t};
                std::string n = "e";
                n += std::to_string(e.number) + "_" + std::to_string(built.size());
                Built b{n, p, f, r.written(e.station + s), across, e.number};
                subjects += b.name + " " + coordinates(p) + "\n";
                built.push_back(b);
            }
    }
    Scratch dir;
    dir.write("road.xml", r.xml);
    dir.write("s.txt", subjects);
    const Outcome o = run_tool(dir, {"--stations", "--exact", "--alignment", "road.xml", "s.txt"});
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.err, "");
    ASSERT_EQ(o.out.substr(0, header.size()), header);
    const auto rows = table(o.out);
    ASSERT_EQ(rows.size(), built.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const auto& row = rows[i];
        const Built& b = built[i];
        ASSERT_EQ(row.size(), 11u) << b.name;
        EXPECT_EQ(row[name], b.name);
        EXPECT_EQ(row[status], "answer") << b.name;
        EXPECT_EQ(row[alignment], r.name) << b.name;
        EXPECT_EQ(row[element], std::to_string(b.element)) << b.name;
        EXPECT_GE(value(row[feet]), 1) << b.name;
        EXPECT_NEAR(value(row[station]), b.station, 1e-8) << b.name;
        EXPECT_NEAR(value(row[offset]), b.offset, 1e-8) << b.name;
        EXPECT_NEAR(value(row[foot_y]), b.foot.y, 1e-8) << b.name;
        EXPECT_NEAR(value(row[foot_x]), b.foot.x, 1e-8) << b.name;
    }
}

INSTANTIATE_TEST_SUITE_P(Alignments, KnownDistance, testing::Values(road(), compound()),
                         [](const testing::TestParamInfo<Road>& info) { return std::string(info.param.name); });

}  // namespace
