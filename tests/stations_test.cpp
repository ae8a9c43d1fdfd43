// The stations run in-process: the subjects reader, the placing of every
// foot, and the same bytes however the input is cut and worked.
#include "alignment/model.h"
#include "alignment/place.h"
#include "runs/stations.h"
#include "runs/stream.h"
#include "files/subjects.h"

#include "alignment_oracle.h"
#include "oracle.h"
#include "questions.h"
#include "scratch.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cfloat>
#include <cmath>
#include <cstring>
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
    Why why = Why::none;
    std::string reason = {};  // describe_bad_line's words for a bad line
    Reading reading = {};
};

void PrintTo(const LineCase& c, std::ostream* os)
{
    *os << c.name << ": " << c.line;
}

class SubjectLines : public testing::TestWithParam<LineCase> {};

TEST_P(SubjectLines, ReadWithTheirReasons)
{
    const LineCase& c = GetParam();
    std::string scratch;
    const SubjectLine s = read_subject_line(c.line, c.reading, scratch);
    EXPECT_EQ(s.kind, c.kind);
    EXPECT_EQ(s.why, c.why);
    if (c.kind == LineKind::point) {
        EXPECT_EQ(std::string(s.name), c.subject_name);
        EXPECT_EQ(s.y, c.y);
        EXPECT_EQ(s.x, c.x);
    }
    if (c.kind == LineKind::bad) {
        EXPECT_EQ(describe_bad_line(s), c.reason);
    }
}

const Reading semicolons{Layout{}, Delimiter::semicolon, DecimalMark::point};
const Reading european{Layout{}, Delimiter::semicolon, DecimalMark::comma};
const Reading tabs{Layout{}, Delimiter::tab, DecimalMark::point};

