// The grid of foot boxes against the R-tree: the same candidates for every
// point, on roads of every layout the run meets (national-grid coordinates,
// several alignments far apart, one element, a line along an axis, numbers
// near 1e15), at the boxes' very edges and a unit in the last place beside
// them; and the bounds on its memory.
#include "alignment/alignment_feet.h"
#include "alignment/box_index.h"
#include "alignment/element.h"
#include "alignment/stations.h"
#include "tests/chains.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

using namespace foot;

namespace {

constexpr ElementKind line = ElementKind::line, arc = ElementKind::arc, spiral = ElementKind::clothoid;

using foot::testing_chains::Segment;

// Elements end to end, each where the one before ends.
Alignment chain(GroundPoint start, double direction, const std::vector<Segment>& segments)
{
    return foot::testing_chains::chain("a", start, direction, 0, segments);
}

// A road of n curves: line, transition, arc, transition, bending either way.
Alignment road(GroundPoint start, double direction, int curves)
{
    std::vector<Segment> s;
    for (int i = 0; i < curves; ++i) {
        const double k = (i % 2 == 0 ? 1 : -1) / (300.0 + 150 * (i % 5));
        s.push_back({line, 80.0 + 40 * (i % 3), 0, 0});
        s.push_back({spiral, 60, 0, k});
        s.push_back({arc, 100.0 + 30 * (i % 4), k, 0});
        s.push_back({spiral, 60, k, 0});
    }
    return chain(start, direction, s);
}

struct Layout {
    std::string name;
    std::vector<Alignment> alignments;
    double reach;
};

// The foot boxes of every alignment, each naming its element's place over
// all of them, as the run makes them.
struct Boxes {
    std::vector<Box> boxes;
    std::vector<std::size_t> places;
};

Boxes foot_boxes_of(const std::vector<Alignment>& alignments, double reach)
{
    Boxes b;
    std::size_t first = 0;
    for (const Alignment& a : alignments) {
        const PreparedAlignment prepared = prepare_alignment(a, 1e-4);
        for (std::size_t i = 0; i < a.elements.size(); ++i) {
            foot_boxes(prepared, i, reach, b.boxes);
            b.places.resize(b.boxes.size(), first + i);
        }
        first += a.elements.size();
    }
    return b;
}

struct Uniform {
    std::uint64_t state;
    double operator()(double lo, double hi)
    {
        state = state * 6364136223846793005u + 1442695040888963407u;
        return lo + (hi - lo) * static_cast<double>(state >> 11) / 9007199254740992.0;
    }
};

// The tree's places holding p, each once, in order: what the grid answers.
std::vector<std::size_t> tree_answer(const BoxTree& tree, GroundPoint p)
{
    std::vector<std::size_t> want;
    tree.holding(p, want);
    std::sort(want.begin(), want.end());
    want.erase(std::unique(want.begin(), want.end()), want.end());
    return want;
}

// Points about the boxes: at random over their extent and beyond it, at
// every corner and the middle of every edge, and a unit in the last place
// on either side of each.
std::vector<GroundPoint> points_about(const std::vector<Box>& boxes)
{
    std::vector<GroundPoint> points;
    Box e = boxes.front();
    for (const Box& b : boxes) {
        e.y_min = std::fmin(e.y_min, b.y_min);
        e.x_min = std::fmin(e.x_min, b.x_min);
        e.y_max = std::fmax(e.y_max, b.y_max);
        e.x_max = std::fmax(e.x_max, b.x_max);
    }
    const double wy = e.y_max - e.y_min, wx = e.x_max - e.x_min;
    Uniform uniform{11};
    for (int i = 0; i < 20000; ++i)
        points.push_back({uniform(e.y_min - 0.1 * wy, e.y_max + 0.1 * wy), uniform(e.x_min - 0.1 * wx, e.x_max + 0.1 * wx)});
    const auto beside = [&points](double y, double x) {
        for (const double py : {std::nextafter(y, -DBL_MAX), y, std::nextafter(y, DBL_MAX)})
            for (const double px : {std::nextafter(x, -DBL_MAX), x, std::nextafter(x, DBL_MAX)})
                points.push_back({py, px});
    };
    for (const Box& b : boxes) {
        const double my = b.y_min + (b.y_max - b.y_min) / 2, mx = b.x_min + (b.x_max - b.x_min) / 2;
        for (const double y : {b.y_min, my, b.y_max})
            for (const double x : {b.x_min, mx, b.x_max})
                beside(y, x);
    }
    return points;
}

void PrintTo(const Layout& l, std::ostream* os) { *os << l.name; }

class Layouts : public testing::TestWithParam<Layout> {};

TEST_P(Layouts, TheTreesCandidates)
{
    const Layout& l = GetParam();
    const Boxes b = foot_boxes_of(l.alignments, l.reach);
    ASSERT_FALSE(b.boxes.empty());
    const BoxTree tree(b.boxes, b.places);
    const std::optional<BoxGrid> grid = BoxGrid::make(b.boxes, b.places);
    ASSERT_TRUE(grid.has_value());
    std::vector<std::size_t> got;
    std::size_t held = 0;
    for (const GroundPoint p : points_about(b.boxes)) {
        got.clear();
        grid->holding(p, got);
        ASSERT_EQ(got, tree_answer(tree, p)) << l.name << ": y " << p.y << ", x " << p.x;
        held += got.size();
    }
    EXPECT_GT(held, 0u);
}

std::vector<Alignment> several()
{
    return {road({0, 0}, 0.3, 4), road({1251466.93, 2683026.06}, 2.1, 6), chain({1251466.93, 2683926.06}, -1.0, {{arc, 400, 1 / 150.0, 0}})};
}

INSTANTIATE_TEST_SUITE_P(
    Roads, Layouts,
    testing::Values(Layout{"national_grid_1000", {road({1251466.93, 2683026.06}, 2.1, 40)}, 1000},
                    Layout{"national_grid_50", {road({1251466.93, 2683026.06}, 2.1, 40)}, 50},
                    Layout{"several_far_apart", several(), 200},
                    Layout{"one_element", {chain({1000, 2000}, 0.4, {{spiral, 150, 0, 1 / 200.0}})}, 100},
                    Layout{"due_east_reach_0", {chain({0, 0}, 0, {{line, 500, 0, 0}, {line, 300, 0, 0}})}, 0},
                    Layout{"due_north", {chain({5, 7}, std::acos(-1.0) / 2, {{line, 500, 0, 0}})}, 20},
                    Layout{"near_1e15", {road({1e15, 1e15}, 1.0, 3)}, 100},
                    Layout{"hairpin", {chain({300, 700}, 1.0, {{line, 60, 0, 0}, {spiral, 40, 0, 1 / 40.0},
                                                             {arc, 100, 1 / 40.0, 0}, {spiral, 40, 1 / 40.0, 0},
                                                             {line, 60, 0, 0}})},
                           500}),
    [](const testing::TestParamInfo<Layout>& info) { return info.param.name; });

// Boxes of every size over an extent of 1e7 (a thousand small ones
// scattered, some a hundred kilometres across): the grid keeps to its bounds,
// and where it is made it gives the tree's candidates.
TEST(BoxGrid, BoundedOverASparseExtent)
{
    Uniform uniform{5};
    std::vector<Box> boxes;
    std::vector<std::size_t> places;
    for (std::size_t i = 0; i < 1000; ++i) {
        const double y = uniform(0, 1e7), x = uniform(0, 1e7);
        const double w = i % 100 == 0 ? 1e5 : uniform(0.5, 5);
        boxes.push_back({y, x, y + w, x + w * uniform(0.2, 5)});
        places.push_back(i / 2);
    }
    const std::optional<BoxGrid> grid = BoxGrid::make(boxes, places);
    ASSERT_TRUE(grid.has_value());
    const std::size_t n = boxes.size();
    EXPECT_LE(grid->blocks(), 8 * n + 4096);
    EXPECT_LE(grid->cells(), 16 * n + 4096);
    EXPECT_LE(grid->entries(), 32 * n + 4096);
    const BoxTree tree(boxes, places);
    std::vector<std::size_t> got;
    for (const GroundPoint p : points_about(boxes)) {
        got.clear();
        grid->holding(p, got);
        ASSERT_EQ(got, tree_answer(tree, p)) << "y " << p.y << ", x " << p.x;
    }
}

// What makes no grid, and the grid of nothing.
TEST(BoxGrid, WhereThereIsNone)
{
    const std::vector<Box> plane{{-DBL_MAX, -DBL_MAX, DBL_MAX, DBL_MAX}, {0, 0, 1, 1}};
    const std::vector<std::size_t> two{0, 1};
    EXPECT_FALSE(BoxGrid::make(plane, two).has_value());
    const std::vector<Box> not_a_number{{0, 0, std::nan(""), 1}};
    EXPECT_FALSE(BoxGrid::make(not_a_number, std::vector<std::size_t>{0}).has_value());

    std::vector<std::size_t> found;
    const std::optional<BoxGrid> empty = BoxGrid::make({}, {});
    ASSERT_TRUE(empty.has_value());
    empty->holding({0, 0}, found);
    // A box inside out holds nothing, as in the tree.
    const std::vector<Box> inside_out{{1, 1, 0, 0}};
    const std::optional<BoxGrid> none = BoxGrid::make(inside_out, std::vector<std::size_t>{3});
    ASSERT_TRUE(none.has_value());
    none->holding({0.5, 0.5}, found);
    EXPECT_TRUE(found.empty());
}

}  // namespace
