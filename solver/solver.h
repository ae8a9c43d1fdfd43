// The normal foot of one question, as a pure function: the clothoid and the
// subject point in, the foot and its station out, or the reason there is none.
//
//   solve(q)         reason                   foot x, y (world, file units) and l
//   ---------------  -----------------------  -----------------------------------
//   ahead, found     answer                   the foot; l its station
//   on start normal  start_normal             the start point; l = 0
//   behind           behind                   0, 0, 0
//   refused          first_past_right_angle,  the last estimate in l; x, y 0
//                    later_past_right_angle,
//                    no_rest
//   numbers blew up  not_finite               what the numbers were
//
// The start normal's test is on the computed tangent coordinate: exactly 0
// along +x, a rounding residue in other directions, and its sign decides.
#pragma once

#include "geometry/geometry.h"

namespace foot {

// One question: a clothoid of parameter a > 0 bending to the side curve (+1:
// towards +y of the main tangent's frame, -1: towards -y), starting at
// (bpx, bpy) along angle, and the subject point (sx, sy), in file units;
// scale file units make one unit of A (the point file's are 1000 times finer).
struct Question {
    double a;
    double curve;
    double angle;
    double bpx, bpy;
    double sx, sy;
    double scale = 1000;
};

enum class Reason {
    answer,
    start_normal,            // the subject point lies on the start point's normal
    behind,                  // it lies behind the start point
    first_past_right_angle,  // the first estimate lies past the right angle
    later_past_right_angle,  // a later estimate does
    no_rest,                 // the pass bound, or a repeat away from rest
    not_finite,              // the foot or its station is not a finite number
};

struct Foot {
    Reason reason;
    double x, y;    // world, file units
    double l;       // station, unit of A
    int passes;     // corrections made
    double across;  // for an answer: the subject point across the tangent at the
                    // foot, in the clothoid's own frame (unit of A; + towards the
                    // side it bends to); 0 otherwise
};

Foot solve(const Question& q);
// The same with the main tangent's frame computed once for many subject points.
Foot solve(const Question& q, const Frame& main_tangent);

// Lr: the largest arc length whose tangent angle, computed as the tool's
// clothoid computes it, doesn't exceed pi/2: where the run's arc ends.
double right_angle_length(double a);

// Passes after which an iteration that has not ended is refused.
inline constexpr int pass_limit = 10000;
// The iteration ends once the tangent distance found is at most this.
inline constexpr double stop_tolerance = 1e-9;
// A repeating iteration whose tangent distance is this small has come to
// rest at the accuracy of the evaluation (its series jumps by up to 1e-8 L):
// take it as converged.
inline constexpr double rest_tolerance = 1e-6;
// Estimates it remembers to notice a repeat.
inline constexpr int remembered = 8;

}  // namespace foot
