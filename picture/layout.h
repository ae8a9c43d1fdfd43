// Where the picture's labels go.
//
//   text_ems     the advance width of UTF-8 text in DejaVu Sans, in ems, from
//                the font's own table (picture/font_widths.h); a character
//                the font lacks (Japanese, CJK) counts a full em
//   Placer       the drawing in pixels: what is taken (markers, the curve,
//                labels), and the first free place of a label around its
//                marker
//
// A label tries twelve places around its marker: right raised, right
// lowered, left raised, left lowered, right, left, above and below (centred,
// to the right, to the left); then the same twelve a little farther out. It
// keeps the first that stays inside the drawing, overlaps nothing taken and
// lies no nearer another marker of its kind than its own (so that it is read
// as its own marker's), or none. Lines are taken too: a curve gives way (a
// label that finds no place clear of curves may cross one), a stake line or
// a tick never does.
#pragma once

#include "picture/font_widths.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace foot {

inline constexpr double ascent_em = static_cast<double>(dejavu::ascender) / dejavu::units_per_em;
inline constexpr double descent_em = static_cast<double>(dejavu::descender) / dejavu::units_per_em;

inline double glyph_ems(char32_t c)
{
    const auto* end = std::end(dejavu::widths);
    const auto* run = std::upper_bound(std::begin(dejavu::widths), end, c,
                                       [](char32_t code, const dejavu::WidthRun& r) { return code < r.first; });
    if (run != std::begin(dejavu::widths) && c <= (run - 1)->last)
        return static_cast<double>((run - 1)->advance) / dejavu::units_per_em;
    return 1;  // no glyph: a full em, as Japanese and CJK take
}

