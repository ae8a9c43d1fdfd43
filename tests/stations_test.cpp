// The stations run in-process: the subjects reader, the placing of every
// foot, and the same bytes however the input is cut and worked.
#include "solver/place.h"
#include "runs/stations.h"
#include "runs/stream.h"
#include "files/subjects.h"

#include "oracle.h"
#include "questions.h"
#include "scratch.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace {

using namespace foot;

struct LineCase {
    const char* name;
    std::string line;
    LineKind kind;
    std::string subject_name;
    double y, x;
};

void PrintTo(const LineCase& c, std::ostream* os)
{
    *os << c.name << ": " << c.line;
}

class SubjectLines : public testing::TestWithParam<LineCase> {};

TEST_P(SubjectLines, ReadByTheDefaultLayout)
{
    const LineCase& c = GetParam();
    std::string scratch;
    const SubjectLine s = read_subject_line(c.line, Layout{}, scratch);
    EXPECT_EQ(s.kind, c.kind);
    if (c.kind == LineKind::point) {
        EXPECT_EQ(std::string(s.name), c.subject_name);
        EXPECT_EQ(s.y, c.y);
        EXPECT_EQ(s.x, c.x);
    }
}

INSTANTIATE_TEST_SUITE_P(Lines, SubjectLines, testing::Values(
    LineCase{"two_fields", "5000 30000", LineKind::point, "", 5000, 30000},
    LineCase{"comma", "5000,30000", LineKind::point, "", 5000, 30000},
    LineCase{"comma_and_spaces", " 5000 ,\t30000 ", LineKind::point, "", 5000, 30000},
    LineCase{"named", "P1 5000 30000", LineKind::point, "P1", 5000, 30000},
    LineCase{"further_fields_ignored", "P1,5000,30000,12.5,,stake", LineKind::point, "P1", 5000, 30000},
    LineCase{"quoted", "\"P 1\",\"5000\",\"30000\"", LineKind::point, "P 1", 5000, 30000},
    LineCase{"doubled_quote", "\"a \"\"b\"\"\" 1 2", LineKind::point, "a \"b\"", 1, 2},
    LineCase{"d_exponent_and_plus", "+1D3 -2.5e-1", LineKind::point, "", 1000, -0.25},
    LineCase{"blank", " \t ", LineKind::skip, "", 0, 0},
    LineCase{"comment", "# y x", LineKind::skip, "", 0, 0},
    LineCase{"hash_after_space_is_a_name", "  # 1 2", LineKind::point, "#", 1, 2},
    LineCase{"one_field", "5000", LineKind::bad, "", 0, 0},
    LineCase{"not_a_number_as_a_whole", "12.5abc 1", LineKind::bad, "", 0, 0},
    LineCase{"bare_exponent", "1e 1", LineKind::bad, "", 0, 0},
    LineCase{"empty_field", "5000,,30000", LineKind::bad, "", 0, 0},
    LineCase{"trailing_comma", "5000,30000,", LineKind::bad, "", 0, 0},
    LineCase{"leading_comma", ",5000,30000", LineKind::bad, "", 0, 0},
    LineCase{"empty_quoted_name", "\"\",5000,30000", LineKind::bad, "", 0, 0},
    LineCase{"open_quote", "\"P1,5000,30000", LineKind::bad, "", 0, 0},
    LineCase{"text_after_quote", "\"P1\"x,5000,30000", LineKind::bad, "", 0, 0},
    LineCase{"quoted_number_with_quote", "P1,\"5\"\"0\",1", LineKind::bad, "", 0, 0},
    LineCase{"nan", "nan inf", LineKind::bad, "", 0, 0},
    LineCase{"nul_in_a_field", std::string("50\0" "00 1", 7), LineKind::bad, "", 0, 0}),
    [](const testing::TestParamInfo<LineCase>& info) { return info.param.name; });

TEST(SubjectLines, HeadersHaveNoNumber)
{
    EXPECT_TRUE(is_header("name,y,x"));
    EXPECT_TRUE(is_header("\"Point\" Northing Easting"));
    EXPECT_TRUE(is_header("a,,b"));
    EXPECT_FALSE(is_header("P1 5000 30000"));
    EXPECT_FALSE(is_header("y,x,1"));
    EXPECT_FALSE(is_header("\"open"));
}

struct ColumnsCase {
    const char* list;
    std::string error;
    int name, y, x;
};

void PrintTo(const ColumnsCase& c, std::ostream* os)
{
    *os << c.list;
}

class Columns : public testing::TestWithParam<ColumnsCase> {};

TEST_P(Columns, NameTheLayout)
{
    const ColumnsCase& c = GetParam();
    Layout layout;
    EXPECT_EQ(parse_columns(c.list, layout), c.error);
    if (c.error.empty()) {
        EXPECT_FALSE(layout.by_count);
        EXPECT_EQ(layout.name, c.name);
        EXPECT_EQ(layout.y, c.y);
        EXPECT_EQ(layout.x, c.x);
    }
}

