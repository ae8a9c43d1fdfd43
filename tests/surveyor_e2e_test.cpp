// The stations run on the files surveyors have, end to end: separators,
// decimal commas, units, frames, spreadsheets, encodings, bad lines and their
// reasons, the command line around them.
#include "tool.h"
#include "utf16.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

namespace {

const std::string along_x_clothoid = "hp1 0 0\r\nhp2 0 1000\r\n";
const std::string header = "name,y,x,station,offset,foot_y,foot_x,feet,status\n";

struct SurveyCase {
    const char* name;
    std::string subjects;           // s.txt
    std::vector<std::string> args;  // c.txt holds along_x_clothoid unless points is given
    std::string out, err;
    int status;
    std::string points = along_x_clothoid;
};

void PrintTo(const SurveyCase& c, std::ostream* os)
{
    *os << c.name;
}

class Survey : public testing::TestWithParam<SurveyCase> {};

TEST_P(Survey, WritesExactlyTheseBytes)
{
    const SurveyCase& c = GetParam();
    Scratch dir;
    dir.write("c.txt", c.points);
    dir.write("s.txt", c.subjects);
    const Outcome o = run_tool(dir, c.args);
    EXPECT_EQ(o.status, c.status);
    EXPECT_EQ(o.out, c.out);
    EXPECT_EQ(o.err, c.err);
    EXPECT_FALSE(o.temp.has_value());
}

const std::string p1_row_tail = "30.531,3.715,1315.949,30479.628,1,answer\n";

INSTANTIATE_TEST_SUITE_P(Files, Survey, testing::Values(
    // A European spreadsheet's CSV: semicolons and decimal commas, both ways.
    SurveyCase{"semicolons_and_decimal_commas", "Punkt;Hochwert;Rechtswert\nP1;5000,0;30000\nP2;1,5;x\n",
               {"--stations", "--delimiter", ";", "--decimal-comma", "c.txt", "60", "s.txt"},
               "name;y;x;station;offset;foot_y;foot_x;feet;status\n"
               "P1;5000,0;30000;30,531;3,715;1315,949;30479,628;1;answer\n"
               "3;;;;;;;;bad-line\n",
               "clothoid-foot: 1 point, 1 bad line\nclothoid-foot: line 3: \"x\" is not a number\n", 0},
    SurveyCase{"tabs", "P 1\t5000\t30000\n", {"--stations", "--delimiter=tab", "c.txt", "60", "s.txt"},
               "name\ty\tx\tstation\toffset\tfoot_y\tfoot_x\tfeet\tstatus\n"
               "P 1\t5000\t30000\t30.531\t3.715\t1315.949\t30479.628\t1\tanswer\n", "", 0},
    SurveyCase{"decimal_comma_needs_another_delimiter", "", {"--stations", "--decimal-comma", "c.txt", "60"},
               "", "clothoid-foot: --decimal-comma needs --delimiter ; or --delimiter tab\n", 1},
    // Coordinates in metres: the same stations, the offsets in metres.
    SurveyCase{"scale_one", "P1 5 30\n", {"--stations", "--scale", "1", "c.txt", "60", "s.txt"},
               header + "P1,5,30,30.531,3.715,1.316,30.480,1,answer\n", "", 0,
               "hp1 0 0\r\nhp2 0 1\r\n"},
    // x north, y east: the same feet and stations, the offset on the other side.
    SurveyCase{"frame_survey", "P1 5000 30000\n", {"--stations", "--frame", "survey", "c.txt", "60", "s.txt"},
               header + "P1,5000,30000,30.531,-3.715,1315.949,30479.628,1,answer\n", "", 0},
    SurveyCase{"start_station", "P1 5000 30000\n", {"--stations", "--start-station=1200", "c.txt", "60", "s.txt"},
               header + "P1,5000,30000,1230.531,3.715,1315.949,30479.628,1,answer\n", "", 0},
    SurveyCase{"excel", "\xE6\xB8\xAC\xE7\x82\xB9 5000 30000\n", {"--stations", "--excel", "c.txt", "60", "s.txt"},
               "\xEF\xBB\xBFname,y,x,station,offset,foot_y,foot_x,feet,status\r\n"
               "\xE6\xB8\xAC\xE7\x82\xB9,5000,30000,30.531,3.715,1315.949,30479.628,1,answer\r\n", "", 0},
    SurveyCase{"no_header", "name y x\nP1 5000 30000\n", {"--stations", "--no-header", "c.txt", "60", "s.txt"},
               "P1,5000,30000," + p1_row_tail, "", 0},
    // Lines end in CR alone (old Mac files), and the file has no last line end.
    SurveyCase{"cr_alone", "P1 5000 30000\rP2 0 0\rP3", {"--stations", "c.txt", "60", "s.txt"},
               header + "P1,5000,30000," + p1_row_tail + "P2,0,0,0.000,0.000,0.000,0.000,1,start-normal\n"
                   "3,,,,,,,,bad-line\n",
               "clothoid-foot: 2 points, 1 bad line\nclothoid-foot: line 3: 1 field where the layout needs 2\n", 0},
    // day1.txt and day2.txt through cat, a DOS end-of-file mark between them.
    SurveyCase{"concatenated_with_ctrl_z", "P1 5000 30000\r\n\x1A" "P2 0 0\r\n\x1A", {"--stations", "c.txt", "60", "s.txt"},
               header + "P1,5000,30000," + p1_row_tail + "P2,0,0,0.000,0.000,0.000,0.000,1,start-normal\n", "", 0},
    SurveyCase{"stray_bytes_after_ctrl_z", "P1 5000 30000\n\x1A\x01\x02\n", {"--stations", "c.txt", "60", "s.txt"},
               header + "P1,5000,30000," + p1_row_tail + "2,,,,,,,,bad-line\n",
               "clothoid-foot: 1 point, 1 bad line\nclothoid-foot: line 2: 1 field where the layout needs 2\n", 0},
    SurveyCase{"out_of_range_and_nul", std::string("P1 1e309 1\nP2 1 2\0\n", 19), {"--stations", "c.txt", "60", "s.txt"},
               header + "1,,,,,,,,bad-line\n2,,,,,,,,bad-line\n",
               "clothoid-foot: 0 points, 2 bad lines\nclothoid-foot: line 1: 1e309 is out of range\n"
               "clothoid-foot: line 2: a NUL byte\n", 1},
    // Every line bad, as with the wrong layout: the rows, and status 1.
    SurveyCase{"wrong_layout", "P1 5000 30000 12\n", {"--stations", "--columns", "y,x", "c.txt", "60", "s.txt"},
               header + "1,,,,,,,,bad-line\n",
               "clothoid-foot: 0 points, 1 bad line\nclothoid-foot: line 1: \"P1\" is not a number\n", 1},
    // An offset beyond the double range: the field stays empty, never inf.
    SurveyCase{"offset_beyond_the_range", "a 1.7e308 -1.7e308\n", {"--stations", "--no-header", "c.txt", "60", "s.txt"},
               "a,1.7e308,-1.7e308,,,,,0,behind\n", "", 0},
    SurveyCase{"header_alone", "name,y,x\n", {"--stations", "c.txt", "60", "s.txt"}, header, "", 0},
    // The summary names ten bad lines and counts the rest.
    SurveyCase{"summary_of_many", [] {
                   std::string s;
                   for (int i = 0; i < 12; ++i)
                       s += "1\n";
                   return s + "P 1 2\n";
               }(),
               {"--stations", "--no-header", "c.txt", "60", "s.txt"},
               "1,,,,,,,,bad-line\n2,,,,,,,,bad-line\n3,,,,,,,,bad-line\n4,,,,,,,,bad-line\n5,,,,,,,,bad-line\n"
               "6,,,,,,,,bad-line\n7,,,,,,,,bad-line\n8,,,,,,,,bad-line\n9,,,,,,,,bad-line\n10,,,,,,,,bad-line\n"
               "11,,,,,,,,bad-line\n12,,,,,,,,bad-line\nP,1,2,0.002,0.001,0.000,2.000,1,answer\n",
               "clothoid-foot: 1 point, 12 bad lines\n"
               "clothoid-foot: line 1: 1 field where the layout needs 2\nclothoid-foot: line 2: 1 field where the layout needs 2\n"
               "clothoid-foot: line 3: 1 field where the layout needs 2\nclothoid-foot: line 4: 1 field where the layout needs 2\n"
               "clothoid-foot: line 5: 1 field where the layout needs 2\nclothoid-foot: line 6: 1 field where the layout needs 2\n"
               "clothoid-foot: line 7: 1 field where the layout needs 2\nclothoid-foot: line 8: 1 field where the layout needs 2\n"
               "clothoid-foot: line 9: 1 field where the layout needs 2\nclothoid-foot: line 10: 1 field where the layout needs 2\n"
               "clothoid-foot: and 2 more\n", 0},
    // The input's own y and x; nothing that rounds to zero is negative.
    SurveyCase{"values_as_written", "P1 5.561504 30000.0\nP2 -0.0001 10\n", {"--stations", "c.txt", "60", "s.txt"},
               header + "P1,5.561504,30000.0,29.893,-1.239,1235.264,29846.597,1,answer\n"
                        "P2,-0.0001,10,0.010,0.000,0.000,10.000,1,answer\n", "", 0},
    // A Shift_JIS name (the callers' own encoding) comes out as UTF-8.
    SurveyCase{"shift_jis_name", "\x91\xAA\x93\x5F 5000 30000\n", {"--stations", "c.txt", "60", "s.txt"},
               header + "\xE6\xB8\xAC\xE7\x82\xB9,5000,30000," + p1_row_tail, "", 0}),
    [](const testing::TestParamInfo<SurveyCase>& info) { return info.param.name; });

INSTANTIATE_TEST_SUITE_P(CommandLine, Survey, testing::Values(
    SurveyCase{"parameter_as_a_whole", "", {"--stations", "c.txt", "100,5", "s.txt"}, "",
               "clothoid-foot: the clothoid parameter A must be a number, not \"100,5\"\n", 1},
    SurveyCase{"parameter_with_d_exponent", "P1 5000 30000\n", {"--stations", "c.txt", "0.6D2", "s.txt"},
               header + "P1,5000,30000," + p1_row_tail, "", 0},
    SurveyCase{"points_read_in_part_warn", "P1 5000 30000\n", {"--stations", "c.txt", "60", "s.txt"},
               header + "P1,5000,30000," + p1_row_tail,
               "clothoid-foot: warning: c.txt: hp1 y 0abc is read as 0\n"
               "clothoid-foot: warning: c.txt: hp2 x 1000,5 is read as 1000\n", 0,
               "hp1 0abc 0\r\nhp2 0 1000,5\r\n"},
    SurveyCase{"options_after_the_arguments", "P1 5000 30000\n",
               {"--stations", "c.txt", "60", "s.txt", "--jobs=2", "--exact", "--frame", "math"},
               header + "P1,5000,30000,30.53075881883605,3.715141160729116,1315.9490782315804,30479.62761592817,1,answer\n",
               "", 0},
    SurveyCase{"negative_parameter_is_positional", "P1 -5000 30000\n", {"--stations", "c.txt", "-60", "--all", "s.txt"},
               "name,y,x,station,offset,foot_y,foot_x,feet,status,reached\n"
               "P1,-5000,30000,30.531,-3.715,-1315.949,30479.628,1,answer,1\n", "", 0},
    SurveyCase{"double_dash_ends_options", "", {"--stations", "--", "c.txt", "60", "--all"}, "",
               "clothoid-foot: cannot open --all: No such file or directory\n", 1},
    SurveyCase{"columns_in_capitals_with_spaces", "5000 30000 9\n", {"--stations", "--columns", "Y, X, Z", "c.txt", "60", "s.txt"},
               header + ",5000,30000," + p1_row_tail, "", 0},
    SurveyCase{"value_to_a_flag", "", {"--stations", "--all=1", "c.txt", "60"}, "",
               "clothoid-foot: --all takes no value\n", 1},
    SurveyCase{"bad_scale", "", {"--stations", "--scale", "0", "c.txt", "60"}, "",
               "clothoid-foot: --scale needs a number from 1e-6 to 1e9, not 0\n", 1},
    SurveyCase{"scale_too_small", "", {"--stations", "--scale=1e-10", "c.txt", "60"}, "",
               "clothoid-foot: --scale needs a number from 1e-6 to 1e9, not 1e-10\n", 1},
    SurveyCase{"short_option_with_equals", "", {"--stations", "-o=x.csv", "c.txt", "60"}, "",
               "clothoid-foot: unknown option -o=x.csv (-o FILE or --output=FILE)\n", 1},
    SurveyCase{"bad_frame", "", {"--stations", "--frame", "north", "c.txt", "60"}, "",
               "clothoid-foot: --frame needs math or survey, not north\n", 1},
    SurveyCase{"bad_delimiter", "", {"--stations", "--delimiter", "|", "c.txt", "60"}, "",
               "clothoid-foot: --delimiter needs ; or tab or , not |\n", 1}),
    [](const testing::TestParamInfo<SurveyCase>& info) { return info.param.name; });

// PowerShell's Out-File: UTF-16 with a mark; every Japanese name survives as
// UTF-8, an unpaired surrogate as U+FFFD.
TEST(SurveyFiles, Utf16NamesComeOutAsUtf8)
{
    Scratch dir;
    dir.write("c.txt", along_x_clothoid);
    dir.write("s.txt", utf16le_mark + utf16(u"\u6e2c\u70b9 5000 30000\r\n\u8d64\u9053 0 0\r\n\xd800 0 0\r\n",
                                            ByteOrder::little));
    const Outcome o = run_tool(dir, {"--stations", "c.txt", "60", "s.txt"});
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.out, header + "\xE6\xB8\xAC\xE7\x82\xB9,5000,30000," + p1_row_tail
                         + "\xE8\xB5\xA4\xE9\x81\x93,0,0,0.000,0.000,0.000,0.000,1,start-normal\n"
                         + "\xEF\xBF\xBD,0,0,0.000,0.000,0.000,0.000,1,start-normal\n");
}

