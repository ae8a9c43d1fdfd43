#include "alignment/box_index.h"

#include <boost/geometry/geometries/box.hpp>
#include <boost/geometry/geometries/point.hpp>
#include <boost/geometry/index/rtree.hpp>
#include <boost/iterator/function_output_iterator.hpp>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <utility>

namespace foot {

struct BoxTree::Tree {
    using IndexPoint = boost::geometry::model::point<double, 2, boost::geometry::cs::cartesian>;  // (x, y)
    using IndexBox = boost::geometry::model::box<IndexPoint>;
    using Entry = std::pair<IndexBox, std::size_t>;
    // 16 entries a node: the quadratic split's usual size; a tree of the
    // 20,000 foot boxes of 10,000 elements four levels deep. Nodes of 8
    // query as fast, of 32 and more slower.
    using Rtree = boost::geometry::index::rtree<Entry, boost::geometry::index::quadratic<16>>;
    Rtree rtree;
};

BoxTree::BoxTree() : tree_(std::make_unique<Tree>()) {}

BoxTree::BoxTree(std::span<const Box> boxes, std::span<const std::size_t> places) : tree_(std::make_unique<Tree>())
{
    std::vector<Tree::Entry> entries;
    entries.reserve(boxes.size());
    for (std::size_t i = 0; i < boxes.size(); ++i)
        entries.emplace_back(Tree::IndexBox(Tree::IndexPoint(boxes[i].x_min, boxes[i].y_min),
                                            Tree::IndexPoint(boxes[i].x_max, boxes[i].y_max)),
                             places[i]);
    // Packed once, and only read after.
    tree_->rtree = Tree::Rtree(entries.begin(), entries.end());
}

BoxTree::BoxTree(BoxTree&&) noexcept = default;
BoxTree& BoxTree::operator=(BoxTree&&) noexcept = default;
BoxTree::~BoxTree() = default;

void BoxTree::meeting(const Box& around, std::vector<std::size_t>& found) const
{
    const Tree::IndexBox query(Tree::IndexPoint(around.x_min, around.y_min), Tree::IndexPoint(around.x_max, around.y_max));
    tree_->rtree.query(boost::geometry::index::intersects(query),
                       boost::make_function_output_iterator([&found](const Tree::Entry& e) { found.push_back(e.second); }));
}

void BoxTree::holding(GroundPoint p, std::vector<std::size_t>& found) const
{
    const Tree::IndexBox at(Tree::IndexPoint(p.x, p.y), Tree::IndexPoint(p.x, p.y));
    tree_->rtree.query(boost::geometry::index::intersects(at),
                       boost::make_function_output_iterator([&found](const Tree::Entry& e) { found.push_back(e.second); }));
}

namespace {

// The header's bounds, for n boxes: the road's at its own side at D = 1000
// are 0.9 n blocks, 1.4 n cells and 11 n entries, and these leave two to
// nine times that; the 4096 gives a file of a few elements some thousands
// of blocks however wide its extent.
std::size_t most_blocks(std::size_t n) { return 8 * n + 4096; }
std::size_t most_cells(std::size_t n) { return 16 * n + 4096; }
std::size_t most_entries(std::size_t n) { return 32 * n + 4096; }
// More entries than this scanned on average by a point near the boxes:
// the R-tree. The road's points scan some 20 (56 in cells of 1 km, still a
// quarter of the tree's time); a crowded cell's scan has no bound.
constexpr double most_scanned = 64;
// The side of a cell against the median of the boxes' shorter sides. On
// the road at D = 1000: half, about 80 ns a point; the whole median 90 to
// 105 ns with half the entries; less than half, more entries and no faster.
constexpr double side_share = 0.5;

}  // namespace

std::optional<BoxGrid> BoxGrid::make(std::span<const Box> boxes, std::span<const std::size_t> places, double cell)
{
    if (boxes.size() != places.size() || most_entries(boxes.size()) > no_block
        || most_cells(boxes.size()) > no_block / (block_cells * block_cells))
        return std::nullopt;
    BoxGrid grid;
    // The boxes that can hold a point, in order of place: each cell's list
    // comes out ascending.
    std::vector<std::size_t> kept;
    kept.reserve(boxes.size());
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        const Box& b = boxes[i];
        if (std::isnan(b.y_min) || std::isnan(b.x_min) || std::isnan(b.y_max) || std::isnan(b.x_max)
            || places[i] > std::numeric_limits<std::uint32_t>::max())
            return std::nullopt;
        if (b.y_min <= b.y_max && b.x_min <= b.x_max)
            kept.push_back(i);
    }
    std::stable_sort(kept.begin(), kept.end(), [&](std::size_t a, std::size_t b) { return places[a] < places[b]; });
    if (kept.empty()) {
        grid.blocks_ = {no_block};
        grid.starts_ = {0};
        return grid;
    }
    const std::size_t n = kept.size();
    grid.boxes_.reserve(n);
    grid.places_.reserve(n);
    for (const std::size_t i : kept) {
        grid.boxes_.push_back(boxes[i]);
        grid.places_.push_back(static_cast<std::uint32_t>(places[i]));
    }
    Box& e = grid.extent_;
    e = grid.boxes_.front();
    for (const Box& b : grid.boxes_) {
        e.y_min = std::fmin(e.y_min, b.y_min);
        e.x_min = std::fmin(e.x_min, b.x_min);
        e.y_max = std::fmax(e.y_max, b.y_max);
        e.x_max = std::fmax(e.x_max, b.x_max);
    }
    const double height = e.y_max - e.y_min, width = e.x_max - e.x_min;
    if (!std::isfinite(height) || !std::isfinite(width))
        return std::nullopt;

