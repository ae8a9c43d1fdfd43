// Which boxes on the ground hold a point: the alignment run's candidates
// (the foot boxes and ends boxes of alignment/alignment_feet.h), each box
// naming a place (its element's, counted over every alignment).
//
//   BoxTree        an R-tree (Boost.Geometry) of the boxes: the places of
//                  those that hold a point or meet a box (edges included), in
//                  the tree's order, a place once for each of its boxes
//   BoxGrid::make  the same boxes in a uniform grid of square cells, or none
//                  where the grid would not pay (below)
//   holding        the places of the boxes that hold a point (edges
//                  included), ascending, each once: the tree's, sorted and
//                  made unique, from the one cell that holds the point
//
// The grid. Cells of side s over the extent of the boxes, row by row; each
// lists the boxes that meet it, by place. The cell of a coordinate v is
// (v - v0) * (1 / s) rounded down and clamped to the grid: monotone in v
// whatever the rounding, so a point inside a box has its cell between the
// cells of the box's corners, and every one of those lists the box. A point
// outside the extent is in no box.
//
// The side: the median of the boxes' shorter sides (a foot box is about an
// element's length and 2 D across), so that a cell holds a few boxes and a
// box spans a few cells; then doubled until the cells and the entries (a
// box once for each cell it meets) fit their bounds, so the memory is
// bounded by the number of boxes n whatever their extent:
//
//   cells    at most 8 n + 4096    4 bytes each (where its list starts)
//   entries  at most 16 n + 4096   40 bytes each (the box and its place)
//
// at most 672 bytes a box and 180 KB besides; the 20,000 foot boxes of the
// 500 km road of bench/road.h take about ... (bench/alignment_bench,
// BM_candidates). A box over the whole plane (alignment_feet.h, numbers past
// the double range) or an extent whose width leaves the double range makes
// no grid; nor does one so crowded that a point near the boxes would scan
// more than 48 entries on average (boxes of very different sizes in a
// sparse extent): the R-tree answers those.
#pragma once

#include "alignment/element.h"
#include "alignment/model.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace foot {

class BoxTree {
public:
    BoxTree();
    // places[i] names boxes[i].
    BoxTree(std::span<const Box> boxes, std::span<const std::size_t> places);
    BoxTree(BoxTree&&) noexcept;
    BoxTree& operator=(BoxTree&&) noexcept;
    ~BoxTree();

    // Appends the places of the boxes that meet around.
    void meeting(const Box& around, std::vector<std::size_t>& found) const;
    // Appends the places of the boxes that hold p.
    void holding(GroundPoint p, std::vector<std::size_t>& found) const;

private:
    struct Tree;
    std::unique_ptr<Tree> tree_;
};

class BoxGrid {
public:
    // The grid of the boxes, places[i] naming boxes[i]; cell: the side of a
    // cell, or 0 for the header's (the bounds on memory hold either way).
    static std::optional<BoxGrid> make(std::span<const Box> boxes, std::span<const std::size_t> places,
                                       double cell = 0);

    // Appends the places of the boxes that hold p, ascending, each once.
    void holding(GroundPoint p, std::vector<std::size_t>& found) const
    {
        if (!(p.y >= extent_.y_min && p.y <= extent_.y_max && p.x >= extent_.x_min && p.x <= extent_.x_max))
            return;
        const double ty = (p.y - extent_.y_min) * scale_, tx = (p.x - extent_.x_min) * scale_;
        const std::size_t r = line(ty, rows_), c = line(tx, columns_);
        const std::size_t cell = cell_at(r, c);
        if (cell == no_cell)
            return;
        // The point's quanta against each entry's four edges at once, a
        // lane of 16 bits each: lane a - b keeps its top bit when a >= b.
        const std::uint64_t q = quantum(ty, r) | quantum(tx, c) << 16;
        const std::size_t first = found.size();
        const Entry* e = entries_.data() + starts_[cell];
        const Entry* const end = entries_.data() + starts_[cell + 1];
        for (; e != end; ++e) {
            const std::uint64_t above = (q | std::uint64_t{e->high} << 32) | lane_tops;
            const std::uint64_t below = e->low | q << 32;
            const std::uint64_t left = (above - below) & lane_tops;
            if (left != lane_tops)
                continue;
            // On a quantum of an edge: the place's boxes themselves decide.
            const std::uint64_t inside = (above - below - lane_ones) & lane_tops;
            if (inside != lane_tops && !held(p, e->place))
                continue;
            if (found.size() == first || found.back() != e->place)
                found.push_back(e->place);
        }
    }

