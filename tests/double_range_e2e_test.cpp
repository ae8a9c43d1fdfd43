// The ends of the double range, end to end: the rows --every would make,
// past any count, and --max-offset up to the largest double. The real
// executable in a fresh directory per case.
#include "tool.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

const std::string road = EXAMPLES "/road.xml";

// One line as long as the reader takes, 1e15: a step of 1e-5 makes more rows
// than a long long holds.
const std::string long_line =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<LandXML xmlns=\"http://www.landxml.org/schema/LandXML-1.2\" version=\"1.2\">\n"
    "  <Alignments name=\"E\">\n"
    "    <Alignment name=\"Long\" staStart=\"0\" length=\"1e15\">\n"
    "      <CoordGeom>\n"
    "        <Line length=\"1e15\"><Start>0 0</Start><End>0 1e15</End></Line>\n"
    "      </CoordGeom>\n"
    "    </Alignment>\n"
    "  </Alignments>\n"
    "</LandXML>\n";

struct EveryCase {
    const char* name;
    std::vector<std::string> args;
    std::string err;
};

void PrintTo(const EveryCase& c, std::ostream* os) { *os << c.name; }

class TooMany : public testing::TestWithParam<EveryCase> {};

// Refused before any row is made, the estimate never converted past its range.
TEST_P(TooMany, IsRefused)
{
    const EveryCase& c = GetParam();
    Scratch dir;
    dir.write("road.xml", Scratch::read_file(road));
    dir.write("long.xml", long_line);
    const Outcome o = run_tool(dir, c.args);
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.out, "");
    EXPECT_EQ(o.err, c.err);
}

INSTANTIATE_TEST_SUITE_P(Every, TooMany, testing::Values(
    EveryCase{"step_past_a_count", {"--points", "--alignment", "road.xml", "--name", "Main road", "--every", "1e-20"},
              "clothoid-foot: --every 1e-20 would make more than 10 million rows\n"},
    EveryCase{"curve_past_a_count", {"--points", "--alignment", "long.xml", "--every", "1e-5"},
              "clothoid-foot: --every 1e-05 would make more than 10 million rows\n"},
    // Both ends of the range past the double range in steps: no estimate at all.
    EveryCase{"range_past_the_doubles", {"--points", "--alignment", "long.xml", "--every", "1e-300", "--from", "1e14",
                                         "--to", "1e15"},
              "clothoid-foot: --every 1e-300 would make more than 10 million rows\n"},
    EveryCase{"a_count_that_fits", {"--points", "--alignment", "long.xml", "--every", "1e7", "--offsets", "1,2"},
              "clothoid-foot: --every 1e+07 would make about 400000004 rows; at most 10000000\n"}),
    [](const testing::TestParamInfo<EveryCase>& info) { return info.param.name; });

// --max-offset takes every positive finite number, the largest double too,
// however it is written; a reach that great gives the rows and the picture
// of any reach past every point.
TEST(MaxOffset, TheLargestDouble)
{
    Scratch dir;
    dir.write("road.xml", Scratch::read_file(road));
    dir.write("s.txt", Scratch::read_file(EXAMPLES "/road-points.txt") + "Far,1e12,1e12\n");
    const auto run = [&](const std::string& reach) {
        return run_tool(dir, {"--stations", "--all", "--alignment", "road.xml", "--max-offset", reach, "--svg",
                              "p.svg", "s.txt"});
    };
    const Outcome wide = run("1e300");
    ASSERT_EQ(wide.status, 0) << wide.err;
    const std::string picture = dir.read("p.svg");
    for (const char* reach : {"1.7976931348623157e308", "1.7976931348623158e308", "+1.7976931348623157D308"}) {
        const Outcome o = run(reach);
        EXPECT_EQ(o.status, 0) << reach;
        EXPECT_EQ(o.out, wide.out) << reach;
        EXPECT_EQ(o.err, wide.err) << reach;
        EXPECT_EQ(dir.read("p.svg"), picture) << reach;
    }
    // Past the largest double: overflow, which the grammar reads as it.
    for (const char* reach : {"1.7976931348623159e308", "1e400"}) {
        const Outcome o = run(reach);
        EXPECT_EQ(o.status, 1) << reach;
        EXPECT_EQ(o.err, std::string("clothoid-foot: --max-offset needs a positive number, not ") + reach + "\n");
    }
}

}  // namespace