// The same points at two scales give the same stations.
TEST(SurveyFiles, ScaleOneAgreesWithTheDefault)
{
    Scratch dir;
    dir.write("mm.txt", "hp1 1000 2000\r\nhp2 1000 12000\r\n");
    dir.write("m.txt", "hp1 1 2\r\nhp2 1 12\r\n");
    std::string mm, m;
    for (int i = 0; i < 40; ++i) {
        const double y = 1000 + 300.0 * (i % 7) - 900, x = 2000 + 2500.0 * i;
        char line[96];
        std::snprintf(line, sizeof line, "P%d %.3f %.3f\n", i, y, x);
        mm += line;
        std::snprintf(line, sizeof line, "P%d %.6f %.6f\n", i, y / 1000, x / 1000);
        m += line;
    }
    dir.write("smm.txt", mm);
    dir.write("sm.txt", m);
    const Outcome a = run_tool(dir, {"--stations", "mm.txt", "100", "smm.txt"});
    const Outcome b = run_tool(dir, {"--stations", "--scale", "1", "m.txt", "100", "sm.txt"});
    ASSERT_EQ(a.status, 0);
    ASSERT_EQ(b.status, 0);
    // name, station and status of every row; coordinates differ by their unit.
    const auto stations = [](const std::string& csv) {
        std::vector<std::string> out;
        std::size_t pos = csv.find('\n') + 1;
        while (pos < csv.size()) {
            const std::size_t end = csv.find('\n', pos);
            std::vector<std::string> f;
            std::size_t s = pos;
            for (std::size_t c; (c = csv.find(',', s)) < end; s = c + 1)
                f.push_back(csv.substr(s, c - s));
            f.push_back(csv.substr(s, end - s));
            out.push_back(f[0] + " " + f[3] + " " + f[8]);
            pos = end + 1;
        }
        return out;
    };
    EXPECT_EQ(stations(a.out), stations(b.out));
    EXPECT_EQ(stations(a.out).size(), 40u);
}

