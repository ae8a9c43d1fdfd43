// The picture: where its foot markers and labels stand, what a refused point
// carries, names as XML-escaped UTF-8, and markers past a hundred points.
#include "files/sjis.h"
#include "picture/svg.h"

#include "solver/question.h"
#include "files/number.h"
#include "files/pointfile.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <string>

namespace {

using namespace foot;

Picture worked_picture()
{
    const PointFile p = read_points("hp1 1000.0 2000.0\r\nhp2 1000.0 12000.0\r\n");
    Picture picture{make_clothoid(pose(p, 100).q), p.hpx, p.hpy, {}, 0};
    return picture;
}

void add(Picture& picture, const std::string& name, double sx, double sy)
{
    picture.shots.push_back(Shot{name, sx, sy, place(picture.clothoid, sx, sy)});
    ++picture.points;
}

// The value of attribute name in the first element after from that has it.
double attribute(const std::string& svg, std::size_t from, const std::string& name)
{
    const std::size_t at = svg.find(" " + name + "=\"", from);
    EXPECT_NE(at, std::string::npos) << name;
    double v = NAN;
    std::from_chars(svg.data() + at + name.size() + 3, svg.data() + svg.size(), v);
    return v;
}

TEST(Picture, TheFootAndItsStationStandWhereTheRunPutsThem)
{
    Picture picture = worked_picture();
    add(picture, "hp3", 30000, 5000);
    const std::string svg = svg_text(picture);
    const PlacedFoot& foot = picture.shots[0].placed.feet[0];
    const std::size_t marker = svg.find("<circle class=\"foot reached\"", svg.find("<g class=\"shot\">"));
    ASSERT_NE(marker, std::string::npos);
    // Relative to the start point, y negated; to a tenth of a pixel.
    // A tenth of a pixel decides the coordinates: about 18 file units here.
    EXPECT_NEAR(attribute(svg, marker, "cx"), foot.x - 2000, 20);
    EXPECT_NEAR(attribute(svg, marker, "cy"), -(foot.y - 1000), 20);
    EXPECT_NE(svg.find(">28.148</text>", marker), std::string::npos);
    EXPECT_NE(svg.find("bending left"), std::string::npos);
    EXPECT_EQ(svg.find("<script"), std::string::npos);
    EXPECT_EQ(svg.find("href"), std::string::npos);
}

TEST(Picture, ARefusedPointCarriesItsReason)
{
    Picture picture = worked_picture();
    add(picture, "far", 190000, 1000);    // past the right angle at once, a foot all the same
    add(picture, "back", 1000, 500);      // behind the start point
    const std::string svg = svg_text(picture);
    const std::size_t far = svg.find("<g class=\"shot refused\">");
    ASSERT_NE(far, std::string::npos);
    EXPECT_NE(svg.find(">past-right-angle</text>", far), std::string::npos);
    EXPECT_NE(svg.find("<circle class=\"foot other\"", far), std::string::npos);
    EXPECT_NE(svg.find(">behind</text>", far), std::string::npos);
}

TEST(Picture, NamesAreEscapedUtf8)
{
    Picture picture = worked_picture();
    add(picture, "a<b&\"c\"", 30000, 5000);
    add(picture, "\xE7\x82\xB9", 31000, 5000);          // 点 in UTF-8 stays
    add(picture, "\x93\x5F\x82\x50", 32000, 5000);      // 点１ in Shift_JIS
    const std::string svg = svg_text(picture);
    EXPECT_NE(svg.find(">a&lt;b&amp;&quot;c&quot;</text>"), std::string::npos);
    EXPECT_NE(svg.find(">\xE7\x82\xB9</text>"), std::string::npos);
    EXPECT_NE(svg.find(">\xE7\x82\xB9\xEF\xBC\x91</text>"), std::string::npos);
}

TEST(Sjis, NamesThatAreNotUtf8)
{
    EXPECT_EQ(name_as_utf8("P1"), "P1");
    EXPECT_EQ(name_as_utf8("\x83\x4E"), "\xE3\x82\xAF");              // ク
    EXPECT_EQ(name_as_utf8("\xB1"), "\xEF\xBD\xB1");                  // half-width ｱ
    EXPECT_EQ(name_as_utf8("\x81"), "\xEF\xBF\xBD");                  // a lead byte alone
    EXPECT_EQ(name_as_utf8("\xC0\x80"), "\xEF\xBE\x80\xEF\xBF\xBD");  // overlong UTF-8 is not UTF-8
    EXPECT_EQ(name_as_utf8("\xF0\x9F\x98\x80"), "\xF0\x9F\x98\x80");  // four-byte UTF-8 stays
}

TEST(Picture, PastAHundredPointsLabelsGiveWayToMarkers)
{
    Picture picture = worked_picture();
    for (int i = 0; i < 10000; ++i) {
        std::string name = "P";
        name += std::to_string(i);
        add(picture, name, 2000 + 17.3 * i, 1000 + 3000 * std::sin(i * 0.37) + 0.9 * i);
    }
    const std::string svg = svg_text(picture);
    EXPECT_LT(svg.size(), 5u << 20);
    EXPECT_EQ(svg.find("class=\"name\""), std::string::npos);
    EXPECT_EQ(svg.find("class=\"station\""), std::string::npos);
    EXPECT_NE(svg.find("<circle class=\"foot reached\""), std::string::npos);
}

}  // namespace

