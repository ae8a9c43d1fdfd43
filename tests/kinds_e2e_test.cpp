// Every kind of transition end to end: a road of one of each, built by the
// test with the library's own evaluation, read back by its spiTypes; set
// out every 20 m across it and placed again; the malformed refused.
#include "alignment/model.h"

#include "csv_rows.h"
#include "landxml_files.h"
#include "tool.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using foot::ElementKind;
using landxml_files::Piece;

namespace {

constexpr ElementKind transitions[] = {ElementKind::clothoid, ElementKind::bloss,   ElementKind::cosine,
                                       ElementKind::sine,     ElementKind::helmert, ElementKind::viennese};
const char* const words[] = {"clothoid", "bloss", "cosine", "sine", "helmert", "viennese"};

// A line, then for each kind an entry transition to R 300, an arc and the
// exit back to straight, and a line; the bends alternate their sense. On a
// national grid.
std::string every_kind()
{
    std::vector<Piece> pieces{{ElementKind::line, 100}};
    double sense = 1;
    for (const ElementKind k : transitions) {
        pieces.push_back({k, 80, 0, sense / 300});
        pieces.push_back({ElementKind::arc, 50, sense / 300});
        pieces.push_back({k, 80, sense / 300, 0});
        pieces.push_back({ElementKind::line, 40});
        sense = -sense;
    }
    const std::vector<foot::Element> elements = landxml_files::chain({6700000, 2500000}, 0.4, pieces, 1000);
    return landxml_files::landxml(landxml_files::alignment_xml("Kinds", 1000, elements));
}

// Each transition read by its spiType as its own law: its word, and its own
// end where the file's End is (a law read as another would miss it).
TEST(EveryKind, ReadAsItsLaw)
{
    Scratch dir;
    dir.write("road.xml", every_kind());
    const Outcome o = run_tool(dir, {"--elements", "road.xml"});
    ASSERT_EQ(o.status, 0) << o.err;
    const std::vector<std::vector<std::string>> rows = csv_rows::rows_of(o.out);
    ASSERT_EQ(rows.size(), 25u);
    for (std::size_t k = 0; k < 6; ++k)
        for (const std::size_t at : {1 + 4 * k, 3 + 4 * k}) {
            EXPECT_EQ(rows[at][2], words[k]) << "element " << at + 1;
            EXPECT_EQ(rows[at][11], "0.000") << "element " << at + 1;
        }
}

// Stakes every 20 m at 3 m either side, written exactly, placed again: each
// has its own station and offset among its feet, and the joints are named
// by their roles whatever the transition.
TEST(EveryKind, SetOutAndPlacedAgain)
{
    Scratch dir;
    dir.write("road.xml", every_kind());
    const Outcome stakes =
        run_tool(dir, {"--points", "--exact", "--alignment", "road.xml", "--every", "20", "--offsets", "-3,3"});
    ASSERT_EQ(stakes.status, 0) << stakes.err;
    std::string subjects;
    std::vector<std::vector<std::string>> set_out = csv_rows::rows_of(stakes.out);
    int joints = 0;
    for (const std::vector<std::string>& r : set_out) {
        ASSERT_EQ(r[7], "point") << r[0];
        subjects += r[0] + "," + r[3] + "," + r[4] + "\n";
        for (const char* role : {"TS ", "SC ", "CS ", "ST "})
            joints += r[0].rfind(role, 0) == 0;
    }
    EXPECT_EQ(joints, 6 * 4 * 2);
    dir.write("s.txt", subjects);
    const Outcome placed =
        run_tool(dir, {"--stations", "--all", "--exact", "--max-offset", "10", "--alignment", "road.xml", "s.txt"});
    ASSERT_EQ(placed.status, 0) << placed.err;
    const std::vector<std::vector<std::string>> feet = csv_rows::rows_of(placed.out);
    for (const std::vector<std::string>& stake : set_out) {
        const double station = csv_rows::number(stake[1]), offset = csv_rows::number(stake[2]);
        bool found = false;
        for (const std::vector<std::string>& f : feet)
            found = found
                || (f[0] == stake[0] && std::fabs(csv_rows::number(f[3]) - station) <= 1e-8
                    && std::fabs(csv_rows::number(f[4]) - offset) <= 1e-8);
        EXPECT_TRUE(found) << stake[0];
    }
}

// A spiral of each malformed sort, alone in its file.
struct Malformed {
    const char* name;
    const char* spiral;  // the attributes
    const char* err;     // after "clothoid-foot: road.xml: alignment S: element 1 "
    const char* row;     // --elements' row when read
};

class MalformedSpiral : public testing::TestWithParam<Malformed> {};

TEST_P(MalformedSpiral, RefusedOrKept)
{
    const Malformed& c = GetParam();
    Scratch dir;
    dir.write("road.xml", std::string("<?xml version=\"1.0\"?>\n<LandXML><Alignments><Alignment name=\"S\"><CoordGeom>\n"
                                      "<Spiral ")
                              + c.spiral + " rot=\"cw\"><Start>0 0</Start><PI>1 0</PI></Spiral>\n"
                              + "</CoordGeom></Alignment></Alignments></LandXML>\n");
    const Outcome o = run_tool(dir, {"--elements", "road.xml"});
    if (*c.err != 0) {
        EXPECT_EQ(o.status, 1);
        EXPECT_EQ(o.out, "");
        EXPECT_EQ(o.err, std::string("clothoid-foot: road.xml: alignment S: element 1 ") + c.err + "\n");
    } else {
        EXPECT_EQ(o.status, 0) << o.err;
        EXPECT_EQ(csv_rows::rows_of(o.out).at(0), csv_rows::split(c.row));
    }
}

INSTANTIATE_TEST_SUITE_P(
    EveryKind, MalformedSpiral,
    testing::Values(
        Malformed{"an_unknown_spiType", "spiType=\"cubic\" length=\"50\" radiusStart=\"INF\" radiusEnd=\"100\"",
                  "(line 3) is a Spiral of spiType cubic, which this tool can't place", ""},
        Malformed{"past_a_full_turn", "spiType=\"bloss\" length=\"1300\" radiusStart=\"INF\" radiusEnd=\"100\"",
                  "(Spiral, line 3): its tangent turns by 6.5 rad, more than a full circle", ""},
        Malformed{"a_zero_length", "spiType=\"sinusoid\" length=\"0\" radiusStart=\"INF\" radiusEnd=\"100\"", "",
                  "S,1,sine,0.000,0.000,,-100.000,0.000,0.000,0.000,0.000,,,"}),
    [](const testing::TestParamInfo<Malformed>& info) { return info.param.name; });

}  // namespace