    double side = cell;
    if (!(side > 0 && std::isfinite(side))) {
        std::vector<double> shorter;
        shorter.reserve(n);
        for (const Box& b : grid.boxes_)
            shorter.push_back(std::fmin(b.y_max - b.y_min, b.x_max - b.x_min));
        std::nth_element(shorter.begin(), shorter.begin() + shorter.size() / 2, shorter.end());
        side = side_share * shorter[shorter.size() / 2];
    }
    if (!(side > 0))
        side = std::fmax(std::fmax(height, width), 1.0);

    // A box's edges in cells, and its rows and columns, for the grid as it
    // stands: by the very expressions holding takes for a point.
    struct Span {
        double y0, x0, y1, x1;
        std::size_t r0, c0, r1, c1;
    };
    const auto span = [&grid](const Box& b) {
        Span s;
        s.y0 = (b.y_min - grid.extent_.y_min) * grid.scale_;
        s.x0 = (b.x_min - grid.extent_.x_min) * grid.scale_;
        s.y1 = (b.y_max - grid.extent_.y_min) * grid.scale_;
        s.x1 = (b.x_max - grid.extent_.x_min) * grid.scale_;
        s.r0 = line(s.y0, grid.rows_);
        s.c0 = line(s.x0, grid.columns_);
        s.r1 = line(s.y1, grid.rows_);
        s.c1 = line(s.x1, grid.columns_);
        return s;
    };
    // The side doubled until the blocks, the entries and the cells of the
    // blocks that hold a box fit their bounds: at the latest when one block
    // holds the extent.
    std::vector<std::uint32_t> blocks;
    std::size_t entries = 0, cells = 0;
    for (;; side *= 2) {
        grid.scale_ = 1 / side;
        const double rows = std::floor(height * grid.scale_) + 1, columns = std::floor(width * grid.scale_) + 1;
        const double block_rows = std::ceil(rows / block_cells), block_columns = std::ceil(columns / block_cells);
        if (!(block_rows * block_columns <= static_cast<double>(most_blocks(n))))
            continue;
        grid.rows_ = static_cast<std::size_t>(rows);
        grid.columns_ = static_cast<std::size_t>(columns);
        grid.block_columns_ = static_cast<std::size_t>(block_columns);
        entries = 0;
        for (const Box& b : grid.boxes_) {
            const Span s = span(b);
            entries += (s.r1 - s.r0 + 1) * (s.c1 - s.c0 + 1);
        }
        if (entries > most_entries(n))
            continue;
        blocks.assign(static_cast<std::size_t>(block_rows) * grid.block_columns_, no_block);
        for (const Box& b : grid.boxes_) {
            const Span s = span(b);
            for (std::size_t r = s.r0 / block_cells; r <= s.r1 / block_cells; ++r)
                for (std::size_t c = s.c0 / block_cells; c <= s.c1 / block_cells; ++c)
                    blocks[r * grid.block_columns_ + c] = 0;
        }
        cells = block_cells * block_cells
                * static_cast<std::size_t>(std::count(blocks.begin(), blocks.end(), std::uint32_t{0}));
        if (cells <= most_cells(n))
            break;
    }

