/*
 * Bounds a region around a centre by a convex polygon and turns it into axis-aligned boxes. A
 * polygon starts as sixteen sides around a circle and may then be cut by half-planes, each cut
 * replacing its vertices in place. Slices lays parallel strips across one direction and grows a
 * box in each strip that a polygon added to it reaches, so several polygons can share one set. The
 * boxes stay relative to the centre until they are written out, when the origin and margin are
 * applied.
 */
#include "alignment/region.h"

#include "geometry/geometry.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace foot {

namespace {

static_assert(Polygon::sides == 16, "circumscribed is that of 16 sides");

// Inside out, so the first vertex taken sets all four bounds, and a strip that took none still has
// y_min > y_max.
constexpr Box no_box{HUGE_VAL, HUGE_VAL, -HUGE_VAL, -HUGE_VAL};

}  // namespace

Polygon Polygon::around(Offset centre, double radius)
{
    // The unit polygon's vertices, computed once and only read after.
    static const std::array<Offset, sides> unit = [] {
        std::array<Offset, sides> v{};
        for (std::size_t j = 0; j < sides; ++j) {
            const double a = 2 * pi * static_cast<double>(j) / static_cast<double>(sides);
            v[j] = Offset{std::sin(a), std::cos(a)};
        }
        return v;
    }();
    Polygon p;
    const double r = radius * Polygon::circumscribed;
    for (std::size_t j = 0; j < sides; ++j)
        p.vertices_[j] = Offset{centre.y + r * unit[j].y, centre.x + r * unit[j].x};
    p.count_ = sides;
    return p;
}

// Keeps the part where y * ny + x * nx <= limit, walking the edges in order so the vertices stay
// in order. Cutting a convex polygon adds at most one vertex, hence the room for one more asked
// for first.
void Polygon::keep_below(double ny, double nx, double limit)
{
    // A cut the numbers can't make keeps everything: the region only grows.
    if (!std::isfinite(ny) || !std::isfinite(nx) || !std::isfinite(limit) || count_ + 1 > most_vertices)
        return;
    std::array<Offset, most_vertices> kept;
    std::size_t n = 0;
    for (std::size_t i = 0; i < count_; ++i) {
        const Offset& a = vertices_[i];
        const Offset& b = vertices_[(i + 1) % count_];
        const double da = a.y * ny + a.x * nx - limit, db = b.y * ny + b.x * nx - limit;
        if (da <= 0)
            kept[n++] = a;
        if ((da <= 0) != (db <= 0)) {
            // With da = -1 and db = 3, t = 0.25: the crossing lies a quarter of the way from a to
            // b.
            const double t = std::clamp(da / (da - db), 0.0, 1.0);
            kept[n++] = Offset{a.y + t * (b.y - a.y), a.x + t * (b.x - a.x)};
        }
    }
    std::copy(kept.begin(), kept.begin() + static_cast<std::ptrdiff_t>(n), vertices_.begin());
    count_ = n;
}

// At least one strip, or size() - 1 in strip_of would wrap.
Slices::Slices(Offset across, double from, double width, std::size_t count)
    : across_(across), from_(from), width_(width), boxes_(std::max<std::size_t>(count, 1), no_box)
{
}

std::size_t Slices::strip_of(double w) const
{
    const double j = std::floor((w - from_) / width_);
    // Also catches NaN. The end strips take whatever lies beyond them.
    if (!(j >= 0))
        return 0;
    // Capped before the cast, since converting a double too large for size_t is undefined.
    return std::min(boxes_.size() - 1, static_cast<std::size_t>(std::fmin(j, 1e9)));
}

void Slices::take(std::size_t strip, const Offset& v)
{
    // The vertices are finite (the caller's radius is).
    Box& b = boxes_[strip];
    b.y_min = v.y < b.y_min ? v.y : b.y_min;
    b.x_min = v.x < b.x_min ? v.x : b.x_min;
    b.y_max = v.y > b.y_max ? v.y : b.y_max;
    b.x_max = v.x > b.x_max ? v.x : b.x_max;
}

void Slices::add(const Polygon& polygon)
{
    // A strip's part of a convex polygon is the hull of the vertices in it
    // and of the points where the edges cross its two lines.
    const std::size_t n = polygon.size();
    for (std::size_t i = 0; i < n; ++i) {
        const Offset& a = polygon[i];
        const Offset& b = polygon[(i + 1) % n];
        const double wa = a.y * across_.y + a.x * across_.x, wb = b.y * across_.y + b.x * across_.x;
        const std::size_t sa = strip_of(wa), sb = strip_of(wb);
        take(sa, a);
        for (std::size_t j = std::min(sa, sb) + 1; j <= std::max(sa, sb); ++j) {
            const double line = from_ + static_cast<double>(j) * width_;
            const double t = wb != wa ? std::clamp((line - wa) / (wb - wa), 0.0, 1.0) : 0.0;
            const Offset v{a.y + t * (b.y - a.y), a.x + t * (b.x - a.x)};
            take(j - 1, v);
            take(j, v);
        }
    }
}

// Appends to out without clearing it, in strip order, skipping untouched strips.
void Slices::boxes(GroundPoint origin, double margin, std::vector<Box>& out) const
{
    for (const Box& b : boxes_) {
        if (!(b.y_min <= b.y_max))
            continue;
        const Box on{origin.y + b.y_min - margin, origin.x + b.x_min - margin, origin.y + b.y_max + margin,
                     origin.x + b.x_max + margin};
        const bool finite = std::isfinite(on.y_min) && std::isfinite(on.x_min) && std::isfinite(on.y_max)
            && std::isfinite(on.x_max);
        // Numbers past the double range: the whole plane.
        out.push_back(finite ? on : Box{-DBL_MAX, -DBL_MAX, DBL_MAX, DBL_MAX});
    }
}

}  // namespace foot
