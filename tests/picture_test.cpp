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

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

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

namespace {

using namespace foot;

// A straight road east from the origin, stations 1000 to 1400, and its
// profile: +4 %, a crest (PVI 1100, L 80) to -2 %, a sag (PVI 1260, L 100)
// to +2 %.
struct Road {
    std::vector<Alignment> tracks;
    Profile profile;
    Picture picture;

    explicit Road(const std::vector<Pvi>& pvis = crest_and_sag())
    {
        Alignment a;
        a.name = "Road";
        a.start_station = 1000;
        Element line;
        line.number = 1;
        line.length = 400;
        a.elements = {line};
        finish_stations(a);
        tracks = {a};
        profile.name = "FG";
        profile.pvis = pvis;
        profile.elements = std::get<std::vector<VerticalElement>>(vertical_elements(pvis));
        picture.alignments = &tracks;
        picture.unit = "meter";
        picture.profiles = {{&profile}};
    }
    static std::vector<Pvi> crest_and_sag() { return {pvi(1000, 50), pvi(1100, 54, 80), pvi(1260, 50.8, 100), pvi(1400, 53.6)}; }
    static Pvi pvi(double s, double z, std::optional<double> parabola = std::nullopt)
    {
        Pvi p;
        p.station = s;
        p.z = z;
        if (parabola) {
            p.curve = PviCurve::parabola;
            p.length = parabola;
        }
        return p;
    }
    // A surveyed point beside the road at station s, dz above the design
    // height there; with_height false: the same point without one.
    void survey(const std::string& name, double s, double dz, bool with_height = true)
    {
        Shot shot{name, s - 1000, 2, Placed{}};
        shot.ground.push_back(GroundFoot{s - 1000, 0, s, s, 0, true});
        if (with_height)
            shot.height = ShotHeight{s, s, 0, crest_and_sag_z(s) + dz, dz};
        picture.shots.push_back(shot);
        ++picture.points;
    }
    // The design height of crest_and_sag, from its grades and parabolas.
    static double crest_and_sag_z(double s)
    {
        if (s < 1060)
            return 50 + 0.04 * (s - 1000);
        if (s < 1140)
            return 52.4 + 0.04 * (s - 1060) - 0.06 * (s - 1060) * (s - 1060) / 160;
        if (s < 1210)
            return 54 - 0.02 * (s - 1100);
        if (s < 1310)
            return 51.8 - 0.02 * (s - 1210) + 0.04 * (s - 1210) * (s - 1210) / 200;
        return 50.8 + 0.02 * (s - 1260);
    }
};

using Points = std::vector<std::pair<double, double>>;

// The vertices of the first path of a class ("M", "L" and, for dots, "h0").
Points path_points(const std::string& svg, const std::string& cls)
{
    Points out;
    const std::size_t at = svg.find("<path class=\"" + cls + "\"");
    if (at == std::string::npos)
        return out;
    const std::size_t d = svg.find(" d=\"", at) + 4, end = svg.find('"', d);
    const char* p = svg.data() + d;
    while (p < svg.data() + end) {
        if (*p != 'M' && *p != 'L') {
            ++p;
            continue;
        }
        double u = NAN, v = NAN;
        p = std::from_chars(p + 1, svg.data() + end, u).ptr;
        p = std::from_chars(p + 1, svg.data() + end, v).ptr;
        out.emplace_back(u, v);
    }
    return out;
}

// A label: where its text starts, its baseline, its text.
struct Text {
    double x, y;
    std::string text;
};

// The labels of a class, in the file's order.
std::vector<Text> labelled(const std::string& svg, const std::string& cls)
{
    std::vector<Text> out;
    const std::string head = "<text class=\"" + cls + "\"";
    for (std::size_t at = svg.find(head); at != std::string::npos; at = svg.find(head, at + 1)) {
        const std::size_t from = svg.find('>', at) + 1;
        out.push_back(Text{attribute(svg, at, "x"), attribute(svg, at, "y"),
                           svg.substr(from, svg.find("</text>", from) - from)});
    }
    return out;
}

std::vector<std::string> texts(const std::string& svg, const std::string& cls)
{
    std::vector<std::string> out;
    for (const Text& t : labelled(svg, cls))
        out.push_back(t.text);
    return out;
}

// Picture units a pixel: the view box's width over the width.
double unit_px(const std::string& svg)
{
    return view_width(svg) / attribute(svg, svg.find("<svg"), "width");
}

// The factor of "vertical exaggeration N×", or none.
std::optional<double> exaggeration(const std::string& svg)
{
    const std::vector<std::string> t = texts(svg, "exaggeration");
    const std::string head = "vertical exaggeration ", tail = "\xC3\x97";
    if (t.size() != 1 || t[0].rfind(head, 0) != 0 || t[0].size() < head.size() + tail.size()
        || t[0].substr(t[0].size() - tail.size()) != tail)
        return std::nullopt;
    double f = NAN;
    const char* p = t[0].data() + head.size();
    if (std::from_chars(p, t[0].data() + t[0].size() - tail.size(), f).ptr != t[0].data() + t[0].size() - tail.size())
        return std::nullopt;
    return f;
}

// 1, 2 or 5 times a power of ten.
bool round_factor(double f)
{
    const double m = f / std::pow(10.0, std::floor(std::log10(f) + 1e-9));
    return std::fabs(m - 1) < 1e-9 || std::fabs(m - 2) < 1e-9 || std::fabs(m - 5) < 1e-9;
}

// The strip draws to scale: each marker at its station and height, its stick
// as long as its dz, the profile through the design heights of the crest and
// the sag at every vertex and between them; the factor named is the one
// drawn, stations and heights along the axes, the dz as labels.
TEST(ProfileStrip, DrawsTheHeightsAndTheProfileToScale)
{
    Road road;
    const std::vector<std::pair<double, double>> surveyed = {
        {1030, 0.012}, {1100, -0.25}, {1180, 0.14}, {1260, -0.075}, {1350, 0.3}};
    for (const auto& [s, dz] : surveyed)
        road.survey("P" + std::to_string(static_cast<int>(s)), s, dz);
    const std::string svg = svg_text(road.picture);
    const double px = unit_px(svg);
    const std::optional<double> factor = exaggeration(svg);
    ASSERT_TRUE(factor.has_value());
    EXPECT_TRUE(round_factor(*factor)) << *factor;

    const Points markers = path_points(svg, "dots height");
    const Points sticks = path_points(svg, "stick");
    ASSERT_EQ(markers.size(), surveyed.size());
    ASSERT_EQ(sticks.size(), 2 * surveyed.size());
    // Picture units a station, from the first and the last marker; heights
    // the factor times that, up the page.
    const double across = (markers.back().first - markers.front().first) / (1350 - 1030);
    const double up = *factor * across;
    const auto v_of = [&](double z) { return sticks[1].second - up * (z - Road::crest_and_sag_z(1030)); };
    for (std::size_t i = 0; i < surveyed.size(); ++i) {
        const auto [s, dz] = surveyed[i];
        EXPECT_NEAR(markers[i].first, markers.front().first + across * (s - 1030), 0.2 * px) << s;
        EXPECT_NEAR(markers[i].second, v_of(Road::crest_and_sag_z(s) + dz), 0.2 * px) << s;
        EXPECT_EQ(sticks[2 * i], markers[i]) << s;
        EXPECT_NEAR(sticks[2 * i + 1].first, markers[i].first, 0.1 * px) << s;
        EXPECT_NEAR(sticks[2 * i + 1].second, v_of(Road::crest_and_sag_z(s)), 0.2 * px) << s;
    }
    const Points profile = path_points(svg, "profile");
    ASSERT_GT(profile.size(), 40u);
    const auto s_of = [&](double u) { return 1030 + (u - markers.front().first) / across; };
    for (std::size_t i = 0; i < profile.size(); ++i) {
        const auto [u, v] = profile[i];
        EXPECT_NEAR(v, v_of(Road::crest_and_sag_z(s_of(u))), 0.2 * px) << s_of(u);
        if (i == 0)
            continue;
        // Smooth: no more than a fifth of a pixel between a chord and the curve.
        const double mid = 0.5 * (u + profile[i - 1].first);
        EXPECT_NEAR(0.5 * (v + profile[i - 1].second), v_of(Road::crest_and_sag_z(s_of(mid))), 0.2 * px) << s_of(mid);
    }
    EXPECT_LE(s_of(profile.front().first), 1030);
    EXPECT_GE(s_of(profile.back().first), 1350);

    const std::vector<std::string> dz_labels = texts(svg, "dz"), small = texts(svg, "small");
    for (const char* dz : {"+0.012", "-0.250", "+0.140", "-0.075", "+0.300"})
        EXPECT_EQ(std::count(dz_labels.begin(), dz_labels.end(), dz), 1) << dz;
    for (const char* kind : {"PVC", "PVT", "HP", "LP"})
        EXPECT_GE(std::count(small.begin(), small.end(), kind), 1) << kind;
    EXPECT_NE(svg.find("<circle class=\"profile-key\""), std::string::npos);
    EXPECT_NE(svg.find("<path class=\"profile-tangent\""), std::string::npos);
    EXPECT_EQ(texts(svg, "strip-title"), std::vector<std::string>{"Profile FG of Road; heights in m"});
    // Round written stations along the bottom, each centred under its
    // station; round heights up the side, each centred on its height.
    const std::vector<Text> stations = labelled(svg, "small strip-station");
    ASSERT_GE(stations.size(), 3u);
    for (const Text& t : stations) {
        const double s = std::stod(t.text);
        EXPECT_TRUE(s >= 1000 && s <= 1400 && std::fmod(s, 10) == 0) << t.text;
        EXPECT_NEAR(t.x + 0.5 * text_ems(t.text) * 11 * px, markers.front().first + across * (s - 1030), 0.2 * px)
            << t.text;
    }
    const std::vector<Text> heights = labelled(svg, "small strip-height");
    ASSERT_GE(heights.size(), 2u);
    for (const Text& t : heights)
        EXPECT_NEAR(t.y, v_of(std::stod(t.text)) + 0.5 * (ascent_em - descent_em) * 11 * px, 0.2 * px) << t.text;
}

// A dz label: the rows' three decimals, signed; what rounds to zero is
// "0.000", as the rows write it.
TEST(ProfileStrip, TheDzIsTheRowsNumberSigned)
{
    const std::vector<std::pair<double, const char*>> cases = {
        {0.012, "+0.012"}, {-0.25, "-0.250"}, {0.0005, "+0.001"}, {-0.0004, "0.000"}, {-1e-13, "0.000"},
        {0.0, "0.000"}, {12.3456, "+12.346"}};
    for (const auto& [dz, text] : cases) {
        Road road;
        road.survey("P", 1200, dz);
        EXPECT_EQ(texts(svg_text(road.picture), "dz"), std::vector<std::string>{text}) << dz;
    }
}

// The factor fills the strip: the profile takes between 0.4 and all of the
// plot's 172 pixels between its insets (1-2-5 steps round down by at most
// 2.5 times), but a level profile (1×) and a nearly level one (at most
// max_exaggeration).
TEST(ProfileStrip, TheFactorFillsTheStrip)
{
    struct Case {
        const char* what;
        std::vector<Pvi> pvis;
        std::optional<double> factor;  // the one it must be
    };
    const std::vector<Case> cases = {
        {"the crest and the sag", Road::crest_and_sag(), std::nullopt},
        {"a gentle grade", {Road::pvi(1000, 50), Road::pvi(1400, 50.4)}, std::nullopt},
        {"a steep grade", {Road::pvi(1000, 50), Road::pvi(1400, 450)}, std::nullopt},
        {"level", {Road::pvi(1000, 50), Road::pvi(1400, 50)}, 1.0},
        {"a millimetre in 400 m", {Road::pvi(1000, 50), Road::pvi(1400, 50.001)}, max_exaggeration},
    };
    for (const Case& c : cases) {
        Road road(c.pvis);
        const std::string svg = svg_text(road.picture);
        const std::optional<double> factor = exaggeration(svg);
        ASSERT_TRUE(factor.has_value()) << c.what;
        EXPECT_TRUE(round_factor(*factor)) << c.what << " " << *factor;
        if (c.factor) {
            EXPECT_EQ(*factor, *c.factor) << c.what;
            continue;
        }
        double lo = HUGE_VAL, hi = -HUGE_VAL;
        for (const auto& [u, v] : path_points(svg, "profile")) {
            lo = std::min(lo, v);
            hi = std::max(hi, v);
        }
        const double filled = (hi - lo) / unit_px(svg) / 172;
        EXPECT_GE(filled, 0.4) << c.what;
        EXPECT_LE(filled, 1 + 1e-9) << c.what;
    }
}

// The strip's alignment: the one most heights lie on among those with a
// profile, else the first with one.
TEST(ProfileStrip, ItsAlignmentIsTheOneMostHeightsLieOn)
{
    Road road;
    Alignment second = road.tracks[0];
    second.name = "Second";
    second.elements[0].start = GroundPoint{40, 0};
    road.tracks.push_back(second);
    Profile other = road.profile;
    other.name = "FG2";
    const auto on = [](Road& r, std::size_t track, double s) {
        Shot shot{"Q", s - 1000, 20, Placed{}};
        shot.ground.push_back(GroundFoot{s - 1000, track == 0 ? 0.0 : 40.0, s, s, track, true});
        shot.height = ShotHeight{s, s, track, 52, 0.1};
        r.picture.shots.push_back(shot);
    };
    struct Case {
        const char* what;
        std::vector<std::vector<const Profile*>> profiles;
        std::vector<std::size_t> heights_on;
        const char* title;
    };
    const std::vector<Case> cases = {
        {"most on the second", {{&road.profile}, {&other}}, {0, 1, 1}, "Profile FG2 of Second; heights in m"},
        {"a tie: the first", {{&road.profile}, {&other}}, {0, 1}, "Profile FG of Road; heights in m"},
        {"none: the first with one", {{}, {&other}}, {}, "Profile FG2 of Second; heights in m"},
        {"most on one without", {{&road.profile}, {}}, {1, 1, 0}, "Profile FG of Road; heights in m"},
    };
    for (const Case& c : cases) {
        road.picture.shots.clear();
        road.picture.profiles = c.profiles;
        for (std::size_t t : c.heights_on)
            on(road, t, 1200);
        const std::string svg = svg_text(road.picture);
        EXPECT_EQ(texts(svg, "strip-title"), std::vector<std::string>{c.title}) << c.what;
    }
}

// --view: the strip spans the view's stations, as the plan does.
TEST(ProfileStrip, ItSpansTheView)
{
    Road road;
    road.survey("P", 1150, 0.02);
    road.picture.asked.view = View{1100, 1200};
    const std::string svg = svg_text(road.picture);
    const std::vector<std::string> stations = texts(svg, "small strip-station");
    ASSERT_FALSE(stations.empty());
    EXPECT_EQ(stations.front(), "1100");
    EXPECT_EQ(stations.back(), "1200");
    EXPECT_EQ(path_points(svg, "dots height").size(), 1u);
    // Without the view a point beyond it would be drawn; with it, not.
    road.survey("far along", 1350, 0.02);
    EXPECT_EQ(path_points(svg_text(road.picture), "dots height").size(), 1u);
}

// A stake's height: a marker on the profile with its name, no stick, no dz.
TEST(ProfileStrip, AStakeIsItsDesignHeightWithItsName)
{
    Road road;
    Shot stake{"1200.000@3.500", 200, 3.5, Placed{}};
    stake.ground.push_back(GroundFoot{200, 0, 1200, 1200, 0, true});
    stake.height = ShotHeight{1200, 1200, 0, Road::crest_and_sag_z(1200), std::nullopt};
    road.picture.shots.push_back(stake);
    const std::string svg = svg_text(road.picture);
    EXPECT_EQ(path_points(svg, "dots height plain").size(), 1u);
    EXPECT_TRUE(path_points(svg, "stick").empty());
    EXPECT_TRUE(texts(svg, "dz").empty());
    const std::vector<std::string> names = texts(svg, "name");
    EXPECT_EQ(std::count(names.begin(), names.end(), "1200.000@3.500"), 2);  // the plan's, the strip's
    EXPECT_EQ(svg.find("<path class=\"stick\""), std::string::npos);
}

// Without a profile to draw the picture is the plan alone, byte for byte:
// heights on the shots change nothing, nor alignments without profiles.
TEST(ProfileStrip, WithoutAProfileThePictureIsThePlanAlone)
{
    Road plain;
    Road with;
    for (Road* r : {&plain, &with})
        r->picture.profiles.clear();
    for (double s : {1030.0, 1180.0, 1350.0}) {
        plain.survey("P", s, 0.01, false);
        with.survey("P", s, 0.01, true);
    }
    const std::string svg = svg_text(plain.picture);
    EXPECT_EQ(svg.find("strip"), std::string::npos);
    EXPECT_EQ(svg_text(with.picture), svg);
    with.picture.profiles = {{}};
    EXPECT_EQ(svg_text(with.picture), svg);
    // With one, the strip goes between the plan and the legend.
    with.picture.profiles = {{&with.profile}};
    const std::string strip = svg_text(with.picture);
    EXPECT_GT(attribute(strip, strip.find("<svg"), "height"), attribute(svg, svg.find("<svg"), "height") + 200);
    EXPECT_LT(strip.find("url(#strip)"), strip.find("class=\"legend\""));
}

// A ground in pieces: every piece drawn, each a line of its own, none
// across the gap between them.
TEST(ProfileStrip, AGroundInPiecesIsDrawnPieceByPiece)
{
    Road road;
    const auto ground = [](std::vector<Pvi> points) {
        Profile p;
        p.name = "EG";
        p.surface = true;
        p.pvis = points;
        p.elements = std::get<std::vector<VerticalElement>>(surface_elements(points));
        return p;
    };
    const Profile first = ground({Road::pvi(1000, 50), Road::pvi(1080, 52), Road::pvi(1150, 51)});
    const Profile second = ground({Road::pvi(1250, 49), Road::pvi(1400, 53)});
    road.picture.profiles = {{&first, &second}};
    const std::string svg = svg_text(road.picture);
    const std::size_t at = svg.find("<path class=\"profile\"");
    ASSERT_NE(at, std::string::npos);
    const std::size_t d = svg.find(" d=\"", at) + 4;
    const std::string path = svg.substr(d, svg.find('"', d) - d);
    EXPECT_EQ(std::count(path.begin(), path.end(), 'M'), 2) << path;
    // Five points in all, in two runs: the second's first vertex a move.
    const Points points = path_points(svg, "profile");
    ASSERT_EQ(points.size(), 5u) << path;
    EXPECT_LT(points[2].first, points[3].first);
    const std::size_t second_move = path.find('M', 1);
    EXPECT_EQ(std::count(path.begin(), path.begin() + static_cast<std::ptrdiff_t>(second_move), 'L'), 2) << path;
}

// Heights at the ends of the double range, and a profile of them: the file
// stays well formed, without a number that isn't finite.
TEST(ProfileStrip, ExtremesStayWellFormed)
{
    for (double z : {1e300, -1e300, 1e-300, 0.0}) {
        Road road({Road::pvi(1000, z), Road::pvi(1400, -z)});
        road.survey("P", 1200, 0);
        road.picture.shots.back().height->z = z;
        road.picture.shots.back().height->dz = -z;
        road.survey("Q", 1300, 0);
        road.picture.shots.back().height->z = 1e308;
        road.picture.shots.back().height->dz = -1e308;
        const std::string svg = svg_text(road.picture);
        EXPECT_EQ(svg.find("nan"), std::string::npos) << z;
        EXPECT_EQ(svg.find("inf"), std::string::npos) << z;
        EXPECT_TRUE(exaggeration(svg).has_value()) << z;
        EXPECT_EQ(svg.substr(svg.size() - 7), "</svg>\n") << z;
    }
}

}  // namespace
