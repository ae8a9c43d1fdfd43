#include "alignment/alignment_feet.h"

#include "alignment/element.h"
#include "geometry/geometry.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace foot {

namespace {

// Ends within this share of the alignment's length meet; feet within it in
// station count once.
constexpr double joint_share = 1e-9;
constexpr double merge_share = 1e-9;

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

PreparedAlignment prepare_alignment(const Alignment& alignment)
{
    const std::vector<Element>& elements = alignment.elements;
    PreparedAlignment out{&alignment, alignment_length(alignment), {}, {}, std::nullopt, std::nullopt};
    out.elements.reserve(elements.size());
    out.joints.reserve(elements.size());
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
        if (next.length > 0) {
            if (!out.head)
                out.head = i;
            out.tail = i;
            before = i;
        }
    }
    return out;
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
    // The turn at the joint, in (-pi, pi]; the wedge is outside it.
    double turn = std::remainder(next.direction - end.direction, 2 * pi);
    const double side = turn > 0 ? -1 : turn < 0 ? 1 : (dy * c0 - dx * s0 < 0 ? -1 : 1);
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
    const Alignment& alignment = *prepared.alignment;
    AlignmentFeet out{Whereabouts::far, {}};
    const std::size_t count = alignment.elements.size();
    const double total = prepared.length;
    std::vector<AlignmentFoot> feet;
    std::vector<ElementFoot> on_element;
    for (const std::size_t i : candidates) {
        if (i >= count)
            continue;
        on_element.clear();
        add_element_feet(alignment.elements[i], prepared.elements[i], p, reach, on_element);
        for (const ElementFoot& f : on_element)
            feet.push_back(lift(alignment, i, f));
        // Most points are ahead of a joint's start normal: no wedge, as
        // joint_foot finds first.
        const PreparedJoint& joint = prepared.joints[i];
        if (!joint.meets)
            continue;
        const Element& e = alignment.elements[i];
        const StartTangent& t0 = prepared.elements[i].tangent;
        if (!((p.x - e.start.x) * t0.cos_t + (p.y - e.start.y) * t0.sin_t <= 0))
            continue;
        if (const std::optional<AlignmentFoot> j = joint_foot(prepared, i, p, reach))
            feet.push_back(*j);
    }

    // Ascending in station; a cluster within merge_share of the length keeps
    // the foot of the element that starts last, a normal foot before a joint.
    const auto order = [](const AlignmentFoot& a, const AlignmentFoot& b) {
        return a.station < b.station || (a.station == b.station && a.index < b.index);
    };
    std::sort(feet.begin(), feet.end(), order);
    const double merge = merge_share * total;
    const auto better = [](const AlignmentFoot& a, const AlignmentFoot& b) {
        if (a.index != b.index)
            return a.index > b.index;
        return a.kind != FootKind::joint && b.kind == FootKind::joint;
    };
    std::size_t first = 0;
    while (first < feet.size()) {
        std::size_t end = first + 1;
        AlignmentFoot best = feet[first];
        while (end < feet.size() && feet[end].station - feet[end - 1].station <= merge) {
            if (better(feet[end], best))
                best = feet[end];
            ++end;
        }
        out.feet.push_back(best);
        first = end;
    }
    if (!out.feet.empty()) {
        out.where = Whereabouts::feet;
        return out;
    }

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
        const bool past = ex * end.cos_t + ey * end.sin_t > 0 && to_end <= reach;
        // Behind the start and past the end at once (a loop): the nearer end decides.
        if (behind || past) {
            out.where = behind && (!past || to_start <= to_end) ? Whereabouts::before_start : Whereabouts::after_end;
            return out;
        }
    }
    // Some end of some element within D.
    bool near = false;
    for (const std::size_t i : candidates) {
        if (i >= count)
            continue;
        const Element& e = alignment.elements[i];
        const double sy = p.y - e.start.y, sx = p.x - e.start.x;
        const ElementPlace& end = prepared.elements[i].end;
        if (distance(sy, sx) <= reach || distance(sy - end.dy, sx - end.dx) <= reach)
            near = true;
    }
    out.where = near ? Whereabouts::no_foot : Whereabouts::far;
    return out;
}

}  // namespace foot
