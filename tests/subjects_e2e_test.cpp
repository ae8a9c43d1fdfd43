// Real subjects files end to end: the delimiter a file decides, the columns
// its header names, and the hints after the summary, each where it applies
// and not where it doesn't.
#include "landxml_files.h"
#include "tool.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace {

// A clothoid along +x from the origin (A 60 in metres, coordinates in mm),
// one far out on a national grid, and a road: one line 100 m east at
// northing 5000.
const std::string along_x = "hp1 0 0\r\nhp2 0 1000\r\n";
// The curve of along_x moved by 5000000 in y and 2000000 in x, so a point and its exchanged twin
// lie far apart. K1 at 2030000 5005000 is about 4.2 km from the start as given; exchanged it is
// 5000 and 30000 from the start, the same place as the pole row.
const std::string national = "hp1 5000000 2000000\r\nhp2 5000000 2001000\r\n";
// The numbers here are metres, northing before easting, and staStart 0 makes a station the plain
// distance from the start. A point at 5001 30050 therefore has station 50.000, offset 1.000 and
// its foot at 5000 30050.
const std::string road = landxml_files::landxml(
    "<Alignment name=\"Road\" staStart=\"0\">\n<CoordGeom>\n"
    "<Line><Start>5000 30000</Start><End>5000 30100</End></Line>\n</CoordGeom>\n</Alignment>\n");

// Output keeps y before x even when the input has them the other way round. A bad line still fills
// nine fields: its line number stands in the name's place, seven are empty, and the status comes
// last. Cases that pass --delimiter spell the header out themselves, because the output then uses
// that delimiter too.
const std::string header = "name,y,x,station,offset,foot_y,foot_x,feet,status\n";
// The two extra columns stay in a row that found no foot, so a far row ends in two empty fields
// after its status.
const std::string road_header = "name,y,x,station,offset,foot_y,foot_x,feet,status,alignment,element\n";
// The row of a point at y 5000, x 30000 on the clothoid along +x.
const std::string pole = ",30.531,3.715,1315.949,30479.628,1,answer\n";