    // Asks the memory for p's cell and the first of its entries, so that
    // holding finds them in the cache: for a point placed next.
    void prefetch(GroundPoint p) const
    {
        if (!(p.y >= extent_.y_min && p.y <= extent_.y_max && p.x >= extent_.x_min && p.x <= extent_.x_max))
            return;
        const std::size_t cell =
            cell_at(line((p.y - extent_.y_min) * scale_, rows_), line((p.x - extent_.x_min) * scale_, columns_));
        if (cell == no_cell)
            return;
        const char* from = reinterpret_cast<const char*>(entries_.data() + starts_[cell]);
        const char* const to = reinterpret_cast<const char*>(entries_.data() + starts_[cell + 1]);
        for (int line = 0; line < prefetch_lines && from < to; ++line, from += 64)
            __builtin_prefetch(from);
    }

    double side() const { return 1 / scale_; }
    std::size_t cells() const { return starts_.size() - 1; }  // of the blocks that hold a box
    std::size_t blocks() const { return blocks_.size(); }
    std::size_t entries() const { return entries_.size(); }
    // What it holds, in bytes.
    std::size_t bytes() const
    {
        return (blocks_.size() + starts_.size()) * sizeof(std::uint32_t) + entries_.size() * sizeof(Entry)
               + boxes_.size() * sizeof(Box) + places_.size() * sizeof(std::uint32_t);
    }

private:
    // A box in a cell: its edges as quanta of the cell (0 and the last
    // quantum where it reaches past the cell) and its place.
    struct Entry {
        std::uint32_t low, high;  // y0 | x0 << 16, y1 | x1 << 16
        std::uint32_t place;
    };
    static constexpr std::size_t block_cells = 8;  // a block is 8 by 8 cells
    static constexpr std::uint32_t no_block = 0xFFFFFFFFu;
    static constexpr std::size_t no_cell = ~std::size_t{0};
    // The cache lines of a cell's entries prefetch asks for: the 20 or so
    // entries of 12 bytes a point near the road scans.
    static constexpr int prefetch_lines = 4;
    static constexpr double quanta = 1 << 15;  // a lane's top bit kept free
    static constexpr std::uint64_t last_quantum = (1 << 15) - 1;
    static constexpr std::uint64_t lane_tops = 0x8000800080008000u, lane_ones = 0x0001000100010001u;

    BoxGrid() = default;

    // The cell of row r, column c, or no_cell in a block without a box.
    std::size_t cell_at(std::size_t r, std::size_t c) const
    {
        const std::uint32_t block = blocks_[(r / block_cells) * block_columns_ + c / block_cells];
        if (block == no_block)
            return no_cell;
        return block * (block_cells * block_cells) + r % block_cells * block_cells + c % block_cells;
    }

    // Whether a box of place holds p.
    bool held(GroundPoint p, std::uint32_t place) const;

    // The row or column of t = (v - v0) / side, of n.
    static std::size_t line(double t, std::size_t n)
    {
        if (!(t >= 1))
            return 0;
        return t < static_cast<double>(n) ? static_cast<std::size_t>(t) : n - 1;
    }
    // The quantum of t in its row or column l: monotone in t.
    static std::uint64_t quantum(double t, std::size_t l)
    {
        const double q = (t - static_cast<double>(l)) * quanta;
        if (!(q > 0))
            return 0;
        return q < quanta - 1 ? static_cast<std::uint64_t>(q) : last_quantum;
    }

    Box extent_{1, 1, 0, 0};  // holds no point until made
    double scale_ = 1;        // 1 / the side
    std::size_t rows_ = 1, columns_ = 1, block_columns_ = 1;
    std::vector<std::uint32_t> blocks_;  // each block's first cell, or no_block
    std::vector<std::uint32_t> starts_;  // each cell's first entry, cells block by block, and the end
    std::vector<Entry> entries_;
    std::vector<Box> boxes_;            // in order of place
    std::vector<std::uint32_t> places_;  // of each box
};

}  // namespace foot
