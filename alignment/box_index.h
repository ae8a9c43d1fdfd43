// Which boxes on the ground hold a point: the alignment run's candidates
// (the foot boxes and ends boxes of alignment/alignment_feet.h), each box
// naming a place (its element's, counted over every alignment).
//
//   BoxTree        an R-tree (Boost.Geometry) of the boxes: the places of
//                  those that hold a point or meet a box (edges included), in
//                  the tree's order, a place once for each of its boxes
//   BoxGrid::make  the same boxes in a grid of square cells, or none where
//                  the grid would not pay (below)
//   holding        the places of the boxes that hold a point (edges
//                  included), ascending, each once: the tree's, sorted and
//                  made unique, from the one cell that holds the point
//   prefetch       asks the memory for a point's cell ahead of holding
//
// The grid. Cells of side s over the extent of the boxes, in blocks of 8 by
// 8; only the blocks that a box meets have cells. Each cell lists the boxes
// that meet it, by place. The cell of a coordinate v is t = (v - v0) * (1 / s)
// rounded down and clamped to the grid, and its quantum in the cell the
// fraction of t in 2^15 parts: both monotone in v whatever the rounding,
// so a point inside a box has its cell between the cells of the box's
// corners, and there its quanta between the quanta of the box's edges
// (0 and the last where the box reaches past the cell). Quanta strictly
// between prove the point inside; on an edge's quantum the place's boxes
// themselves decide. A point outside the extent is in no box.
//
// The side: half the median of the boxes' shorter sides (a foot box is
// about an element's length and D across, an ends box an element), so
// that a point scans some 20 entries on the 500 km road of bench/road.h;
// then doubled until the blocks, the cells and the entries (a box once for
// each cell it meets) fit these bounds, so that the memory is bounded by the
// number of boxes n whatever their extent or their sizes:
//
//   blocks   at most 8 n + 4096    4 bytes each (its first cell)
//   cells    at most 16 n + 4096   4 bytes each (its first entry)
//   entries  at most 32 n + 4096   12 bytes each (the quanta of four edges,
//                                  the place)
//   boxes    n                     36 bytes each (the box, its place)
//
// at most 516 bytes a box and 80 KB besides (making it takes as much again
// at most, for a moment). The road's 20,000 foot boxes take 3.6 MB at
// D = 1000 (11 entries a box, side 311 m), 1.7 MB at D = 50 (side 172 m,
// set by the bound on blocks over the road's extent of 280 by 370 km;
// bench/alignment_bench, BM_candidates). A box over the whole plane (alignment_feet.h,
// numbers past the double range) or an extent whose width leaves the
// double range makes no grid; nor does one so crowded that a point near
// the boxes would scan more than 64 entries on average (small boxes and
// large ones over a sparse extent, the large setting the side): there the
// R-tree, whose visits grow with the depth and not with a cell's crowd.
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
