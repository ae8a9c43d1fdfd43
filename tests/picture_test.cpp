// The picture: where its foot markers and labels stand, what a refused point
// carries, names as XML-escaped UTF-8, labels that never overlap, the frame,
// and the picture of alignments.
#include "files/sjis.h"
#include "picture/layout.h"
#include "picture/svg.h"

#include "alignment/model.h"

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

// The first marker of a class of dots: (u, v) in the picture.
struct Dot {
    double u = NAN, v = NAN;
};

Dot first_dot(const std::string& svg, const std::string& cls)
{
    Dot d;
    const std::size_t at = svg.find("<path class=\"dots " + cls + "\"");
    EXPECT_NE(at, std::string::npos) << cls;
    if (at == std::string::npos)
        return d;
    const std::size_t m = svg.find(" d=\"M", at);
    const char* p = svg.data() + m + 5;
    p = std::from_chars(p, svg.data() + svg.size(), d.u).ptr;
    std::from_chars(p + 1, svg.data() + svg.size(), d.v);
    return d;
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
    const Dot marker = first_dot(svg, "foot reached");
    // Relative to the start point, y negated; to a tenth of a pixel.
    EXPECT_NEAR(marker.u, foot.x - 2000, 10);
    EXPECT_NEAR(marker.v, -(foot.y - 1000), 10);
    EXPECT_NE(svg.find(">28.148</text>"), std::string::npos);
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
    EXPECT_NE(svg.find("<path class=\"dots point refused\""), std::string::npos);
    EXPECT_NE(svg.find(">past-right-angle</text>"), std::string::npos);
    EXPECT_NE(svg.find("<path class=\"dots foot other\""), std::string::npos);
    EXPECT_NE(svg.find(">behind</text>"), std::string::npos);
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

// Many points: names for as many as fit, every point a marker, drawn under
// the curve; the picture says how many labels it left out.
TEST(Picture, TenThousandPointsKeepTheCurveInSight)
{
    Picture picture = worked_picture();
    for (int i = 0; i < 10000; ++i) {
        std::string name = "P";
        name += std::to_string(i);
        add(picture, name, 2000 + 17.3 * i, 1000 + 3000 * std::sin(i * 0.37) + 0.9 * i);
    }
    const std::string svg = svg_text(picture);
    EXPECT_LT(svg.size(), 2u << 20);
    const std::size_t points = svg.find("<path class=\"dots point\"");
    const std::size_t curve = svg.find("<path class=\"curve\"");
    ASSERT_NE(points, std::string::npos);
    ASSERT_NE(curve, std::string::npos);
    EXPECT_LT(points, curve);
    EXPECT_NE(svg.find("class=\"name\""), std::string::npos);
    EXPECT_NE(svg.find("labels left out, no room"), std::string::npos);
    // Every point is a marker of its own.
    const std::size_t end = svg.find("\"/>", points);
    std::size_t dots = 0;
    for (std::size_t at = svg.find('M', points); at < end; at = svg.find('M', at + 1))
        ++dots;
    EXPECT_EQ(dots, 10000u);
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
    const Dot marker = first_dot(svg, "foot reached");
    EXPECT_NEAR(marker.u, foot.y - 1000, 10);
    EXPECT_NEAR(marker.v, -(foot.x - 2000), 10);
    EXPECT_NE(svg.find(">28.148</text>"), std::string::npos);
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
    double x = 30000;
    for (const std::string& name : names)
        add(picture, name, x += 8000, 5000);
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

namespace {

using namespace foot;

TEST(Layout, TextWidthsAreDejaVuSans)
{
    EXPECT_DOUBLE_EQ(text_ems(""), 0);
    EXPECT_DOUBLE_EQ(text_ems("A"), 1401.0 / 2048);
    EXPECT_DOUBLE_EQ(text_ems("10.000"), (5 * 1303.0 + 651) / 2048);
    EXPECT_DOUBLE_EQ(text_ems("\xE7\x82\xB9\xEF\xBC\x91"), 2);  // 点１: no glyph, a full em each
    EXPECT_GT(text_ems("\xEF\xBF\xBD"), 0.5);                   // U+FFFD has one
}

// Around one marker: right, left, above and below at least, and no two
// labels meet, nor the marker.
TEST(Layout, LabelsAroundOneMarkerNeverMeet)
{
    Placer placer(Rect{0, 0, 400, 300});
    placer.take_marker(200, 150, 3);
    std::vector<Rect> placed;
    for (int i = 0; i < 40; ++i)
        if (const auto r = placer.place(200, 150, 3, 30, 14))
            placed.push_back(*r);
    EXPECT_GE(placed.size(), 4u);
    EXPECT_LE(placed.size(), static_cast<std::size_t>(Placer::place_count));
    const Rect marker{197, 147, 203, 153};
    for (std::size_t i = 0; i < placed.size(); ++i) {
        EXPECT_FALSE(placed[i].meets(marker)) << i;
        for (std::size_t j = 0; j < i; ++j)
            EXPECT_FALSE(placed[i].meets(placed[j])) << i << " " << j;
    }
    // Nothing outside the bounds: in a corner only the places inside.
    const auto corner = placer.place(2, 2, 1, 30, 14);
    ASSERT_TRUE(corner.has_value());
    EXPECT_GE(corner->x0, 0);
    EXPECT_GE(corner->y0, 0);
    EXPECT_FALSE(placer.free(Rect{-1, 10, 20, 20}));
}

// The view box's width, file units.
double view_width(const std::string& svg)
{
    const std::size_t at = svg.find("viewBox=\"");
    double x = NAN, y = NAN, w = NAN;
    const char* p = svg.data() + at + 9;
    const char* end = svg.data() + svg.size();
    p = std::from_chars(p, end, x).ptr;
    p = std::from_chars(p + 1, end, y).ptr;
    std::from_chars(p + 1, end, w);
    return w;
}

// A railway transition, A = 300: points in the first 90 m fill the frame;
// the curve to its right angle (532 m) would leave them a thin strip.
TEST(Picture, TheFrameHoldsThePointsNotTheWholeCurve)
{
    const PointFile p = read_points("hp1 0 0\r\nhp2 0 1000\r\n");
    Picture picture{make_clothoid(pose(p, 300).q), p.hpx, p.hpy, {}, 0};
    for (int i = 0; i < 5; ++i)
        add(picture, "P" + std::to_string(i), 10000 + 20000 * i, i % 2 == 0 ? 1500 : -1500);
    const std::string svg = svg_text(picture);
    EXPECT_LT(view_width(svg), 150000);
    EXPECT_GT(view_width(svg), 90000);
    EXPECT_GE(attribute(svg, svg.find("<svg"), "height"), 320);
    for (int i = 0; i < 5; ++i)
        EXPECT_NE(svg.find(">P" + std::to_string(i) + "</text>"), std::string::npos) << i;
    EXPECT_EQ(svg.find("left out"), std::string::npos);
    // One point near the start still shows some curve: a fifth of it.
    Picture one{make_clothoid(pose(p, 300).q), p.hpx, p.hpy, {}, 0};
    add(one, "Q", 100, 20);
    EXPECT_GT(view_width(svg_text(one)), 0.2 * 300 * std::sqrt(pi) * 1000);
}

Alignment two_elements()
{
    Alignment a;
    a.name = "Track";
    a.start_station = 100;
    Element line;
    line.number = 1;
    line.kind = ElementKind::line;
    line.start = GroundPoint{0, 0};
    line.length = 200;
    Element arc;
    arc.number = 2;
    arc.kind = ElementKind::arc;
    arc.start = GroundPoint{0, 200};
    arc.length = 150;
    arc.k0 = arc.k1 = 1.0 / 300;
    a.elements = {line, arc};
    finish_stations(a);
    return a;
}

// Elements in the colours of their kinds, joints, ticks with their written
// stations, the name; a point with its foot and station.
TEST(Picture, AnAlignment)
{
    const std::vector<Alignment> tracks{two_elements()};
    Picture picture{};
    picture.alignments = &tracks;
    std::string svg = svg_text(picture);
    EXPECT_NE(svg.find("<path class=\"element line\""), std::string::npos);
    EXPECT_NE(svg.find("<path class=\"element arc\""), std::string::npos);
    EXPECT_EQ(svg.find("<path class=\"element clothoid\""), std::string::npos);
    EXPECT_NE(svg.find("<circle class=\"joint\""), std::string::npos);
    EXPECT_NE(svg.find("<path class=\"tick\""), std::string::npos);
    EXPECT_NE(svg.find(">Track</text>"), std::string::npos);
    EXPECT_NE(svg.find(">200</text>"), std::string::npos);  // a round station
    EXPECT_NE(svg.find("Alignment Track, north up"), std::string::npos);
    EXPECT_NE(svg.find(">+y north</text>"), std::string::npos);

    Shot shot{"K", 150, 10, Placed{}};
    shot.ground.push_back(GroundFoot{150, 0, 250, 250, 0, true});
    picture.shots.push_back(shot);
    Shot far{"F", 5000, 5000, Placed{}};
    far.status = "far";
    picture.shots.push_back(far);
    picture.points = 2;
    svg = svg_text(picture);
    EXPECT_NE(svg.find(">250.000</text>"), std::string::npos);
    EXPECT_NE(svg.find(">K</text>"), std::string::npos);
    // The far point stays out of the frame.
    EXPECT_LT(view_width(svg), 1000);
    EXPECT_NE(svg.find("1 of 2 points drawn"), std::string::npos);
    const Dot foot = first_dot(svg, "foot reached");
    EXPECT_NEAR(foot.u, 150, 1);
    EXPECT_NEAR(foot.v, 0, 1);
}

}  // namespace