INSTANTIATE_TEST_SUITE_P(Lines, SubjectLines, testing::Values(
    LineCase{"two_fields", "5000 30000", LineKind::point, "", 5000, 30000},
    LineCase{"comma", "5000,30000", LineKind::point, "", 5000, 30000},
    LineCase{"comma_and_spaces", " 5000 ,\t30000 ", LineKind::point, "", 5000, 30000},
    LineCase{"named", "P1 5000 30000", LineKind::point, "P1", 5000, 30000},
    LineCase{"further_fields_ignored", "P1,5000,30000,12.5,,stake", LineKind::point, "P1", 5000, 30000},
    LineCase{"quoted", "\"P 1\",\"5000\",\"30000\"", LineKind::point, "P 1", 5000, 30000},
    LineCase{"doubled_quote", "\"a \"\"b\"\"\" 1 2", LineKind::point, "a \"b\"", 1, 2},
    LineCase{"d_exponent_and_plus", "+1D3 -2.5e-1", LineKind::point, "", 1000, -0.25},
    LineCase{"ctrl_z_is_white_space", "\x1A" "P1 5000 30000 \x1A", LineKind::point, "P1", 5000, 30000},
    LineCase{"ctrl_z_between_fields", "5000 30000\x1A" "1000 12000", LineKind::bad, "", 0, 0, Why::ctrl_z_inside,
             "a Ctrl-Z between its fields (two files joined without a line end?)"},
    LineCase{"largest_double_itself", "1.7976931348623157e308 0", LineKind::point, "", 0x1.fffffffffffffp+1023, 0},
    LineCase{"underflow_reads_zero", "1e-400 1", LineKind::point, "", 0, 1},
    LineCase{"blank", " \t ", LineKind::skip, "", 0, 0},
    LineCase{"ctrl_z_alone", "\x1A", LineKind::skip, "", 0, 0},
    LineCase{"comment", "# y x", LineKind::skip, "", 0, 0},
    LineCase{"hash_after_space_is_a_name", "  # 1 2", LineKind::point, "#", 1, 2},
    LineCase{"one_field", "5000", LineKind::bad, "", 0, 0, Why::few_fields, "1 field where the layout needs 2"},
    LineCase{"not_a_number_as_a_whole", "12.5abc 1", LineKind::bad, "", 0, 0, Why::not_a_number,
             "\"12.5abc\" is not a number"},
    LineCase{"named_lost", "P7 lost 1", LineKind::bad, "", 0, 0, Why::not_a_number, "\"lost\" is not a number"},
    LineCase{"bare_exponent", "1e 1", LineKind::bad, "", 0, 0, Why::not_a_number, "\"1e\" is not a number"},
    LineCase{"overflow", "P1 1e309 1", LineKind::bad, "", 0, 0, Why::out_of_range, "1e309 is out of range"},
    LineCase{"negative_overflow", "1 -1D400", LineKind::bad, "", 0, 0, Why::out_of_range, "-1D400 is out of range"},
    LineCase{"empty_field", "5000,,30000", LineKind::bad, "", 0, 0, Why::empty_field, "the y field is empty"},
    LineCase{"trailing_comma", "5000,30000,", LineKind::bad, "", 0, 0, Why::empty_field, "the x field is empty"},
    LineCase{"leading_comma", ",5000,30000", LineKind::bad, "", 0, 0, Why::empty_field, "the name field is empty"},
    LineCase{"empty_quoted_name", "\"\",5000,30000", LineKind::bad, "", 0, 0, Why::empty_field,
             "the name field is empty"},
    LineCase{"open_quote", "\"P1,5000,30000", LineKind::bad, "", 0, 0, Why::open_quote, "a quote is not closed"},
    LineCase{"text_after_quote", "\"P1\"x,5000,30000", LineKind::bad, "", 0, 0, Why::text_after_quote,
             "text after a closing quote"},
    LineCase{"quoted_number_with_quote", "P1,\"5\"\"0\",1", LineKind::bad, "", 0, 0, Why::not_a_number,
             "\"5\"\"0\" is not a number"},
    LineCase{"nan", "nan inf", LineKind::bad, "", 0, 0, Why::not_a_number, "\"nan\" is not a number"},
    LineCase{"nul_in_a_field", std::string("50\0" "00 1", 7), LineKind::bad, "", 0, 0, Why::nul, "a NUL byte"},
    LineCase{"semicolons", "P 1 ; 5000;30000", LineKind::point, "P 1", 5000, 30000, Why::none, "", semicolons},
    LineCase{"semicolons_quoted", "\"P;1\" ;5000;30000", LineKind::point, "P;1", 5000, 30000, Why::none, "",
             semicolons},
    LineCase{"semicolons_keep_commas_in_names", "a,b;1;2", LineKind::point, "a,b", 1, 2, Why::none, "",
             semicolons},
    LineCase{"semicolons_empty_field", "P1;;2", LineKind::bad, "", 0, 0, Why::empty_field,
             "the y field is empty", semicolons},
    LineCase{"semicolons_need_them", "P1 5000 30000", LineKind::bad, "", 0, 0, Why::few_fields,
             "1 field where the layout needs 2", semicolons},
    LineCase{"decimal_comma", "P1;5000,25;-30000,5", LineKind::point, "P1", 5000.25, -30000.5, Why::none, "",
             european},
    LineCase{"decimal_comma_refuses_a_point", "P1;5000.25;1", LineKind::bad, "", 0, 0, Why::not_a_number,
             "\"5000.25\" is not a number", european},
    LineCase{"tabs", "P 1\t5000\t 30000", LineKind::point, "P 1", 5000, 30000, Why::none, "", tabs},
    LineCase{"tabs_quoted_first", "\"P 1\"\t5000\t30000", LineKind::point, "P 1", 5000, 30000, Why::none, "", tabs},
    LineCase{"tabs_quoted_middle", "P1\t\"5000\" \t30000", LineKind::point, "P1", 5000, 30000, Why::none, "", tabs},
    LineCase{"tabs_keep_empty_fields", "P1\t\t5000\t30000", LineKind::bad, "", 0, 0, Why::empty_field,
             "the y field is empty", tabs},
    LineCase{"tabs_empty_name", "\t5000\t30000", LineKind::bad, "", 0, 0, Why::empty_field,
             "the name field is empty", tabs}),
    [](const testing::TestParamInfo<LineCase>& info) { return info.param.name; });

TEST(SubjectLines, HeadersHaveNoNumber)
{
    const Reading any;
    EXPECT_TRUE(is_header("name,y,x", any));
    EXPECT_TRUE(is_header("\"Point\" Northing Easting", any));
    EXPECT_TRUE(is_header("a,,b", any));
    EXPECT_FALSE(is_header("P1 5000 30000", any));
    EXPECT_FALSE(is_header("y,x,1", any));
    EXPECT_FALSE(is_header("\"open", any));
    EXPECT_TRUE(is_header("Punkt;Rechtswert;Hochwert", european));
    EXPECT_FALSE(is_header("P1;5000,5;1", european));
}

