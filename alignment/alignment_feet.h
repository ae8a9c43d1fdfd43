// Every foot of a point on a whole alignment, or why there is none.
//
//   alignment_feet  (alignment, P, D) -> AlignmentFeet: every foot within D,
//                   ascending in station, or the reason there is none
//   joint_foot      the foot at the start of one element when P lies in the
//                   wedge of normals of the joint there
//   prepare_alignment  what both read for every point, computed once: the
//                   length, each element's ends (alignment/element_feet.h),
//                   the joints, the end tolerance W; the same feet from it,
//                   to the bit (the forms without it take W = 0)
//   foot_boxes      boxes on the ground that hold every point with a foot
//                   within D because of one element: a point outside them
//                   all finds none there
//   ends_box        a box holding an element's two ends: a point with an end
//                   within D has it in the square of side 2 D around it
//
// The feet are those of each element (alignment/element_feet.h) and those at
// the joints. Where the direction turns at a joint (a line-line PI, a kink in
// a file) the normals of the joint point sweep the wedge between the end
// normal of the element before and the start normal of the element after:
// P with (P - E) . T_end >= 0 >= (P - J) . T_start lies in it (E the end of
// the element before, J the start of the next), and J is a foot of P at the
// distance |P - J|, on the outside of the turn. A joint is one when E and J
// meet within 1e-9 of the alignment's length; ends that miss each other by
// more leave a gap with no foot in it. Elements of
// zero length are passed over.
//
// A foot on a joint belongs to the element that starts there; feet within
// 1e-9 of the alignment's length of each other in station count once.
//
// A point with no foot of any element within D has an end of the alignment
// as its foot when it is within D of that end and lies on its normal
// within the rounding of its own coordinates, or off it by no more than the
// end tolerance W (prepare_alignment's) outward: behind the start,
// 0 < (A - P) . T0 <= W, or past the end, 0 < (P - B) . T1 <= W (A the
// first element's start, B the last one's end; both, on a loop: the nearer
// end). Its offset is the distance |P - B|, signed by the side, on the
// normal, and (P - B) . N1 across the end tangent beside it (N1 the end
// normal, left positive). W = 0 leaves the normals alone.
//
// With no foot within D, P is
//   before_start  behind the start normal of the first element and within D
//                 of its start;
//   after_end     past the end normal of the last element and within D of
//                 its end (both at once, on a loop: the nearer end decides);
//   no_foot       within D of some end of some element, but neither;
//   far           farther than D from every point of the alignment (the
//                 nearest point of an element is a foot or one of its ends).
//
// Foot boxes. From candidates that hold every element with a foot of P (its
// own or its joint's), alignment_feet gives the feet of the whole search. A
// foot at the alignment's start (end) comes without one and needs no
// candidate, but a caller passes over an alignment with none: the first
// (last) element's boxes hold the points that have it. Each needs P to pass
// tests the code makes, each a disc cut by half-planes, u = P - A (A the
// element's start, B - A = E):
//   own feet    |u| <= D + length (the test on the start's distance) and not
//               cleared: (u - E) . T_a <= m for a = 0 or 1, and
//               u . T_b >= -m for b = 0 or 1, m the clearing's margin at
//               |u|_1 <= 1.5 (D + length); four cut discs (one uncut disc
//               when the element is not cleared from its ends);
//   joint       |u| <= D, u . T0 <= 0, (u - G) . T_end >= 0, G the end before;
//   start, end  |u| <= D, -own - W <= u . T0 <= own; |u - E| <= D,
//               -own <= (u - E) . T1 <= own + W (own the point's end_share,
//               at most 4 ulps of |A|_1 + 2 (D + length); W the end tolerance).
// The code's numbers are those tests to 16 ulps of the distances in them
// (py and px round once, the products and sums a unit each): each half-plane
// is moved out by that, each radius by 1e-9 of itself. Each disc is the
// 16-gon around it; the cut polygons are cut in two along the element's
// mean tangent, each side's box holding each polygon's part on it,
// widened by 1e-9 of the radius and 16 ulps of the coordinates for the
// rounding of the cutting. Only points in a box of i need i as a candidate.
// A point with no foot at all takes its status from the elements with an
// end within D (ends_box, alignment_without_feet).
#pragma once

#include "alignment/element_feet.h"
#include "alignment/model.h"