INSTANTIATE_TEST_SUITE_P(Lists, Columns, testing::Values(
    ColumnsCase{"y,x,z", "", -1, 0, 1},
    ColumnsCase{"x,y", "", -1, 1, 0},
    ColumnsCase{"name,x,y,z,desc", "", 0, 2, 1},
    ColumnsCase{"z,name,y,x", "", 1, 2, 3},
    ColumnsCase{"y", "--columns needs both y and x", 0, 0, 0},
    ColumnsCase{"y,x,y", "column y named twice in --columns", 0, 0, 0},
    ColumnsCase{"y,,x", "an empty column name in --columns y,,x", 0, 0, 0},
    ColumnsCase{"a,b,c,d,e,f,g,h,i,j,k,l,m,n,o,p,y,x",
                "--columns: name, y and x must stand among the first 16 columns", 0, 0, 0}));

// A whole run in-process, the input cut as the options say.
std::string run_stations(const std::string& subjects, StationsOptions o)
{
    Scratch dir;
    dir.write("c.txt", "hp1 0 0\r\nhp2 0 1000\r\n");
    dir.write("s.txt", subjects);
    const std::string points = (dir.path() / "c.txt").string(), input = (dir.path() / "s.txt").string();
    o.point_file = FileName{points.c_str()};
    o.parameter = "60";
    o.subjects = FileName{input.c_str()};
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    const int status = stations_run(o, stdin, out, err);
    std::rewind(out);
    std::string bytes;
    char block[4096];
    for (std::size_t n; (n = std::fread(block, 1, sizeof block, out)) > 0;)
        bytes.append(block, n);
    std::fclose(out);
    std::fclose(err);
    return std::to_string(status) + "\n" + bytes;
}

// A header, comments, CR LF, a quoted name, bad lines and a line past the
// limit: the same bytes for blocks of 1 to 7 bytes, chunks of one line, and
// several threads.
TEST(StationsRun, TheSameBytesHoweverTheInputIsCut)
{
    const std::string subjects = "name,y,x\r\n# c\r\n\r\nP1,5000,30000\r\n\"P,2\" 0 0\r\nbad\r\n"
                                 + std::string(longest_line + 3, '7') + "\r\n"
                                 "P3 181889.805323 9899.022714\r\n0 -5\r\n5000 30000";
    StationsOptions whole;
    const std::string expected = run_stations(subjects, whole);
    EXPECT_NE(expected.find("\n6,,,,,,,,bad-line\n7,,,,,,,,bad-line\n"), std::string::npos) << expected;
    EXPECT_NE(expected.find("P1,"), std::string::npos);
    for (std::size_t block : {1, 2, 3, 7}) {
        for (std::size_t chunk : {1, 5, 64}) {
            for (int jobs : {1, 4}) {
                StationsOptions o;
                o.read_block = block;
                o.chunk = chunk;
                o.jobs = jobs;
                o.style.rows = Rows::one_per_point;
                if (block == 1 && chunk != 1)
                    continue;  // a megabyte a byte at a time, once is enough
                EXPECT_EQ(run_stations(subjects, o), expected) << block << ' ' << chunk << ' ' << jobs;
            }
        }
    }
}

// Every foot that place() gives against the independent scan, on points near
// and beyond the centres of curvature, in both turning directions.
TEST(Place, EveryFootAgainstTheScan)
{
    foot::generated::Uniform uniform(11);
    int two = 0;
    for (int i = 0; i < 300; ++i) {
        const double a = uniform(30, 300), curve = i % 2 ? 1 : -1;
        const Clothoid c = make_clothoid(Question{.a = a, .curve = curve, .angle = 0.7, .bpx = 1000,
                                                  .bpy = -2000, .sx = 0, .sy = 0});
        // Near the evolute: on the normal of a clothoid point, 0.5 to 3 radii in.
        const Cloth at = clothoid(a, uniform(0.05, 1.7) * a, Cloth{});
        const double k = uniform(0.5, 3);
        const double lx = at.x - k * at.r * std::sin(at.t), ly = (at.y + k * at.r * std::cos(at.t)) * curve;
        const Henkan world = lw_henkan(0.7, 1000, -2000, lx * 1000, ly * 1000);
        const Placed placed = place(c, world.x, world.y);
        const oracle::OracleFeet o = oracle::feet(static_cast<long double>(lx) / a,
                                                  static_cast<long double>(ly * curve) / a,
                                                  static_cast<long double>(c.lr) / a);
        if (o.ambiguous)
            continue;
        // The solver's own foot may lie past the arc by a final correction.
        int own_past = placed.reached >= 0 && placed.feet[placed.reached].l > c.lr ? 1 : 0;
        ASSERT_EQ(placed.count - own_past, static_cast<int>(o.feet.size())) << i;
        for (int f = 0; f < placed.count - own_past; ++f)
            EXPECT_NEAR(std::fabs(placed.feet[f].l), static_cast<double>(o.feet[f] * a), 1e-6 * a) << i;
        for (int f = 1; f < placed.count; ++f)
            EXPECT_LT(placed.feet[f - 1].l, placed.feet[f].l);
        EXPECT_LE(placed.count, 2);
        two += placed.count == 2;
        if (placed.reason == Reason::answer) {
            EXPECT_GE(placed.reached, 0);
        }
    }
    EXPECT_GT(two, 20);
}

}  // namespace