// CR LF, LF and CR alone each end a line; a CR LF is one line end.
TEST(SubjectLines, EveryLineEnd)
{
    const std::string text = "a\r\nb\nc\rd\r\re";
    std::vector<std::string> lines;
    for (std::size_t pos = 0; pos < text.size();) {
        const NextLine n = next_line(text, pos);
        lines.emplace_back(n.line);
        pos = n.next;
    }
    EXPECT_EQ(lines, (std::vector<std::string>{"a", "b", "c", "d", "", "e"}));
    EXPECT_EQ(count_line_ends(text), 5);
    EXPECT_EQ(count_line_ends("x\r"), 1);
    EXPECT_EQ(count_line_ends("\r\n\r\n"), 2);
}

TEST(SubjectLines, LongFieldsAreCutInMessages)
{
    std::string scratch;
    const std::string line = std::string(100, 'w') + " 1";
    const SubjectLine s = read_subject_line(line, Reading{}, scratch);
    EXPECT_EQ(describe_bad_line(s), "\"" + std::string(40, 'w') + "...\" is not a number");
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
        // The same list in capitals and with white space around its words.
        std::string loud;
        for (const char* p = c.list; *p != '\0'; ++p)
            loud += *p == ',' ? std::string(" , ") : std::string(1, static_cast<char>(std::toupper(*p)));
        Layout again;
        EXPECT_EQ(parse_columns(loud, again), "") << loud;
        EXPECT_EQ(again.y, layout.y);
        EXPECT_EQ(again.x, layout.x);
    }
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

