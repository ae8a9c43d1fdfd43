// The users' conventions end to end: stations in kilometres and metres or in
// 100-unit stations, written by every run and read wherever a station is
// read; directions in gon or DMS; offsets + on the right, with both frames;
// each alone and with the others, and the malformed with their reasons.
#include "tool.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Runs the program on one table row at a time and compares its exit status, standard output and
// standard error with the row's, byte for byte. Each row carries its arguments and the text of
// in.txt, which is written to a scratch directory before the run. Three tables feed the same test
// body: one for the form of stations, one for the unit of directions, one for the side on which
// offsets count as positive. Expected texts used by more than one row are constants above the
// tables, so a change to one of them changes every row that names it.
const std::string road = EXAMPLES "/road.xml";
// The runs on this file pass 100 after it, and the expected rows behave as a clothoid of that
// parameter. Coordinates and radii are a thousand times the unit of stations and offsets: at
// station 80 the radius is 100 * 100 / 80 = 125, written as 125000.000. EXAMPLES must expand to a
// string literal, since it is joined to the path by adjacency.
const std::string worked = EXAMPLES "/worked.txt";

struct Case {
    // Becomes the test's name through the lambda at the end of each table, so it must be unique
    // within its table and hold only letters, digits and underscores.
    const char* name;
    // Each argument is an element of its own, so "Main road" needs no quoting.
    std::vector<std::string> args;
    // When it is empty the file is still written, but the rows without input don't name it in
    // their arguments.
    std::string input;  // in.txt, when the run reads one
    // 0 also when some input lines are bad or a point has no foot; 1 when an option is refused,
    // and then nothing is expected on standard output.
    int status;
    std::string out, err;
};

// GoogleTest finds this by the namespace of Case, so it must stay beside the struct; without it a
// failure would show the row as raw bytes.
void PrintTo(const Case& c, std::ostream* os)
{
    *os << c.name;
}

// Holds no state; its name ties the test body to the three tables, which must all instantiate it.
class Conventions : public testing::TestWithParam<Case> {};

// The checks are EXPECT and not ASSERT, so a wrong status still shows both texts, where the reason
// usually stands.
TEST_P(Conventions, WriteExactlyTheseBytes)
{
    const Case& c = GetParam();
    Scratch dir;
    dir.write("in.txt", c.input);
    const Outcome o = run_tool(dir, c.args);
    EXPECT_EQ(o.status, c.status);
    EXPECT_EQ(o.out, c.out);
    EXPECT_EQ(o.err, c.err);
}

// Two points with a foot and one without: S9 has x 1500, short of the clothoid's start at x 2000,
// so its station, offset and foot stay empty and its status is "behind". The rounded and the exact
// run both read these.
const std::string subjects = "S1 1000.0 12000.0\nS3 5000 30000\nS9 1000 1500\n";

// Stakes in every form of station; the malformed are bad lines.
const std::string stakes = "A 1+063.5 -2.25\n"
                           "B 10+63.50 1\n"
                           "C 1063.5 0\n"
                           "D 5+43.0.0 1\n"
                           "E 1+000 5+1\n"
                           "F +12 0\n"
                           "G 5++430 1\n"
                           "H 1+0635 2\n"
                           "I \"1+200.000\" 2\n";
const std::string stakes_err =
    "clothoid-foot: 4 points, 5 bad lines\n"
    "clothoid-foot: line 4: \"5+43.0.0\" is not a station: a second decimal point\n"
    "clothoid-foot: line 5: \"5+1\" is not a number\n"
    "clothoid-foot: line 6: \"+12\" is not a station: nothing before the +\n"
    "clothoid-foot: line 7: \"5++430\" is not a station: a second +\n"
    "clothoid-foot: line 8: \"1+0635\" is not a station: 3 digits after the + for kilometres and metres "
    "(5+430.000), 2 for stations of 100 (54+30.00)\n";

