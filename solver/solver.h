// The normal-foot iteration: walks along the clothoid to the point whose
// normal passes through the subject point, and writes the answer.
#pragma once

#include "../files/result.h"

// What the driver hands over: the clothoid (a > 0, bending to the curve side
// of the main tangent at angle), the start point, the subject point, and the
// subject point in the main tangent's frame, still in henkan (henkan.x > 0).
struct Question {
    double a;
    double curve;  // +1 or -1
    double angle;
    double pi;
    double zero;
    double bpx, bpy;
    double sx, sy;
};

// The iteration alone: true with the foot in henkan (world coordinates, file
// units) and its station in l; false when there is no answer, including one
// whose numbers would not be finite.
bool find_foot(const Question& q, double& l);

// Writes the answer (segment and "ch" station record) or the no-answer
// message, closes the result file and returns the run's status: 0 after an
// answer (255 when writing it failed), 1 after the message.
int normal_foot(const Question& q, ResultFile& fp2);

// Passes after which an iteration that has not ended gets the message.
inline constexpr int pass_limit = 10000;