inline double text_ems(std::string_view utf8)
{
    double ems = 0;
    for (std::size_t i = 0; i < utf8.size();) {
        const unsigned char b = static_cast<unsigned char>(utf8[i]);
        const int more = b < 0x80 ? 0 : b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : 0;
        char32_t c = more == 0 ? b : b & (0x3F >> more);
        std::size_t k = 1;
        for (; k <= static_cast<std::size_t>(more) && i + k < utf8.size(); ++k)
            c = (c << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
        ems += glyph_ems(c);
        i += k;
    }
    return ems;
}

struct Rect {
    double x0, y0, x1, y1;  // pixels, y down

    bool meets(const Rect& o) const { return x0 < o.x1 && o.x0 < x1 && y0 < o.y1 && o.y0 < y1; }
    bool finite() const { return std::isfinite(x0) && std::isfinite(y0) && std::isfinite(x1) && std::isfinite(y1); }
};

class Placer {
public:
    explicit Placer(Rect bounds) : bounds_(bounds)
    {
        nx_ = std::clamp(static_cast<int>(std::ceil((bounds.x1 - bounds.x0) / cell)), 1, 4096);
        ny_ = std::clamp(static_cast<int>(std::ceil((bounds.y1 - bounds.y0) / cell)), 1, 4096);
        cells_.resize(static_cast<std::size_t>(nx_) * ny_);
        marks_.resize(cells_.size());
    }

    const Rect& bounds() const { return bounds_; }

    // Inside the bounds and overlapping nothing taken (but lines, when
    // lines_too is false).
    bool free(const Rect& r, bool lines_too = true) const
    {
        if (!r.finite() || r.x0 < bounds_.x0 || r.y0 < bounds_.y0 || r.x1 > bounds_.x1 || r.y1 > bounds_.y1)
            return false;
        bool clear = true;
        visit(r, [&](const std::vector<Taken>& cell) {
            for (const Taken& t : cell)
                if ((lines_too || !t.line) && t.r.meets(r))
                    clear = false;
            return clear;
        });
        return clear;
    }

    void take(const Rect& r, bool line = false)
    {
        if (!r.finite() || !r.meets(bounds_))
            return;
        visit_mut(r, [&](std::vector<Taken>& cell) { cell.push_back(Taken{r, line}); });
    }

    // A marker of radius r at (x, y), of a kind (0: none that labels name).
    void take_marker(double x, double y, double r, int kind = 0)
    {
        take(Rect{x - r - 0.5, y - r - 0.5, x + r + 0.5, y + r + 0.5});
        if (kind != 0 && std::isfinite(x) && std::isfinite(y))
            visit_marks(Rect{x, y, x, y}, [&](std::vector<Mark>& cell) { cell.push_back(Mark{x, y, kind}); });
    }

    // A line of half width w, in short pieces so that it takes no more
    // than its own strip; one that doesn't give way is never crossed.
    void take_line(double xa, double ya, double xb, double yb, double w, bool gives_way = true)
    {
        const double len = std::hypot(xb - xa, yb - ya);
        if (!std::isfinite(len))
            return;
        // Pieces of at most 4 px; a line far longer than the drawing is
        // clipped to it first.
        const int n = std::clamp(static_cast<int>(std::ceil(len / 4)), 1, 4096);
        for (int i = 0; i < n; ++i) {
            const double ta = static_cast<double>(i) / n, tb = static_cast<double>(i + 1) / n;
            const double x0 = xa + (xb - xa) * ta, y0 = ya + (yb - ya) * ta;
            const double x1 = xa + (xb - xa) * tb, y1 = ya + (yb - ya) * tb;
            take(Rect{std::min(x0, x1) - w, std::min(y0, y1) - w, std::max(x0, x1) + w, std::max(y0, y1) + w},
                 gives_way);
        }
    }

    // The box (w x h, padded) of a label beside a marker of radius r at
    // (x, y): the first free of its places, taken; or none.
    std::optional<Rect> place(double x, double y, double r, double w, double h, int kind = 0)
    {
        // Clear of the curves if it can be, across one if it must.
        for (const bool lines_too : {true, false})
            for (const Rect& t : places(x, y, r, w, h))
                if (free(t, lines_too) && own(t, x, y, r, kind)) {
                    take(t);
                    return t;
                }
        return std::nullopt;
    }

    // No other marker of its kind lies nearer the box than its own at
    // (x, y), of radius r: a label is read as the nearest such marker's.
    // Markers that overlap its own stand on one spot and don't count.
    bool own(const Rect& t, double x, double y, double r, int kind) const
    {
        if (kind == 0)
            return true;
        const auto away = [&](double px, double py) {
            return std::hypot(std::max({t.x0 - px, px - t.x1, 0.0}), std::max({t.y0 - py, py - t.y1, 0.0}));
        };
        const double mine = away(x, y);
        bool alone = true;
        const Rect near{t.x0 - mine, t.y0 - mine, t.x1 + mine, t.y1 + mine};
        const auto [i0, i1, j0, j1] = span(near);
        for (int j = j0; j <= j1 && alone; ++j)
            for (int i = i0; i <= i1 && alone; ++i)
                for (const auto& [px, py, k] : marks_[static_cast<std::size_t>(j) * nx_ + i])
                    if (k == kind && std::hypot(px - x, py - y) > 2 * r && away(px, py) < mine) {
                        alone = false;
                        break;
                    }
        return alone;
    }

    static constexpr int place_count = 24;

    // Close to the marker first, then a little farther out.
    static std::array<Rect, place_count> places(double x, double y, double r, double w, double h)
    {
        std::array<Rect, place_count> all{};
        int k = 0;
        for (const double g : {1.5, 8.0}) {
            const double right = x + r + g, left = x - r - g - w, lift = g - 0.5;
            all[k++] = {right, y - h - lift, right + w, y - lift};        // right, raised
            all[k++] = {right, y + lift, right + w, y + h + lift};        // right, lowered
            all[k++] = {left, y - h - lift, left + w, y - lift};          // left, raised
            all[k++] = {left, y + lift, left + w, y + h + lift};          // left, lowered
            all[k++] = {right, y - h / 2, right + w, y + h / 2};          // right
            all[k++] = {left, y - h / 2, left + w, y + h / 2};            // left
            all[k++] = {x - w / 2, y - r - g - h, x + w / 2, y - r - g};  // above
            all[k++] = {x - w / 2, y + r + g, x + w / 2, y + r + g + h};  // below
            all[k++] = {x - r, y - r - g - h, x - r + w, y - r - g};      // above, to the right
            all[k++] = {x + r - w, y - r - g - h, x + r, y - r - g};      // above, to the left
            all[k++] = {x - r, y + r + g, x - r + w, y + r + g + h};      // below, to the right
            all[k++] = {x + r - w, y + r + g, x + r, y + r + g + h};      // below, to the left
        }
        return all;
    }

private:
    static constexpr double cell = 16;

    template <class F>
    void visit(const Rect& r, F f) const
    {
        const auto [i0, i1, j0, j1] = span(r);
        for (int j = j0; j <= j1; ++j)
            for (int i = i0; i <= i1; ++i)
                if (!f(cells_[static_cast<std::size_t>(j) * nx_ + i]))
                    return;
    }
    template <class F>
    void visit_mut(const Rect& r, F f)
    {
        const auto [i0, i1, j0, j1] = span(r);
        for (int j = j0; j <= j1; ++j)
            for (int i = i0; i <= i1; ++i)
                f(cells_[static_cast<std::size_t>(j) * nx_ + i]);
    }
    struct Mark {
        double x, y;
        int kind;
    };
    template <class F>
    void visit_marks(const Rect& r, F f)
    {
        const auto [i0, i1, j0, j1] = span(r);
        for (int j = j0; j <= j1; ++j)
            for (int i = i0; i <= i1; ++i)
                f(marks_[static_cast<std::size_t>(j) * nx_ + i]);
    }
    struct Span {
        int i0, i1, j0, j1;
    };
    Span span(const Rect& r) const
    {
        const auto at = [](double v, double lo, int n) {
            return static_cast<int>(std::clamp(std::floor((v - lo) / cell), 0.0, n - 1.0));
        };
        return Span{at(r.x0, bounds_.x0, nx_), at(r.x1, bounds_.x0, nx_), at(r.y0, bounds_.y0, ny_),
                    at(r.y1, bounds_.y0, ny_)};
    }

    Rect bounds_;
    int nx_ = 1, ny_ = 1;
    struct Taken {
        Rect r;
        bool line;  // a piece of a curve: a label crosses one only when it must
    };
    std::vector<std::vector<Taken>> cells_;
    std::vector<std::vector<Mark>> marks_;  // the centres of markers that labels name
};

}  // namespace foot
