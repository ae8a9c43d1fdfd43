#include "alignment/alignment_feet.h"

#include "alignment/element.h"
#include "alignment/region.h"
#include "geometry/geometry.h"
#include "geometry/merge.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <numeric>

namespace foot {

namespace {

// Ends within this share of the alignment's length meet; feet within it in
// station count once.
constexpr double joint_share = 1e-9;
constexpr double merge_share = 1e-9;
// A point within this share of its own coordinates of an end normal lies on
// it: two units in the last place, the rounding of a point set out there.
constexpr double end_share = 2 * DBL_EPSILON;

// The foot boxes (the header). A test's rounding: 16 ulps of the distances
// in it; a radius's: this share of itself, far above the few ulps of a
// square root.
constexpr double test_ulps = 16;
constexpr double radius_share = 1e-9;
// An upper bound on |u|_1 for |u| <= r: sqrt 2 r, with room.
constexpr double manhattan = 1.5;
// Two strips, one each side of the element: a point near the road lies at
// the inner edge of its side's box, where the neighbours' boxes of that side
// reach back to the road by little.
constexpr std::size_t strips = 2;
// The strips run across the mean of the end tangents, T0 + T1, while it is
// this long (a turn of up to 2.6 rad); across T0 beyond.
constexpr double least_mean_tangent = 0.5;

AlignmentFoot lift(const Alignment& alignment, std::size_t index, const ElementFoot& f)
{
    const Element& e = alignment.elements[index];
    return AlignmentFoot{e.number,       index,      f.s,        e.station + f.s,
                         ground_point(e, f.place), f.place.direction, f.offset, f.residual,
                         f.kind};
}

double distance(double dy, double dx)
{
    return std::sqrt(dy * dy + dx * dx);
}

}  // namespace

PreparedAlignment prepare_alignment(const Alignment& alignment, double end_tolerance)
{
    const std::vector<Element>& elements = alignment.elements;
    PreparedAlignment out{&alignment, alignment_length(alignment), end_tolerance, {}, {}, {}, std::nullopt, std::nullopt};
    out.elements.reserve(elements.size());
    out.joints.reserve(elements.size());
    out.screens.reserve(elements.size());
    std::optional<std::size_t> before;  // the last element of nonzero length so far
    for (std::size_t i = 0; i < elements.size(); ++i) {
        const Element& next = elements[i];
        out.elements.push_back(prepare_element(next));
        PreparedJoint joint{before, 0, 0, false};
        if (before) {
            const Element& last = elements[*before];
            const ElementPlace& end = out.elements[*before].end;
            joint.gy = (last.start.y - next.start.y) + end.dy;
            joint.gx = (last.start.x - next.start.x) + end.dx;
            joint.meets = next.length > 0 && distance(joint.gy, joint.gx) <= joint_share * out.length;
        }
        out.joints.push_back(joint);
        const PreparedElement& here = out.elements.back();
        ElementScreen screen{next.start.y,
                             next.start.x,
                             clearing_of(next, here),
                             joint.gy,
                             joint.gx,
                             0,
                             0,
                             next.length > 0 && std::isfinite(next.length),
                             here.one_way,
                             joint.meets};
        if (joint.meets) {
            screen.before_cos = out.elements[*before].end.cos_t;
            screen.before_sin = out.elements[*before].end.sin_t;
        }
        out.screens.push_back(screen);
        if (next.length > 0) {
            if (!out.head)
                out.head = i;
            out.tail = i;
            before = i;
        }
    }
    return out;
}

void foot_boxes(const PreparedAlignment& prepared, std::size_t index, double reach, std::vector<Box>& boxes)
{
    const Alignment& alignment = *prepared.alignment;
    if (index >= alignment.elements.size() || !(reach >= 0))
        return;
    const Element& e = alignment.elements[index];
    const ElementScreen& screen = prepared.screens[index];
    const Clearing& c = screen.clearing;
    const bool head = prepared.head == index, tail = prepared.tail == index;
    if (!screen.searched && !screen.meets && !head && !tail)
        return;
    const double length = c.length;
    const double own_radius = reach * (1 + radius_share);
    const double element_radius = (reach + length) * (1 + radius_share);
    // Every region lies within this of the start: the element's disc, and
    // the end's within the length of it.
    const double outer = Polygon::circumscribed * (element_radius + length);
    if (!std::isfinite(outer)) {
        boxes.push_back(Box{-DBL_MAX, -DBL_MAX, DBL_MAX, DBL_MAX});
        return;
    }
    // Across the mean tangent; the start tangent for a turn near a half turn.
    double ty = c.s0 + c.s1, tx = c.c0 + c.c1;
    const double norm = std::sqrt(ty * ty + tx * tx);
    if (norm >= least_mean_tangent) {
        ty /= norm;
        tx /= norm;
    } else {
        ty = c.s0;
        tx = c.c0;
    }
    Slices slices(Offset{tx, -ty}, -outer, 2 * outer / strips, strips);

    if (screen.searched) {
        const Polygon disc = Polygon::around(Offset{0, 0}, element_radius);
        if (screen.one_way) {
            const double m = clearing_margin(c, manhattan * element_radius);
            const double slack = m + test_ulps * DBL_EPSILON * (element_radius + length);
            const double ends[2][2] = {{c.s0, c.c0}, {c.s1, c.c1}};
            // One tangent (a line): the four regions are one.
            const int tangents = c.s0 == c.s1 && c.c0 == c.c1 ? 1 : 2;
            for (int a = 0; a < tangents; ++a) {
                const double* ta = ends[a];
                Polygon not_past = disc;
                not_past.keep_below(ta[0], ta[1], c.end_dy * ta[0] + c.end_dx * ta[1] + slack);
                for (int b = 0; b < tangents; ++b) {
                    const double* tb = ends[b];
                    Polygon p = not_past;
                    p.keep_below(-tb[0], -tb[1], slack);
                    slices.add(p);
                }
            }
        } else {
            slices.add(disc);
        }
    }
    if (screen.meets) {
        Polygon p = Polygon::around(Offset{0, 0}, own_radius);
        const double gy = screen.joint_gy, gx = screen.joint_gx;
        const double slack = test_ulps * DBL_EPSILON * (own_radius + std::fabs(gy) + std::fabs(gx));
        p.keep_below(c.s0, c.c0, slack);
        const double ahead = gy * screen.before_sin + gx * screen.before_cos;
        p.keep_below(-screen.before_sin, -screen.before_cos, -ahead + slack);
        slices.add(p);
    }
    const double own = 2 * end_share
            * (std::fabs(e.start.y) + std::fabs(e.start.x) + 2 * (length + own_radius))
        + test_ulps * DBL_EPSILON * (own_radius + length);
    // Behind the start and past the end by the end tolerance too.
    const double close = prepared.end_tolerance;
    if (head) {
        Polygon p = Polygon::around(Offset{0, 0}, own_radius);
        p.keep_below(c.s0, c.c0, own);
        p.keep_below(-c.s0, -c.c0, own + close);
        slices.add(p);
    }
    if (tail) {
        Polygon p = Polygon::around(Offset{c.end_dy, c.end_dx}, own_radius);
        const double along = c.end_dy * c.s1 + c.end_dx * c.c1;
        p.keep_below(c.s1, c.c1, along + own + close);
        p.keep_below(-c.s1, -c.c1, -along + own);
        slices.add(p);
    }
    const double margin = radius_share * outer
        + test_ulps * DBL_EPSILON * (std::fabs(e.start.y) + std::fabs(e.start.x) + outer);
    slices.boxes(e.start, margin, boxes);
}

Box ends_box(const PreparedAlignment& prepared, std::size_t index, double reach)
{
    const Element& e = prepared.alignment->elements[index];
    const Clearing& c = prepared.screens[index].clearing;
    const double y0 = std::fmin(0.0, c.end_dy), y1 = std::fmax(0.0, c.end_dy);
    const double x0 = std::fmin(0.0, c.end_dx), x1 = std::fmax(0.0, c.end_dx);
    const double margin = test_ulps * DBL_EPSILON
        * (std::fabs(e.start.y) + std::fabs(e.start.x) + std::fabs(c.end_dy) + std::fabs(c.end_dx) + reach);
    const Box b{e.start.y + y0 - margin, e.start.x + x0 - margin, e.start.y + y1 + margin, e.start.x + x1 + margin};
    // Numbers past the double range: the whole plane.
    if (!(std::isfinite(b.y_min) && std::isfinite(b.x_min) && std::isfinite(b.y_max) && std::isfinite(b.x_max)))
        return Box{-DBL_MAX, -DBL_MAX, DBL_MAX, DBL_MAX};
    return b;
}

std::optional<AlignmentFoot> joint_foot(const PreparedAlignment& prepared, std::size_t index,
                                        GroundPoint p, double reach)
{
    const Alignment& alignment = *prepared.alignment;
    if (index >= alignment.elements.size())
        return std::nullopt;
    const PreparedJoint& joint = prepared.joints[index];
    if (!joint.meets)
        return std::nullopt;
    const Element& next = alignment.elements[index];
    const PreparedElement& here = prepared.elements[index];
    const ElementPlace& end = prepared.elements[*joint.before].end;
    const double gy = joint.gy, gx = joint.gx;
    const double dy = p.y - next.start.y, dx = p.x - next.start.x;
    // Past the end normal through the end itself, behind the start normal
    // through the start: within a joint's tolerance the strip between the two
    // ends belongs to the wedge too.
    const double c0 = here.tangent.cos_t, s0 = here.tangent.sin_t;
    const double behind_start = dx * c0 + dy * s0;
    if (!(behind_start <= 0))
        return std::nullopt;
    const double ahead_of_end = (dx - gx) * end.cos_t + (dy - gy) * end.sin_t;
    if (!(ahead_of_end >= 0))
        return std::nullopt;
    const double d = distance(dy, dx);
    if (!(d <= reach))
        return std::nullopt;
    // The side P lies on, across the start tangent: in the wedge that is the
    // outside of the turn, and on a joint that doesn't turn (a point on the
    // normal at a TS, say) the side the point is on, whatever rounding
    // makes of the turn.
    const double side = dy * c0 - dx * s0 < 0 ? -1 : 1;
    return AlignmentFoot{next.number,          index,     0,        next.station, next.start,
                         here.start.direction, side * d, 0,        FootKind::joint};
}

std::optional<AlignmentFoot> joint_foot(const Alignment& alignment, std::size_t index,
                                        GroundPoint p, double reach)
{
    return joint_foot(prepare_alignment(alignment), index, p, reach);
}

AlignmentFeet alignment_feet(const Alignment& alignment, GroundPoint p, double reach)
{
    std::vector<std::size_t> all(alignment.elements.size());
    std::iota(all.begin(), all.end(), std::size_t{0});
    return alignment_feet(prepare_alignment(alignment), p, reach, all);
}

AlignmentFeet alignment_feet(const Alignment& alignment, GroundPoint p, double reach,
                             std::span<const std::size_t> candidates)
{
    return alignment_feet(prepare_alignment(alignment), p, reach, candidates);
}

AlignmentFeet alignment_feet(const PreparedAlignment& prepared, GroundPoint p, double reach,
                             std::span<const std::size_t> candidates)
{
    FeetBuffers buffers;
    AlignmentFeet out;
    alignment_feet(prepared, p, reach, candidates, buffers, out);
    return out;
}

void alignment_feet(const PreparedAlignment& prepared, GroundPoint p, double reach,
                    std::span<const std::size_t> candidates, FeetBuffers& buffers, AlignmentFeet& out)
{
    const Alignment& alignment = *prepared.alignment;
    out.where = Whereabouts::far;
    out.feet.clear();
    out.complete = true;
    const std::size_t count = alignment.elements.size();
    const double total = prepared.length;
    std::vector<AlignmentFoot>& feet = buffers.feet;
    std::vector<ElementFoot>& on_element = buffers.on_element;
    feet.clear();
    for (const std::size_t i : candidates) {
        if (i >= count)
            continue;
        const ElementScreen& screen = prepared.screens[i];
        const double py = p.y - screen.start_y, px = p.x - screen.start_x;
        // Most candidates are cleared from their ends, the test
        // add_element_feet makes first.
        if (screen.searched && !(screen.one_way && cleared(screen.clearing, py, px))) {
            on_element.clear();
            if (!add_uncleared_element_feet(alignment.elements[i], prepared.elements[i], p, reach, NAN, on_element))
                out.complete = false;
            for (const ElementFoot& f : on_element)
                feet.push_back(lift(alignment, i, f));
        }
        // Most points are ahead of a joint's start normal or behind the end
        // normal before it: no wedge, as joint_foot finds first.
        if (!screen.meets)
            continue;
        if (!(px * screen.clearing.c0 + py * screen.clearing.s0 <= 0))
            continue;
        if (!((px - screen.joint_gx) * screen.before_cos + (py - screen.joint_gy) * screen.before_sin >= 0))
            continue;
        if (const std::optional<AlignmentFoot> j = joint_foot(prepared, i, p, reach))
            feet.push_back(*j);
    }

    // Ascending in station, then in element (feet of one element in the
    // order they were found: in s, the joint's last); within merge_share of
    // the length, the foot of the element that starts last is kept, a normal
    // foot before a joint.
    const double merge = merge_share * total;
    const auto order = [](const AlignmentFoot& a, const AlignmentFoot& b) {
        return a.station < b.station || (a.station == b.station && a.index < b.index);
    };
    const auto station_of = [](const AlignmentFoot& f) { return f.station; };
    const auto better = [](const AlignmentFoot& a, const AlignmentFoot& b) {
        if (a.index != b.index)
            return a.index > b.index;
        return a.kind != FootKind::joint && b.kind == FootKind::joint;
    };
    feet.resize(sort_and_merge(std::span<AlignmentFoot>(feet), order, station_of, merge, better));
    for (AlignmentFoot& best : feet) {
        // A foot at an element's very end lies on the joint: it belongs to
        // the element that starts there.
        if (best.kind != FootKind::joint && best.index + 1 < count
            && alignment.elements[best.index].length - best.s <= merge) {
            for (std::size_t j = best.index + 1; j < count; ++j) {
                if (!(alignment.elements[j].length > 0))
                    continue;
                if (prepared.joints[j].meets && prepared.joints[j].before == best.index) {
                    best.number = alignment.elements[j].number;
                    best.index = j;
                    best.s = 0;
                }
                break;
            }
        }
        out.feet.push_back(best);
    }
    // At an arc's centre every point of the arc is a foot and its one foot
    // stands for them all: the feet of its neighbours at its two ends are
    // points of it too.
    const auto is_centre = [](const AlignmentFoot& f) { return f.kind == FootKind::centre; };
    if (std::any_of(out.feet.begin(), out.feet.end(), is_centre)) {
        for (const AlignmentFoot& c : std::vector<AlignmentFoot>(out.feet)) {
            if (!is_centre(c))
                continue;
            const Element& arc = alignment.elements[c.index];
            const double from = arc.station - merge, to = arc.station + arc.length + merge;
            std::erase_if(out.feet, [&](const AlignmentFoot& f) {
                return f.index != c.index && f.station >= from && f.station <= to;
            });
        }
    }
    if (!out.feet.empty()) {
        out.where = Whereabouts::feet;
        return;
    }
    alignment_without_feet(prepared, p, reach, candidates, out);
}

void alignment_without_feet(const PreparedAlignment& prepared, GroundPoint p, double reach,
                            std::span<const std::size_t> candidates, AlignmentFeet& out)
{
    const Alignment& alignment = *prepared.alignment;
    const std::size_t count = alignment.elements.size();
    out.where = Whereabouts::far;
    out.feet.clear();
    // No foot: behind the start, past the end, near, or far.
    if (prepared.head) {
        const Element& e = alignment.elements[*prepared.head];
        const StartTangent& t0 = prepared.elements[*prepared.head].tangent;
        const double dy = p.y - e.start.y, dx = p.x - e.start.x;
        const double along = dx * t0.cos_t + dy * t0.sin_t;
        const double to_start = distance(dy, dx);
        const bool behind = along < 0 && to_start <= reach;
        const Element& t = alignment.elements[*prepared.tail];
        const ElementPlace& end = prepared.elements[*prepared.tail].end;
        const double ey = (p.y - t.start.y) - end.dy, ex = (p.x - t.start.x) - end.dx;
        const double to_end = distance(ey, ex);
        const double beyond = ex * end.cos_t + ey * end.sin_t;
        const bool past = beyond > 0 && to_end <= reach;
        // On the start or end normal within the rounding of the point's own
        // coordinates (a stake set out there, at national-grid values, lies
        // off it by up to half a unit in their last place): the foot is that
        // end of the alignment.
        const double own = end_share * (std::fabs(p.y) + std::fabs(p.x));
        // The offset: the distance, signed by the side, on the normal; the
        // distance across the end tangent just beside it.
        const auto at_end = [&](std::size_t index, double s, GroundPoint at, double direction, double cos_t,
                                double sin_t, double oy, double ox, double residual, bool on_normal) {
            const Element& on = alignment.elements[index];
            const double across = oy * cos_t - ox * sin_t;
            const double d = distance(oy, ox);
            const double offset = on_normal ? (across < 0 ? -d : d) : across;
            out.feet.push_back(AlignmentFoot{on.number, index, s, on.station + s, at, direction,
                                             offset, residual, FootKind::normal});
            out.where = Whereabouts::feet;
        };
        const auto at_start = [&](bool on_normal) {
            at_end(*prepared.head, 0, e.start, e.direction, t0.cos_t, t0.sin_t, dy, dx, along, on_normal);
        };
        const auto at_tail = [&](bool on_normal) {
            at_end(*prepared.tail, t.length, ground_point(t, end), end.direction, end.cos_t, end.sin_t, ey, ex, beyond,
                   on_normal);
        };
        if (std::fabs(along) <= own && to_start <= reach) {
            at_start(true);
            return;
        }
        if (std::fabs(beyond) <= own && to_end <= reach) {
            at_tail(true);
            return;
        }
        // Behind the start or past the end by no more than the end
        // tolerance: that end (the nearer, on a loop).
        const double close = prepared.end_tolerance;
        const bool start_close = behind && -along <= close, end_close = past && beyond <= close;
        if (start_close || end_close) {
            if (start_close && (!end_close || to_start <= to_end))
                at_start(false);
            else
                at_tail(false);
            return;
        }
        // Behind the start and past the end at once (a loop): the nearer end decides.
        if (behind || past) {
            out.where = behind && (!past || to_start <= to_end) ? Whereabouts::before_start : Whereabouts::after_end;
            return;
        }
    }
    // Some end of some element within D.
    bool near = false;
    for (const std::size_t i : candidates) {
        if (i >= count)
            continue;
        const ElementScreen& screen = prepared.screens[i];
        const double sy = p.y - screen.start_y, sx = p.x - screen.start_x;
        const Clearing& c = screen.clearing;
        if (distance(sy, sx) <= reach || distance(sy - c.end_dy, sx - c.end_dx) <= reach) {
            near = true;
            break;
        }
    }
    out.where = near ? Whereabouts::no_foot : Whereabouts::far;
}

}  // namespace foot