// A start station shifts what is written: the foot of S3 at 28.148 becomes 0+978.148 from 0+950.
// Stakes come back as they were written, whatever --station-format says, and a bad line keeps its
// place in the output under its line number. With --every 100 from 1+099.5 the rows are the start
// itself, the multiples of 100 and the joints between elements; 1+200 is a multiple, a joint and
// the end at once, and is written once. Lengths stay plain when stations take the + form.
INSTANTIATE_TEST_SUITE_P(Stations, Conventions, testing::Values(
    Case{"clothoid_km_from_a_km_start",
         {"--stations", "--station-format", "km", "--start-station", "0+950", worked, "100", "in.txt"}, subjects, 0,
         "name,y,x,station,offset,foot_y,foot_x,feet,status\n"
         "S1,1000.0,12000.0,0+960.000,-0.017,1016.666,11999.917,1,answer\n"
         "S3,5000,30000,0+978.148,3.631,1371.667,30143.816,1,answer\n"
         "S9,1000,1500,,,,,0,behind\n",
         ""},
    Case{"alignment_ft100_all",
         {"--stations", "--station-format", "ft100", "--all", "--alignment", road, "--name", "Main road",
          "--name", "Siding", "in.txt"},
         "K1,1251500.000,2683080.000\nK3,1251712.5,2683324\n", 0,
         "name,y,x,station,offset,foot_y,foot_x,feet,status,alignment,element,nearest\n"
         "K1,1251500.000,2683080.000,10+63.25,1.669,1251498.554,2683080.835,2,answer,Main road,1,1\n"
         "K1,1251500.000,2683080.000,0+63.25,7.669,1251493.358,2683083.835,2,answer,Siding,1,0\n"
         "K3,1251712.5,2683324,13+92.13,-2.488,1251713.681,2683321.811,1,answer,Main road,4,1\n",
         ""},
    Case{"stakes_read_in_every_form",
         {"--points", "--station-format", "km", "--alignment", road, "--name", "Main road", "in.txt"}, stakes, 0,
         "name,station,offset,y,x,direction,radius,status,element\n"
         "A,1+063.5,-2.25,1251496.731,2683082.178,60.000,,point,1\n"
         "B,10+63.50,1,1251499.546,2683080.553,60.000,,point,1\n"
         "C,1063.5,0,1251498.680,2683081.053,60.000,,point,1\n"
         "4,,,,,,,bad-line,\n"
         "5,,,,,,,bad-line,\n"
         "6,,,,,,,bad-line,\n"
         "7,,,,,,,bad-line,\n"
         "8,,,,,,,bad-line,\n"
         "I,1+200.000,2,1251570.821,2683196.696,54.270,400.000,point,3\n",
         stakes_err},
    Case{"clothoid_km_exact",
         {"--stations", "--exact", "--station-format", "km", "--start-station", "1+000", worked, "100", "in.txt"},
         subjects, 0,
         "name,y,x,station,offset,foot_y,foot_x,feet,status\n"
         "S1,1000.0,12000.0,1+009.9999416677935,-0.016666553573294076,1016.6663452466694,11999.91666855154,1,"
         "answer\n"
         "S3,5000,30000,1+028.1482332264975,3.6311825296520817,1371.6665582968772,30143.815852635445,1,answer\n"
         "S9,1000,1500,,,,,0,behind\n",
         ""},
    Case{"every_between_km_stations",
         {"--points", "--station-format", "km", "--alignment", road, "--name", "Main road", "--every", "100",
          "--from", "1+099.5", "--to", "1+200"},
         "", 0,
         "name,station,offset,y,x,direction,radius,status,element\n"
         "1+099.500@0.000,1+099.500,0.000,1251516.680,2683112.230,60.000,,point,1\n"
         "1+100.000@0.000,1+100.000,0.000,1251516.930,2683112.663,60.000,,point,1\n"
         "TS 1+120.000@0.000,1+120.000,0.000,1251526.930,2683129.983,60.000,,point,2\n"
         "SC 1+200.000@0.000,1+200.000,0.000,1251569.198,2683197.863,54.270,400.000,point,3\n",
         ""},
    Case{"elements_km_with_a_decimal_comma",
         {"--elements", "--station-format", "km", "--delimiter", ";", "--decimal-comma", road, "--name", "Siding"},
         "", 0,
         "alignment;element;kind;station;length;radius_start;radius_end;start_y;start_x;end_y;end_x;misfit;gap;"
         "written_station\n"
         "Siding;1;line;0+000,000;120,000;;;1251461,734;2683029,060;1251521,734;2683132,983;0,000;;\n",
         ""},
    Case{"a_malformed_station_option",
         {"--points", "--alignment", road, "--name", "Main road", "--every", "10", "--to", "1+1.0"}, "", 1, "",
         "clothoid-foot: --to needs a station, not 1+1.0 (3 digits after the + for kilometres and metres "
         "(5+430.000), 2 for stations of 100 (54+30.00))\n"},
    Case{"an_unknown_form", {"--elements", "--station-format", "chainage", road}, "", 1, "",
         "clothoid-foot: --station-format needs plain, km or ft100, not chainage\n"}),
    [](const testing::TestParamInfo<Case>& info) { return info.param.name; });