namespace {

// Parameters whose square leaves the double range, points at its ends: the
// picture stays well formed, without a number that isn't finite.
TEST(Picture, ExtremesStayWellFormed)
{
    for (double a : {1e-300, 1e-150, 1e150, 1e300}) {
        const foot::PointFile p = foot::read_points("hp1 0 0\r\nhp2 0 1000\r\n");
        foot::Picture picture{foot::make_clothoid(foot::pose(p, a).q), p.hpx, p.hpy, {}, 0};
        for (double v : {1e308, -1e308, 1e-300, 0.0, 5e15})
            picture.shots.push_back(foot::Shot{"P", v, -v, foot::place(picture.clothoid, v, -v)});
        const std::string svg = foot::svg_text(picture);
        EXPECT_EQ(svg.find("nan"), std::string::npos) << a;
        EXPECT_EQ(svg.find("inf"), std::string::npos) << a;
        EXPECT_EQ(svg.substr(svg.size() - 7), "</svg>\n") << a;
    }
}

}  // namespace

namespace {

// Surveyors' files: x north, y east. The picture is drawn north up: the foot
// stands at (y, -x) from the start, and the curve bends the other way.
TEST(Picture, SurveyFrameIsDrawnNorthUp)
{
    Picture picture = worked_picture();
    picture.frame = FrameKind::survey;
    add(picture, "hp3", 30000, 5000);
    const std::string svg = svg_text(picture);
    const PlacedFoot& foot = picture.shots[0].placed.feet[0];
    const std::size_t marker = svg.find("<circle class=\"foot reached\"", svg.find("<g class=\"shot\">"));
    ASSERT_NE(marker, std::string::npos);
    EXPECT_NEAR(attribute(svg, marker, "cx"), foot.y - 1000, 20);
    EXPECT_NEAR(attribute(svg, marker, "cy"), -(foot.x - 2000), 20);
    EXPECT_NE(svg.find(">28.148</text>", marker), std::string::npos);
    EXPECT_NE(svg.find("bending right of the direction of travel on the ground, north up"), std::string::npos);
    EXPECT_NE(svg.find(">+x north</text>"), std::string::npos);
}

// Names no XML can carry as they are: control characters, U+FFFE, U+FFFF,
// bytes that are neither UTF-8 nor Shift_JIS. Each is drawn as U+FFFD, and
// the text stays valid UTF-8 without a control character.
TEST(Picture, EveryNameIsCharactersXmlCanCarry)
{
    Picture picture = worked_picture();
    const std::string names[] = {"a\x01" "b", "\xEF\xBF\xBF", "\xEF\xBF\xBE" "c", "\x80\xFF", "x\x7F",
                                 "tab\tkept"};
    for (const std::string& name : names)
        add(picture, name, 30000, 5000);
    const std::string svg = svg_text(picture);
    for (std::size_t i = 0; i < svg.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(svg[i]);
        ASSERT_FALSE(c < 0x20 && c != '\n' && c != '\t') << i;
        ASSERT_FALSE(c == 0xEF && i + 2 < svg.size() && svg[i + 1] == '\xBF'
                     && (svg[i + 2] == '\xBE' || svg[i + 2] == '\xBF')) << i;
    }
    EXPECT_NE(svg.find(">a\xEF\xBF\xBD" "b</text>"), std::string::npos);
    EXPECT_NE(svg.find(">\xEF\xBF\xBD" "c</text>"), std::string::npos);
    EXPECT_NE(svg.find(">tab\tkept</text>"), std::string::npos);
    EXPECT_EQ(name_as_utf8(svg), svg);  // valid UTF-8 throughout
}

}  // namespace