// --frame survey flips every offset and keeps every station.
TEST(SurveyFiles, SurveyFrameFlipsOffsetsOnly)
{
    Scratch dir;
    dir.write("c.txt", "hp1 1000 2000\r\nhp2 1000 12000\r\n");
    dir.write("s.txt", "A 5000 30000\nB -3000 20000\nC 1000 2000\nD 1500 52000\n");
    const Outcome math = run_tool(dir, {"--stations", "--exact", "c.txt", "-100", "s.txt"});
    const Outcome survey = run_tool(dir, {"--stations", "--exact", "--frame", "survey", "c.txt", "-100", "s.txt"});
    ASSERT_EQ(math.status, 0);
    ASSERT_EQ(survey.status, 0);
    std::string flipped;
    std::size_t pos = 0;
    while (pos < math.out.size()) {
        const std::size_t end = math.out.find('\n', pos);
        std::string line = math.out.substr(pos, end - pos + 1);
        // The fifth field is the offset.
        std::size_t f = 0;
        for (int k = 0; k < 4; ++k)
            f = line.find(',', f) + 1;
        const std::size_t g = line.find(',', f);
        const std::string offset = line.substr(f, g - f);
        if (!offset.empty() && offset != "offset" && offset != "0")
            line.replace(f, g - f, offset[0] == '-' ? offset.substr(1) : "-" + offset);
        flipped += line;
        pos = end + 1;
    }
    EXPECT_EQ(survey.out, flipped);
}