#include <cstddef>
#include <optional>
#include <span>
#include <vector>

namespace foot {

enum class Whereabouts { feet, before_start, after_end, no_foot, far };

struct AlignmentFoot {
    int number;          // the element's number
    std::size_t index;   // its place in alignment.elements
    double s;            // on the element
    double station;      // internal: the element's station + s
    GroundPoint point;   // the foot
    double direction;    // of the tangent there (of the element that starts, at a joint)
    double offset;       // signed distance across, left positive
    double residual;     // tangential distance left at the foot
    FootKind kind;
};

struct AlignmentFeet {
    Whereabouts where;
    std::vector<AlignmentFoot> feet;
    bool complete = true;  // false when the search of an element was stopped by its guard
};

// A joint: where the element before (of nonzero length) ends, from the start
// of the element that starts there, and whether the two meet.
struct PreparedJoint {
    std::optional<std::size_t> before;  // the element of nonzero length before
    double gy, gx;                      // its end less this element's start
    bool meets;                         // within 1e-9 of the alignment's length
};

// What the sweep over a point's candidates reads of one element, in two
// cache lines: its start, its clearing and the wedge of its joint. Most
// candidates are settled from it alone.
struct alignas(64) ElementScreen {
    double start_y, start_x;
    Clearing clearing;
    double joint_gy, joint_gx;       // PreparedJoint's
    double before_cos, before_sin;   // the end tangent of the element before, when the joint meets
    bool searched;                   // of positive, finite length: add_element_feet looks
    bool one_way;                    // as prepared
    bool meets;                      // as the joint
};

struct PreparedAlignment {
    const Alignment* alignment;
    double length;                          // alignment_length
    double end_tolerance;                   // W (the header): an end's reach outward
    std::vector<PreparedElement> elements;  // one for each element
    std::vector<PreparedJoint> joints;      // at the start of each element
    std::vector<ElementScreen> screens;     // one for each element
    std::optional<std::size_t> head, tail;  // the first and the last of nonzero length
};

// Kept by reference: the alignment outlives what is prepared of it.
// end_tolerance: the header's W, >= 0.
PreparedAlignment prepare_alignment(const Alignment& alignment, double end_tolerance = 0);

// What alignment_feet fills on the way, kept by the caller from point to
// point so that nothing is allocated per point.
struct FeetBuffers {
    std::vector<AlignmentFoot> feet;
    std::vector<ElementFoot> on_element;
};

AlignmentFeet alignment_feet(const Alignment& alignment, GroundPoint p, double reach);

// The same over the elements named by candidates (indices, any order): those
// whose element_box widened by D holds P are enough.
AlignmentFeet alignment_feet(const Alignment& alignment, GroundPoint p, double reach,
                             std::span<const std::size_t> candidates);

AlignmentFeet alignment_feet(const PreparedAlignment& prepared, GroundPoint p, double reach,
                             std::span<const std::size_t> candidates);

// The same into out, its storage reused.
void alignment_feet(const PreparedAlignment& prepared, GroundPoint p, double reach,
                    std::span<const std::size_t> candidates, FeetBuffers& buffers, AlignmentFeet& out);

// What alignment_feet gives into out when none of the elements has a foot
// of P: a foot at the alignment's start or end, or the reason there is none,
// from the candidates (those with an end within reach are enough).
void alignment_without_feet(const PreparedAlignment& prepared, GroundPoint p, double reach,
                            std::span<const std::size_t> candidates, AlignmentFeet& out);

// The boxes of element index for reach, appended to boxes: none when no
// point can have a foot because of it.
void foot_boxes(const PreparedAlignment& prepared, std::size_t index, double reach, std::vector<Box>& boxes);

// A point with no foot learns its status from the elements with an end
// within reach of it (and the alignment's two ends): those whose ends_box
// meets the square of side 2 reach around it, widened for the rounding of
// that square and of the distances.
Box ends_box(const PreparedAlignment& prepared, std::size_t index, double reach);

std::optional<AlignmentFoot> joint_foot(const Alignment& alignment, std::size_t index,
                                        GroundPoint p, double reach);
std::optional<AlignmentFoot> joint_foot(const PreparedAlignment& prepared, std::size_t index,
                                        GroundPoint p, double reach);

}  // namespace foot
