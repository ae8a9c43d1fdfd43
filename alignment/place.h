// One subject point against the clothoid of a stations run: the two-argument
// run's verdict, and every normal foot with its station and signed offset.
//
//   reason            feet[]                              reached
//   ----------------  ----------------------------------  -----------------
//   answer,           every foot, in order of station;    the foot beside
//   start_normal      one of them is the solver's own     the two-argument
//                                                         run's, to full
//                                                         precision
//   any other         every foot the search finds         none (-1)
//
// The verdict is the solver's (solver/solver.h), the frozen series' and its
// iteration's: found from the feet first, where solver/settle.h proves what
// the iteration does (a first estimate past the right angle; an answer
// beside one foot, from the first estimate or the one after it; estimates
// that grow past the right angle where there is no foot), and by running
// the iteration everywhere else (behind and the start normal too, which it
// decides at once). The feet are the element engine's (alignment/element_feet.h)
// on the arc from the start to the right angle, an element in the
// clothoid's own frame: start at the origin along +x, bending towards +y,
// curvature 0 to lr / A^2 over lr, in the unit of A, searched from the
// engine's own brackets (never from the solver's foot, so that their bits
// don't depend on how the verdict was found). The solver's foot is
// the engine's foot within 1e-6 A of it (its stopping rule and its series'
// jumps are far inside that); where the engine has none there (a double
// foot of the frozen series that the exact curve lacks), the solver's foot
// is polished by Newton's method on the exact curve within that distance,
// or kept as it stands.
#pragma once

#include "alignment/element.h"
#include "alignment/element_feet.h"
#include "geometry/geometry.h"
#include "solver/settle.h"
#include "solver/solver.h"

namespace foot {

// What every point of a run shares.
struct Clothoid {
    Question base;       // a, curve, angle, start point; the subject point unset
    Frame main_tangent;  // of base.angle
    double lr;           // right_angle_length(base.a)
    bool evaluable;      // a^2 is a positive double: there is a curve to put feet on
    Element element;     // clothoid_element(base.a, lr)
    PreparedElement prepared;
    bool bounded;        // evaluable, and every foot's world point far inside the double range
    SeriesReach reach;   // of the frozen series, for the verdict's bound
    double rounding;     // foot_rounding at the start
};

Clothoid make_clothoid(const Question& base);

// The arc [0, lr] of the clothoid of parameter a in its own frame, unit of A.
Element clothoid_element(double a, double lr);

struct PlacedFoot {
    double l;       // station, unit of A
    double x, y;    // world, file units
    double offset;  // signed distance to the point, unit of A; + on the left of travel
};

// At most two feet on an arc that turns a right angle (alignment/element_feet.h),
// one spare place that guards the proof, and the solver's own.
inline constexpr int max_placed = 4;

struct Placed {
    Reason reason;
    int count;
    PlacedFoot feet[max_placed];
    int reached;  // index of the two-argument run's foot, or -1
    int nearest;  // index of the foot nearest the point, or -1
    bool iterated = false;  // the verdict took the frozen iteration
};

// How the verdict is found: filtered, from the exact feet where a bound
// proves it (solver/settle.h) and by the frozen iteration elsewhere; or by
// the frozen iteration always. The same rows either way.
enum class Verdict { filtered, frozen };

// feet: room for the engine's feet, kept by the caller from point to point.
Placed place(const Clothoid& clothoid, double sx, double sy, std::vector<ElementFoot>& feet,
             Verdict verdict = Verdict::filtered);
Placed place(const Clothoid& clothoid, double sx, double sy);

// How the file's coordinates lie on the ground: +y a right angle
// counter-clockwise from +x (math), or x north and y east (survey), where +y
// lies clockwise from +x and the left of travel is the other side.
enum class FrameKind { math, survey };

// The status word of a verdict, as rows and pictures name it.
const char* status_word(Reason reason);

}  // namespace foot