// A header, comments, CR LF, CR alone, a Ctrl-Z between two files, a quoted
// name, bad lines and a line past the limit: the same bytes for blocks of 1
// to 7 bytes, chunks of one line, and several threads.
TEST(StationsRun, TheSameBytesHoweverTheInputIsCut)
{
    const std::string subjects = "name y x\r\n# c\r\n\r\nP1,5000,30000\r\n\"P,2\" 0 0\r\nbad\r\n"
                                 + std::string(longest_line + 3, '7') + "\r\n"
                                 "P3 181889.805323 9899.022714\r\n0 -5\rP4 1 2\r\x1A\r\nP5 3 4\r\r"
                                 "\x1A" "5000 30000";
    StationsOptions whole;
    const std::string expected = run_stations(subjects, whole);
    EXPECT_NE(expected.find("\n6,,,,,,,,bad-line\n7,,,,,,,,bad-line\n"), std::string::npos) << expected;
    EXPECT_NE(expected.find("P1,"), std::string::npos);
    // Lines 10 and 11 (CR alone), 12 a Ctrl-Z alone, 13, 14 empty, 15 after a Ctrl-Z.
    EXPECT_NE(expected.find("\n,0,-5,"), std::string::npos) << expected;
    EXPECT_NE(expected.find("\nP4,1,2,"), std::string::npos) << expected;
    EXPECT_NE(expected.find("\nP5,3,4,"), std::string::npos) << expected;
    EXPECT_NE(expected.find("\n,5000,30000,"), std::string::npos) << expected;
    EXPECT_EQ(expected.find("bad-line\n1"), std::string::npos) << expected;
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

// Lines before the one that decides the file's reading wait for it, in
// whatever pieces they come: every cut gives the bytes of the whole.
TEST(StationsRun, TheFileDecidesOnceHoweverTheInputIsCut)
{
    const std::string subjects = "\r\n# c\r\nlost,1\r\nbad\r\npole 3,5000,30000\r\nP2 0 0\r\n\"P,4\",1000,12000";
    const std::string expected = run_stations(subjects, StationsOptions{});
    EXPECT_EQ(expected, "0\nname,y,x,station,offset,foot_y,foot_x,feet,status\n"
                        "3,,,,,,,,bad-line\n4,,,,,,,,bad-line\n"
                        "pole 3,5000,30000,30.531,3.715,1315.949,30479.628,1,answer\n"
                        "6,,,,,,,,bad-line\n"
                        "\"P,4\",1000,12000,12.019,0.920,80.377,12018.453,1,answer\n");
    for (std::size_t block : {1, 3})
        for (std::size_t chunk : {1, 7})
            for (int jobs : {1, 4}) {
                StationsOptions o;
                o.read_block = block;
                o.chunk = chunk;
                o.jobs = jobs;
                EXPECT_EQ(run_stations(subjects, o), expected) << block << ' ' << chunk << ' ' << jobs;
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

// The points where feet are hardest to tell apart (near the curve, beyond
// the centres of curvature, at them and a hair from them, behind the start,
// in both turning directions): the verdict is the two-argument run's, the
// feet are finite, ascending and true feet of the exact curve, and an
// answer's foot is among them, beside the solver's.
TEST(Place, HardPointsKeepTheVerdictAndTrueFeet)
{
    foot::generated::Uniform uniform(29);
    for (const double a : {100.0, -60.0, 2500.0, 0.5}) {
        const double size = std::fabs(a) * 1000;
        const Clothoid c = make_clothoid(Question{.a = std::fabs(a), .curve = a < 0 ? -1.0 : 1.0, .angle = 0.3,
                                                  .bpx = 4000, .bpy = -9000, .sx = 0, .sy = 0});
        for (int i = 0; i < 3000; ++i) {
            double sx, sy;
            if (i % 3 == 0) {
                // On a normal, 0 to 3 radii in: the evolute and the centres.
                const Cloth at = clothoid(std::fabs(a), uniform(0.02, 1.75) * std::fabs(a), Cloth{});
                // Every fifteenth at a centre of curvature or a hair from it,
                // where g' vanishes at the foot and no polish shows a bracket.
                const double hair[] = {0, 1e-9, -1e-9, 1e-6, -1e-6};
                const double d = i % 15 == 0 ? at.r * (1 + hair[i / 15 % 5]) : uniform(-0.5, 3) * at.r;
                const Henkan w = lw_henkan(0.3, 4000, -9000, (at.x - d * std::sin(at.t)) * 1000,
                                           (at.y + d * std::cos(at.t)) * (a < 0 ? -1 : 1) * 1000);
                sx = w.x;
                sy = w.y;
            } else {
                sx = 4000 + uniform(-1, 3) * size;
                sy = -9000 + uniform(-2, 2) * size;
            }
            const Placed placed = place(c, sx, sy);
            Question q = c.base;
            q.sx = sx;
            q.sy = sy;
            const Foot solved = solve(q);
            ASSERT_EQ(placed.reason, solved.reason) << a << ' ' << i;
            ASSERT_LE(placed.count, max_placed) << a << ' ' << i;
            for (int f = 0; f < placed.count; ++f) {
                const PlacedFoot& foot = placed.feet[f];
                ASSERT_TRUE(std::isfinite(foot.l) && std::isfinite(foot.x) && std::isfinite(foot.y)
                            && std::isfinite(foot.offset))
                    << a << ' ' << i;
                if (f > 0) {
                    EXPECT_LT(placed.feet[f - 1].l, foot.l) << a << ' ' << i;
                }
                // A true foot: the point lies on the normal there, to the
                // rounding of the coordinates and of the solver's stopping
                // rule for its own foot, kept where the exact curve has none.
                const ElementPlace e = element_place(c.element, foot.l);
                const Henkan own = wl_henkan(c.main_tangent.turn, c.base.bpx, c.base.bpy, sx, sy);
                const double x = own.x / c.base.scale, y = own.y * c.base.curve / c.base.scale;
                const double g = (x - e.dx) * e.cos_t + (y - e.dy) * e.sin_t;
                const double tolerance = f == placed.reached ? 1e-5 * std::fabs(a) : 1e-9 * (std::fabs(x) + std::fabs(y) + std::fabs(a));
                EXPECT_LE(std::fabs(g), tolerance) << a << ' ' << i << ' ' << f;
            }
            if (solved.reason == Reason::answer || solved.reason == Reason::start_normal) {
                ASSERT_GE(placed.reached, 0) << a << ' ' << i;
                EXPECT_NEAR(placed.feet[placed.reached].l, std::fabs(solved.l), 1e-6 * std::fabs(a)) << a << ' ' << i;
            } else {
                EXPECT_EQ(placed.reached, -1) << a << ' ' << i;
            }
        }
    }
}

}  // namespace

namespace {

// Every foot a row carries is the true foot: against a quadruple-precision
// reference (Newton from the row's own foot), its station lies within
// 1e-12 A / |1 - k n| of the truth (k the curvature at the foot, n the
// distance across: the problem's own condition), near the curve and all over
// the domain; and the two-argument run's own station, which its iteration
// leaves at a tangential distance up to 1e-9 (and its series at a term of
// 1e-8), lies within that stopping rule of the row's.
TEST(Place, FeetAreTheTrueFeet)
{
    struct Region {
        const char* name;
        double across_least, across_most;  // in radii, + towards the centre
    };
    const Region regions[] = {{"within half a radius", -0.5, 0.5}, {"all over", -3, 3}};
    foot::generated::Uniform uniform(53);
    for (const Region& region : regions) {
        double worst = 0, worst_own = 0;
        // The residual g of the true clothoid at each foot, in units of its
        // own rounding, eps (|P| + A): answers' and refused rows' apart.
        double residual_answers = 0, residual_refused = 0;
        int feet = 0;
        for (int i = 0; i < 3000; ++i) {
            const double a = uniform(30, 3000), curve = i % 2 ? 1 : -1;
            const Clothoid c = make_clothoid(Question{.a = a, .curve = curve, .angle = -0.3, .bpx = 2.5e6,
                                                      .bpy = 1.2e6, .sx = 0, .sy = 0});
            const Cloth at = clothoid(a, uniform(0.02, 1.75) * a, Cloth{});
            const double k = uniform(region.across_least, region.across_most);
            const double lx = at.x - k * at.r * std::sin(at.t), ly = (at.y + k * at.r * std::cos(at.t)) * curve;
            const Henkan world = lw_henkan(-0.3, 2.5e6, 1.2e6, lx * 1000, ly * 1000);
            const Placed placed = place(c, world.x, world.y);
            // The reference: the clothoid as an element, the point in its frame.
            Element e;
            e.kind = ElementKind::clothoid;
            e.length = c.lr;
            e.k1 = c.lr / (a * a);
            const Henkan local = wl_henkan(-0.3, 2.5e6, 1.2e6, world.x, world.y);
            const align_oracle::Q px = static_cast<align_oracle::Q>(local.x) / 1000,
                                  py = static_cast<align_oracle::Q>(local.y) * curve / 1000;
            for (int f = 0; f < placed.count; ++f) {
                const double l = placed.feet[f].l;
                const align_oracle::OracleFoot truth = align_oracle::refine(e, py, px, static_cast<align_oracle::Q>(l));
                const double condition = std::fabs(align_oracle::to_double(truth.conditioning));
                const double error = std::fabs(l - align_oracle::to_double(truth.s)) * condition / a;
                EXPECT_LT(error, 1e-14) << region.name << ' ' << i << " at " << l;
                worst = std::max(worst, error);
                align_oracle::Q g, n;
                align_oracle::measure(align_oracle::at(e, l), py, px, g, n);
                const double units = std::fabs(align_oracle::to_double(g))
                    / (DBL_EPSILON * (std::fabs(align_oracle::to_double(px)) + std::fabs(align_oracle::to_double(py)) + a));
                EXPECT_LE(units, 4) << region.name << ' ' << i << " at " << l << " reason "
                                    << static_cast<int>(placed.reason);
                double& residual = placed.reason == Reason::answer ? residual_answers : residual_refused;
                residual = std::max(residual, units);
                ++feet;
                if (f == placed.reached && placed.reason == Reason::answer) {
                    Question q = c.base;
                    q.sx = world.x;
                    q.sy = world.y;
                    const Foot own = solve(q, c.main_tangent);
                    // The iteration's tolerance and the series' jumps, over the condition.
                    const double rule = (1e-9 + 1e-8 * own.l) / condition;
                    EXPECT_LT(std::fabs(own.l - l), rule + 1e-12 * a) << region.name << ' ' << i;
                    worst_own = std::max(worst_own, std::fabs(own.l - l) * condition / a);
                }
            }
        }
        std::printf("%s: %d feet, worst |dl| (1 - k n) / A %.3g; the two-argument run's %.3g\n", region.name, feet,
                    worst, worst_own);
        std::printf("%s: worst residual g, in units of eps (|P| + A): %.3g on answers, %.3g on refused rows\n",
                    region.name, residual_answers, residual_refused);
    }
}

}  // namespace