// One run of the tool and what it must print. The cases fill this by position, so a new field
// belongs after the existing ones and needs a default, or the initializers below shift.
struct SubjectsCase {
    // Also the test's name suffix, so it must be unique and hold only letters, digits and
    // underscores.
    const char* name;
    std::string subjects;  // s.txt
    std::vector<std::string> options;
    // Compared whole: an empty err demands that no summary, note or hint was printed. Rows end in
    // a bare newline although the inputs end in carriage return and newline.
    std::string out, err;
    // 1 where no line could be read as a point; 0 when at least one could, even if that point is
    // far from the curve or other lines are bad.
    int status;
    // Points at one of the strings above and is compared by address in the test, so a copy of the
    // road's text would be treated as a clothoid file.
    const std::string* curve = &along_x;  // c.txt, or road.xml with --alignment among the options
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// SubjectsCase; otherwise a failure shows the parameter as raw bytes.
void PrintTo(const SubjectsCase& c, std::ostream* os)
{
    *os << c.name;
}

class Subjects : public testing::TestWithParam<SubjectsCase> {};

// Writes the input files, builds the command line from the case, runs the tool once and compares
// both outputs and the status.
TEST_P(Subjects, ReadAndHinted)
{
    const SubjectsCase& c = GetParam();
    Scratch dir;
    // Both curve files are written whichever the case uses; the arguments alone decide which one
    // the tool is told to read. For a road case c.txt holds the road's text and goes unnamed.
    dir.write("c.txt", *c.curve);
    dir.write("road.xml", road);
    dir.write("s.txt", c.subjects);
    std::vector<std::string> args = {"--stations"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    // With --alignment the curve comes from the options, so s.txt is the only positional argument
    // left. Otherwise the clothoid's file and its A of 60 have to precede it, as in --stations
    // --scale 1 c.txt 60 s.txt.
    if (c.curve != &road) {
        args.push_back("c.txt");
        args.push_back("60");
    }
    args.push_back("s.txt");
    const Outcome o = run_tool(dir, args);
    // EXPECT rather than ASSERT, so a wrong row doesn't hide a wrong message or status from the
    // same run.
    EXPECT_EQ(o.out, c.out);
    EXPECT_EQ(o.err, c.err);
    EXPECT_EQ(o.status, c.status);
}

const std::vector<std::string> on_road = {"--alignment", "road.xml"};

// The first line settles the delimiter, header or not: after a comma header, K1;5000;30000 is a
// single field and so a bad line. A note on columns appears only when the header's order differs
// from name,y,x, which is why pnezd is silent and penzd isn't. The exchange hint keeps the name
// where it was: x,y,name becomes y,x,name. It needs the exchanged point to be within reach, so
// 30050,5001 gets it, 1 m from the road, and 30050,9001, still 4001 m away, doesn't. The scale
// cases give the pole's point in the wrong unit, 5 30 for 5000 30000 and the reverse.
INSTANTIATE_TEST_SUITE_P(Files, Subjects, testing::Values(
    // A file's delimiter: spaces in its fields belong to them.
    SubjectsCase{"comma_name_with_a_space", "pole 3,5000.000,30000.000\r\n", {},
                 header + "pole 3,5000.000,30000.000" + pole, "", 0},
    SubjectsCase{"comma_name_with_a_space_after_a_header", "name,y,x\r\npole 3, 5000 ,30000\r\nP2 0 0\r\n", {},
                 header + "pole 3,5000,30000" + pole + "3,,,,,,,,bad-line\n",
                 "clothoid-foot: 1 point, 1 bad line\n"
                 "clothoid-foot: line 3: 1 field where the layout needs 2\n", 0},
    SubjectsCase{"white_space_as_before", "P1 5000 30000\r\nP2, 5000, 30000\r\n", {},
                 header + "P1,5000,30000" + pole + "P2,5000,30000" + pole, "", 0},
    SubjectsCase{"semicolons_with_decimal_commas", "Punkt;Hochwert;Rechtswert\r\nP 1;5000,000;30000,000\r\n", {},
                 header + "P 1,5000.000,30000.000" + pole, "", 0},
    SubjectsCase{"semicolons_given_with_decimal_commas", "P1;5000,0;30000\r\n", {"--delimiter", ";"},
                 "name;y;x;station;offset;foot_y;foot_x;feet;status\n"
                 "P1;5000.0;30000;30.531;3.715;1315.949;30479.628;1;answer\n", "", 0},
    SubjectsCase{"tabs_with_a_space_in_a_name", "pole 3\t5000\t30000\r\n", {},
                 header + "pole 3,5000,30000" + pole, "", 0},
    // Headers name the columns; one line says so where they aren't the default's.
    SubjectsCase{"pnezd", "Point,Northing,Easting,Elevation,Description\r\nK 1,5000,30000,12.5,kerb stone\r\n", {},
                 header + "K 1,5000,30000" + pole, "", 0},
    SubjectsCase{"penzd", "PT,E,N,Z,D\r\nK 1,30000,5000,12.5,kerb stone\r\n", {},
                 header + "K 1,5000,30000" + pole, "clothoid-foot: columns taken from the header: name,x,y\n", 0},
    SubjectsCase{"x_before_y", "Name;X;Y\r\nK1;30000;5000\r\n", {},
                 header + "K1,5000,30000" + pole, "clothoid-foot: columns taken from the header: name,x,y\n", 0},
    SubjectsCase{"columns_win", "Point,Easting,Northing\r\nK1,5000,30000\r\n", {"--columns", "name,y,x"},
                 header + "K1,5000,30000" + pole, "", 0},
    // Every line bad: what would have read them.
    SubjectsCase{"decimal_commas_with_tabs", "Point\tNorthing\tEasting\r\nK1\t5000,5\t30000,5\r\n", {},
                 header + "2,,,,,,,,bad-line\n",
                 "clothoid-foot: 0 points, 1 bad line\n"
                 "clothoid-foot: line 2: \"5000,5\" is not a number\n"
                 "clothoid-foot: the numbers have decimal commas: try --delimiter tab --decimal-comma\n", 1},
    SubjectsCase{"decimal_commas_with_the_point_forced", "K1;5000,5;30000,5\r\n", {"--decimal-point"},
                 header + "1,,,,,,,,bad-line\n",
                 "clothoid-foot: 0 points, 1 bad line\n"
                 "clothoid-foot: line 1: \"5000,5\" is not a number\n"
                 "clothoid-foot: the numbers have decimal commas: try --delimiter ';' --decimal-comma without "
                 "--decimal-point\n", 1},
    SubjectsCase{"another_delimiter", "Point,Northing,Easting\r\nK1;5000;30000\r\n", {},
                 header + "2,,,,,,,,bad-line\n",
                 "clothoid-foot: 0 points, 1 bad line\n"
                 "clothoid-foot: line 2: 1 field where the layout needs 2\n"
                 "clothoid-foot: the fields are separated by semicolons: try --delimiter ';'\n", 1},
    SubjectsCase{"white_space_not_the_delimiter_given", "K1 5000 30000\r\n", {"--delimiter", ","},
                 header + "1,,,,,,,,bad-line\n",
                 "clothoid-foot: 0 points, 1 bad line\n"
                 "clothoid-foot: line 1: 1 field where the layout needs 2\n"
                 "clothoid-foot: the fields are separated by white space: try without --delimiter\n", 1},
    SubjectsCase{"no_hint_when_nothing_would_read_them", "K1,lost,1\r\n", {}, header + "1,,,,,,,,bad-line\n",
                 "clothoid-foot: 0 points, 1 bad line\nclothoid-foot: line 1: \"lost\" is not a number\n", 1},
    SubjectsCase{"no_hint_when_a_line_gave_a_point", "K1;5000,5;1\r\nK2,5000,30000\r\n", {"--delimiter", "tab"},
                 "name\ty\tx\tstation\toffset\tfoot_y\tfoot_x\tfeet\tstatus\n1\t\t\t\t\t\t\t\tbad-line\n"
                 "2\t\t\t\t\t\t\t\tbad-line\n",
                 "clothoid-foot: 0 points, 2 bad lines\n"
                 "clothoid-foot: line 1: 1 field where the layout needs 2\n"
                 "clothoid-foot: line 2: 1 field where the layout needs 2\n"
                 "clothoid-foot: the fields are separated by semicolons: try --delimiter ';'\n", 1},
    // Northing and easting exchanged: out of reach as given, within it exchanged.
    SubjectsCase{"easting_first_by_its_header", "Point,Easting,Northing\r\nK1,30050,5001\r\n", on_road,
                 road_header + "K1,5001,30050,50.000,1.000,5000.000,30050.000,1,answer,Road,1\n",
                 "clothoid-foot: columns taken from the header: name,x,y\n", 0, &road},
    SubjectsCase{"exchanged_beside_a_road", "K1,30050,5001\r\nK2,30020,4990\r\n", on_road,
                 road_header + "K1,30050,5001,,,,,0,far,,\nK2,30020,4990,,,,,0,far,,\n",
                 "clothoid-foot: northing and easting may be exchanged: try --columns name,x,y\n", 0, &road},
    SubjectsCase{"exchanged_by_a_header", "E,N,Point\r\n5001,30050,K1\r\n", on_road,
                 road_header + "K1,30050,5001,,,,,0,far,,\n",
                 "clothoid-foot: columns taken from the header: x,y,name\n"
                 "clothoid-foot: northing and easting may be exchanged: try --columns y,x,name\n", 0, &road},
    SubjectsCase{"far_either_way", "K1,30050,9001\r\n", on_road, road_header + "K1,30050,9001,,,,,0,far,,\n", "", 0,
                 &road},
    SubjectsCase{"beside_the_road", "K1,5001,30050\r\n", on_road,
                 road_header + "K1,5001,30050,50.000,1.000,5000.000,30050.000,1,answer,Road,1\n", "", 0, &road},
    SubjectsCase{"exchanged_on_a_national_grid", "K1 2030000 5005000\r\n", {},
                 header + "K1,2030000,5005000,74.762,-4188.472,5018528.857,2070380.416,1,past-right-angle\n",
                 "clothoid-foot: northing and easting may be exchanged: try --columns name,x,y\n", 0, &national},
    // A scale 1000 times off.
    SubjectsCase{"metres_read_as_millimetres", "K1 5 30\r\n", {},
                 header + "K1,5,30,0.030,0.005,0.000,30.000,1,answer\n",
                 "clothoid-foot: the points lie about 1000 times nearer the start than the clothoid is long: try "
                 "--scale 1\n", 0},
    SubjectsCase{"millimetres_read_as_metres", "K1 5000 30000\r\n", {"--scale", "1"},
                 header + "K1,5000,30000,,,,,0,past-right-angle\n",
                 "clothoid-foot: the points lie about 1000 times farther from the start than the clothoid is long: "
                 "try --scale 1000\n", 0}),
    [](const testing::TestParamInfo<SubjectsCase>& info) { return info.param.name; });

}  // namespace