INSTANTIATE_TEST_SUITE_P(Directions, Conventions, testing::Values(
    Case{"dms_azimuths_on_km_stations",
         {"--points", "--angle", "dms", "--station-format", "km", "--alignment", road, "--name", "Main road",
          "--every", "100", "--from", "1+190", "--to", "1+400"},
         "", 0,
         "name,station,offset,y,x,direction,radius,status,element\n"
         "1+190.000@0.000,1+190.000,0.000,1251563.456,2683189.676,055-36-47.853,457.143,point,2\n"
         "SC 1+200.000@0.000,1+200.000,0.000,1251569.198,2683197.863,054-16-13.519,400.000,point,3\n"
         "1+300.000@0.000,1+300.000,0.000,1251637.082,2683270.937,039-56-47.317,400.000,point,3\n"
         "CS 1+350.000@0.000,1+350.000,0.000,1251677.318,2683300.565,032-47-04.217,400.000,point,4\n"
         "1+400.000@0.000,1+400.000,0.000,1251720.628,2683325.519,027-51-38.336,1066.667,point,4\n",
         ""},
    Case{"gon_on_a_clothoid_in_the_survey_frame",
         {"--points", "--angle", "gon", "--frame", "survey", worked, "100", "--every", "80"}, "", 0,
         "name,station,offset,y,x,direction,radius,status,element\n"
         "BEG 0.000@0.000,0.000,0.000,1000.000,2000.000,0.000,,point,\n"
         "80.000@0.000,80.000,0.000,9471.121,81184.674,20.372,-125000.000,point,\n"
         "160.000@0.000,160.000,0.000,61682.295,137700.488,81.487,-62500.000,point,\n"
         "END 177.245@0.000,177.245,0.000,78679.411,140232.506,100.000,-56418.958,point,\n",
         ""},
    Case{"no_direction_to_write", {"--stations", "--angle", "gon", worked, "100", "in.txt"}, "", 1, "",
         "clothoid-foot: --angle is an option of setting out (--points)\n"},
    Case{"an_unknown_unit", {"--points", "--angle", "mil", worked, "100", "in.txt"}, "", 1, "",
         "clothoid-foot: --angle needs deg, gon or dms, not mil\n"}),
    [](const testing::TestParamInfo<Case>& info) { return info.param.name; });

// The stations run's offset of S3, 3.631 on the left in the math frame, and
// a stake set out there from what the run wrote: + on the right flips the
// sign after the frame has.
const std::string stake_of_s3 = "name,station,offset,y,x,direction,radius,status,element\n"
                                "P,28.148,3.631,4999.808,29999.777,2.270,355265.028,point,\n";
const std::string rows_of_s3 = "name,y,x,station,offset,foot_y,foot_x,feet,status\n"
                               "S3,5000,30000,28.148,-3.631,1371.667,30143.816,1,answer\n";