    // The blocks that hold a box, numbered in order.
    std::uint32_t next_block = 0;
    for (std::uint32_t& b : blocks)
        if (b == 0)
            b = next_block++;
    grid.blocks_ = std::move(blocks);
    std::vector<std::uint32_t> counts(cells, 0);
    for (const Box& b : grid.boxes_) {
        const Span s = span(b);
        for (std::size_t r = s.r0; r <= s.r1; ++r)
            for (std::size_t c = s.c0; c <= s.c1; ++c)
                ++counts[grid.cell_at(r, c)];
    }
    // What a point near the boxes scans: a cell's count, weighted by it.
    double squares = 0;
    for (const std::uint32_t k : counts)
        squares += static_cast<double>(k) * k;
    if (squares > most_scanned * static_cast<double>(entries))
        return std::nullopt;

    grid.starts_.resize(cells + 1);
    grid.starts_[0] = 0;
    std::partial_sum(counts.begin(), counts.end(), grid.starts_.begin() + 1);
    std::vector<std::uint32_t>& next = counts;
    std::copy(grid.starts_.begin(), grid.starts_.end() - 1, next.begin());
    grid.entries_.resize(entries);
    for (std::size_t k = 0; k < n; ++k) {
        const Span s = span(grid.boxes_[k]);
        // The edges each cell holds, in its quanta, by the very function a
        // point's are: the box's own in its first and last row and column.
        const std::uint64_t x0 = quantum(s.x0, s.c0), x1 = quantum(s.x1, s.c1);
        for (std::size_t r = s.r0; r <= s.r1; ++r) {
            const std::uint64_t y0 = r == s.r0 ? quantum(s.y0, r) : 0;
            const std::uint64_t y1 = r == s.r1 ? quantum(s.y1, r) : last_quantum;
            for (std::size_t c = s.c0; c <= s.c1; ++c) {
                const std::uint64_t low = y0 | (c == s.c0 ? x0 : 0) << 16;
                const std::uint64_t high = y1 | (c == s.c1 ? x1 : last_quantum) << 16;
                grid.entries_[next[grid.cell_at(r, c)]++] =
                    Entry{static_cast<std::uint32_t>(low), static_cast<std::uint32_t>(high), grid.places_[k]};
            }
        }
    }
    return grid;
}

bool BoxGrid::held(GroundPoint p, std::uint32_t place) const
{
    const auto [from, to] = std::equal_range(places_.begin(), places_.end(), place);
    for (auto i = from; i != to; ++i) {
        const Box& b = boxes_[static_cast<std::size_t>(i - places_.begin())];
        if (b.y_min <= p.y && p.y <= b.y_max && b.x_min <= p.x && p.x <= b.x_max)
            return true;
    }
    return false;
}

}  // namespace foot
