// One subject point against the clothoid of a stations run: the two-argument
// run's verdict, and every normal foot with its station and signed offset.
//
//   reason            feet[]                              reached
//   ----------------  ----------------------------------  -----------------
//   answer,           every foot, in order of station;    the two-argument
//   start_normal      one of them is the solver's own,    run's foot, with
//                     with its exact values               its exact values
//   any other         every foot the search finds         none (-1)
#pragma once

#include "geometry/geometry.h"
#include "solver/feet.h"
#include "solver/solver.h"

namespace foot {

// What every point of a run shares.
struct Clothoid {
    Question base;       // a, curve, angle, start point; the subject point unset
    Frame main_tangent;  // of base.angle
    double lr;           // right_angle_length(base.a)
    FeetArc arc;         // feet_arc(base.a, lr)
};

Clothoid make_clothoid(const Question& base);

struct PlacedFoot {
    double l;       // station, unit of A
    double x, y;    // world, file units
    double offset;  // signed distance to the point, unit of A; + on the left of travel
};

// At most two feet and the solver's own, should the search miss it.
inline constexpr int max_placed = max_feet + 1;

struct Placed {
    Reason reason;
    int count;
    PlacedFoot feet[max_placed];
    int reached;  // index of the two-argument run's foot, or -1
    int nearest;  // index of the foot nearest the point, or -1
};

// check: HintCheck::deferred leaves the bracket of the solver's foot to its
// polish, two evaluations fewer where the polish shows it;
// HintCheck::evaluated, the reference, gives the same feet.
Placed place(const Clothoid& clothoid, double sx, double sy, HintCheck check = HintCheck::deferred);

// How the file's coordinates lie on the ground: +y a right angle
// counter-clockwise from +x (math), or x north and y east (survey), where +y
// lies clockwise from +x and the left of travel is the other side.
enum class FrameKind { math, survey };

// The status word of a verdict, as rows and pictures name it.
const char* status_word(Reason reason);

}  // namespace foot