// Setting out reads offsets under the same convention as it writes them, so -3.631 on the right
// and 3.631 on the left give one point. The sign of the radius follows the frame only:
// --offset-sign leaves 355265.028 as it is, the survey frame makes it negative. The point misses
// S3's 5000, 30000 by about 0.2 because station and offset were rounded to three decimals, a
// thousandth of which is a whole coordinate unit. In the spreadsheet row the output has a byte
// order mark and CRLF, while the messages keep a bare LF.
INSTANTIATE_TEST_SUITE_P(Offsets, Conventions, testing::Values(
    Case{"right_in_the_math_frame", {"--stations", "--offset-sign", "right", worked, "100", "in.txt"},
         "S3 5000 30000\n", 0, rows_of_s3, ""},
    Case{"left_on_the_ground", {"--stations", "--frame", "survey", worked, "100", "in.txt"}, "S3 5000 30000\n", 0,
         rows_of_s3, ""},
    Case{"right_on_the_ground",
         {"--stations", "--offset-sign=right", "--frame", "survey", worked, "100", "in.txt"}, "S3 5000 30000\n", 0,
         "name,y,x,station,offset,foot_y,foot_x,feet,status\n"
         "S3,5000,30000,28.148,3.631,1371.667,30143.816,1,answer\n",
         ""},
    Case{"set_out_right_in_the_math_frame", {"--points", "--offset-sign", "right", worked, "100", "in.txt"},
         "P 28.148 -3.631\n", 0, "name,station,offset,y,x,direction,radius,status,element\n"
         "P,28.148,-3.631,4999.808,29999.777,2.270,355265.028,point,\n", ""},
    Case{"set_out_right_on_the_ground",
         {"--points", "--offset-sign", "right", "--frame", "survey", worked, "100", "in.txt"}, "P 28.148 3.631\n", 0,
         "name,station,offset,y,x,direction,radius,status,element\n"
         "P,28.148,3.631,4999.808,29999.777,2.270,-355265.028,point,\n",
         ""},
    Case{"set_out_left", {"--points", worked, "100", "in.txt"}, "P 28.148 3.631\n", 0, stake_of_s3, ""},
    // Every convention at once: the stake 3.5 on the right is the one the
    // left's -3.5 gives.
    Case{"every_convention_on_an_alignment",
         {"--points", "--alignment", road, "--name", "Main road", "--every", "50", "--offsets", "-3.5,3.5",
          "--offset-sign", "right", "--station-format", "km", "--angle", "dms", "--from", "1+100", "--to", "1+150"},
         "", 0,
         "name,station,offset,y,x,direction,radius,status,element\n"
         "1+100.000@-3.500,1+100.000,-3.500,1251519.961,2683110.913,060-00-00.000,,point,1\n"
         "1+100.000@3.500,1+100.000,3.500,1251513.899,2683114.413,060-00-00.000,,point,1\n"
         "TS 1+120.000@-3.500,1+120.000,-3.500,1251529.961,2683128.233,060-00-00.002,,point,2\n"
         "TS 1+120.000@3.500,1+120.000,3.500,1251523.899,2683131.733,060-00-00.002,,point,2\n"
         "1+150.000@-3.500,1+150.000,-3.500,1251545.058,2683154.101,059-11-39.403,1066.667,point,2\n"
         "1+150.000@3.500,1+150.000,3.500,1251539.045,2683157.685,059-11-39.403,1066.667,point,2\n",
         ""},
    Case{"every_convention_in_a_spreadsheet",
         {"--stations", "--alignment", road, "--offset-sign", "right", "--station-format", "ft100", "--all",
          "--excel", "--delimiter", ";", "--decimal-comma", "in.txt"},
         "K1;1251500,000;2683080,000\n12 lost\n", 0,
         "\xEF\xBB\xBFname;y;x;station;offset;foot_y;foot_x;feet;status;alignment;element;nearest\r\n"
         "K1;1251500,000;2683080,000;10+63,25;-1,669;1251498,554;2683080,835;2;answer;Main road;1;1\r\n"
         "K1;1251500,000;2683080,000;0+63,25;-7,669;1251493,358;2683083,835;2;answer;Siding;1;0\r\n"
         "2;;;;;;;;bad-line;;;\r\n",
         "clothoid-foot: 1 point, 1 bad line\nclothoid-foot: line 2: 1 field where the layout needs 2\n"},
    Case{"no_offsets_to_write", {"--elements", "--offset-sign", "right", road}, "", 1, "",
         "clothoid-foot: --offset-sign doesn't apply to --elements\n"},
    Case{"an_unknown_side", {"--stations", "--offset-sign", "outside", worked, "100", "in.txt"}, "", 1, "",
         "clothoid-foot: --offset-sign needs left or right, not outside\n"}),
    [](const testing::TestParamInfo<Case>& info) { return info.param.name; });

}  // namespace