// With no argument the two-argument run's answer stays, and one more line
// tells how to get help; -h alone is --help.
TEST(SurveyCommandLine, NoArgumentPointsToHelp)
{
    Scratch dir;
    dir.write("temp.txt", "earlier\r\n");
    Outcome o = run_tool(dir, {});
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.out, "cannot open : (null)\r\n");
    EXPECT_EQ(o.err, "clothoid-foot: no point file given; clothoid-foot --help tells how to use it\n");
    EXPECT_EQ(o.temp, "earlier\r\n");
    o = run_tool(dir, {"-h"});
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.out.rfind("usage: clothoid-foot", 0), 0u);
    EXPECT_EQ(o.temp, "earlier\r\n");
}

// A pause upstream never holds back the rows already read: the row of the
// first line arrives while the writer of the input still holds it open,
// whatever ends the line (a CR alone too, which an LF may yet follow).
void pause_flushes(const std::string& line_end, const char* jobs)
{
    Scratch dir;
    dir.write("c.txt", along_x_clothoid);
    int in[2], out[2];
    ASSERT_EQ(::pipe(in), 0);
    ASSERT_EQ(::pipe(out), 0);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(in[0], 0);
        ::dup2(out[1], 1);
        const int quiet = ::open("/dev/null", O_WRONLY);
        ::dup2(quiet, 2);
        ::close(in[1]);
        ::close(out[0]);
        if (::chdir(dir.path().c_str()) != 0)
            ::_exit(127);
        std::vector<std::string> args = command();
        for (const char* a : {"--stations", "--jobs", jobs, "c.txt", "60"})
            args.emplace_back(a);
        std::vector<char*> argv;
        for (std::string& w : args)
            argv.push_back(w.data());
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(in[0]);
    ::close(out[1]);
    const std::string first = "P1 5000 30000" + line_end;
    ASSERT_EQ(::write(in[1], first.data(), first.size()), static_cast<ssize_t>(first.size()));
    // Read until the first row is there; the input stays open meanwhile.
    std::string got;
    const std::string wanted = header + "P1,5000,30000," + p1_row_tail;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (got.size() < wanted.size() && std::chrono::steady_clock::now() < deadline) {
        struct pollfd p{out[0], POLLIN, 0};
        if (::poll(&p, 1, 200) <= 0)
            continue;
        char block[256];
        const ssize_t n = ::read(out[0], block, sizeof block);
        if (n <= 0)
            break;
        got.append(block, static_cast<std::size_t>(n));
    }
    EXPECT_EQ(got, wanted) << jobs;
    // An LF after the CR is the same line end, not a line of its own.
    const std::string rest = (line_end == "\r" ? "\n" : "") + std::string("x") + line_end;
    ASSERT_EQ(::write(in[1], rest.data(), rest.size()), static_cast<ssize_t>(rest.size()));
    ::close(in[1]);
    for (char block[256]; ;) {
        const ssize_t n = ::read(out[0], block, sizeof block);
        if (n <= 0)
            break;
        got.append(block, static_cast<std::size_t>(n));
    }
    EXPECT_EQ(got, wanted + "2,,,,,,,,bad-line\n") << jobs;
    int raw = 0;
    ::waitpid(pid, &raw, 0);
    ::close(out[0]);
    EXPECT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 0);
}

TEST(SurveyFiles, APauseUpstreamFlushesTheRows)
{
    if (std::getenv("FOOT_RUNNER") != nullptr)
        GTEST_SKIP() << "pipes between this test and the runner's process";
    for (const char* jobs : {"1", "2"})
        for (const std::string line_end : {"\n", "\r\n", "\r"})
            pause_flushes(line_end, jobs);
}

}  // namespace
